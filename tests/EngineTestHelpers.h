/*
 * Test scaffolding for driving the audio path block by block. A Harness owns a processor set to
 * one of three bus layouts and exposes its parameters by index, either normalised or through a
 * float parameter's range. prepare sizes the shared buffer and calls prepareToPlay, and it must
 * run before any processing. render then splits a test signal into blocks, and for each block
 * processBlock fills the buffer, runs the processor in place and copies the output channels out.
 * FakePlayHead reports a fixed position that a test can change between blocks, or no position at
 * all.
 */
#pragma once

// Shared scaffolding for the audio-path tests: a processor in a chosen layout, parameter
// access by ID, a scriptable play head, and block-wise rendering of test signals.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>
#include "engine/PluginProcessor.h"
#include "engine/dsp/Pi.h"

namespace engine_test
{
    // monoStereo means one input and two outputs, which the three helpers below turn into channel
    // counts.
    enum class Layout { monoMono, monoStereo, stereoStereo };

    inline const char* layoutName (Layout l)
    {
        if (l == Layout::monoMono)
            return "mono/mono";
        return l == Layout::monoStereo ? "mono/stereo" : "stereo/stereo";
    }

    inline int numInputs (Layout l) { return l == Layout::stereoStereo ? 2 : 1; }
    inline int numOutputs (Layout l) { return l == Layout::monoMono ? 1 : 2; }
    // Processing happens in place, so the buffer needs as many channels as the wider side;
    // monoStereo needs two channels although only one carries input.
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
            // An empty Optional lets a test see how the processor behaves when the host gives no
            // position.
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

    struct Harness
    {
        std::unique_ptr<OrbifluxAudioProcessor> processor = std::make_unique<OrbifluxAudioProcessor>();
        Layout layout = Layout::stereoStereo;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;

        explicit Harness (Layout l = Layout::stereoStereo)
            : layout (l)
        {
            juce::AudioProcessor::BusesLayout buses;
            buses.inputBuses.add (numInputs (l) == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            buses.outputBuses.add (numOutputs (l) == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            // A refused layout only fails the expectation, naming the layout; the test keeps
            // running with whatever layout the processor has.
            const bool accepted = processor->setBusesLayout (buses);
            EXPECT_TRUE (accepted) << layoutName (l);
        }

        OrbifluxAudioProcessor& p() { return *processor; }

        juce::AudioProcessorParameter& param (int index) { return *processor->getParameters()[index]; }

        void set (int index, float normalised) { param (index).setValue (normalised); }

        // Normalised value of a plain value of the parameter's range.
        void setPlain (int index, float plain)
        {
            // The dynamic_cast to a reference throws std::bad_cast if the parameter at this index
            // is not a QV_NewFloatParameter.
            auto& f = dynamic_cast<QV_NewFloatParameter&> (param (index));
            set (index, f.range.convertTo0to1 (plain));
        }

        void prepare (double sampleRate, int blockSize)
        {
            // The buffer is sized to the largest block the processor was prepared for.
            buffer.setSize (numBufferChannels (layout), blockSize);
            processor->prepareToPlay (sampleRate, blockSize);
        }

        // Processes one block whose channel c sample i comes from input (c, i); the block is left
        // in buffer.
        void processBlock (int numSamples, const std::function<float (int, int)>& input)
        {
            // With avoidReallocating set, a shorter last block shrinks the buffer without a new
            // allocation; clearExtraSpace is off because every sample is written below.
            buffer.setSize (numBufferChannels (layout), numSamples, false, false, true);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (c, i, c < numInputs (layout) ? input (c, i) : 0.0f);

            processor->processBlock (buffer, midi);
        }

        // Renders numSamples in blocks of blockSize; returns the output, channel by channel.
        // input receives (channel, absolute sample index).
        std::vector<std::vector<float>> render (int numSamples, int blockSize,
                                                const std::function<float (int, int)>& input)
        {
            std::vector<std::vector<float>> out ((size_t) numOutputs (layout));

            for (int start = 0; start < numSamples; start += blockSize)
            {
                // For 1000 samples in blocks of 256 the blocks are 256, 256, 256 and 232 long.
                const int n = std::min (blockSize, numSamples - start);
                // Passing start + i keeps the signal continuous across block boundaries.
                processBlock (n, [&] (int c, int i) { return input (c, start + i); });

                // Only the output channels are collected, so a monoMono run returns one vector.
                for (int c = 0; c < numOutputs (layout); ++c)
                    for (int i = 0; i < n; ++i)
                        out[(size_t) c].push_back (buffer.getSample (c, i));
            }

            return out;
        }
    };

    inline float sine (double frequency, double sampleRate, int i, float amplitude = 0.5f)
    {
        return amplitude * (float) std::sin (2.0 * orbiflux::pi * frequency * i / sampleRate);
    }

    // Centre of gravity (in samples) of the absolute values of a response.
    inline double centroid (const std::vector<float>& x)
    {
        double sum = 0.0, weighted = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            sum += std::abs (x[i]);
            weighted += std::abs (x[i]) * (double) i;
        }
        // An all-zero or empty response gives -1, which no real centroid can be; for example {0,
        // 1, 1} gives (1 + 2) / 2 = 1.5.
        return sum > 0.0 ? weighted / sum : -1.0;
    }
}
