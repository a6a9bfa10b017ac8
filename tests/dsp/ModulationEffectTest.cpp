#include <gtest/gtest.h>
#include "engine/dsp/ModulationEffect.h"

#include <cmath>

namespace orbiflux
{

// The effect object on its own, as a host of the DSP would drive it: no processor, parameters,
// settings file or thread.

TEST (ModulationEffect, RebuildsOnTheFirstPrepareAndOnARateChangeOnly)
{
    orbiflux::ModulationEffect effect;

    EXPECT_TRUE (effect.prepare (44100.0, 512));
    EXPECT_FALSE (effect.prepare (44100.0, 1024)); // a larger block alone keeps the state
    EXPECT_EQ (effect.blockSize, 1024);
    EXPECT_TRUE (effect.prepare (96000.0, 1024));
    EXPECT_DOUBLE_EQ (effect.dsp.dspSampleRate, 96000.0);

    // HQ runs the circuits at twice the rate and delays by the oversampler's latency, rounded.
    EXPECT_EQ (effect.latency(), 0);
    EXPECT_TRUE (effect.setHq (true));
    EXPECT_FALSE (effect.setHq (true));
    EXPECT_DOUBLE_EQ (effect.dsp.dspSampleRate, 192000.0);
    EXPECT_EQ (effect.latency(), (int) std::nearbyint ((double) effect.oversampler->getLatencyInSamples()));
    EXPECT_GT (effect.latency(), 0);

    // A rate change under HQ rebuilds at twice the new rate.
    EXPECT_TRUE (effect.prepare (48000.0, 1024));
    EXPECT_DOUBLE_EQ (effect.dsp.dspSampleRate, 96000.0);
    EXPECT_TRUE (effect.setHq (false));
    EXPECT_DOUBLE_EQ (effect.dsp.dspSampleRate, 48000.0);
    EXPECT_EQ (effect.latency(), 0);
}

TEST (ModulationEffect, OneEffectChannelFeedsEveryFurtherChannel)
{
    // With one effect channel, channel 0 runs the left chain as a one-channel buffer would,
    // and every further channel takes the effect's output before the dry/wet mix: what they
    // held is gone, and at a fully wet mix they match channel 0 but for its trace of dry.
    orbiflux::EffectSettings settings;
    settings.tremoloType = orbiflux::harmonicTremolo;
    settings.tremoloRate = 4.0f;
    settings.tremoloDepth = 0.9f;
    settings.pannerType = orbiflux::rotary;
    settings.pannerRate = 1.0f;
    settings.pannerDepth = 0.5f;
    settings.mix = 1.0f;

    orbiflux::ModulationEffect wide, mono;

    for (auto* effect : { &wide, &mono })
    {
        effect->prepare (48000.0, 128);
        effect->update (settings);
    }

    juce::AudioBuffer<float> buffer (3, 128), single (1, 128);

    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 128; ++i)
        {
            const auto x = 0.5f * (float) std::sin (0.05 * (block * 128 + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, 0.25f);
            buffer.setSample (2, i, -0.25f);
            single.setSample (0, i, x);
        }

        wide.process (buffer, 1);
        mono.process (single, 1);

        for (int i = 0; i < 128; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), single.getSample (0, i)) << "block " << block;
            ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (2, i)) << "block " << block;
        }
    }

    // The mix has come within a hair of fully wet.
    for (int i = 0; i < 128; ++i)
        EXPECT_NEAR (buffer.getSample (1, i), buffer.getSample (0, i), 1.0e-4f) << i;

    EXPECT_GT (buffer.getMagnitude (1, 0, 128), 0.01f);
}

} // namespace orbiflux
