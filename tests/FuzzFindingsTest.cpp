// Inputs the fuzz targets (fuzz/) found trouble with, through the same entry points: the
// state block a host restores, a preset file and the settings file. Each must be read without
// hanging, without touching memory it does not own (the sanitizer build checks that) and
// without changing anything it should not.

#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "EngineTestSupport.h"

#include <cmath>
#include <string>

namespace orbiflux
{

using orbiflux::test::requireFinishes;

namespace
{
    juce::Array<float> valuesOf (OrbifluxAudioProcessor& p)
    {
        juce::Array<float> values;

        for (auto* parameter : p.getParameters())
            values.add (parameter->getValue());

        return values;
    }

    struct FileCase
    {
        std::string bytes;
        const char* what;
    };

    // Byte-order marks with nothing after them (JUCE reads a byte past a bare UTF-8 mark), and
    // text after a processing instruction (JUCE's reader goes round in a loop there).
    const FileCase hostileFiles[] = {
        { "\xef\xbb\xbf", "a UTF-8 byte-order mark alone" },
        { "\xff\xfe", "a UTF-16 byte-order mark alone" },
        { "<", "one byte" },
        { "<?xml version=\"1.0\"?><Orbiflux_Preset Mix=\"0.5\"><?pi?>text</Orbiflux_Preset>",
          "text after a processing instruction" },
    };
}

TEST (FuzzFindings, HostilePresetFilesApplyNothing)
{
    orbiflux::test::ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    p.mixParam->setValue (0.3f);
    const auto before = valuesOf (p);
    const auto file = tree.folder.getChildFile ("hostile.zvp");

    for (const auto& row : hostileFiles)
    {
        file.replaceWithData (row.bytes.data(), row.bytes.size());
        requireFinishes ([&] { p.loadPresetFile (file); }, row.what);
        EXPECT_EQ (valuesOf (p), before) << row.what;
    }
}

TEST (FuzzFindings, HostileSettingsFilesLeaveTheDefaults)
{
    orbiflux::test::ScopedBaseFolder tree;

    {
        PluginSettings first;
        first.loadSettings();
    }

    for (const auto& row : hostileFiles)
    {
        tree.settingsFile().replaceWithData (row.bytes.data(), row.bytes.size());
        PluginSettings settings;
        requireFinishes ([&] { settings.loadSettings(); }, row.what);

        const PluginSettings defaults;
        EXPECT_EQ (settings.savedWidth, defaults.savedWidth) << row.what;
        EXPECT_EQ (settings.savedHeight, defaults.savedHeight) << row.what;
        EXPECT_TRUE (settings.customSettings.isEmpty()) << row.what;
    }
}

TEST (FuzzFindings, HostileStatesLeaveUsableValues)
{
    orbiflux::test::ScopedBaseFolder tree;
    OrbifluxAudioProcessor p;
    p.prepareToPlay (48000.0, 64);

    const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    // An exponent too long for JUCE's number reader (its int overflows; the sanitizer build
    // lets that one report through as JUCE's own) must still give a usable value.
    const juce::String longExponent = juce::String (declaration)
        + "<Orbiflux_Preset Mix=\"1e3907295030\" InputGain=\"2e-99999999999\" TremoloDepth=\"-7e2147483648\"/>";
    requireFinishes ([&] { const auto block = orbiflux::test::makeStateBlock (longExponent);
                           p.setStateInformation (block.getData(), (int) block.getSize()); }, "a long exponent");

    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);

    const auto before = valuesOf (p);
    const juce::String instruction = juce::String (declaration) + "<Orbiflux_Preset Mix=\"0.1\"><?pi?>t</Orbiflux_Preset>";
    requireFinishes ([&] { const auto block = orbiflux::test::makeStateBlock (instruction);
                           p.setStateInformation (block.getData(), (int) block.getSize()); }, "text after an instruction");
    EXPECT_EQ (valuesOf (p), before);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (int i = 0; i < 64; ++i)
    {
        const auto x = std::sin (0.1f * (float) i);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }

    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

} // namespace orbiflux
