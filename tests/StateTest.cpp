/*
 * Tests the processor's host state chunk and its preset files. A chunk is four magic bytes, a
 * little-endian length, single-line XML text and a closing zero byte; the tests build chunks
 * through getStateInformation or helpers and check what setStateInformation takes, what it rejects
 * unchanged, and how each attribute's text is read. Editor size and "isHQ" are applied only within
 * a short window after a restore, timed by lastSetStateTimeMs, and not while savingPresetFile is
 * set. Locked parameters keep their values through restores and preset loads. At construction the
 * processor looks for a file named "00 - INIT.zvp" one folder below the presets folder and loads
 * it.
 */
#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "EngineTestSupport.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

namespace orbiflux
{

using orbiflux::test::makeStateBlock;
using orbiflux::test::makeStateBlockWithLength;
using orbiflux::test::stateText;
using orbiflux::test::readFileBytes;
using orbiflux::test::ScopedBaseFolder;

namespace
{
    // Exactly what a new instance returns (checked in the first test) and the base every stateWith
    // call edits; Mix is 1.0, gains are 0.5 and the editor size is 960 by 385.
    const juce::String freshStateText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Orbiflux_Preset presetName=\"\" majorVersion=\"1\" "
        "minorVersion=\"4\" revisionVersion=\"1\" TremoloType=\"0.0\" TremoloWave=\"0.0\" TremoloFreq=\"0.0\" "
        "TremoloDepth=\"0.0\" PannerType=\"0.0\" PannerWave=\"0.0\" PannerFreq=\"0.0\" PannerDepth=\"0.0\" "
        "Sync=\"0.0\" Link=\"0.0\" Mix=\"1.0\" HQ=\"0.0\" InputGain=\"0.5\" OutputGain=\"0.5\" "
        "newCurrentWidth=\"960\" newCurrentHeight=\"385\" isHQ=\"0.0\"/>";

    juce::MemoryBlock getState (OrbifluxAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // The block's size is passed as an int, as the host interface takes it.
    void setState (OrbifluxAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    void setStateText (OrbifluxAudioProcessor& p, const juce::String& text)
    {
        setState (p, makeStateBlock (text));
    }

    // The fresh state with some attributes set to other texts and some removed.
    juce::String stateWith (std::initializer_list<std::pair<const char*, const char*>> changes,
                            std::initializer_list<const char*> removed = {})
    {
        // Assumes the constant parses, so the result is used without a null check.
        auto xml = juce::parseXML (freshStateText);

        // setAttribute replaces an attribute already present and appends one that is not, so
        // unknown names can also be added.
        for (const auto& [name, value] : changes)
            xml->setAttribute (name, juce::String (value));

        for (const auto* name : removed)
            xml->removeAttribute (name);

        // Written as a single line, like the text the processor itself writes into a state.
        return xml->toString (juce::XmlElement::TextFormat().singleLine());
    }

    // Collected in getParameters order; a later test relies on HQ being at index 11 of this order.
    std::vector<float> parameterValues (OrbifluxAudioProcessor& p)
    {
        std::vector<float> values;

        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    // setLocked is reached through QV_FloatParameterBase, so the parameter is cast to that type
    // first.
    void setLocked (juce::AudioProcessorParameterWithID* parameter, bool locked)
    {
        dynamic_cast<QV_FloatParameterBase*> (parameter)->setLocked (locked);
    }

    // Moves the last restore far enough back that the editor-size/HQ window is closed.
    void closeRestoreWindow (OrbifluxAudioProcessor& p)
    {
        // A full second back is well past the window, which the window test puts between 100 and
        // 200 ms; the counter is unsigned, so the subtraction wraps rather than going negative.
        p.lastSetStateTimeMs = juce::Time::getMillisecondCounter() - 1000u;
    }

    // Counts value-change callbacks so a test can show that a locked parameter was never touched
    // and an unlocked one changed exactly once.
    struct NotificationCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<int> count { 0 };
    };

    int countAttributes (const juce::XmlElement& element) { return element.getNumAttributes(); }
}

//==============================================================================
TEST (StateChunk, FreshInstanceGivesTheSingleLineBlock)
{
    OrbifluxAudioProcessor p;
    const auto block = getState (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // At least the eight header bytes plus the closing zero.
    ASSERT_GE (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length counts only the text: a block of N text bytes is N + 9 bytes long, four for the
    // magic, four for the length and one for the zero.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), freshStateText.getNumBytesAsUTF8());
    // The closing zero follows the text and is not counted in the length.
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (stateText (block), freshStateText);
}

// Matches majorVersion 1, minorVersion 4 and revisionVersion 1 in the fresh state text.
TEST (StateChunk, VersionComponentsComeFromTheVersionText)
{
    EXPECT_EQ (OrbifluxAudioProcessor::getVersionComponent (0), 1);
    EXPECT_EQ (OrbifluxAudioProcessor::getVersionComponent (1), 4);
    EXPECT_EQ (OrbifluxAudioProcessor::getVersionComponent (2), 1);
}

TEST (StateChunk, GetSetGetGivesTheSameBytes)
{
    // Names with quotes, ampersands, angle brackets, control characters, multi-byte UTF-8 and
    // outer spaces must survive escaping and come back byte for byte.
    const juce::StringArray names { "", "Warm Swirl", "Quote \" & <angle> 'apos'", "Line\nbreak\tand tab",
                                    juce::CharPointer_UTF8 ("\xc3\x9cmlaut \xe2\x9c\x93 \xf0\x9f\x8e\xb8"), "  padded  " };
    juce::Random random (20240611);
    OrbifluxAudioProcessor source, target;

    // Sixty rounds cycle the six names ten times each.
    for (int round = 0; round < 60; ++round)
    {
        for (auto* parameter : source.getParameters())
            parameter->setValue (random.nextFloat());

        source.setCurrentPresetName (names[round % names.size()]);
        // Width 640 to 1439, height 256 to 575; the target takes them because setState opens the
        // restore window just before it reads them.
        source.editorWidth = 640 + random.nextInt (800);
        source.editorHeight = 256 + random.nextInt (320);

        const auto first = getState (source);
        setState (target, first);

        EXPECT_EQ (parameterValues (target), parameterValues (source)) << "round " << round;
        EXPECT_EQ (target.getCurrentPresetName(), source.getCurrentPresetName());
        EXPECT_EQ (target.editorWidth.load(), source.editorWidth.load());
        // The target's state must equal the source's bytes, so the value text, escaping and
        // attribute order are all reproduced.
        EXPECT_EQ (getState (target), first) << "round " << round;
    }
}

//==============================================================================
TEST (StateChunk, RejectedBlocksChangeNothing)
{
    OrbifluxAudioProcessor p;
    // A known non-default state; every rejected case must leave exactly these bytes.
    setStateText (p, stateWith ({ { "presetName", "Kept" }, { "Mix", "0.25" }, { "TremoloDepth", "0.75" } }));
    const auto before = getState (p);

    const auto valid = stateWith ({ { "Mix", "0.5" } });
    const auto validBlock = makeStateBlock (valid);

    // A complete nine-byte block whose length of 1 covers only the zero byte, so its text is
    // empty.
    juce::MemoryBlock nineBytes;
    {
        juce::MemoryOutputStream out (nineBytes, false);
        out.writeInt (0x21324356);
        out.writeInt (1);
        out.writeByte (0);
    }

    // 100000 unclosed opening tags, far deeper than any real state.
    const auto deep = "<Orbiflux_Preset Mix=\"0.5\">" + juce::String::repeatedString ("<a>", 100000);

    // The length covers the text plus one, but the first text byte is zero, so the text reads as
    // empty even though valid XML follows.
    juce::MemoryBlock zeroFirst;
    {
        juce::MemoryOutputStream out (zeroFirst, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) valid.getNumBytesAsUTF8() + 1);
        out.writeByte (0);
        out << valid;
        out.writeByte (0);
    }

    const struct { const char* what; juce::MemoryBlock block; } cases[] = {
        { "nine bytes, length 1, zero text", nineBytes },
        { "header only", juce::MemoryBlock (validBlock.getData(), 8) },
        { "one byte", juce::MemoryBlock (validBlock.getData(), 1) },
        { "other magic", makeStateBlock (valid, 0x21324357) },
        { "length 0", makeStateBlockWithLength (valid, 0) },
        { "length -1", makeStateBlockWithLength (valid, -1) },
        { "length INT_MIN", makeStateBlockWithLength (valid, INT_MIN) },
        { "text starts with a zero byte", zeroFirst },
        { "text that is not XML", makeStateBlock ("Mix=0.5, all good") },
        { "truncated text", makeStateBlock (valid.substring (0, valid.length() / 2)) },
        { "length cuts the element", makeStateBlockWithLength (valid, 60) },
        { "element of another product", makeStateBlock ("<Other_Preset presetName=\"x\" Mix=\"0.5\"/>") },
        { "nested deeper than any state", makeStateBlock (deep) },
        { "a DTD", makeStateBlock ("<!DOCTYPE x [<!ENTITY e \"0.5\">]><Orbiflux_Preset Mix=\"&e;\"/>") },
        { "unknown entity", makeStateBlock ("<Orbiflux_Preset presetName=\"&nbsp;\" Mix=\"0.5\"/>") },
        { "text after a processing instruction", makeStateBlock ("<Orbiflux_Preset Mix=\"0.5\"><?x?>t</Orbiflux_Preset>") },
        { "hex entity running into the end", makeStateBlock ("<Orbiflux_Preset Mix=\"0.5\" presetName=\"&#x4") },
    };

    for (const auto& c : cases)
    {
        // Cleared so the next check shows that the call stamps the restore time even when it
        // rejects the block.
        p.lastSetStateTimeMs = 0;
        setState (p, c.block);

        EXPECT_EQ (getState (p), before) << c.what;
        // Within a second of now means this call set the time.
        EXPECT_LT (juce::Time::getMillisecondCounter() - p.lastSetStateTimeMs.load(), 1000u) << c.what;
    }

    // Null data with a non-zero size is ignored rather than read.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (getState (p), before);
}

TEST (StateChunk, LengthBeyondTheBlockUsesTheBytesPresent)
{
    OrbifluxAudioProcessor p;
    // INT_MAX claims far more bytes than the block holds; the restore reads the bytes that are
    // there instead of rejecting the block.
    setState (p, makeStateBlockWithLength (stateWith ({ { "Mix", "0.25" } }), INT_MAX));
    EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.25f);
}

TEST (StateChunk, BrokenUtf8IsReadByteByByte)
{
    OrbifluxAudioProcessor p;
    auto text = stateWith ({ { "Mix", "0.25" }, { "presetName", "Caf#" } });
    auto block = makeStateBlock (text);
    auto* bytes = static_cast<char*> (block.getData());
    // Skips the eight header bytes and leaves out the closing zero to find the placeholder's
    // offset in the text.
    const auto hash = juce::String (bytes + 8, block.getSize() - 9).indexOfChar ('#');
    ASSERT_GT (hash, 0);
    // The lone byte is not valid UTF-8; it is read as the character with the same code, which the
    // name then holds in its UTF-8 form.
    bytes[8 + hash] = (char) 0xe9; // Latin-1, not UTF-8

    setState (p, block);

    EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.25f);
    EXPECT_EQ (p.getCurrentPresetName(), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));

    // A multi-byte sequence cut by the end of the text.
    setStateText (p, stateWith ({ { "Mix", "0.5" } }));
    // The text stops inside an attribute value and right after the lead byte of a multi-byte
    // sequence, with no closing zero; the restore is rejected and Mix keeps the 0.5 set before it.
    const char tail[] = "<Orbiflux_Preset Mix=\"0.75\" presetName=\"\xf0";
    juce::MemoryBlock cut;
    juce::MemoryOutputStream out (cut, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) sizeof (tail) - 1);
    out.write (tail, sizeof (tail) - 1);
    out.flush();
    setState (p, cut);
    EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.5f);
}

TEST (StateChunk, TagIsMatchedIgnoringCase)
{
    // The root element's name is compared without regard to letter case.
    for (const char* tag : { "orbiflux_preset", "ORBIFLUX_PRESET", "Orbiflux_PRESET" })
    {
        OrbifluxAudioProcessor p;
        setStateText (p, stateWith ({ { "Mix", "0.25" } }).replace ("Orbiflux_Preset", tag));
        EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.25f) << tag;
    }
}

// What a parameter gets from its attribute's text. The value is passed on unclamped; what
// reads as NaN or infinity, or does not fit a float, counts as missing (the default).
TEST (StateChunk, ParameterValuesAreReadAsWritten)
{
    // Mix's default, the value that stands in for a missing attribute.
    constexpr float mixDefault = 1.0f;

    // A leading number is read and trailing text ignored; text with no number reads as 0, not as
    // the default; only NaN, infinities and magnitudes beyond float range (1e39, -3.5e38) fall
    // back to 1.0.
    const struct { const char* text; float expected; } rows[] = {
        { "0.25", 0.25f },
        { "1.5", 1.5f },
        { "-3", -3.0f },
        { " 0.5xyz", 0.5f },
        { "abc", 0.0f },
        { "", 0.0f },
        { "1e-7", 1.0e-7f },
        { "1e38", 1.0e38f },
        { "nan", mixDefault },
        { "NaN", mixDefault },
        { "inf", mixDefault },
        { "-inf", mixDefault },
        { "1e400", mixDefault },
        { "-1e400", mixDefault },
        { "1e39", mixDefault },
        { "-3.5e38", mixDefault },
    };

    OrbifluxAudioProcessor p;

    for (const auto& row : rows)
    {
        // Setting 0.5 first makes a fallback to 1.0 distinguishable from a value left unchanged.
        setStateText (p, stateWith ({ { "Mix", "0.5" } }));
        setStateText (p, stateWith ({ { "Mix", row.text } }));
        EXPECT_EQ (p.mixParam->getValue(), row.expected) << '"' << row.text << '"';
        EXPECT_TRUE (std::isfinite (p.mixParam->getValue()));
    }

    // "isHQ" the same way: NaN gives what a missing "isHQ" gives, 0.
    setStateText (p, stateWith ({ { "isHQ", "1.0" } }));
    // HQ is set to 1 first, so the 0 read here comes from the fallback; both restores open the
    // window in which isHQ applies.
    setStateText (p, stateWith ({ { "isHQ", "nan" } }));
    EXPECT_EQ (p.hqParam->getValue(), 0.0f);
}

TEST (StateChunk, MissingAttributesTakeDefaults)
{
    OrbifluxAudioProcessor p;
    setStateText (p, stateWith ({ { "presetName", "Busy" }, { "Mix", "0.1" }, { "TremoloDepth", "0.9" },
                                  { "InputGain", "0.7" }, { "newCurrentWidth", "1000" } }));

    // An element with no attributes resets every parameter and the name to defaults, but the
    // editor width stays 1000: missing size attributes leave the current size as it was.
    setStateText (p, "<Orbiflux_Preset/>");

    EXPECT_EQ (p.getCurrentPresetName(), "");
    for (auto* parameter : p.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);

    EXPECT_EQ (p.editorWidth.load(), 1000);
    EXPECT_EQ (p.editorHeight.load(), 385);

    setStateText (p, stateWith ({ { "Mix", "0.1" } }));
    // Removing Mix alone also gives its default, 1.0.
    setStateText (p, stateWith ({}, { "Mix" }));
    EXPECT_EQ (p.mixParam->getValue(), 1.0f);
}

TEST (StateChunk, LockedParametersKeepTheirValuesAndStayQuiet)
{
    ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    NotificationCounter mixNotes, depthNotes;
    p.mixParam->addListener (&mixNotes);
    p.tremoloDepthParam->addListener (&depthNotes);

    // Locks Mix and HQ; TremoloDepth stays unlocked as the control.
    setLocked (p.mixParam, true);
    setLocked (p.hqParam, true);

    setStateText (p, stateWith ({ { "Mix", "0.3" }, { "TremoloDepth", "0.6" }, { "isHQ", "1.0" } }));

    EXPECT_EQ (p.mixParam->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (p.tremoloDepthParam->getValue(), 0.6f);
    // The lock holds for Mix but not for isHQ, which still applies within the restore window.
    EXPECT_EQ (p.hqParam->getValue(), 1.0f); // a locked HQ still follows a restore
    EXPECT_EQ (mixNotes.count.load(), 0);
    // The unlocked parameter reports its change exactly once; the locked one never reports.
    EXPECT_EQ (depthNotes.count.load(), 1);

    // A preset load skips it too.
    const auto file = tree.folder.getChildFile ("Locked.zvp");
    // A separate instance writes the preset, so the file carries Mix 0.2 independently of p.
    OrbifluxAudioProcessor writer;
    writer.mixParam->setValue (0.2f);
    writer.tremoloDepthParam->setValue (0.1f);
    ASSERT_TRUE (writer.savePresetFile (file));

    // Loading the preset honours the same lock: Mix stays 1.0 and gets no notification.
    p.loadPresetFile (file);
    EXPECT_EQ (p.mixParam->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (p.tremoloDepthParam->getValue(), 0.1f);
    EXPECT_EQ (mixNotes.count.load(), 0);

    p.mixParam->removeListener (&mixNotes);
    p.tremoloDepthParam->removeListener (&depthNotes);
}

TEST (StateChunk, EditorSizeAndHqOnlyWithinTheRestoreWindow)
{
    ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    const auto withHq = stateWith ({ { "isHQ", "1.0" }, { "newCurrentWidth", "1200" }, { "newCurrentHeight", "480" } });

    // setStateText stamps the restore time, so HQ and size are applied at once.
    setStateText (p, withHq);
    EXPECT_EQ (p.hqParam->getValue(), 1.0f);
    EXPECT_EQ (p.editorWidth.load(), 1200);
    EXPECT_EQ (p.editorHeight.load(), 480);

    // The same element applied well after the restore: neither size nor HQ move.
    const auto element = juce::parseXML (stateWith ({ { "isHQ", "0.0" }, { "newCurrentWidth", "700" } }));
    // 200 ms back is outside the window, so applyStateXml leaves HQ and size alone.
    p.lastSetStateTimeMs = juce::Time::getMillisecondCounter() - 200u;
    p.applyStateXml (*element);
    EXPECT_EQ (p.hqParam->getValue(), 1.0f);
    EXPECT_EQ (p.editorWidth.load(), 1200);

    // Inside the window it is applied.
    p.lastSetStateTimeMs = juce::Time::getMillisecondCounter() - 100u;
    // 100 ms back is inside it; the window is therefore longer than 100 ms and no longer than 200
    // ms.
    p.applyStateXml (*element);
    EXPECT_EQ (p.hqParam->getValue(), 0.0f);
    EXPECT_EQ (p.editorWidth.load(), 700);

    // Never while a preset file is being written.
    p.lastSetStateTimeMs = juce::Time::getMillisecondCounter();
    // Set by hand to stand for the flag that savePresetFile raises while it writes.
    p.savingPresetFile = true;
    p.applyStateXml (*juce::parseXML (withHq));
    p.savingPresetFile = false;
    EXPECT_EQ (p.hqParam->getValue(), 0.0f);
    EXPECT_EQ (p.editorWidth.load(), 700);

    // A preset right after a restore turns HQ off (it carries no "isHQ"); later it does not.
    const auto presetFile = tree.folder.getChildFile ("Plain.zvp");
    // Preset files carry no isHQ or size, as the round-trip test below checks.
    ASSERT_TRUE (p.savePresetFile (presetFile));

    setStateText (p, withHq);
    // Loaded inside the window: the missing isHQ reads as 0 and turns HQ off, while the missing
    // size leaves the width at 1200.
    p.loadPresetFile (presetFile);
    EXPECT_EQ (p.hqParam->getValue(), 0.0f);
    EXPECT_EQ (p.editorWidth.load(), 1200);

    setStateText (p, withHq);
    closeRestoreWindow (p);
    p.loadPresetFile (presetFile);
    // With the window closed, the same load leaves HQ on.
    EXPECT_EQ (p.hqParam->getValue(), 1.0f);
}

TEST (StateChunk, EditorSizeTakesOnlyPositiveNumbers)
{
    // Leading spaces are skipped, trailing text ignored and a plus sign accepted; "1e3" reads as 1
    // because parsing stops at the e; overflow is clamped to INT_MAX; zero, negatives and
    // non-numbers keep the current width.
    const struct { const char* text; int expectedWidth; } rows[] = {
        { "0", 900 },
        { "-5", 900 },
        { "abc", 900 },
        { "", 900 },
        { " 1200px", 1200 },
        { "+800", 800 },
        { "1e3", 1 },
        { "99999999999999999999", INT_MAX },
    };

    for (const auto& row : rows)
    {
        OrbifluxAudioProcessor p;
        // Set before the restore so a rejected value shows as 900 rather than the fresh 960.
        p.editorWidth = 900;
        setStateText (p, stateWith ({ { "newCurrentWidth", row.text } }));
        EXPECT_EQ (p.editorWidth.load(), row.expectedWidth) << '"' << row.text << '"';
        EXPECT_EQ (p.editorHeight.load(), 385);
    }
}

// A host saving its project while the editor writes a preset file still gets a whole state.
TEST (StateChunk, StateDuringAPresetSaveKeepsTheEditorFields)
{
    ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    std::atomic<bool> done { false };

    // Writes 200 presets over four names while the main thread takes states; preset files leave
    // out the editor fields, so a state taken during a save must still include them.
    std::thread saver ([&]
    {
        for (int i = 0; i < 200; ++i)
            p.savePresetFile (tree.folder.getChildFile ("Busy " + juce::String (i % 4) + ".zvp"));

        done = true;
    });

    int states = 0, incomplete = 0;
    // Runs at least 50 states even if the saver finishes first.
    while (! done || states < 50)
    {
        const auto text = stateText (getState (p));
        if (! (text.contains ("newCurrentWidth=\"960\"") && text.contains ("isHQ=")))
            ++incomplete;
        ++states;
    }

    saver.join();
    EXPECT_EQ (incomplete, 0) << "of " << states << " states";
}

//==============================================================================
TEST (PresetFile, WrittenTextFollowsTheFileFormat)
{
    ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    const auto folder = tree.folder.getChildFile ("written");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("My Preset.zvp");

    ASSERT_TRUE (p.savePresetFile (file));

    // CRLF line endings, a blank line after the declaration, attributes wrapped and indented under
    // the first one, and the preset name taken from the file name without its extension.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<Orbiflux_Preset presetName=\"My Preset\" majorVersion=\"1\" minorVersion=\"4\" revisionVersion=\"1\"\r\n"
        "                 TremoloType=\"0.0\" TremoloWave=\"0.0\" TremoloFreq=\"0.0\" TremoloDepth=\"0.0\"\r\n"
        "                 PannerType=\"0.0\" PannerWave=\"0.0\" PannerFreq=\"0.0\" PannerDepth=\"0.0\"\r\n"
        "                 Sync=\"0.0\" Link=\"0.0\" Mix=\"1.0\" HQ=\"0.0\" InputGain=\"0.5\" OutputGain=\"0.5\"/>\r\n";

    EXPECT_EQ (readFileBytes (file), expected);
    // Saving renames the current preset after the file.
    EXPECT_EQ (p.getCurrentPresetName(), "My Preset");
    EXPECT_FALSE (p.savingPresetFile.load());

    // The temporary file is gone; only the preset is left.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (PresetFile, SavingReplacesTheWholeFile)
{
    ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    const auto file = tree.folder.getChildFile ("Old.zvp");
    // The old text is 18000 bytes, longer than the new preset, so leftover bytes would show if the
    // file were not replaced whole.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("previous contents ", 1000)));

    ASSERT_TRUE (p.savePresetFile (file));
    EXPECT_TRUE (readFileBytes (file).endsWith ("OutputGain=\"0.5\"/>\r\n"));
    EXPECT_FALSE (readFileBytes (file).contains ("previous"));

    // A folder that does not exist: nothing is written anywhere.
    const auto nowhere = tree.folder.getChildFile ("missing/Preset.zvp");
    // A missing parent folder makes the save fail, and the folder is not created.
    EXPECT_FALSE (p.savePresetFile (nowhere));
    EXPECT_FALSE (nowhere.getParentDirectory().exists());
}

TEST (PresetFile, FailedSaveSaysWhyAndKeepsTheName)
{
    ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    p.setCurrentPresetName ("Before");

    // A plain file, so any path below it has no folder to write into.
    const auto plainFile = tree.folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("not a folder"));
    // (an empty folder would simply be replaced)
    const auto taken = tree.folder.getChildFile ("Taken.zvp");
    // A non-empty directory at the preset's own path.
    ASSERT_TRUE (taken.createDirectory());
    ASSERT_TRUE (taken.getChildFile ("inside").replaceWithText ("kept"));

    struct Row { juce::File file; const char* reason; };
    const Row rows[] = {
        { tree.folder.getChildFile ("missing/Preset.zvp"), ": its folder does not exist" },
        { plainFile.getChildFile ("Preset.zvp"), ": its folder does not exist" },
        { taken, ": a folder of that name is in the way" },
    };

    for (const auto& row : rows)
    {
        const auto result = p.savePresetFile (row.file);
        EXPECT_TRUE (result.failed()) << row.file.getFullPathName();
        // The message is the file's full path after "Could not write", followed by the row's
        // reason.
        EXPECT_EQ (result.getErrorMessage(), "Could not write " + row.file.getFullPathName() + row.reason);
        EXPECT_EQ (p.getCurrentPresetName(), "Before");
        EXPECT_FALSE (p.savingPresetFile.load());
    }

    EXPECT_TRUE (taken.getChildFile ("inside").existsAsFile());
    // The tree, the plain file and the folder in the way: no temporary file is left behind.
    EXPECT_EQ (tree.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
}

TEST (PresetFile, SaveAndLoadRestoreEverythingButHq)
{
    ScopedBaseFolder tree;
    juce::Random random (77);
    OrbifluxAudioProcessor p;
    const auto file = tree.folder.getChildFile ("Round Trip.zvp");

    // Random values everywhere, then HQ on and a width that preset files must not carry.
    for (auto* parameter : p.getParameters())
        parameter->setValue (random.nextFloat());
    p.hqParam->setValue (1.0f);
    p.editorWidth = 1111;

    ASSERT_TRUE (p.savePresetFile (file));
    const auto saved = parameterValues (p);

    const auto written = juce::parseXML (file);
    ASSERT_NE (written, nullptr);
    // 18 attributes: the name, three version fields and fourteen parameters; the state adds
    // newCurrentWidth, newCurrentHeight and isHQ for 21.
    EXPECT_EQ (countAttributes (*written), 18);
    // The HQ parameter itself is written like any other parameter.
    EXPECT_EQ (written->getStringAttribute ("HQ"), "1.0");
    EXPECT_FALSE (written->hasAttribute ("isHQ"));
    EXPECT_FALSE (written->hasAttribute ("newCurrentWidth"));

    const auto state = juce::parseXML (stateText (getState (p)));
    EXPECT_EQ (countAttributes (*state), 21);

    for (auto* parameter : p.getParameters())
        parameter->setValue (random.nextFloat());
    p.hqParam->setValue (0.0f);
    p.setCurrentPresetName ("Something else");
    // Closed so the load cannot apply isHQ from anywhere.
    closeRestoreWindow (p);

    p.loadPresetFile (file);

    auto expected = saved;
    // Entry 11 is hqParam's place in getParameters order; the file's HQ of 1.0 is not applied, so
    // HQ keeps the 0 set just before the load.
    expected[11] = 0.0f; // HQ keeps its value
    EXPECT_EQ (parameterValues (p), expected);
    EXPECT_EQ (p.getCurrentPresetName(), "Round Trip");
    // Preset files hold no size, so the width set before the save survives.
    EXPECT_EQ (p.editorWidth.load(), 1111);
}

TEST (PresetFile, UnusableFilesApplyNothing)
{
    ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    // A known state, with the window closed, to compare every bad load against.
    setStateText (p, stateWith ({ { "presetName", "Kept" }, { "Mix", "0.25" } }));
    closeRestoreWindow (p);
    const auto before = getState (p);

    const auto valid = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Orbiflux_Preset presetName=\"New\" Mix=\"0.5\"/>\r\n");

    juce::MemoryBlock binary (4096);
    juce::Random random (5);
    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = (char) random.nextInt (256);

    // 200000 nested opening tags, each with an attribute.
    const auto deep = "<Orbiflux_Preset Mix=\"0.5\">" + juce::String::repeatedString ("<a x=\"1\">", 200000);

    const struct { const char* what; juce::String text; } cases[] = {
        { "empty file", {} },
        { "truncated", valid.substring (0, 60) },
        { "another root", valid.replace ("Orbiflux_Preset", "Orbiflux_Settings") },
        { "nested deep", deep },
        { "nested deep after a broken child", "<Orbiflux_Preset Mix=\"0.5\"><x \"" + juce::String::repeatedString ("<b>", 100000) },
        { "external DTD", "<?xml version=\"1.0\"?>\n<!DOCTYPE x SYSTEM \"/dev/zero\">\n<Orbiflux_Preset presetName=\"&a;\" Mix=\"0.5\"/>" },
        { "a byte-order mark alone", juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) },
        { "entity defined by itself", "<!DOCTYPE x [ <!ENTITY a \"<b>&a;</b>\"> ]><Orbiflux_Preset Mix=\"0.5\">&a;</Orbiflux_Preset>" },
    };

    for (const auto& c : cases)
    {
        const auto file = tree.folder.getChildFile ("case.zvp");
        // Written as plain bytes: no UTF-16, no byte-order mark, and with nullptr as the line
        // ending the text's newlines are left as they are.
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));
        p.loadPresetFile (file);
        EXPECT_EQ (getState (p), before) << c.what;
    }

    const auto binaryFile = tree.folder.getChildFile ("binary.zvp");
    ASSERT_TRUE (binaryFile.replaceWithData (binary.getData(), binary.getSize()));
    p.loadPresetFile (binaryFile);
    // A missing file, a directory and a default File are all ignored.
    p.loadPresetFile (tree.folder.getChildFile ("missing.zvp"));
    p.loadPresetFile (tree.folder);
    p.loadPresetFile ({});
    EXPECT_EQ (getState (p), before);

    // A file that never ends.
    if (juce::File ("/dev/zero").exists())
    {
        // An endless file must not be read to its end; the load gives up and nothing changes.
        p.loadPresetFile (juce::File ("/dev/zero"));
        EXPECT_EQ (getState (p), before);
    }
}

TEST (PresetFile, LongValuesAndOtherEncodingsAreRead)
{
    ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    const auto file = tree.folder.getChildFile ("Long.zvp");
    // A 4 MiB name is still accepted, so the size limit lies above this file.
    const auto longName = juce::String::repeatedString ("x", 4 * 1024 * 1024);

    ASSERT_TRUE (file.replaceWithText ("<Orbiflux_Preset presetName=\"" + longName + "\" Mix=\"0.5\"/>"));
    p.loadPresetFile (file);
    EXPECT_EQ (p.getCurrentPresetName().length(), longName.length());
    EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.5f);

    // UTF-16 with a byte-order mark, as some editors save it.
    ASSERT_TRUE (file.replaceWithText ("<Orbiflux_Preset presetName=\"Wide\" Mix=\"0.75\"/>", true, true, nullptr));
    p.loadPresetFile (file);
    EXPECT_EQ (p.getCurrentPresetName(), "Wide");
    EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.75f);

    // Larger than any preset can be: not read.
    setStateText (p, stateWith ({ { "Mix", "0.5" } }));
    {
        juce::FileOutputStream out (file);
        // Moving to the start and truncating empties the file before the large text is written.
        out.setPosition (0);
        out.truncate();
        out << "<Orbiflux_Preset Mix=\"0.25\" presetName=\"";
        const juce::String chunk = juce::String::repeatedString ("y", 1 << 20);
        // Seventeen 1 MiB chunks make the file larger than the limit, which lies between about 4
        // and 17 MiB.
        for (int i = 0; i < 17; ++i) out << chunk;
        out << "\"/>";
    }
    p.loadPresetFile (file);
    // Mix keeps the 0.5 set before, so nothing from the oversized file was applied.
    EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.5f);
}

//==============================================================================
namespace
{
    void writePreset (const juce::File& file, const juce::String& presetName, const juce::String& mix,
                      const juce::String& extra = {})
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // extra is placed inside the element after Mix, before the closing slash.
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Orbiflux_Preset presetName=\""
                                           + presetName + "\" Mix=\"" + mix + "\"" + extra + "/>\r\n"));
    }
}

TEST (InitPreset, FirstSubFolderListedWins)
{
    ScopedBaseFolder tree;
    writePreset (tree.presetsFolder().getChildFile ("Factory/00 - INIT.zvp"), "Factory Start", "0.25");
    writePreset (tree.presetsFolder().getChildFile ("User/00 - INIT.zvp"), "User Start", "0.5");

    // The processor takes whichever folder is listed first, so the test reads that order instead
    // of assuming one.
    const auto folders = tree.presetsFolder().findChildFiles (juce::File::findDirectories, false, "*");
    ASSERT_EQ (folders.size(), 2);
    const auto expectedFile = folders[0].getChildFile ("00 - INIT.zvp");

    OrbifluxAudioProcessor p;

    EXPECT_EQ (p.pluginSettings->initPresetFile, expectedFile);
    EXPECT_EQ (p.getCurrentPresetName(), expectedFile.getParentDirectory().getFileName() == "Factory" ? "Factory Start" : "User Start");
    EXPECT_FLOAT_EQ (p.mixParam->getValue(), expectedFile.getParentDirectory().getFileName() == "Factory" ? 0.25f : 0.5f);
    // Loading the start-up preset leaves the preset index at 0.
    EXPECT_EQ (p.currentPresetIndex.load(), 0.0f);
}

TEST (InitPreset, OnlyTheExactNameOneLevelDownIsTaken)
{
    const char* const misplaced[] = {
        "00 - INIT.zvp",                // directly in the presets folder
        "Factory/Deeper/00 - INIT.zvp", // two levels down
        "Factory/00 - init.zvp",        // other letter case
        "Factory/00 - INIT.xml",        // other extension
        "Factory/00 - INIT 2.zvp",
    };

    for (const auto* path : misplaced)
    {
        // A fresh tree for each path, so only the one misplaced file exists.
        ScopedBaseFolder tree;
        writePreset (tree.presetsFolder().getChildFile (path), "Should Not Load", "0.25");

        OrbifluxAudioProcessor p;

        EXPECT_EQ (p.pluginSettings->initPresetFile, juce::File()) << path;
        EXPECT_EQ (p.getCurrentPresetName(), "") << path;
        // Mix keeps its default of 1.0, so nothing from the file was applied.
        EXPECT_EQ (p.mixParam->getValue(), 1.0f) << path;
    }
}

TEST (InitPreset, NameComesFromTheFileAndEditorFieldsStay)
{
    ScopedBaseFolder tree;
    // The start-up file carries HQ, isHQ and an editor size; none of them may be applied at
    // start-up.
    writePreset (tree.presetsFolder().getChildFile ("Factory/00 - INIT.zvp"), "Clean Start", "0.5",
                 " HQ=\"1.0\" isHQ=\"1.0\" newCurrentWidth=\"1234\" newCurrentHeight=\"500\"");

    OrbifluxAudioProcessor p;

    EXPECT_EQ (p.getCurrentPresetName(), "Clean Start");
    EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.5f);
    EXPECT_EQ (p.hqParam->getValue(), 0.0f);
    EXPECT_EQ (p.editorWidth.load(), 960);
    EXPECT_EQ (p.editorHeight.load(), 385);

    // The start-up preset is in the state a host gets.
    EXPECT_TRUE (stateText (getState (p)).contains ("presetName=\"Clean Start\""));
}

TEST (InitPreset, UnreadableInitFileLeavesTheDefaults)
{
    ScopedBaseFolder tree;
    const auto file = tree.presetsFolder().getChildFile ("Factory/00 - INIT.zvp");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The attribute value is never closed, so the file is found but cannot be parsed.
    ASSERT_TRUE (file.replaceWithText ("<Orbiflux_Preset presetName=\"Broken\" Mix=\"0.5"));

    OrbifluxAudioProcessor p;

    EXPECT_EQ (p.pluginSettings->initPresetFile, file);
    EXPECT_EQ (p.getCurrentPresetName(), "");
    // The state matches a fresh instance exactly, so the broken file applied nothing, not even its
    // name.
    EXPECT_EQ (stateText (getState (p)), freshStateText);
}

} // namespace orbiflux
