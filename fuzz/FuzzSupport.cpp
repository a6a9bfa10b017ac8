/*
 * Builds the fixtures every fuzz target shares and the checks that turn damage into an abort.
 * process() creates one Process on first use: a JUCE GUI initialiser plus a fresh temporary folder
 * installed as the plug-in's base folder, with the news service override set. It also registers an
 * atexit handler that removes that folder. processor() calls process() first, then builds and
 * prepares the single processor. The require helpers print to stderr and abort, which libFuzzer
 * reports as a crash.
 */
#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace orbiflux::fuzz_support
{
    namespace
    {
        struct Process
        {
            Process()
            {
                // createTempFile only picks an unused name in the temporary folder; the next line
                // turns that name into a directory, which becomes the root of the plug-in's folder
                // tree.
                root = juce::File::createTempFile ("orbiflux-fuzz");
                root.createDirectory();
                // Set before any settings object or processor exists, so every path they derive
                // lands under root.
                PluginSettings::setBaseFolderOverride (root);
                // Their processors have no news service: nothing here reaches the network.
                PluginSettings::setNewsServiceOverride ({});
            }

            // Never destroyed: libFuzzer may end the process from any thread at any time, and
            // JUCE's shutdown is not made for that. The folder goes at exit.
            std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce { std::make_unique<juce::ScopedJuceInitialiser_GUI>() };
            juce::File root;
        };

        Process& process()
        {
            // A function-local static is initialised once, and C++ makes that initialisation
            // thread-safe; the heap object is never deleted, so no destructor runs at exit.
            static auto* p = []
            {
                auto* created = new Process();
                // The handler calls process() again, which only returns the existing object, and
                // deletes the temporary tree.
                std::atexit ([] { process().root.deleteRecursively(); });
                return created;
            }();

            return *p;
        }
    }

    juce::File baseFolder()
    {
        return process().root;
    }

    OrbifluxAudioProcessor& processor()
    {
        static auto* p = []
        {
            // Makes sure the JUCE initialiser and the folder override are in place before the
            // processor is constructed.
            process();
            auto* created = new OrbifluxAudioProcessor();
            // Rate and block size match the 64-sample stereo buffer that requireFiniteAudio sends.
            created->setRateAndBufferSizeDetails (48000.0, 64);
            created->prepareToPlay (48000.0, 64);
            return created;
        }();

        return *p;
    }

    void requireFiniteAudio (OrbifluxAudioProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // 0.0577 rad per sample at amplitude 1: the 64 samples span about 3.6 rad, just over
            // half a cycle.
            const auto x = (float) std::sin (0.0577 * i);
            buffer.setSample (0, i, x);
            // The right channel is the inverted left, so the processor sees a stereo signal rather
            // than mono.
            buffer.setSample (1, i, -x);
        }

        // The MIDI buffer stays empty; only the audio path is exercised.
        p.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (! std::isfinite (buffer.getSample (ch, i)))
                {
                    std::fprintf (stderr, "non-finite output at channel %d, sample %d\n", ch, i);
                    std::abort();
                }
            }
        }
    }

    void requireSame (const juce::MemoryBlock& a, const juce::MemoryBlock& b, const char* what)
    {
        // MemoryBlock equality compares size and bytes, so equal content returns without output.
        if (a == b)
            return;

        std::fprintf (stderr, "%s differ:\n%s\n---\n%s\n", what,
                      a.toString().toRawUTF8(), b.toString().toRawUTF8());
        std::abort();
    }

    juce::Array<float> parameterValues (OrbifluxAudioProcessor& p)
    {
        juce::Array<float> values;

        // getParameters is in host order, so two arrays from this function compare index by index.
        for (auto* parameter : p.getParameters())
            values.add (parameter->getValue());

        return values;
    }
}
