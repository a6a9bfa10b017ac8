/*
 * Tests PluginSettings: how it loads and saves its XML settings file, how it builds the folder
 * tree below the base folder, and its keyed custom settings. Each case makes its own
 * ScopedBaseFolder tree, writes settings text built from ordered attribute pairs into that tree's
 * settings folder, then builds a fresh PluginSettings through loadedSettings, which stands for one
 * start of the plug-in. Checks compare the loaded fields and also the exact bytes left on disk,
 * because many rules are about when the file is rewritten and when it is left alone. The
 * custom-settings cases drive getCustomSetting and setCustomSetting directly, and check records by
 * position and stored index.
 */
#include <gtest/gtest.h>

#include "settings/PluginSettings.h"
#include "EngineTestSupport.h"

#include <cmath>
#include <limits>

namespace orbiflux
{

using orbiflux::test::fileMode;
using orbiflux::test::readFileBytes;
using orbiflux::test::setFileMode;
using orbiflux::test::ScopedBaseFolder;
using orbiflux::test::wrappedXmlFile;

namespace
{
    // Root element name of the current format; other cases check that it is matched ignoring case
    // and that the unprefixed older tag leads to defaults.
    const juce::String rootTag ("ZELPLG_1148872802_Plugin_Settings");

    // Raw bytes rather than text, for cases such as the random binary file, where the content may
    // not be valid text.
    juce::MemoryBlock fileData (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    // Written with a forward slash so the expected paths can be compared as plain strings with
    // what PluginSettings stores.
    juce::String makerPath (const ScopedBaseFolder& tree)
    {
        return tree.folder.getFullPathName() + "/Zelvora";
    }

    // The root attributes in the order they are written, with the values of a first start.
    juce::StringPairArray defaultAttributes (const ScopedBaseFolder& tree)
    {
        // StringPairArray keeps insertion order, so this order is the attribute order
        // settingsFileText writes; later set calls on an existing key change its value in place
        // without moving it.
        const auto maker = makerPath (tree);
        juce::StringPairArray a;
        a.set ("pluginName", "Orbiflux");
        a.set ("settingsVersion", "3");
        a.set ("presetsPath", maker + "/Presets/Orbiflux/");
        a.set ("samplesPath", maker + "/Samples/Orbiflux/");
        a.set ("settingsPath", maker + "/Settings/");
        a.set ("irFilesPath", maker + "/IRs/Orbiflux/");
        a.set ("midiMapsPath", maker + "/MIDI/Orbiflux/");
        a.set ("newsfeedDisabled", "0");
        a.set ("usingLegacyParameters", "0");
        a.set ("guiSizeSaved", "0");
        a.set ("savedWidth", "960");
        a.set ("savedHeight", "540");
        return a;
    }

    juce::String settingsFileText (const juce::String& tag, const juce::StringPairArray& attributes,
                                   const juce::String& children = {})
    {
        // The XML declaration followed by a CRLF blank line, so a file built here can be compared
        // byte for byte with what the loader leaves untouched.
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + tag);

        for (int i = 0; i < attributes.size(); ++i)
            text << " " << attributes.getAllKeys()[i] << "=\"" << attributes.getAllValues()[i] << "\"";

        // With no children the root closes itself, e.g. "<tag a=\"1\"/>\r\n"; otherwise the
        // children go between the open and close tags.
        return text + (children.isEmpty() ? "/>" : ">" + children + "</" + tag + ">") + "\r\n";
    }

    // ASSERT_TRUE inside a void helper returns from the helper only, so the calling test goes on
    // after a failure here.
    void writeSettingsFile (const ScopedBaseFolder& tree, const juce::String& text)
    {
        ASSERT_TRUE (tree.settingsFolder().createDirectory());
        ASSERT_TRUE (tree.settingsFile().replaceWithText (text));
    }

    // Every call makes a new object and loads from disk, so two calls in one test act as two
    // separate starts.
    std::unique_ptr<PluginSettings> loadedSettings()
    {
        auto settings = std::make_unique<PluginSettings>();
        settings->loadSettings();
        return settings;
    }

    // The values of a first start, checked field by field; `what` labels each failure so that a
    // table row can be identified.
    void expectDefaults (const PluginSettings& s, const ScopedBaseFolder& tree, const char* what)
    {
        const auto defaults = defaultAttributes (tree);
        EXPECT_EQ (s.paths.presetsPath, defaults["presetsPath"]) << what;
        EXPECT_EQ (s.paths.settingsPath, defaults["settingsPath"]) << what;
        EXPECT_EQ (s.savedWidth, 960) << what;
        EXPECT_EQ (s.savedHeight, 540) << what;
        EXPECT_FALSE (s.guiSizeSaved) << what;
        EXPECT_FALSE (s.newsfeedDisabled) << what;
        EXPECT_TRUE (s.customSettings.isEmpty()) << what;
    }
}

//==============================================================================
TEST (Settings, FirstStartBuildsTheTreeAndWritesTheFile)
{
    ScopedBaseFolder tree;
    const auto s = loadedSettings();
    const auto defaults = defaultAttributes (tree);

    // The base folder is the one the ScopedBaseFolder tree set, and every default path hangs below
    // it.
    EXPECT_EQ (s->paths.baseFolder, tree.folder.getFullPathName());
    EXPECT_EQ (s->paths.defaultPresetsPath, defaults["presetsPath"]);
    EXPECT_EQ (s->paths.defaultSamplesPath, defaults["samplesPath"]);
    EXPECT_EQ (s->paths.defaultIrFilesPath, defaults["irFilesPath"]);
    EXPECT_EQ (s->paths.defaultMidiMapsPath, defaults["midiMapsPath"]);
    EXPECT_EQ (s->settingsFileName, "Orbiflux.zvs");

    EXPECT_TRUE (tree.settingsFolder().isDirectory());
    EXPECT_TRUE (tree.makerFolder().getChildFile ("MIDI/Orbiflux").isDirectory());
    // The first start creates only the Settings and MIDI folders; the preset, sample and IR
    // folders stay absent until something else makes them.
    EXPECT_FALSE (tree.makerFolder().getChildFile ("Presets").exists());
    EXPECT_FALSE (tree.makerFolder().getChildFile ("Samples").exists());
    EXPECT_FALSE (tree.makerFolder().getChildFile ("IRs").exists());

    // The settings file is written once with the defaults in the current format.
    EXPECT_EQ (readFileBytes (tree.settingsFile()), wrappedXmlFile (rootTag, defaults));
    EXPECT_EQ (s->loadedSettingsVersion, 3);

    EXPECT_EQ (s->presetSaveLocation.getFullPathName(), tree.presetsFolder().getFullPathName());
    // presetsPath keeps its trailing slash, but presetSaveLocation is a juce::File, whose full
    // path never ends in one.
    EXPECT_FALSE (s->presetSaveLocation.getFullPathName().endsWith ("/"));

    // Read back on the next start: the same values, the file left as it is.
    const auto reread = loadedSettings();
    EXPECT_EQ (reread->paths.presetsPath, s->paths.presetsPath);
    EXPECT_EQ (reread->paths.midiMapsPath, s->paths.midiMapsPath);
    EXPECT_EQ (reread->loadedSettingsVersion, 3);
    EXPECT_EQ (reread->savedHeight, 540);
    // A second load of a current-version file reads it and does not rewrite it, so its bytes are
    // unchanged.
    EXPECT_EQ (readFileBytes (tree.settingsFile()), wrappedXmlFile (rootTag, defaults));

    // With a "User" preset folder, saving starts there.
    ASSERT_TRUE (tree.presetsFolder().getChildFile ("User").createDirectory());
    // When a User subfolder exists below the presets folder, saving starts there instead of in the
    // presets folder itself.
    EXPECT_EQ (loadedSettings()->presetSaveLocation, tree.presetsFolder().getChildFile ("User"));
}

TEST (Settings, BaseFolderFollowsTheUserDataFolderRulesWithoutOverride)
{
    // The tree lands in the user's own data folder: root alone may write the shared one.
    ScopedBaseFolder tree;
    // HOME points at the tree, so the expected fallback is HOME/.local/share inside the tree and
    // never the real home folder.
    const orbiflux::test::ScopedEnvironment home ("HOME", tree.folder.getFullPathName().toRawUTF8());
    const auto dataHome = tree.folder.getChildFile ("data home");
    const auto fallback = tree.folder.getChildFile (".local/share");

    struct Row { bool isSet; juce::String value; juce::File expected; };
    // Unset, empty and relative values all fall back; only an absolute path in XDG_DATA_HOME is
    // used as the data folder.
    const Row rows[] = {
        { false, {}, fallback },
        { true, "", fallback },
        { true, "relative/share", fallback },
        { true, dataHome.getFullPathName(), dataHome },
    };

    // Built with an empty File, so the tree's override does not apply and getBaseFolder follows
    // the environment while the rows run.
    const orbiflux::test::ScopedBaseFolder usersTree { juce::File() };

    for (const auto& row : rows)
    {
        // Rows with isSet false pass nullptr for the variable.
        const orbiflux::test::ScopedEnvironment xdg ("XDG_DATA_HOME", row.isSet ? row.value.toRawUTF8() : nullptr);
        EXPECT_EQ (PluginSettings::getBaseFolder(), row.expected) << (row.isSet ? row.value : "unset");
    }

    // The whole tree follows, below it unchanged.
    const orbiflux::test::ScopedEnvironment xdg ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8());
    // With XDG_DATA_HOME set to dataHome, loading builds the whole Zelvora tree below it and
    // writes the settings file there.
    auto s = loadedSettings();
    EXPECT_TRUE (s->folderStatus.wasOk()) << s->folderStatus.getErrorMessage();
    EXPECT_EQ (s->paths.presetsPath, dataHome.getFullPathName() + "/Zelvora/Presets/Orbiflux/");
    EXPECT_TRUE (dataHome.getChildFile ("Zelvora/Settings/Orbiflux.zvs").existsAsFile());
    EXPECT_TRUE (dataHome.getChildFile ("Zelvora/MIDI/Orbiflux").isDirectory());
}

TEST (Settings, FolderTreeThatCannotBeWrittenIsReported)
{
    // A plain file where the tree should start: no folder below it can be made, even by root.
    ScopedBaseFolder tree;
    const auto blocked = tree.folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("in the way"));
    // The base folder is a regular file, so creating any folder below it fails whatever the
    // permissions.
    const orbiflux::test::ScopedBaseFolder blockedBase (blocked);

    auto s = loadedSettings();
    ASSERT_TRUE (s->folderStatus.failed());
    // The message names the Settings folder, the first folder that could not be made.
    EXPECT_EQ (s->folderStatus.getErrorMessage(),
               "Could not create the folder " + blocked.getFullPathName() + "/Zelvora/Settings");
    // The paths are still derived from the blocked base, and the other fields keep their defaults.
    EXPECT_EQ (s->paths.settingsPath, blocked.getFullPathName() + "/Zelvora/Settings/");
    EXPECT_EQ (s->savedWidth, 960);

    const auto failed = s->saveSettings();
    EXPECT_TRUE (failed.failed());
    // Saving reports the missing folder through the returned result rather than creating it.
    EXPECT_TRUE (failed.getErrorMessage().endsWith (": its folder does not exist")) << failed.getErrorMessage();
}

TEST (Settings, SaveResultSaysWhyTheFileWasNotWritten)
{
    ScopedBaseFolder tree;
    auto s = loadedSettings();
    ASSERT_TRUE (s->folderStatus.wasOk()) << s->folderStatus.getErrorMessage();

    const auto inTheWay = tree.folder.getChildFile ("taken");
    // A folder with the settings file's name, holding a file so that it is not empty.
    ASSERT_TRUE (inTheWay.getChildFile ("Orbiflux.zvs").createDirectory());
    ASSERT_TRUE (inTheWay.getChildFile ("Orbiflux.zvs/inside").replaceWithText ("kept"));

    // Read-only in a folder that would let it be replaced.
    const auto guarded = tree.folder.getChildFile ("guarded");
    const auto guardedFile = guarded.getChildFile ("Orbiflux.zvs");
    ASSERT_TRUE (guarded.createDirectory());
    ASSERT_TRUE (guardedFile.replaceWithText ("<kept/>"));
    // The file is read-only, but its folder can be written, so the file could be replaced through
    // that folder.
    ASSERT_TRUE (setFileMode (guardedFile, 0444));

    struct Row { juce::File folder; const char* error; };
    const Row rows[] = {
        { tree.settingsFolder(), "" },
        { tree.folder.getChildFile ("missing"), ": its folder does not exist" },
        { inTheWay, ": a folder of that name is in the way" },
        { guarded, ": the file is write-protected" },
    };

    for (const auto& row : rows)
    {
        // Each row points settingsPath at another folder; saveSettings writes settingsFileName
        // into it, and the trailing slash matches the stored form.
        s->paths.settingsPath = row.folder.getFullPathName() + "/";
        const auto file = row.folder.getChildFile ("Orbiflux.zvs");
        const auto result = s->saveSettings();

        // An empty reason marks the row where the save should succeed.
        if (*row.error == 0)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_TRUE (file.existsAsFile());
        }
        else
        {
            // Each failure message has the form "Could not write <full path><reason>", with one
            // reason per blocking case.
            EXPECT_EQ (result.getErrorMessage(), "Could not write " + file.getFullPathName() + row.error);
        }
    }

    // The refused save left the protected file's content and its 0444 mode as they were.
    EXPECT_EQ (readFileBytes (guardedFile), "<kept/>");
    EXPECT_EQ (fileMode (guardedFile), 0444);
}

// A settings file the user has made read-only is read, and never rewritten or started over
// (which would replace it): the defaults or the newer format hold in memory only.
TEST (Settings, WriteProtectedFileIsReadAndKeptAtStartUp)
{
    // The older version is still read (width 1000), but its rewrite is refused and reported in
    // folderStatus; the older tag gives defaults (960) yet the file is not replaced, and
    // folderStatus stays ok; the current file is only read.
    struct Row { const char* what; juce::String tag; const char* version; int width; const char* status; };
    const Row rows[] = {
        { "older version", rootTag, "2", 1000, ": the file is write-protected" },
        { "older root tag", "1148872802_Plugin_Settings", "3", 960, "" },
        { "current", rootTag, "3", 1000, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ScopedBaseFolder tree;
        auto attributes = defaultAttributes (tree);
        attributes.set ("settingsVersion", row.version);
        attributes.set ("savedWidth", "1000");
        const auto text = settingsFileText (row.tag, attributes);
        writeSettingsFile (tree, text);
        // Read-only for everyone, so any rewrite would have to get past this mode.
        ASSERT_TRUE (setFileMode (tree.settingsFile(), 0444));

        const auto s = loadedSettings();

        EXPECT_EQ (s->savedWidth, row.width);
        EXPECT_EQ (readFileBytes (tree.settingsFile()), text);
        EXPECT_EQ (fileMode (tree.settingsFile()), 0444);

        if (*row.status == 0)
            EXPECT_TRUE (s->folderStatus.wasOk()) << s->folderStatus.getErrorMessage();
        else
            EXPECT_EQ (s->folderStatus.getErrorMessage(), "Could not write " + tree.settingsFile().getFullPathName() + row.status);
    }
}

TEST (Settings, RootTagIsMatchedIgnoringCase)
{
    // Three spellings of the current tag, all of which must load as the current format.
    for (const auto& tag : { rootTag, rootTag.toLowerCase(), juce::String ("zelplg_1148872802_PLUGIN_settings") })
    {
        ScopedBaseFolder tree;
        auto attributes = defaultAttributes (tree);
        attributes.set ("savedWidth", "1000");
        const auto text = settingsFileText (tag, attributes);
        writeSettingsFile (tree, text);

        const auto s = loadedSettings();

        EXPECT_EQ (s->savedWidth, 1000) << tag;
        EXPECT_EQ (readFileBytes (tree.settingsFile()), text) << tag; // current version: left alone
    }
}

TEST (Settings, OlderRootTagIsReplacedByDefaults)
{
    // The older unprefixed tag, in two letter cases.
    for (const juce::String tag : { "1148872802_Plugin_Settings", "1148872802_PLUGIN_SETTINGS" })
    {
        ScopedBaseFolder tree;
        auto attributes = defaultAttributes (tree);
        attributes.set ("savedWidth", "1000");
        attributes.set ("guiSizeSaved", "1");
        writeSettingsFile (tree, settingsFileText (tag, attributes, "<CUSTOM_SETTINGS scopeMode=\"2\"/>"));

        const auto s = loadedSettings();

        // Nothing is taken from the old file, including its custom element, and it is rewritten
        // with the current tag and the defaults.
        expectDefaults (*s, tree, tag.toRawUTF8());
        EXPECT_EQ (readFileBytes (tree.settingsFile()), wrappedXmlFile (rootTag, defaultAttributes (tree))) << tag;
    }
}

// Files that are not ours, or not readable: defaults in memory, the file left exactly as it is.
TEST (Settings, ForeignAndBrokenFilesAreLeftAlone)
{
    // 100000 nested elements that are never closed, to check that deep nesting is read as a broken
    // file rather than the load failing.
    const auto deep = "<" + rootTag + " pluginName=\"Orbiflux\" savedWidth=\"1000\">"
                    + juce::String::repeatedString ("<CUSTOM_SETTINGS>", 100000);

    // A fixed seed keeps the random bytes the same on every run.
    juce::MemoryBlock binary (2048);
    juce::Random random (9);
    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = (char) random.nextInt (256);

    // Rows cover a pluginName that is wrong, missing or in another case, a different root element,
    // empty text, truncated text, and a DOCTYPE naming an external file together with an undefined
    // entity.
    const struct { const char* what; juce::String text; } cases[] = {
        { "another product", settingsFileText (rootTag, [] { juce::StringPairArray a; a.set ("pluginName", "Otherflux"); a.set ("settingsVersion", "2"); a.set ("savedWidth", "1000"); return a; }()) },
        { "no plug-in name", settingsFileText (rootTag, [] { juce::StringPairArray a; a.set ("settingsVersion", "1"); a.set ("savedWidth", "1000"); return a; }()) },
        { "plug-in name in other case", settingsFileText (rootTag, [] { juce::StringPairArray a; a.set ("pluginName", "orbiflux"); a.set ("savedWidth", "1000"); return a; }()) },
        { "another root", "<Some_Other_Settings pluginName=\"Orbiflux\" savedWidth=\"1000\"/>" },
        { "empty", {} },
        { "truncated", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + rootTag + " pluginName=\"Orbiflux\" savedWid" },
        { "nested deep", deep },
        { "external DTD", "<!DOCTYPE x SYSTEM \"/dev/zero\"><" + rootTag + " pluginName=\"&a;\"/>" },
    };

    std::vector<std::pair<juce::String, juce::MemoryBlock>> files;
    // getNumBytesAsUTF8 leaves out the terminating zero, so the block holds exactly the file
    // content.
    for (const auto& c : cases)
        files.emplace_back (c.what, juce::MemoryBlock (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()));
    files.emplace_back ("binary", binary);

    for (const auto& [what, bytes] : files)
    {
        ScopedBaseFolder tree;
        ASSERT_TRUE (tree.settingsFolder().createDirectory());
        // The file is created first, so the empty case still has a zero-length file in place.
        ASSERT_TRUE (tree.settingsFile().create().wasOk());
        if (bytes.getSize() > 0) // (an empty write would delete the file)
        {
            ASSERT_TRUE (tree.settingsFile().replaceWithData (bytes.getData(), bytes.getSize()));
        }

        const auto s = loadedSettings();

        expectDefaults (*s, tree, what.toRawUTF8());
        // In every row the bytes on disk are exactly those written before the load.
        EXPECT_EQ (fileData (tree.settingsFile()), bytes) << what;
    }
}

TEST (Settings, OlderVersionsAreReadAndRewritten)
{
    // nullptr stands for a file with no settingsVersion attribute at all; the test expects it read
    // and rewritten like version 2.
    const char* const versions[] = { "2", nullptr };

    for (const auto* version : versions)
    {
        ScopedBaseFolder tree;
        const auto otherPresets = tree.folder.getFullPathName() + "/My Presets/";

        juce::StringPairArray stored;
        stored.set ("pluginName", "Orbiflux");
        if (version != nullptr)
            stored.set ("settingsVersion", version);
        stored.set ("presetsPath", otherPresets);
        // Read as true and written back as "1" on the rewrite.
        stored.set ("guiSizeSaved", "yes");
        stored.set ("savedWidth", "1000");
        writeSettingsFile (tree, settingsFileText (rootTag, stored));

        const auto s = loadedSettings();

        EXPECT_EQ (s->paths.presetsPath, otherPresets);
        EXPECT_TRUE (s->guiSizeSaved);
        EXPECT_EQ (s->savedWidth, 1000);
        // A missing attribute keeps its default, here a height of 540.
        EXPECT_EQ (s->savedHeight, 540);
        EXPECT_EQ (s->presetSaveLocation, juce::File (otherPresets));

        // The rewritten file has the default attribute order, with the values read from the old
        // file taking the place of the defaults.
        auto expected = defaultAttributes (tree);
        expected.set ("presetsPath", otherPresets);
        expected.set ("guiSizeSaved", "1");
        expected.set ("savedWidth", "1000");
        EXPECT_EQ (readFileBytes (tree.settingsFile()), wrappedXmlFile (rootTag, expected));
    }

    // A newer file is read and left as it is.
    ScopedBaseFolder tree;
    // Version 4 is newer than the current 3: it is read, loadedSettingsVersion reports 4, and the
    // file is left as it is.
    auto newer = defaultAttributes (tree);
    newer.set ("settingsVersion", "4");
    newer.set ("savedHeight", "600");
    const auto text = settingsFileText (rootTag, newer);
    writeSettingsFile (tree, text);

    const auto s = loadedSettings();
    EXPECT_EQ (s->loadedSettingsVersion, 4);
    EXPECT_EQ (s->savedHeight, 600);
    EXPECT_EQ (readFileBytes (tree.settingsFile()), text);
}

TEST (Settings, FlagsAndIntegersReadLikeTheirParsers)
{
    // Per the table, a leading space before "1" still reads true, as do "y", "Yes" and "True"; "2"
    // and a lone space read false.
    const struct { const char* text; bool expected; } flags[] = {
        { "1", true }, { " 1", true }, { "true", true }, { "True", true }, { "Yes", true }, { "y", true },
        { "0", false }, { "false", false }, { "no", false }, { "", false }, { "2", false }, { " ", false },
    };

    for (const auto& row : flags)
    {
        ScopedBaseFolder tree;
        auto attributes = defaultAttributes (tree);
        attributes.set ("newsfeedDisabled", row.text);
        attributes.set ("usingLegacyParameters", row.text);
        writeSettingsFile (tree, settingsFileText (rootTag, attributes));

        const auto s = loadedSettings();
        EXPECT_EQ (s->newsfeedDisabled, row.expected) << '"' << row.text << '"';
        EXPECT_EQ (s->usingLegacyParameters, row.expected) << '"' << row.text << '"';
    }

    // Leading digits are taken ("12px" gives 12), text with no digits gives 0, overflow clamps to
    // the int maximum, and a missing attribute keeps 960.
    const struct { const char* text; int expected; } integers[] = {
        { "1200", 1200 }, { " 42", 42 }, { "-7", -7 }, { "+5", 5 }, { "12px", 12 },
        { "abc", 0 }, { "", 0 }, { "99999999999", std::numeric_limits<int>::max() },
        { nullptr, 960 },
    };

    for (const auto& row : integers)
    {
        ScopedBaseFolder tree;
        auto attributes = defaultAttributes (tree);
        if (row.text != nullptr)
            attributes.set ("savedWidth", row.text);
        else
            attributes.remove ("savedWidth");
        writeSettingsFile (tree, settingsFileText (rootTag, attributes));

        EXPECT_EQ (loadedSettings()->savedWidth, row.expected) << (row.text != nullptr ? row.text : "missing");
    }
}

// A settingsPath stored in the file only changes where later saves go; loading always reads the
// default settings folder.
TEST (Settings, SavedSettingsPathTakesEffectForSavesOnly)
{
    ScopedBaseFolder tree;
    const auto elsewhere = tree.folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());

    auto attributes = defaultAttributes (tree);
    attributes.set ("settingsPath", elsewhere.getFullPathName() + "/");
    attributes.set ("savedWidth", "1000");
    writeSettingsFile (tree, settingsFileText (rootTag, attributes));

    auto s = loadedSettings();
    EXPECT_EQ (s->paths.settingsPath, elsewhere.getFullPathName() + "/");
    // Loading does not write into the stored folder.
    EXPECT_FALSE (elsewhere.getChildFile ("Orbiflux.zvs").exists());

    s->savedWidth = 1100;
    s->saveSettings();
    EXPECT_TRUE (readFileBytes (elsewhere.getChildFile ("Orbiflux.zvs")).contains ("savedWidth=\"1100\""));

    // The next start reads the default folder again.
    EXPECT_EQ (loadedSettings()->savedWidth, 1000);
}

//==============================================================================
TEST (CustomSettings, ReadFromAndWrittenToTheFile)
{
    ScopedBaseFolder tree;
    // The lowercase element name is still matched; only the first custom element is read, so the
    // second one's "other" is dropped.
    writeSettingsFile (tree, settingsFileText (rootTag, defaultAttributes (tree),
                                               "<custom_settings scopeMode=\"2\" gain=\"0.5\" word=\"abc\"/><CUSTOM_SETTINGS other=\"1\"/>"));

    auto s = loadedSettings();

    ASSERT_EQ (s->customSettings.size(), 3);
    // A value that is not a number, such as "abc", reads as 0.
    const struct { const char* key; double value; } records[] = { { "scopeMode", 2.0 }, { "gain", 0.5 }, { "word", 0.0 } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (s->customSettings[i].key, records[i].key);
        EXPECT_EQ (s->customSettings[i].value, records[i].value);
        // Each record's index equals its position in customSettings.
        EXPECT_EQ (s->customSettings[i].index, i);
    }

    s->saveSettings();
    // Saving writes one element, with the upper-case name and the keys in record order; "word" is
    // written as its stored value 0.
    EXPECT_TRUE (readFileBytes (tree.settingsFile())
                     .endsWith ("\r\n  <CUSTOM_SETTINGS scopeMode=\"2\" gain=\"0.5\" word=\"0\"/>\r\n</" + rootTag + ">\r\n"));

    // A file without the element keeps what is in memory.
    ASSERT_TRUE (tree.settingsFile().replaceWithText (settingsFileText (rootTag, defaultAttributes (tree))));
    // Reloading a file without the element keeps the three records already in memory instead of
    // clearing them.
    s->loadSettings();
    EXPECT_EQ (s->customSettings.size(), 3);
}

TEST (CustomSettings, LookupAndUpdateFollowTheStoredIndex)
{
    PluginSettings s;

    // An absent key returns the fallback passed in.
    EXPECT_EQ (s.getCustomSetting ("scopeMode", 7.0), 7.0);

    s.setCustomSetting ("scopeMode", 1.0);
    s.setCustomSetting ("other", 0.25);
    ASSERT_EQ (s.customSettings.size(), 2);
    EXPECT_EQ (s.customSettings[1].index, 1);

    // Setting an existing key updates its record in place, so the count stays 2.
    s.setCustomSetting ("scopeMode", 2.0);
    ASSERT_EQ (s.customSettings.size(), 2);
    EXPECT_EQ (s.customSettings[0].value, 2.0);
    EXPECT_EQ (s.getCustomSetting ("scopeMode", 0.0), 2.0);
    EXPECT_EQ (s.getCustomSetting ("other", 0.0), 0.25);

    // A record whose index points nowhere reads as 0 and is added again when set.
    s.customSettings.getReference (1).index = 5;
    EXPECT_EQ (s.getCustomSetting ("other", 9.0), 0.0);
    s.setCustomSetting ("other", 0.75);
    ASSERT_EQ (s.customSettings.size(), 3);
    EXPECT_EQ (s.customSettings[2].index, 2);
    EXPECT_EQ (s.customSettings[2].value, 0.75);
}

TEST (CustomSettings, ValuesThatAreNotNumbersReadAsMissing)
{
    ScopedBaseFolder tree;
    writeSettingsFile (tree, settingsFileText (rootTag, defaultAttributes (tree),
                                               "<CUSTOM_SETTINGS scopeMode=\"nan\" a=\"inf\" b=\"-1e999\" c=\"1e300\"/>"));

    const auto s = loadedSettings();

    // NaN, infinity and "-1e999", which overflows to negative infinity, all read as missing, so
    // the fallback comes back.
    EXPECT_EQ (s->getCustomSetting ("scopeMode", 1.0), 1.0);
    EXPECT_EQ (s->getCustomSetting ("a", 2.0), 2.0);
    EXPECT_EQ (s->getCustomSetting ("b", 3.0), 3.0);
    // A large but finite value such as 1e300 is kept as it is.
    EXPECT_EQ (s->getCustomSetting ("c", 4.0), 1e300);
}

TEST (CustomSettings, KeyThatIsNoXmlNameDoesNotSpoilTheFile)
{
    ScopedBaseFolder tree;
    auto s = loadedSettings();
    s->setCustomSetting ("scopeMode", 1.0);
    // Keys that are not XML names, including the empty key, are left out on save, so the file
    // still parses and the other values survive.
    s->setCustomSetting ("not a name", 2.0);
    s->setCustomSetting ("", 3.0);
    s->savedWidth = 1000;
    s->saveSettings();

    const auto reread = loadedSettings();
    EXPECT_EQ (reread->savedWidth, 1000);
    // Only the valid key comes back after the reload.
    ASSERT_EQ (reread->customSettings.size(), 1);
    EXPECT_EQ (reread->getCustomSetting ("scopeMode", 0.0), 1.0);
}

} // namespace orbiflux
