#include <gtest/gtest.h>
#include "engine/dsp/QuadratureOsc.h"

#include <cmath>
#include <iterator>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

using zelvora::QV_QuadratureOsc;

namespace
{
    constexpr int tableShapes = QV_QuadratureOsc::numTableShapes;

    const double* tableOf (const QV_QuadratureOsc& osc, int shape)
    {
        return osc.tables->shape[shape];
    }

    // Ticks until the phase wraps (the held random value is redrawn there); returns the ticks taken.
    int tickUntilWrap (QV_QuadratureOsc& osc, int shape)
    {
        for (int n = 1;; ++n)
        {
            const float before = osc.phase;
            osc.tickLinear (shape);
            if (osc.phase < before)
                return n;
        }
    }
}

TEST (QuadratureOsc, FreshOscillatorReadsEntryZeroOfEveryShape)
{
    struct Case { int shape; double expected; double tolerance; };
    const Case cases[] = {
        { 0, 0.0, 0.0 },                      // sine
        { 1, 1.0, 0.0 },                      // cosine
        { 2, 0.0, 0.0 },                      // triangle
        { 3, 0.0, 0.0 },                      // saw
        { 4, 0.0, 0.0 },                      // ramp down
        { 5, 1.0, 0.0 },                      // square
        { 6, (double) 0.005f, 0.0 },          // smooth square: one glide step from 0
        { 7, 0.0, 0.0 },                      // blip down: the 0/0 entry
        { 8, -0.99951, 1e-5 },                // blip up: the blip down's last entry
        { 9, 0.0, 0.0 },                      // random: nothing drawn yet
        { 10, 0.0, 0.0 },                     // smooth random: no sample rate yet
    };

    for (const auto& c : cases)
    {
        QV_QuadratureOsc osc;
        for (int n = 0; n < 3; ++n)
            osc.tickLinear (c.shape);

        EXPECT_NEAR (osc.output, c.expected, c.tolerance) << "shape " << c.shape;
        EXPECT_EQ (osc.phase, 0.0f) << "shape " << c.shape;
    }
}

TEST (QuadratureOsc, TablesHaveTheirTellingEntries)
{
    QV_QuadratureOsc osc;
    const int n = osc.tableLength;
    ASSERT_EQ (n, 4096);

    for (int s = 0; s < tableShapes; ++s)
        ASSERT_EQ (std::size (osc.tables->shape[s]), (size_t) n) << "shape " << s;

    struct Row { int shape; int index; double expected; double tolerance; };
    const Row rows[] = {
        { 0, 1024, 1.0, 1e-15 },   { 0, 3072, -1.0, 1e-15 },
        { 1, 2048, -1.0, 1e-15 },
        { 2, 1024, 1.0, 0.0 },     { 2, 3072, -1.0, 0.0 },       { 2, 4095, -1.0 / 1024.0, 0.0 },
        // the saw's second half starts one entry early: it never reaches -1 or +1
        { 3, 2047, 0.99951171875, 0.0 }, { 3, 2048, -0.99951171875, 0.0 }, { 3, 4095, 0.0, 0.0 },
        { 4, 2047, -0.99951171875, 0.0 }, { 4, 2048, 0.99951171875, 0.0 },
        { 5, 2047, 1.0, 0.0 },     { 5, 2048, -1.0, 0.0 },
        { 6, 2047, 0.99996, 1e-5 }, { 6, 4095, -0.99993, 1e-5 },
        { 7, 1, 0.9999998, 1e-7 }, { 7, 2048, 4.0 / orbiflux::pi - 1.0, 1e-12 }, { 7, 4095, -0.99951, 1e-5 },
        { 8, 0, -0.99951, 1e-5 },  { 8, 4095, 0.0, 0.0 },
    };

    for (const auto& r : rows)
        EXPECT_NEAR (tableOf (osc, r.shape)[r.index], r.expected, r.tolerance)
            << "shape " << r.shape << " entry " << r.index;

    for (int k = 0; k < n; ++k)
    {
        ASSERT_EQ (tableOf (osc, LfoTables::blipUp)[k], tableOf (osc, LfoTables::blipDown)[n - 1 - k]) << k;
        ASSERT_EQ (tableOf (osc, LfoTables::rampDown)[k], -tableOf (osc, LfoTables::rampUp)[k]) << k;
    }

    // The smooth square is a single-precision glide: its values are floats
    for (int k = 0; k < n; ++k)
        ASSERT_EQ (tableOf (osc, LfoTables::smoothSquare)[k], (double) (float) tableOf (osc, LfoTables::smoothSquare)[k]) << k;
}

TEST (QuadratureOsc, InterpolationAcrossTheWrapGivesTheMean)
{
    for (int shape = 0; shape < tableShapes; ++shape)
    {
        QV_QuadratureOsc osc;
        const auto& t = tableOf (osc, shape);

        osc.phase = 4095.5f;
        osc.tickLinear (shape);

        EXPECT_EQ (osc.output, (double) (float) (0.5 * t[4095] + 0.5 * t[0])) << "shape " << shape;
    }

    QV_QuadratureOsc square;
    square.phase = 4095.5f;
    square.tickLinear (5);
    EXPECT_EQ (square.output, 0.0);

    // A quarter of the way between two entries, in the middle of the table
    QV_QuadratureOsc saw;
    saw.phase = 100.25f;
    saw.tickLinear (3);
    EXPECT_EQ (saw.output, (double) (float) (0.75 * tableOf (saw, LfoTables::rampUp)[100] + 0.25 * tableOf (saw, LfoTables::rampUp)[101]));
}

TEST (QuadratureOsc, SampleRateAndFrequencySetIncrementAndSmoother)
{
    QV_QuadratureOsc osc;
    osc.randomSmoother.target = 0.25f;
    osc.randomSmoother.state = 0.5f;

    osc.setSampleRate (44100.0);
    osc.setFrequency (1.0f);

    EXPECT_EQ (osc.currentSampleRate, 44100.0);
    EXPECT_EQ (osc.phaseIncrement, (float) (4096.0 / 44100.0));

    // One-second smoothing, single precision with the rate as a float
    EXPECT_EQ (osc.randomSmoother.coefficient, std::exp (-6.2831855f / 44100.0f));
    EXPECT_EQ (osc.randomSmoother.inputWeight, 1.0f - osc.randomSmoother.coefficient);
    EXPECT_EQ (osc.randomSmoother.state, 0.0f);
    EXPECT_EQ (osc.randomSmoother.target, 0.25f);

    // The phase is left alone by both
    osc.phase = 17.0f;
    osc.setSampleRate (48000.0);
    osc.setFrequency (4.4f);
    EXPECT_EQ (osc.phase, 17.0f);
    EXPECT_NEAR (osc.phaseIncrement, 4096.0 * 4.4 / 48000.0, 1e-6);
}

TEST (QuadratureOsc, HeldRandomChangesOncePerCycle)
{
    QV_QuadratureOsc osc;
    osc.setSampleRate (44100.0);
    osc.setFrequency (1.0f);

    // Shape 9 shows the value drawn at a wrap from the next tick on, and nothing changes between wraps
    for (int cycle = 0; cycle < 5; ++cycle)
    {
        const double held = osc.heldRandom;
        const int ticks = tickUntilWrap (osc, 9);

        // 44100 ticks, give or take the single-precision phase accumulator's rounding
        EXPECT_NEAR (ticks, 44100, 44) << "cycle " << cycle;
        EXPECT_EQ (osc.output, held) << "the tick that wraps still reads the old value";
        EXPECT_NE (osc.heldRandom, held);
        EXPECT_GE (osc.heldRandom, -1.0);
        EXPECT_LT (osc.heldRandom, 1.0);
        EXPECT_EQ ((double) osc.randomSmoother.target, osc.heldRandom);

        osc.tickLinear (9);
        EXPECT_EQ (osc.output, osc.heldRandom);
    }
}

TEST (QuadratureOsc, HeldRandomIsDrawnFromTheGeneratorInSinglePrecision)
{
    QV_QuadratureOsc osc;
    osc.random.setSeed (12345);
    juce::Random reference (12345);

    osc.phase = 4095.9f;
    osc.phaseIncrement = 0.5f;
    osc.tickLinear (0);

    EXPECT_EQ (osc.heldRandom, (double) (2.0f * reference.nextFloat() - 1.0f));
}

TEST (QuadratureOsc, ResetPhaseKeepsHeldRandomAndSmoother)
{
    QV_QuadratureOsc osc;
    osc.setSampleRate (1000.0);
    osc.setFrequency (50.0f);

    tickUntilWrap (osc, 10);
    for (int n = 0; n < 7; ++n)
        osc.tickLinear (10);

    const double held = osc.heldRandom;
    const float smoothed = osc.randomSmoother.state;
    const double out = osc.output;
    ASSERT_NE (held, 0.0);

    osc.resetPhase();

    EXPECT_EQ (osc.phase, 0.0f);
    EXPECT_EQ (osc.heldRandom, held);
    EXPECT_EQ (osc.randomSmoother.state, smoothed);
    EXPECT_EQ (osc.output, out);

    osc.tickLinear (9);
    EXPECT_EQ (osc.output, held);
}

TEST (QuadratureOsc, SmoothRandomGlidesAndStaysSilentWithoutSampleRate)
{
    // Without setSampleRate the smoother has no weights: the output stays 0 though the targets move
    QV_QuadratureOsc silent;
    silent.setFrequency (2000.0f); // at the default 44.1 kHz: a wrap every 22 ticks
    for (int n = 0; n < 1000; ++n)
    {
        silent.tickLinear (10);
        ASSERT_EQ (silent.output, 0.0) << n;
    }
    EXPECT_NE (silent.randomSmoother.target, 0.0f);

    // With a rate it settles on the held value with a one-second time constant (2 pi / T per second)
    QV_QuadratureOsc osc;
    osc.setSampleRate (1000.0);
    osc.phase = 4095.99f;
    osc.phaseIncrement = 0.02f;
    osc.tickLinear (10); // wraps: a new target
    osc.phaseIncrement = 0.0f;

    const double target = osc.heldRandom;
    ASSERT_NE (target, 0.0);

    for (int n = 0; n < 1000; ++n)
        osc.tickLinear (10);

    // After one second: 1 - exp(-2 pi) of the way, to single precision
    EXPECT_NEAR (osc.output / target, 1.0 - std::exp (-6.283185307179586), 1e-4);
}

TEST (QuadratureOsc, ShapeOutsideRangeKeepsOutputWhilePhaseAndDrawsGoOn)
{
    QV_QuadratureOsc osc;
    osc.setSampleRate (44100.0);
    osc.setFrequency (441.0f);

    for (int n = 0; n < 30; ++n)
        osc.tickLinear (0);
    const double kept = osc.output;
    ASSERT_NE (kept, 0.0);

    for (int shape : { 11, -1, 1000 })
    {
        const float phaseBefore = osc.phase;
        const double heldBefore = osc.heldRandom;
        int wraps = 0;

        for (int n = 0; n < 200; ++n) // more than one cycle of 100 ticks
        {
            const float before = osc.phase;
            osc.tickLinear (shape);
            wraps += osc.phase < before ? 1 : 0;
            ASSERT_EQ (osc.output, kept) << "shape " << shape;
        }

        EXPECT_NE (osc.phase, phaseBefore);
        EXPECT_GE (wraps, 1);
        EXPECT_NE (osc.heldRandom, heldBefore);
    }
}

TEST (QuadratureOsc, IncrementOfWholeTableStillReadsWrappedEntries)
{
    // A rate at the sample rate moves a whole table per tick: the phase wraps once per tick only
    QV_QuadratureOsc osc;
    osc.phaseIncrement = 4096.0f + 1024.0f;
    osc.phase = 0.0f;

    osc.tickLinear (0);
    EXPECT_EQ (osc.phase, 1024.0f);
    osc.tickLinear (0);
    EXPECT_NEAR (osc.output, 1.0, 1e-7); // sine at a quarter cycle
    EXPECT_EQ (osc.phase, 2048.0f);

    osc.phase = 4096.0f + 3072.0f; // beyond one cycle, as a larger increment leaves it
    osc.tickLinear (0);
    EXPECT_NEAR (osc.output, -1.0, 1e-7);

    // An increment far beyond the table neither hangs nor reads outside it
    osc.phaseIncrement = 1.0e9f;
    for (int n = 0; n < 100; ++n)
    {
        osc.tickLinear (2);
        ASSERT_TRUE (osc.output >= -1.0 && osc.output <= 1.0);
    }
}

TEST (QuadratureOsc, CubicTickPassesThroughEntriesAndScalesTheIncrement)
{
    QV_QuadratureOsc osc;
    osc.phaseIncrement = 1.0f;

    // On an entry the cubic gives the entry itself
    osc.phase = 512.0f;
    osc.tickCubic (0, 2.0f);
    EXPECT_EQ (osc.output, (double) (float) tableOf (osc, LfoTables::sine)[512]);
    EXPECT_EQ (osc.phase, 514.0f);

    // Between entries it follows the sine far more closely than the step between entries
    osc.phase = 100.5f;
    osc.tickCubic (0, 1.0f);
    EXPECT_NEAR (osc.output, std::sin (100.5 / 4096.0 * 6.283185307179586), 1e-6);

    // The neighbours wrap at both ends of the table
    osc.phase = 0.5f;
    osc.tickCubic (1, 1.0f);
    EXPECT_NEAR (osc.output, std::cos (0.5 / 4096.0 * 6.283185307179586), 1e-6);
    osc.phase = 4095.5f;
    osc.tickCubic (1, 1.0f);
    EXPECT_NEAR (osc.output, std::cos (4095.5 / 4096.0 * 6.283185307179586), 1e-6);
}

TEST (QuadratureOsc, ModSourceOperationsUseTheMemberShape)
{
    QV_QuadratureOsc osc;
    osc.shape = 5;
    osc.tick();
    EXPECT_EQ (osc.getValue(), 1.0f);

    osc.shape = 1;
    osc.phase = 2048.0f;
    osc.tickScaled (1.0f);
    EXPECT_EQ (osc.getValue(), -1.0f);

    osc.unipolar = true;
    EXPECT_EQ (osc.getValue(), 0.0f);
}

TEST (QuadratureOsc, NegativeRateWrapsBackwardsAndKeepsDrawing)
{
    // The second panner oscillator runs 0.09 Hz below a synced rate that can itself be slower.
    QV_QuadratureOsc osc;
    osc.setSampleRate (44100.0);
    osc.setFrequency (-0.074f);

    int draws = 0;
    double held = osc.heldRandom;
    const int ticks = 44100 * 60 * 10; // ten minutes

    for (int n = 0; n < ticks; ++n)
    {
        osc.tickLinear (0);
        ASSERT_GE (osc.phase, 0.0f);
        ASSERT_LT (osc.phase, (float) osc.tableLength);
        if (osc.heldRandom != held)
        {
            ++draws;
            held = osc.heldRandom;
        }
    }

    // About 0.074 cycles per second for ten minutes, and the sine still moves at the end.
    EXPECT_NEAR (draws, 44, 2);
    const double before = osc.output;
    for (int n = 0; n < 4410; ++n)
        osc.tickLinear (0);
    EXPECT_NE (osc.output, before);
}

} // namespace orbiflux
