/*
 * Tests ModDelayLine and StateVariableFilter by driving them sample by sample and reading their
 * internal fields directly. freezeDelay pins the delay smoother so that fractional delays can be
 * checked exactly. amplitudeAt is a single-frequency Fourier sum. sineGain lets a filter settle
 * before measuring its gain with that sum. The tests cover sizing on prepare, the undelayed
 * threshold, the extra sample of read-before-write, interpolation across the ring wrap, clamping
 * of long requests and flushing of tiny inputs. For the filter they cover cutoff clamping, the
 * crossover gains, DC behaviour, denormal-free decay and which calls keep or clear the
 * integrators.
 */
#include <gtest/gtest.h>
#include "engine/dsp/ModDelayLine.h"
#include "engine/dsp/StateVariableFilter.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

namespace
{
    using orbiflux::twoPi;

    // Holds the delay at exactly d samples: the smoother neither moves nor rounds.
    void freezeDelay (ModDelayLine& line, float d)
    {
        // Both state and target are set to d, so the delay starts at d instead of gliding toward
        // it from the value prepare left.
        line.delaySmoother.coefficient = 1.0f;
        line.delaySmoother.inputWeight = 0.0f;
        line.delaySmoother.state = d;
        line.delaySmoother.target = d;
    }

    // Amplitude of the component at hz in y over a whole number of its periods.
    double amplitudeAt (const std::vector<double>& y, double hz, double fs)
    {
        // Correlating with a sine and a cosine makes the result independent of the signal's phase.
        // For y = A sin(w n) over whole periods, s comes to A·N/2 and c to 0, so the function
        // returns A.
        double s = 0.0, c = 0.0;
        for (size_t n = 0; n < y.size(); ++n)
        {
            const double w = twoPi * hz * (double) n / fs;
            s += y[n] * std::sin (w);
            c += y[n] * std::cos (w);
        }
        return 2.0 * std::sqrt (s * s + c * c) / (double) y.size();
    }

    // Settles the filter on a sine at hz, then measures the output's amplitude over the window.
    double sineGain (StateVariableFilter& filter, double hz, double fs, int windowSamples)
    {
        // Half a second, for example 24000 samples at 48 kHz, lets the start-up transient die
        // away; only the samples after it are measured.
        const int settle = (int) fs / 2;
        std::vector<double> out;
        for (int n = 0; n < settle + windowSamples; ++n)
        {
            const double y = filter.processSample (std::sin (twoPi * hz * n / fs));
            if (n >= settle)
                out.push_back (y);
        }
        return amplitudeAt (out, hz, fs);
    }
}

//==============================================================================
TEST (ModDelayLine, PrepareSizesClearsAndArmsTheSmoother)
{
    // The expected values are truncations: 44100 Hz × 100 ms gives 4410 samples, and 22050 × 10 ms
    // = 220.5 gives 220. oneMillisecond is fs / 1000 truncated, so 44.1 becomes 44.
    struct Case { double fs, ms; int length, oneMs; };
    const Case cases[] = {
        { 44100.0, 100.0, 4410, 44 }, { 44100.0, 30.0, 1323, 44 }, { 48000.0, 10.0, 480, 48 },
        { 88200.0, 100.0, 8820, 88 }, { 192000.0, 30.0, 5760, 192 }, { 22050.0, 10.0, 220, 22 },
    };

    for (const auto& c : cases)
    {
        ModDelayLine line;
        line.prepare (c.fs, c.ms);
        // Playing 100 samples at delay 3 fills part of the buffer and moves writePosition, so the
        // second prepare has something to clear.
        freezeDelay (line, 3.0f);
        for (int n = 0; n < 100; ++n)
            line.processSample (0.9f);

        // The target is moved away from its prepared value, so the check below proves that prepare
        // writes it again.
        line.delaySmoother.target = 7.0f;
        line.prepare (c.fs, c.ms); // again: must come back empty and re-armed

        EXPECT_EQ (line.length, c.length) << c.fs << " Hz " << c.ms << " ms";
        EXPECT_EQ (line.oneMillisecond, c.oneMs);
        EXPECT_EQ (line.writePosition, 0);
        EXPECT_EQ (line.sampleRate, c.fs);
        EXPECT_EQ (line.delaySmoother.target, 0.1f);
        EXPECT_EQ (line.delaySmoother.state, 0.0f);
        // At 44100 Hz this is exp(-6.2831855 / 44.1), about 0.8672, computed in single precision.
        EXPECT_EQ (line.delaySmoother.coefficient, std::exp (-6.2831855f / ((float) c.fs * 0.001f)));

        for (int n = 0; n < line.length; ++n)
            ASSERT_EQ (line.buffer[(size_t) n], 0.0f) << n;
    }
}

TEST (ModDelayLine, ThresholdDecidesBetweenUndelayedAndOneSampleLate)
{
    struct Case { float delay; bool undelayed; };
    // Delays up to 0.0001, including negative ones, give the input back unchanged. From 0.00011 up
    // the line reads one sample late.
    const Case cases[] = { { 0.0f, true }, { 0.0001f, true }, { -3.0f, true },
                           { 0.00011f, false }, { 0.001f, false } };

    for (const auto& c : cases)
    {
        ModDelayLine line;
        line.prepare (44100.0, 100.0);
        freezeDelay (line, c.delay);

        float previous = 0.0f;
        for (int n = 0; n < 6000; ++n) // beyond one trip round the ring
        {
            const float x = 0.9f * (float) std::sin (0.01 * n);
            const float y = line.processSample (x);
            if (c.undelayed)
                ASSERT_EQ (y, x) << "delay " << c.delay << " sample " << n;
            else
                ASSERT_NEAR (y, previous, 2e-5f) << "delay " << c.delay << " sample " << n;
            previous = x;
        }
    }
}

TEST (ModDelayLine, RequestedDelayArrivesOneSampleLater)
{
    // 1.5 ms as the effect core asks for it: the impulse arrives 1.5 ms plus one sample later,
    // split between the two neighbouring samples
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        ModDelayLine line;
        line.prepare (fs, 100.0);

        // The delay passes through float as the effect core computes it. At 48000 Hz it is 72
        // samples; at 44100 Hz it is 66.15.
        const auto delay = (float) ((double) 1.5f * fs * 0.001);
        line.setDelaySamples (delay);
        for (int n = 0; n < (int) (fs * 0.05); ++n) // 50 smoothing time constants
            line.processSample (0.0f);
        ASSERT_NEAR (line.delaySmoother.state, delay, 1e-3f);

        std::vector<float> response;
        for (int n = 0; n < 400; ++n)
            response.push_back (line.processSample (n == 0 ? 1.0f : 0.0f));

        // moment / sum is the impulse's centre of gravity. Linear interpolation puts 1 - frac at
        // whole and frac at whole + 1, so the centre is delay + 1. At 44100 Hz that is 0.85 at 67
        // and 0.15 at 68, a centre of 67.15.
        double sum = 0.0, moment = 0.0;
        for (size_t n = 0; n < response.size(); ++n)
        {
            sum += response[n];
            moment += (double) n * response[n];
        }

        EXPECT_NEAR (sum, 1.0, 1e-5) << fs;
        EXPECT_NEAR (moment / sum, 1.5e-3 * fs + 1.0, 1e-3) << fs;

        // One sample is added because the line reads before it writes.
        const int whole = (int) delay + 1;
        const float frac = delay - (float) (int) delay;
        EXPECT_NEAR (response[(size_t) whole], 1.0f - frac, 1e-3f) << fs;
        EXPECT_NEAR (response[(size_t) whole + 1], frac, 1e-3f) << fs;
    }
}

TEST (ModDelayLine, FractionalDelayInterpolatesAcrossTheRingBoundary)
{
    ModDelayLine line;
    // 1000 Hz × 50 ms gives exactly 50 samples, so 1000 samples wrap the ring 20 times.
    line.prepare (1000.0, 50.0); // a 50-sample ring: many trips round it
    ASSERT_EQ (line.length, 50);

    const float d = 12.25f;
    freezeDelay (line, d);

    // Negative n gives 0, which matches the zeroed buffer before any history exists.
    auto input = [] (int n) { return n < 0 ? 0.0f : (float) std::sin (0.37 * n) * 0.8f; };

    for (int n = 0; n < 1000; ++n)
    {
        const float y = line.processSample (input (n));
        // d + 1 = 13.25 samples: a quarter of the way from 14 samples ago to 13 samples ago
        const float expected = 0.25f * input (n - 14) + 0.75f * input (n - 13);
        ASSERT_NEAR (y, expected, 1e-6f) << n;
    }
}

TEST (ModDelayLine, LongestDelayStaysInsideTheBuffer)
{
    ModDelayLine line;
    line.prepare (1000.0, 20.0);
    ASSERT_EQ (line.length, 20);

    // A request longer than the ring reads its oldest sample: the input of length samples ago
    for (float d : { 19.0f, 25.0f, 1.0e6f, 3.0e38f })
    {
        // Preparing again clears the buffer and write position, so each requested delay starts
        // from the same empty ring.
        line.prepare (1000.0, 20.0);
        freezeDelay (line, d);

        for (int n = 0; n < 200; ++n)
        {
            const float y = line.processSample ((float) n);
            // d = 19 already reaches the ring's end, since 19 + 1 = 20. Every larger request, up
            // to 3e38, reads the same oldest slot.
            ASSERT_EQ (y, n >= 20 ? (float) (n - 20) : 0.0f) << "delay " << d << " sample " << n;
        }
    }
}

TEST (ModDelayLine, TinyInputsAreFlushedAndUnpreparedLinePassesThrough)
{
    ModDelayLine line;
    // A line that was never prepared returns its input unchanged.
    EXPECT_EQ (line.processSample (0.5f), 0.5f); // no buffer yet

    line.prepare (44100.0, 10.0);
    freezeDelay (line, 2.0f);

    // Every value here, from the subnormal 1e-40 up to 2.9e-8, is stored as 0 in lastInput, while
    // 0.25 below is kept.
    for (float tiny : { 1e-30f, -1e-20f, 1e-40f, 2.9e-8f })
    {
        line.processSample (tiny);
        EXPECT_EQ (line.lastInput, 0.0f) << tiny;
    }

    line.processSample (0.25f);
    EXPECT_EQ (line.lastInput, 0.25f);
}

//==============================================================================
TEST (StateVariableFilter, CrossoverCutoffFollowsTheSampleRate)
{
    // The cutoff is the smaller of 800 Hz and 0.43 fs. At 22050 Hz the ceiling is 9481.5, so 800
    // holds. At 1000 Hz and 1500 Hz the ceilings of 430 and 645 win.
    struct Case { double fs; double cutoff; };
    const Case cases[] = {
        { 44100.0, 800.0 }, { 48000.0, 800.0 }, { 96000.0, 800.0 }, { 192000.0, 800.0 },
        { 22050.0, 800.0 },
        { 1000.0, (double) (float) (0.43f * 1000.0) }, // 430 Hz: the ceiling of 0.43 fs
        { 1500.0, (double) (float) ((double) 0.43f * 1500.0) },
    };

    for (const auto& c : cases)
    {
        for (int type : { StateVariableFilter::lowPass, StateVariableFilter::highPass })
        {
            StateVariableFilter f;
            f.prepare (c.fs);
            f.setType (type);

            EXPECT_EQ (f.maxCutoff, (double) 0.43f * c.fs);
            EXPECT_EQ (f.cutoff, c.cutoff) << c.fs << " Hz, type " << type;
            EXPECT_EQ (f.type, type);
        }
    }

    StateVariableFilter f;
    f.prepare (1000.0);
    f.setType (StateVariableFilter::lowPass);
    EXPECT_EQ (f.cutoff, 430.0);
}

TEST (StateVariableFilter, BandsAreSixDecibelsDownAtTheCutoff)
{
    // Q = 0.5: both halves of the crossover are at half amplitude at their common cutoff
    struct Case { double fs; double hz; };
    const Case cases[] = { { 44100.0, 800.0 }, { 48000.0, 800.0 }, { 96000.0, 800.0 }, { 1000.0, 430.0 } };

    for (const auto& c : cases)
    {
        // At 44100 Hz the window is 4410 samples, which holds 80 periods of 800 Hz. At 1000 Hz it
        // is 100 samples, which holds 43 periods of 430 Hz.
        const int window = (int) (c.fs / 10.0); // 100 ms: a whole number of periods of every tone here

        StateVariableFilter low, high;
        low.prepare (c.fs);
        low.setType (StateVariableFilter::lowPass);
        high.prepare (c.fs);
        high.setType (StateVariableFilter::highPass);

        // -6.0206 dB is 20·log10(0.5), half amplitude.
        EXPECT_NEAR (20.0 * std::log10 (sineGain (low, c.hz, c.fs, window)), -6.0206, 0.01) << c.fs;
        EXPECT_NEAR (20.0 * std::log10 (sineGain (high, c.hz, c.fs, window)), -6.0206, 0.01) << c.fs;
    }

    // An octave away each band is on its way: the low-pass keeps 100 Hz, the high-pass 6.4 kHz
    StateVariableFilter low, high;
    low.prepare (48000.0);
    low.setType (StateVariableFilter::lowPass);
    high.prepare (48000.0);
    high.setType (StateVariableFilter::highPass);
    // 100 Hz is 800/8 and 6400 Hz is 800×8. With Q = 0.5 both give 1/(1 + 1/64), about 0.9846. The
    // 480-sample window holds one period of 100 Hz and 64 periods of 6400 Hz.
    EXPECT_NEAR (sineGain (low, 100.0, 48000.0, 480), 1.0 / (1.0 + 1.0 / 64.0), 2e-3);
    EXPECT_NEAR (sineGain (high, 6400.0, 48000.0, 480), 1.0 / (1.0 + 1.0 / 64.0), 2e-2);
}

TEST (StateVariableFilter, DirectCurrentPassesTheLowPassOnly)
{
    for (double fs : { 22050.0, 44100.0, 96000.0 })
    {
        StateVariableFilter low, high;
        low.prepare (fs);
        low.setType (StateVariableFilter::lowPass);
        high.prepare (fs);
        high.setType (StateVariableFilter::highPass);

        double yl = 0.0, yh = 0.0;
        // One second of constant 0.7 input lets both filters settle fully before the last outputs
        // are compared.
        for (int n = 0; n < (int) fs; ++n)
        {
            yl = low.processSample (0.7);
            yh = high.processSample (0.7);
        }

        EXPECT_NEAR (yl, 0.7, 1e-12) << fs;
        EXPECT_NEAR (yh, 0.0, 1e-12) << fs;
    }
}

TEST (StateVariableFilter, StatesNeverDecayIntoDenormals)
{
    for (double fs : { 22050.0, 44100.0, 192000.0 })
    {
        StateVariableFilter f;
        f.prepare (fs);
        f.setType (StateVariableFilter::highPass);

        juce::Random rng (7);
        // Random input over 4096 samples leaves nonzero state in every integrator before the decay
        // starts.
        for (int n = 0; n < 4096; ++n)
            f.processSample (rng.nextDouble() * 2.0 - 1.0);

        // The rounding leaves at most a residue of a few steps of 1.4e-17, never a denormal
        for (int n = 0; n < 2 * (int) fs; ++n)
        {
            const double y = f.processSample (0.0);
            // Only the second second of silence is checked; the first one is left for the states
            // to decay.
            if (n < (int) fs)
                continue;
            // The output and all four internal fields must be neither subnormal nor above 1e-15.
            for (double v : { y, f.ic1, f.ic2, f.lastBand, f.lastLow })
            {
                ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL) << fs << " Hz, sample " << n;
                ASSERT_LT (std::abs (v), 1e-15) << fs << " Hz, sample " << n;
            }
        }
    }
}

TEST (StateVariableFilter, SetTypeKeepsTheIntegratorStates)
{
    StateVariableFilter f;
    f.prepare (44100.0);
    f.setType (StateVariableFilter::lowPass);
    for (int n = 0; n < 10; ++n)
        f.processSample (1.0);

    const double ic1 = f.ic1, ic2 = f.ic2;
    // ic2 must be nonzero so that the equality checks after setType actually test kept state
    // rather than zeros.
    ASSERT_NE (ic2, 0.0);

    f.setType (StateVariableFilter::highPass);
    EXPECT_EQ (f.ic1, ic1);
    EXPECT_EQ (f.ic2, ic2);

    // prepare, unlike setType, clears both integrators.
    f.prepare (44100.0);
    EXPECT_EQ (f.ic1, 0.0);
    EXPECT_EQ (f.ic2, 0.0);
}

} // namespace orbiflux
