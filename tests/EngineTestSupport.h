#pragma once

// What the tests below the editor share: a processor in a chosen layout with parameter access
// by ID, a scriptable play head and block-wise rendering of test signals; the plug-in's folder
// tree in a temporary folder; scoped environment variables; state blocks and XML files built
// from their parts; a watchdog for calls that must return; the message pump, without any GUI
// (support/MessagePump.h).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include "engine/PluginProcessor.h"
#include "engine/dsp/Pi.h"
#include "dsp/BlockHarness.h"
#include "dsp/TestSignals.h"
#include "settings/PluginSettings.h"
#include "util/XmlReading.h"
#include "MessagePump.h"

namespace orbiflux::test
{
    enum class Layout { monoMono, monoStereo, stereoStereo };

    inline const char* layoutName (Layout l)
    {
        if (l == Layout::monoMono)
            return "mono/mono";
        return l == Layout::monoStereo ? "mono/stereo" : "stereo/stereo";
    }

    inline int numInputs (Layout l) { return l == Layout::stereoStereo ? 2 : 1; }
    inline int numOutputs (Layout l) { return l == Layout::monoMono ? 1 : 2; }
    inline int numBufferChannels (Layout l) { return std::max (numInputs (l), numOutputs (l)); }

    // Parameter indices in host order, as the engine's table numbers them.
    using Param = orbiflux::ParameterIndex;
    using orbiflux::TTYPE, orbiflux::TWAVE, orbiflux::TFREQ, orbiflux::TDEPTH, orbiflux::PTYPE, orbiflux::PWAVE,
          orbiflux::PFREQ, orbiflux::PDEPTH, orbiflux::SYNC, orbiflux::LINK, orbiflux::MIX, orbiflux::HQ,
          orbiflux::IGAIN, orbiflux::OGAIN;
    constexpr int numParams = orbiflux::numParameters;

    struct FakePlayHead : juce::AudioPlayHead
    {
        bool hasPosition = true;
        double bpm = 120.0;
        int numerator = 4, denominator = 4;
        juce::int64 timeInSamples = 0;
        double ppq = 1.0;
        bool playing = false;

        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};

            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { numerator, denominator });
            info.setTimeInSamples (timeInSamples);
            info.setPpqPosition (ppq);
            info.setIsPlaying (playing);
            return info;
        }
    };

    // The processor in a layout, driven block by block as a host drives it.
    struct Harness : orbiflux::test_signals::BlockHarness<Harness>
    {
        std::unique_ptr<OrbifluxAudioProcessor> processor = std::make_unique<OrbifluxAudioProcessor>();
        Layout layout = Layout::stereoStereo;
        juce::MidiBuffer midi;

        explicit Harness (Layout l = Layout::stereoStereo)
            : BlockHarness (numInputs (l), numOutputs (l)), layout (l)
        {
            juce::AudioProcessor::BusesLayout buses;
            buses.inputBuses.add (numInputs (l) == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            buses.outputBuses.add (numOutputs (l) == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            const bool accepted = processor->setBusesLayout (buses);
            EXPECT_TRUE (accepted) << layoutName (l);
        }

        OrbifluxAudioProcessor& p() { return *processor; }

        juce::AudioProcessorParameter& param (int index) { return *processor->getParameters()[index]; }

        void set (int index, float normalised) { param (index).setValue (normalised); }

        // Normalised value of a plain value of the parameter's range.
        void setPlain (int index, float plain)
        {
            auto& f = dynamic_cast<QV_NewFloatParameter&> (param (index));
            set (index, f.range.convertTo0to1 (plain));
        }

        void prepareToRender (double sampleRate, int blockSize) { processor->prepareToPlay (sampleRate, blockSize); }

        void processBuffer() { processor->processBlock (buffer, midi); }
    };

    using orbiflux::test_signals::sine;
    using orbiflux::test_signals::centroid;

    //==============================================================================
    using Clock = std::chrono::steady_clock;

    inline double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    // A reader that never returns fails the run at once rather than at CI's time-out.
    inline void requireFinishes (const std::function<void()>& work, const juce::String& what)
    {
        std::promise<void> done;
        auto finished = done.get_future();
        std::thread worker ([&] { work(); done.set_value(); });

        if (finished.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
        {
            std::fprintf (stderr, "%s did not return within 30 s\n", what.toRawUTF8());
            std::_Exit (1);
        }

        // Joined, not left to finish on its own: nothing of a test may still run once it has
        // ended.
        worker.join();
    }

    // A file's bytes as text, unchanged (no line-end or encoding clean-up), to compare whole files.
    inline juce::String readFileBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data.toString();
    }

    // A file's permission bits (0644, 0444, ...); -1 when it cannot be looked at.
    inline int fileMode (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    }

    inline bool setFileMode (const juce::File& file, int mode)
    {
        return ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode) == 0;
    }

    // Roots the plug-in's folder tree for one scope and puts the previous root back afterwards:
    // in a fresh temporary folder, deleted at the end, or in a given folder (with File(), where
    // the plug-in roots it for its users), left as it is.
    struct ScopedBaseFolder
    {
        ScopedBaseFolder() : ScopedBaseFolder (juce::File::createTempFile ("orbiflux-tree"), true) {}

        explicit ScopedBaseFolder (const juce::File& root) : ScopedBaseFolder (root, false) {}

        ~ScopedBaseFolder()
        {
            PluginSettings::setBaseFolderOverride (previous);

            if (temporary)
                folder.deleteRecursively();
        }

        juce::File makerFolder() const      { return folder.getChildFile ("Zelvora"); }
        juce::File settingsFolder() const   { return makerFolder().getChildFile ("Settings"); }
        juce::File settingsFile() const     { return settingsFolder().getChildFile ("Orbiflux.zvs"); }
        juce::File presetsFolder() const    { return makerFolder().getChildFile ("Presets/Orbiflux"); }

        const juce::File folder;
        const juce::File previous;
        const bool temporary;

    private:
        ScopedBaseFolder (const juce::File& root, bool isTemporary)
            : folder (root), previous (PluginSettings::getBaseFolderOverride()), temporary (isTemporary)
        {
            if (temporary)
                folder.createDirectory();

            PluginSettings::setBaseFolderOverride (folder);
        }

        JUCE_DECLARE_NON_COPYABLE (ScopedBaseFolder)
    };

    // Sets (or with nullptr removes) one environment variable for a scope.
    struct ScopedEnvironment
    {
        ScopedEnvironment (const char* nameToSet, const char* value)
            : name (nameToSet)
        {
            if (const auto* old = std::getenv (name))
                previous = old;

            set (value);
        }

        ~ScopedEnvironment()    { set (previous ? previous->c_str() : nullptr); }

        void set (const char* value) const
        {
            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }

        const char* const name;
        std::optional<std::string> previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
    };

    // A state block as JUCE's copyXmlToBinary lays it out, from its parts.
    inline juce::MemoryBlock makeStateBlock (const juce::String& text, juce::uint32 magic = 0x21324356)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) magic);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        out.flush();
        return block;
    }

    inline juce::MemoryBlock makeStateBlockWithLength (const juce::String& text, juce::int32 lengthField)
    {
        auto block = makeStateBlock (text);
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        bytes[4] = (juce::uint8) (lengthField & 0xff);
        bytes[5] = (juce::uint8) ((lengthField >> 8) & 0xff);
        bytes[6] = (juce::uint8) ((lengthField >> 16) & 0xff);
        bytes[7] = (juce::uint8) ((lengthField >> 24) & 0xff);
        return block;
    }

    // The text of a state block: the bytes between the header and the closing zero byte.
    inline juce::String stateText (const juce::MemoryBlock& block)
    {
        if (block.getSize() < 9)
            return {};

        // Mutated blocks hold anything; a String of broken UTF-8 would overrun its buffer.
        return orbiflux::decodeUtf8Text (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    // The text JUCE's default XML format gives an element with only attributes: declaration,
    // blank line, the start tag with attributes wrapped once a line's attributes pass 60
    // characters (continuation lines indented under the first attribute), "/>", CR LF ends.
    // ASCII values only: the wrap counts bytes.
    inline juce::String wrappedXmlFile (const juce::String& tag, const juce::StringPairArray& attributes)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + tag);
        int lineLength = 0;

        for (int i = 0; i < attributes.size(); ++i)
        {
            if (lineLength > 60)
            {
                text << "\r\n" << juce::String::repeatedString (" ", tag.length() + 1);
                lineLength = 0;
            }

            const auto attribute = " " + attributes.getAllKeys()[i] + "=\"" + attributes.getAllValues()[i] + "\"";
            text << attribute;
            lineLength += attribute.length();
        }

        return text + "/>\r\n";
    }
}
