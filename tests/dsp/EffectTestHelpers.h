#pragma once

// The effect object driven as the processor drives it, without the processor: settings that
// reach the effect at the next block when they have changed, and block-wise rendering of test
// signals on one or two channels (BlockHarness.h, as for the processor).

#include <gtest/gtest.h>
#include <functional>
#include <tuple>
#include <vector>
#include "engine/dsp/ModulationEffect.h"
#include "BlockHarness.h"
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

    struct EffectHarness : orbiflux::test_signals::BlockHarness<EffectHarness>
    {
        orbiflux::ModulationEffect effect;
        orbiflux::EffectSettings settings;
        orbiflux::EffectSettings applied;

        explicit EffectHarness (int channels = 2) : BlockHarness (channels, channels) {}

        DspState& dsp() { return effect.dsp; }

        // As the processor prepares: sizes and rebuilds, takes the settings, clears the
        // oversampler.
        void prepareToRender (double sampleRate, int blockSize)
        {
            effect.prepare (sampleRate, blockSize);
            apply();
            effect.reset();
        }

        void apply()
        {
            effect.update (settings);
            applied = settings;
        }

        // Settings changed since the last block reach the effect before this one.
        void processBuffer()
        {
            if (fields (settings) != fields (applied))
                apply();

            effect.process (buffer, outputChannels);
        }
    };

    using orbiflux::test_signals::sine;
    using orbiflux::test_signals::centroid;
}

} // namespace orbiflux
