#include "EffectTestHelpers.h"

#include <cmath>

namespace orbiflux
{

using namespace dsp_test;

namespace
{
    constexpr double controlStep = 0.007000000000000006;
    constexpr int squareWave = 5;
    constexpr int randomWave = 9;
    constexpr float lowerHalfPhase = 2100.0f; // a square LFO reads -1 here, +1 below 2048

    void settle (EffectHarness& h, double seconds, int blockSize = 512)
    {
        const int total = (int) (seconds * h.effect.sampleRate);
        h.render (total, blockSize, [] (int, int) { return 0.0f; });
    }

    // Control target c_k of a stereo block's tube stage (0 left, 1 right) from its per-sample input.
    double controlTarget (const TubeStagePair& t, int side, int k) { return t.controlInput[k].lane[side] / controlStep; }
}

TEST (EffectCore, VibratoDelaysAreOneAndAHalfMillisecondsPlusTheSwingPlusOneSample)
{
    // The delay lines' own outputs, sample by sample, for an impulse: the centre of gravity is
    // the delay in samples plus the sample of read-before-write.
    struct Case { double fs; float depth; bool lowerHalf; double leftMs, rightMs; };
    const Case cases[] = {
        { 44100.0, 0.0f, false, 1.5, 1.5 },
        { 44100.0, 1.0f, false, 2.5, 1.5 }, // positive half-wave: the left line swings
        { 44100.0, 1.0f, true, 1.5, 2.5 },  // negative half-wave: the right line swings
        { 48000.0, 0.5f, false, 2.0, 1.5 },
    };

    for (const auto& c : cases)
    {
        EffectHarness h (2);
        h.settings.tremoloType = 2;
        h.settings.tremoloWave = squareWave;
        h.settings.tremoloDepth = c.depth;
        h.prepare (c.fs, 512);
        ASSERT_EQ (h.dsp().tremoloWave, squareWave);

        if (c.lowerHalf)
            h.dsp().tremoloLfo.phase = lowerHalfPhase;

        settle (h, 0.3);

        std::vector<float> left, right;
        for (int i = 0; i < 300; ++i)
        {
            h.processBlock (1, [i] (int, int) { return i == 0 ? 1.0f : 0.0f; });
            left.push_back (h.dsp().vibrato.vibratoDelayLeft.lastOutput);
            right.push_back (h.dsp().vibrato.vibratoDelayRight.lastOutput);
        }

        const auto samples = [&] (double ms) { return (double) (float) ((double) (float) ms * c.fs * 0.001); };
        EXPECT_NEAR (centroid (left), samples (c.leftMs) + 1.0, 0.01) << c.fs << " depth " << c.depth;
        EXPECT_NEAR (centroid (right), samples (c.rightMs) + 1.0, 0.01) << c.fs << " depth " << c.depth;
    }
}

TEST (EffectCore, TremoloTypesDriveTheTubeControls)
{
    // Settled control targets (c0, c1, c2, c3) of both stages with a square LFO held in one
    // half. Tube Tremolo moves the grid drive c3 between 0.066 and 0.066 (1 - depth); the
    // harmonic types split the LFO into c0 (negative half) and c2 (positive half).
    struct Case { int type; float depth; bool lowerHalf; double c0, c1, c2, c3; };
    const Case cases[] = {
        { 0, 1.0f, false, 0.0, 1.0, 1.0, 0.066 },
        { 0, 1.0f, true, 0.0, 1.0, 1.0, 0.0 },
        { 0, 0.5f, true, 0.0, 1.0, 1.0, 0.033 },
        { 0, 0.5f, false, 0.0, 1.0, 1.0, 0.066 },
        { 1, 1.0f, false, 0.0, 1.0, 0.618, 0.066 },
        { 1, 1.0f, true, 0.618, 1.0, 0.0, 0.066 },
        { 1, 0.5f, false, 0.0, 1.0, 0.309, 0.066 },
        { 4, 1.0f, true, 0.618, 1.0, 0.0, 0.066 },
        { 2, 1.0f, false, 0.0, 1.0, 1.0, 0.066 },
        { 3, 1.0f, true, 0.0, 1.0, 1.0, 0.066 },
        { 5, 1.0f, false, 0.0, 1.0, 1.0, 0.066 },
        { 6, 0.3f, true, 0.0, 1.0, 1.0, 0.066 },
    };

    for (const auto& c : cases)
    {
        EffectHarness h (2);
        h.settings.tremoloType = c.type;
        h.settings.tremoloWave = squareWave;
        h.settings.tremoloDepth = c.depth;
        h.prepare (44100.0, 256);

        if (c.lowerHalf)
            h.dsp().tremoloLfo.phase = lowerHalfPhase;

        settle (h, 0.25);

        const double expected[] = { c.c0, c.c1, c.c2, c.c3 };
        for (int side : { 0, 1 })
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR (controlTarget (h.dsp().tube, side, k), expected[k], 1.0e-5)
                    << "type " << c.type << " depth " << c.depth << (c.lowerHalf ? " lower" : " upper") << " c" << k;
    }
}

TEST (EffectCore, GainStagingFollowsTheTremoloThreshold)
{
    // Above a depth of 0.01 the signal goes into the tube stages 12 dB down and comes out of
    // the panner 10 dB up; at or below it the section passes the dry copy and only +3 dB is
    // added.
    struct Case { float depth; bool active; };
    for (const auto& c : { Case { 0.0f, false }, Case { 0.01f, false }, Case { 0.0101f, true }, Case { 1.0f, true } })
    {
        EffectHarness h (2);
        h.settings.tremoloDepth = c.depth;
        h.prepare (44100.0, 512);
        settle (h, 1.0);

        const auto& d = h.dsp();
        const float pre = c.active ? std::pow (10.0f, -0.6f) : 1.0f;
        const float post = c.active ? std::pow (10.0f, 0.5f) : std::pow (10.0f, 0.15f);

        EXPECT_EQ (d.tremoloActive, c.active) << c.depth;
        EXPECT_EQ (d.preGainSmoother.target, pre) << c.depth;
        EXPECT_EQ (d.postGainSmoother.target, post) << c.depth;
        // 100 ms single-precision smoothers come to rest within about 5e-5 of their targets.
        EXPECT_NEAR (d.preGainSmoother.state, pre, pre * 1.0e-4) << c.depth;
        EXPECT_NEAR (d.postGainSmoother.state, post, post * 1.0e-4) << c.depth;
        EXPECT_NEAR (d.tremoloActiveSmoother.state, c.active ? 1.0f : 0.0f, 1.0e-4) << c.depth;
    }
}

TEST (EffectCore, ScopeShowsTheLastModulationPointOfTheBlock)
{
    struct Case { bool tremoloLower, pannerLower; float tDepth, pDepth; float x, y; };
    const Case cases[] = {
        { false, false, 1.0f, 1.0f, 1.0f, -1.0f },
        { true, true, 1.0f, 1.0f, -1.0f, 1.0f },
        { false, true, 0.5f, 0.25f, -0.25f, -0.5f },
        { false, false, 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EffectHarness h (2);
        h.settings.tremoloWave = squareWave;
        h.settings.pannerWave = squareWave;
        h.settings.tremoloDepth = c.tDepth;
        h.settings.pannerDepth = c.pDepth;
        h.prepare (44100.0, 512);

        if (c.tremoloLower) h.dsp().tremoloLfo.phase = lowerHalfPhase;
        if (c.pannerLower) h.dsp().pannerLfo.phase = lowerHalfPhase;

        settle (h, 0.3);

        EXPECT_NEAR (h.dsp().scopeX.load(), c.x, 1.0e-5);
        EXPECT_NEAR (h.dsp().scopeY.load(), c.y, 1.0e-5);
    }
}

TEST (EffectCore, RandomShapeFollowsTheNewHeldValueInTheTickThatDrawsIt)
{
    EffectHarness h (2);
    h.settings.tremoloWave = randomWave;
    h.settings.pannerWave = randomWave;
    h.settings.pannerType = 2;
    h.settings.tremoloDepth = 1.0f;
    h.prepare (44100.0, 64);
    settle (h, 0.05);

    auto& d = h.dsp();
    for (auto* lfo : { &d.tremoloLfo, &d.pannerLfo })
        lfo->phase = 4096.0f - 0.5f * lfo->phaseIncrement; // wraps in the next tick

    const double oldTremolo = d.tremoloLfo.heldRandom;
    const double oldPanner = d.pannerLfo.heldRandom;
    h.processBlock (1, [] (int, int) { return 0.0f; });

    ASSERT_NE (d.tremoloLfo.heldRandom, oldTremolo);
    ASSERT_NE (d.pannerLfo.heldRandom, oldPanner);

    // The types that read the held value see the new one ...
    EXPECT_EQ (d.tremoloValueSmoother.target, (float) ((d.tremoloLfo.heldRandom + 1.0) * 0.5));
    EXPECT_EQ (d.wowSmoother.target, (float) ((d.pannerLfo.heldRandom + 1.0) * 0.5));

    // ... while the output, and so the other types, still carries the old one.
    EXPECT_EQ (d.tremoloLfo.output, oldTremolo);
    EXPECT_EQ (d.positiveHalfSmoother.target, std::max ((float) oldTremolo, 0.0f));
    EXPECT_EQ (d.pannerValueSmoother.target, (float) oldPanner);
}

TEST (EffectCore, UnselectedBlocksFollowTheInputOrRest)
{
    // Two effects on the same input: one keeps 68 Vibe and Leslie, the other switches both
    // sections away. Smoothers keep their state; the photocells stay lit as in the one still
    // playing; the vibrato and wow lines hold the latest input; the rotary's filters
    // rest.
    const auto input = [] (int c, int i) { return sine (c == 0 ? 300.0 : 450.0, 44100.0, i); };
    EffectHarness playing (2), switched (2);

    for (auto* h : { &playing, &switched })
    {
        h->settings.tremoloType = 5;
        h->settings.pannerType = 1;
        h->settings.tremoloDepth = 0.8f;
        h->settings.pannerDepth = 0.8f;
        h->prepare (44100.0, 256);
        h->render (8192, 256, input);
    }

    auto& d = switched.dsp();
    const float lowRotor = d.pannerValue2Smoother.state;

    switched.settings.tremoloType = 0;
    switched.settings.pannerType = 0;
    switched.settings.pannerDepth = 0.0f;   // the panner then passes the section's input through
    playing.render (4096, 256, input);
    switched.render (4096, 256, input);

    EXPECT_EQ (d.pannerValue2Smoother.state, lowRotor);

    // The idle light loop takes strides of a few samples; it stays within a percent of the
    // one playing.
    const auto& lit = playing.dsp().photocell;
    EXPECT_NEAR (d.photocell.lampLeft, lit.lampLeft, 0.01f * lit.lampLeft);
    EXPECT_NEAR (d.photocell.photoRight, lit.photoRight, 0.01f * lit.photoRight);
    EXPECT_NEAR (d.photocell.riseLeft, lit.riseLeft, 0.01f * lit.riseLeft);
    EXPECT_NEAR (d.photocell.decayRight, lit.decayRight, 0.01f * (1.0f - lit.decayRight));
    EXPECT_EQ (d.photocell.sections[1].y1[0], 0.0f);

    EXPECT_EQ (d.rotary.rotorAllpassStates[0].previousOutput, 0.0f);
    EXPECT_EQ (d.rotary.crossoverLowLeft.ic1, 0.0);

    // The newest sample of each line is the section input of the block's last sample: the
    // pre-gained input for the vibrato lines, the scaled mono sum for the wow line.
    const auto newest = [] (const ModDelayLine& line) { return line.buffer[(size_t) (line.writePosition - 1)]; };
    const float preGain = std::pow (10.0f, -0.6f);
    EXPECT_NEAR (newest (d.vibrato.vibratoDelayLeft), input (0, 4095) * preGain, 1.0e-4f);
    EXPECT_NEAR (newest (d.vibrato.vibratoDelayRight), input (1, 4095) * preGain, 1.0e-4f);
    EXPECT_NE (newest (d.wowFlutter.wowDelay), 0.0f);
}

TEST (EffectCore, OneChannelBlocksRunTheLeftChainOnce)
{
    // A mono/mono block gives exactly the left output of a stereo block whose two inputs carry
    // the same signal: every gain is applied once and no stage runs twice in series.
    // Wow/Flutter gives the delayed (right) side, whose left side is only the dry sum.
    for (bool hq : { false, true })
        for (int type = 0; type < 7; ++type)
            for (int panner = 0; panner < 3; ++panner)
            {
                // The vibrato types feed different signals to the two sides, so the stereo
                // mono sum of Wow/Flutter is not the mono one there.
                if (panner == 2 && type >= 2 && type <= 4)
                    continue;

                std::vector<std::vector<float>> outputs[2];
                int index = 0;

                for (int channels : { 1, 2 })
                {
                    EffectHarness h (channels);
                    h.settings.tremoloType = type;
                    h.settings.pannerType = panner;
                    h.settings.tremoloRate = 3.0f;
                    h.settings.pannerRate = 0.7f;
                    h.settings.tremoloWave = 2; // triangle
                    h.settings.pannerWave = 0;
                    h.settings.tremoloDepth = 0.7f;
                    h.settings.pannerDepth = 0.6f;
                    h.settings.inputGainDb = 6.0f;
                    h.settings.outputGainDb = -3.0f;
                    h.settings.mix = 0.8f;
                    h.settings.hq = hq;
                    h.prepare (44100.0, 256);
                    outputs[index++] = h.render (8192, 256, [] (int, int i) { return sine (330.0, 44100.0, i); });
                }

                const auto& stereoSide = outputs[1][panner == 2 ? 1 : 0];
                for (size_t i = 0; i < stereoSide.size(); ++i)
                    ASSERT_EQ (outputs[0][0][i], stereoSide[i])
                        << "type " << type << " panner " << panner << (hq ? " HQ" : "") << " at " << i;
            }
}

#if ORBIFLUX_HAS_MXCSR
TEST (EffectCore, FlushToZeroOnlyForTheBlock)
{
    EffectHarness h (2);
    h.settings.tremoloDepth = 0.5f;
    h.prepare (44100.0, 128);

    const unsigned int callerWords[] = { 0x1F80u, 0x1F80u | 0x8040u, 0x1F80u | 0x0040u };
    const unsigned int original = _mm_getcsr();

    for (auto word : callerWords)
    {
        _mm_setcsr (word);
        h.processBlock (128, [] (int, int i) { return sine (100.0, 44100.0, i); });
        const unsigned int after = _mm_getcsr() & ~0x3Fu; // ignore the sticky exception flags
        _mm_setcsr (original);
        EXPECT_EQ (after, word & ~0x3Fu);
    }
}
#endif

} // namespace orbiflux
