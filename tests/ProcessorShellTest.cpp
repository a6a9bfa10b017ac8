#include <gtest/gtest.h>
#include "engine/PluginProcessor.h"
#include "AaxClientStandIn.h"
#include "EngineTestSupport.h"
#include "plugin/PluginInstance.h"
#include "OrbifluxBinaryData.h"
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <set>

namespace orbiflux
{

using juce::AudioChannelSet;

namespace
{
    constexpr juce::int32 fcc (const char (&s)[5])
    {
        return (juce::int32) (((juce::uint32) s[0] << 24) | ((juce::uint32) s[1] << 16) | ((juce::uint32) s[2] << 8) | (juce::uint32) s[3]);
    }

    juce::AudioProcessor::BusesLayout layoutOf (const AudioChannelSet& in, const AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    // The names of the process's threads, but JUCE's timer thread (the news timer may be the
    // first timer of the process).
    std::multiset<juce::String> threadNames()
    {
        std::multiset<juce::String> names;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (const auto name = task.getChildFile ("comm").loadFileAsString().trim(); name != "JUCE Timer")
                names.insert (name);

        return names;
    }
}

TEST (ProcessorShell, FreshInstanceReportsIdentityAndDefaults)
{
    OrbifluxAudioProcessor p;

    EXPECT_EQ (p.getName(), "Orbiflux");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.hasEditor()) << "the editor comes from whoever creates the instance";
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.editorWidth.load(), 960);
    EXPECT_EQ (p.editorHeight.load(), 385);
    EXPECT_EQ (p.sampleRate, 44100.0);
    EXPECT_EQ (p.tempo, 120);
    EXPECT_EQ (p.timeSigNumerator, 4);
    EXPECT_EQ (p.timeSigDenominator, 4);
    EXPECT_TRUE (p.firstPreparePending);
    EXPECT_TRUE (p.parametersChanged.load());
    EXPECT_EQ (p.noteDivisionNames.size(), 27);

    // Buses: one stereo input "Input", one stereo output "Output".
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

// Hosts build instances for scans, offline renders and sessions that never open a window: an
// instance loads, decodes and starts nothing of the editor. The editor comes from the plug-in's
// entry point, only when a window is asked for.
TEST (ProcessorShell, InstanceDoesNoEditorWorkUntilAWindowIsAskedFor)
{
    orbiflux::test::ScopedBaseFolder tree;
    tree.settingsFolder().createDirectory();
    ASSERT_TRUE (tree.settingsFile().replaceWithText (
        "<ZELPLG_1148872802_Plugin_Settings pluginName=\"Orbiflux\" settingsVersion=\"3\" newsfeedDisabled=\"1\"/>"));

    juce::ImageCache::releaseUnusedImages();   // whatever editors of earlier tests left
    // A destroyed instance ends its news request without waiting for the thread: one of an
    // earlier test may still be on its way out (seen on the slower sanitized build).
    ASSERT_TRUE (test::runUntil ([] { return threadNames().count ("Newsfeed Thread") == 0; }))
        << "an earlier test's news thread never ended";
    const auto threadsBefore = threadNames();
    const auto backgroundKey = (juce::int64) (juce::pointer_sized_int) OrbifluxBinaryData::background_png;

    {
        OrbifluxAudioProcessor bare;
        EXPECT_EQ (threadNames(), threadsBefore) << "no thread started (the news feed is off)";
        EXPECT_TRUE (juce::ImageCache::getFromHashCode (backgroundKey).isNull()) << "no picture decoded";
        EXPECT_EQ (bare.createEditor(), nullptr);
    }

    const auto instance = orbiflux::createPluginInstance();
    EXPECT_EQ (threadNames(), threadsBefore);
    ASSERT_TRUE (instance->hasEditor());
    const std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 960);
}

TEST (ProcessorShell, PluginIdentityMacros)
{
    EXPECT_STREQ (JucePlugin_Name, "Orbiflux");
    EXPECT_STREQ (JucePlugin_Manufacturer, "Zelvora");
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x5a6c5672); // 'ZlVr'
    EXPECT_EQ (JucePlugin_PluginCode, 0x56697a6f);       // 'Vizo'
    EXPECT_STREQ (JucePlugin_VersionString, "1.4.1");
    EXPECT_EQ (JucePlugin_VersionCode, 0x10401);
    EXPECT_EQ (JucePlugin_AAXCategory, 0x2020);          // Modulation | Effect
    EXPECT_EQ (JucePlugin_AAXDisableBypass, 0);
    EXPECT_EQ (JucePlugin_AAXDisableMultiMono, 0);
    EXPECT_EQ (JucePlugin_IsSynth, 0);
    EXPECT_EQ (JucePlugin_WantsMidiInput, 0);
    EXPECT_EQ (JucePlugin_ProducesMidiOutput, 0);
    EXPECT_EQ (JucePlugin_IsMidiEffect, 0);
    EXPECT_STREQ (JucePlugin_Vst3Category, "Fx|Modulation");
}

// The Standalone's audio settings offer the device types the shared code was built with. JACK
// must be among them, so that a JACK server holding the sound card leaves the Standalone a
// device; ALSA stays the first, the one a fresh Standalone opens.
TEST (ProcessorShell, StandaloneOffersAlsaThenJack)
{
    juce::AudioDeviceManager manager;
    juce::StringArray types;

    for (auto* type : manager.getAvailableDeviceTypes())
        types.add (type->getTypeName());

    EXPECT_EQ (types.joinIntoString (", "), "ALSA, JACK");
}

TEST (ProcessorShell, LayoutsAndPluginIds)
{
    OrbifluxAudioProcessor p;
    const auto mono = AudioChannelSet::mono(), stereo = AudioChannelSet::stereo();

    struct Case { AudioChannelSet in, out; bool accepted; juce::int32 native, audioSuite; };
    const Case cases[] = {
        { mono,   mono,   true,  fcc ("jcaa"), fcc ("jyaa") },
        { mono,   stereo, true,  fcc ("jcab"), fcc ("jyab") },
        { stereo, stereo, true,  fcc ("jcac"), fcc ("jyac") },
        { stereo, mono,   false, fcc ("jcaa"), fcc ("jyaa") },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false, fcc ("jcaa"), fcc ("jyaa") },
        { stereo, AudioChannelSet::create5point1(), false, fcc ("jcaa"), fcc ("jyaa") },
        { AudioChannelSet::quadraphonic(), stereo, false, fcc ("jcaa"), fcc ("jyaa") },
        { stereo, AudioChannelSet::disabled(), false, fcc ("jcaa"), fcc ("jyaa") },
        { AudioChannelSet::disabled(), stereo, false, fcc ("jcaa"), fcc ("jyaa") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
        EXPECT_EQ (p.getAAXPluginIDForMainBusConfig (c.in, c.out, false), c.native);
        EXPECT_EQ (p.getAAXPluginIDForMainBusConfig (c.in, c.out, true), c.audioSuite);
    }

    // A refused layout is refused when a host tries to apply it.
    EXPECT_FALSE (p.setBusesLayout (layoutOf (stereo, mono)));
    EXPECT_TRUE (p.setBusesLayout (layoutOf (mono, stereo)));
    EXPECT_EQ (p.getTotalNumInputChannels(), 1);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (AaxClientStandIn, DescribesThreeComponentsInClientOrder)
{
    const auto description = aax_stand_in::describeEffect();

    EXPECT_EQ (description.name, "Orbiflux");
    EXPECT_EQ (description.numInputBuses, 1);
    EXPECT_EQ (description.numOutputBuses, 1);

    ASSERT_EQ (description.components.size(), 3u);
    const auto mono = AudioChannelSet::mono(), stereo = AudioChannelSet::stereo();
    const struct { AudioChannelSet in, out; const char* native; const char* audioSuite; } expected[] = {
        { mono, mono, "jcaa", "jyaa" },
        { mono, stereo, "jcab", "jyab" },
        { stereo, stereo, "jcac", "jyac" },
    };

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& c = description.components[i];
        EXPECT_EQ (c.input, expected[i].in);
        EXPECT_EQ (c.output, expected[i].out);
        EXPECT_EQ (aax_stand_in::fourCC (c.nativeId), expected[i].native);
        EXPECT_EQ (aax_stand_in::fourCC (c.audioSuiteId), expected[i].audioSuite);
    }
}

TEST (AaxClientStandIn, PublishesFourteenParametersThenMasterBypass)
{
    auto plugin = aax_stand_in::createInstance();
    ASSERT_EQ (plugin->wrapperType, juce::AudioProcessor::wrapperType_AAX);

    const auto published = aax_stand_in::publishParameters (*plugin);
    const char* ids[] = { "TTYPE", "TWAVE", "TFREQ", "TDEPTH", "PTYPE", "PWAVE", "PFREQ", "PDEPTH",
                          "SYNC", "LINK", "MIX", "HQ", "IGAIN", "OGAIN" };
    const char* names[] = { "Tremolo Type", "Tremolo Wave", "Tremolo Freq", "Tremolo Depth",
                            "Panner Type", "Panner Wave", "Panner Freq", "Panner Depth",
                            "Sync", "Link", "Mix", "HQ", "Input Gain", "Output Gain" };

    ASSERT_EQ (published.size(), 15u);
    for (size_t i = 0; i < 14; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (published[i].id, ids[i]);
        EXPECT_EQ (published[i].name, names[i]);
        EXPECT_EQ (published[i].automatable, juce::String (ids[i]) != "HQ");
        EXPECT_FALSE (published[i].meta); // no meta parameters under the AAX wrapper
    }
    EXPECT_EQ (published[14].name, "Master Bypass");
}

} // namespace orbiflux
