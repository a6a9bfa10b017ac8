// Writes the seed corpora of the fuzz targets: valid inputs made by the plug-in itself, with
// the odd cases a reader has to get right beside them.
//
//     orbiflux_fuzz_seeds <corpus folder>      (fills <corpus>/state_chunk, preset_file and
//                                               settings_file)

#include "FuzzSupport.h"

#include <cstdio>
#include <random>

namespace orbiflux
{

namespace
{
    // Hand-builds a state block: a leading magic int, a length int, the text's UTF-8 bytes, then
    // one zero byte. lengthField is written as given, so callers can make it disagree with the
    // text. The false argument makes the stream overwrite the block from its start.
    juce::MemoryBlock stateBlock (const juce::String& text, int lengthField)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (lengthField);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        // The terminating zero is not counted in the length field: with the one-argument overload,
        // a 10-byte text gives length 10 and a 19-byte block (4 + 4 + 10 + 1).
        out.writeByte (0);
        // Flushing makes the block's size match what was written before it is returned.
        out.flush();
        return block;
    }

    juce::MemoryBlock stateBlock (const juce::String& text)
    {
        // The consistent case: the length field equals the text's UTF-8 byte count.
        return stateBlock (text, (int) text.getNumBytesAsUTF8());
    }

    void write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data)
    {
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (data.getData(), data.getSize());
    }

    void write (const juce::File& folder, const juce::String& name, const juce::String& text)
    {
        write (folder, name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    // Gives every parameter an independent uniform normalised value through the host-notifying
    // setter, so each following state seed differs in every parameter.
    void randomise (OrbifluxAudioProcessor& p, std::mt19937& random)
    {
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (uniform (random));
    }

    // The XML declaration prefixed to every hand-written XML seed.
    const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

} // namespace orbiflux

using namespace orbiflux;

int main (int argc, char** argv)
{
    // Exactly one argument, the corpus folder, is accepted; anything else prints usage and exits
    // with 2.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    // A relative argument resolves against the current directory; an absolute one is taken as it
    // stands by getChildFile.
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Getting the processor through fuzz_support roots the plug-in's folder tree in the temporary
    // folder.
    auto& p = orbiflux::fuzz_support::processor();
    // A fixed seed of 1 yields the same parameter values from run to run with the same standard
    // library.
    std::mt19937 random (1);

    // State blocks.
    {
        const auto folder = corpus.getChildFile ("state_chunk");
        juce::MemoryBlock block;

        // The default state is captured before any randomisation.
        p.getStateInformation (block);
        write (folder, "default.bin", block);

        for (int i = 0; i < 3; ++i)
        {
            randomise (p, random);
            // The first name holds characters that XML must escape (&, quotes, angle brackets);
            // the others hold non-ASCII UTF-8 bytes followed by a number.
            p.setCurrentPresetName (i == 0 ? juce::String ("Slow & \"wide\" <vibe>")
                                           : juce::String (juce::CharPointer_UTF8 ("R\xc3\xb6hre \xe2\x80\x93 ")) + juce::String (i));
            p.getStateInformation (block);
            write (folder, "random" + juce::String (i) + ".bin", block);
        }

        const juce::String element = "<Orbiflux_Preset presetName=\"x\" majorVersion=\"1\" minorVersion=\"4\" revisionVersion=\"1\" ";
        // HQ flags and a window size inside a hand-made block, read through the same path as a
        // host's chunk.
        write (folder, "hq-on.bin", stateBlock (juce::String (declaration) + " " + element + "HQ=\"1.0\" isHQ=\"1.0\" newCurrentWidth=\"1440\" newCurrentHeight=\"577\"/>"));
        // Root tag in a different letter case, for the reader's tag comparison.
        write (folder, "lower-case-tag.bin", stateBlock (juce::String (declaration) + " <orbiflux_preset Mix=\"0.25\"/>"));
        // Values that are out of range, NaN, infinite, beyond double range (1e400), not numeric,
        // or followed by junk, plus non-positive window sizes.
        write (folder, "odd-values.bin", stateBlock (juce::String (declaration) + " " + element
                                                      + "TremoloDepth=\"1.5\" Mix=\"nan\" InputGain=\"-inf\" OutputGain=\"1e400\" "
                                                        "TremoloFreq=\"abc\" PannerFreq=\" 0.5x\" newCurrentWidth=\"-5\" newCurrentHeight=\"0\"/>"));
        // Empty text with length 1 gives 4 + 4 + 0 + 1 = 9 bytes, the length covering only the
        // terminating zero.
        write (folder, "nine-bytes.bin", stateBlock ({}, 1));
        // The length field claims far more bytes than the block holds.
        write (folder, "length-beyond-block.bin", stateBlock ("<Orbiflux_Preset Mix=\"0.5\"/>", 100000));
        write (folder, "negative-length.bin", stateBlock ("<Orbiflux_Preset Mix=\"0.5\"/>", -3));

        juce::MemoryBlock wrongMagic = stateBlock ("<Orbiflux_Preset/>");
        // Only the first byte of the magic int changes; the rest of the block stays consistent.
        static_cast<char*> (wrongMagic.getData())[0] = 'X';
        write (folder, "wrong-magic.bin", wrongMagic);
    }

    // Preset files.
    {
        const auto folder = corpus.getChildFile ("preset_file");
        folder.createDirectory();

        for (int i = 0; i < 2; ++i)
        {
            randomise (p, random);
            // Files from the plug-in's own preset writer, each after a fresh randomisation.
            p.savePresetFile (folder.getChildFile ("saved" + juce::String (i) + ".zvp"));
        }

        // CRLF line ends, blank lines and an upper-case root tag.
        write (folder, "minimal.zvp", juce::String (declaration) + "\r\n\r\n<ORBIFLUX_PRESET presetName=\"m\" Mix=\"0.0\"/>\r\n");
        // Named, hexadecimal and decimal character references inside one attribute.
        write (folder, "entities.zvp", juce::String (declaration) + "\n<Orbiflux_Preset presetName=\"&lt;&amp;&#x41;&#66;&quot;\" Sync=\"1.0\"/>\n");
        write (folder, "nested.zvp", juce::String (declaration) + "\n<Orbiflux_Preset><a><b><c/></b></a></Orbiflux_Preset>\n");
        // An internal DTD subset defining an entity that the attribute then refers to.
        write (folder, "doctype.zvp", juce::String (declaration) + "\n<!DOCTYPE x [<!ENTITY e \"ee\">]>\n<Orbiflux_Preset presetName=\"&e;\"/>\n");
        // A well-formed file whose root tag names another preset type.
        write (folder, "other-root.zvp", juce::String (declaration) + "\n<Some_Other_Preset Mix=\"0.5\"/>\n");
    }

    // Settings files.
    {
        const auto folder = corpus.getChildFile ("settings_file");
        folder.createDirectory();

        // Loads from the temporary tree, changes the size and a custom value, and saves, so
        // saved.zvs is exactly what the real writer produces.
        PluginSettings settings;
        settings.loadSettings();
        settings.guiSizeSaved = true;
        settings.savedWidth = 1200;
        settings.savedHeight = 481;
        settings.setCustomSetting ("scopeMode", 2.0);
        settings.saveSettings();

        // The folder path and file name are joined as plain strings, so settingsPath must end with
        // a separator for this to name the written file.
        const juce::File written (settings.paths.settingsPath + settings.settingsFileName);
        juce::MemoryBlock bytes;
        written.loadFileAsData (bytes);
        write (folder, "saved.zvs", bytes);

        const auto root = PluginSettings::getRootTag();
        // A root with settingsVersion 2, where the other hand-written files use 3.
        write (folder, "older-version.zvs", juce::String (declaration) + "\n<" + root
                                               + " pluginName=\"Orbiflux\" settingsVersion=\"2\" savedWidth=\"800\"/>\n");
        // The older root tag, which the reader is given separately from the current one.
        write (folder, "older-root.zvs", juce::String (declaration) + "\n<" + PluginSettings::getOlderRootTag()
                                            + " pluginName=\"Orbiflux\"/>\n");
        // Custom settings holding NaN and a value beyond double range, which the settings fuzzer
        // requires to come back finite.
        write (folder, "custom-odd.zvs", juce::String (declaration) + "\n<" + root
                                            + " pluginName=\"Orbiflux\" settingsVersion=\"3\"><CUSTOM_SETTINGS scopeMode=\"nan\" other=\"1e999\"/></"
                                            + root + ">\n");
        // A current-format file whose pluginName names another plug-in.
        write (folder, "other-plugin.zvs", juce::String (declaration) + "\n<" + root + " pluginName=\"Other\" settingsVersion=\"3\"/>\n");
    }

    std::printf ("seeds written to %s\n", corpus.getFullPathName().toRawUTF8());
    return 0;
}
