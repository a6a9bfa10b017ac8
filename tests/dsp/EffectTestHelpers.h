#pragma once

// The effect object driven as the processor drives it, without the processor: settings that
// reach the effect at the next block when they have changed, and block-wise rendering of test
// signals on one or two channels.

#include <gtest/gtest.h>
#include <functional>
#include <tuple>
#include <vector>
#include "engine/dsp/ModulationEffect.h"
#include "TestSignals.h"

namespace orbiflux
{

namespace dsp_test
{
    inline auto fields (const orbiflux::EffectSettings& s)
    {
        return std::tie (s.tremoloType, s.tremoloWave, s.tremoloRate, s.tremoloDepth, s.pannerType, s.pannerWave,
                         s.pannerRate, s.pannerDepth, s.mix, s.inputGainDb, s.outputGainDb, s.hq);
    }

    struct EffectHarness
    {
        orbiflux::ModulationEffect effect;
        orbiflux::EffectSettings settings;
        orbiflux::EffectSettings applied;
        int numChannels = 2;
        juce::AudioBuffer<float> buffer;

        explicit EffectHarness (int channels = 2) : numChannels (channels) {}

        DspState& dsp() { return effect.dsp; }

        // As the processor prepares: sizes and rebuilds, takes the settings, clears the
        // oversampler.
        void prepare (double sampleRate, int blockSize)
        {
            buffer.setSize (numChannels, blockSize);
            effect.prepare (sampleRate, blockSize);
            apply();
            effect.reset();
        }

        void apply()
        {
            effect.update (settings);
            applied = settings;
        }

        // Processes one block whose channel c sample i comes from input (c, i); the block is
        // left in buffer.
        void processBlock (int numSamples, const std::function<float (int, int)>& input)
        {
            if (fields (settings) != fields (applied))
                apply();

            buffer.setSize (numChannels, numSamples, false, false, true);

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (c, i, input (c, i));

            effect.process (buffer, numChannels);
        }

        // Renders numSamples in blocks of blockSize; returns the output, channel by channel.
        // input receives (channel, absolute sample index).
        std::vector<std::vector<float>> render (int numSamples, int blockSize,
                                                const std::function<float (int, int)>& input)
        {
            std::vector<std::vector<float>> out ((size_t) numChannels);

            for (int start = 0; start < numSamples; start += blockSize)
            {
                const int n = std::min (blockSize, numSamples - start);
                processBlock (n, [&] (int c, int i) { return input (c, start + i); });

                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < n; ++i)
                        out[(size_t) c].push_back (buffer.getSample (c, i));
            }

            return out;
        }
    };

    using orbiflux::test_signals::sine;
    using orbiflux::test_signals::centroid;
}

} // namespace orbiflux
