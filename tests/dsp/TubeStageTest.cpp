#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/dsp/TubeStage.h"
#include "engine/dsp/TubeStageModel.h"
#include "engine/dsp/TubeTables.h"
#include "engine/dsp/Pi.h"

namespace orbiflux
{

namespace
{
    constexpr double controlStep = 0.007000000000000006; // 1 - 0.993: a target of 1 per sample
    constexpr double nominalDrive = 0.066;
    using orbiflux::pi;

    // The effect core's fixed gains around the tremolo section while it is active.
    const double preGain = std::pow (10.0, -0.6);
    const double postGain = std::pow (10.0, 0.5);

    double dB (double x) { return 20.0 * std::log10 (x); }

    struct Targets { double c0 = 0.0, c1 = 1.0, c2 = 1.0, c3 = nominalDrive; };

    void setTargets (TubeStage& t, const Targets& c)
    {
        t.controlInput[0] = controlStep * c.c0;
        t.controlInput[1] = controlStep * c.c1;
        t.controlInput[2] = controlStep * c.c2;
        t.controlInput[3] = controlStep * c.c3;
    }

    // Complex gain of the stage for a sine of the given frequency and amplitude, measured over
    // one second after two seconds of settling (controls, feedback ramp and coupling caps).
    std::complex<double> sineResponse (int fs, double frequency, double amplitude, const Targets& c = {})
    {
        TubeStage t;
        t.prepare (fs);
        setTargets (t, c);
        const int settle = 2 * fs, n = fs;
        std::complex<double> acc;
        for (int i = 0; i < settle + n; ++i)
        {
            const double phase = 2.0 * pi * frequency * i / fs;
            const double y = t.processSample ((float) (amplitude * std::sin (phase)));
            if (i >= settle)
                acc += y * std::complex<double> (std::sin (phase), std::cos (phase));
        }
        return acc * (2.0 / n / amplitude);
    }

    double sineGain (int fs, double frequency, double amplitude, const Targets& c = {})
    {
        return std::abs (sineResponse (fs, frequency, amplitude, c));
    }

    bool isSubnormal (double v) { return std::fpclassify (v) == FP_SUBNORMAL; }

    // Every recursive state of the stage, for the denormal checks.
    std::vector<double> statesOf (const TubeStage::SectionStates<double>& st)
    {
        std::vector<double> s (std::begin (st.grid), std::end (st.grid));
        s.insert (s.end(), { st.firstOrder, st.biquad[0], st.biquad[1], st.feedback,
                             st.plate[0], st.plate[1], st.coupling, st.cathode });
        s.insert (s.end(), std::begin (st.fourth), std::end (st.fourth));
        s.insert (s.end(), std::begin (st.output), std::end (st.output));
        return s;
    }
}

// ---- tables -------------------------------------------------------------------------------

TEST (TubeTables, GridSaturationPassesThroughItsRowsAndRises)
{
    using TubeTables::gridSaturation;
    for (int i = 0; i <= 36; ++i)
        EXPECT_EQ (gridSaturation[i], (float) (0.00524365808814764 * i)) << "linear row " << i;

    const struct { int index; float value; } rows[] = {
        { 38, 0.19851136f }, { 50, 0.24820071f }, { 100, 0.41582239f }, { 150, 0.55175555f },
        { 200, 0.66167969f }, { 250, 0.75668859f }, { 300, 0.84338588f }, { 350, 0.92452079f },
        { 398, 0.99849355f }, { 399, 1.0f } };
    for (const auto& r : rows)
        EXPECT_EQ (gridSaturation[r.index], r.value) << "row " << r.index;

    for (int i = 1; i < TubeTables::gridSaturationSize; ++i)
        ASSERT_GT (gridSaturation[i], gridSaturation[i - 1]) << "at " << i;
}

TEST (TubeTables, PlateVoltagePassesThroughItsRowsAndFalls)
{
    using TubeTables::plateVoltage;
    const struct { int index; float value; } rows[] = {
        { 0, 249.98708f }, { 200, 249.64426f }, { 400, 243.38905f }, { 600, 212.34433f },
        { 683, 191.60176f }, { 684, 191.33015f }, { 800, 157.04933f }, { 1000, 108.33315f },
        { 1200, 95.840744f }, { 1400, 90.319107f }, { 1600, 86.826324f }, { 1800, 84.283142f },
        { 2000, 82.28788f } };
    for (const auto& r : rows)
        EXPECT_EQ (plateVoltage[r.index], r.value) << "row " << r.index;

    for (int i = 1; i < TubeTables::plateVoltageSize; ++i)
        ASSERT_LT (plateVoltage[i], plateVoltage[i - 1]) << "at " << i;
}

// ---- the two lookups ----------------------------------------------------------------------

TEST (TubeStage, GridSaturationFollowsTheIndexFormula)
{
    // |g| = 0.0754 is index 10.00005: the tenth entry plus 0.00005 of a step (2.6e-7).
    EXPECT_NEAR (0.0754 / 3.0754 * 407.8800048828125, 10.0, 1.0e-4);
    EXPECT_NEAR (TubeStage::gridSaturation (0.0754), 0.052436582, 3.0e-7);
    EXPECT_NEAR (TubeStage::gridSaturation (-0.0754), -0.052436582, 3.0e-7);

    // Between entries the value is interpolated: g for index 36.5 lies halfway between 36 and 37.
    const double u = 36.5 / 407.8800048828125, g = 3.0 * u / (1.0 - u);
    EXPECT_NEAR (TubeStage::gridSaturation (g),
                 0.5 * ((double) TubeTables::gridSaturation[36] + (double) TubeTables::gridSaturation[37]), 1.0e-9);

    EXPECT_EQ (TubeStage::gridSaturation (0.0), 0.0);
    for (double big : { 134.8, 1000.0, 1.0e30, (double) FLT_MAX, std::numeric_limits<double>::infinity() })
    {
        EXPECT_EQ (TubeStage::gridSaturation (big), 1.0) << big;
        EXPECT_EQ (TubeStage::gridSaturation (-big), -1.0) << big;
    }
    EXPECT_LT (TubeStage::gridSaturation (134.7), 1.0);
}

TEST (TubeStage, PlateVoltageFollowsTheIndexFormulaAndEnds)
{
    const double offset = 191.42014814814814;
    EXPECT_NEAR (TubeStage::plateVoltage (1.581656 - 5.0), 249.98708 - 191.42015, 1.0e-4);       // grid -5 V
    EXPECT_NEAR (TubeStage::plateVoltage (1.581656), (double) TubeTables::plateVoltage[1000] - offset, 1.0e-6); // grid 0 V
    EXPECT_NEAR (TubeStage::plateVoltage (0.0), 0.0, 1.0e-3); // the quiescent point

    for (double v : { 6.581656, 7.0, 1.0e9 })
        EXPECT_EQ (TubeStage::plateVoltage (v), -109.13226820430049) << v;
    for (double v : { -4.0, -100.0, -1.0e9 })
        EXPECT_EQ (TubeStage::plateVoltage (v), 58.56692765751592) << v;

    // Inside the range the output falls with v; a NaN never reaches the table.
    EXPECT_GT (TubeStage::plateVoltage (-0.01), TubeStage::plateVoltage (0.01));
    EXPECT_TRUE (std::isfinite (TubeStage::plateVoltage (std::numeric_limits<double>::quiet_NaN())));
}

// ---- controls and start-up ----------------------------------------------------------------

TEST (TubeStage, ControlsAndFeedbackRampRiseAfterPrepare)
{
    const int fs = 48000;
    TubeStage t;
    t.prepare (fs);
    setTargets (t, {});

    const float a = std::exp (-6.2831855f / ((float) fs * 0.1f));
    double power = 1.0; // 0.993^n
    float rampPower = 1.0f;
    for (int n = 1; n <= 20000; ++n)
    {
        t.processSample (0.0f);
        power *= 0.993;
        rampPower *= a;
        if (n == 1 || n == 10 || n == 100 || n == 1000 || n == 20000)
        {
            EXPECT_NEAR (t.c1.current, 1.0 - power, 1.0e-12) << n;
            EXPECT_NEAR (t.c2.current, 1.0 - power, 1.0e-12) << n;
            EXPECT_NEAR (t.c3.current, nominalDrive * (1.0 - power), 1.0e-12) << n;
            EXPECT_EQ (t.c0.current, 0.0);
            EXPECT_EQ (t.c1.previous, t.c1.current);
            EXPECT_NEAR (t.feedbackRamp.state, 1.0f - rampPower, 1.0e-4f) << n; // single precision stalls just below 1
        }
    }

    // prepare starts everything again from zero.
    t.prepare (fs);
    EXPECT_EQ (t.c1.current, 0.0);
    EXPECT_EQ (t.c3.previous, 0.0);
    EXPECT_EQ (t.feedbackRamp.state, 0.0f);
    EXPECT_EQ (t.feedbackRamp.target, 1.0f);
}

TEST (TubeStage, PrepareClearsEveryState)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> input (4000);
    for (auto& x : input)
        x = noise (rng);

    TubeStage fresh, used;
    used.prepare (44100);
    setTargets (used, {});
    for (int i = 0; i < 10000; ++i)
        used.processSample (noise (rng));

    fresh.prepare (44100);
    used.prepare (44100);
    setTargets (fresh, {});
    setTargets (used, {});
    for (float x : input)
        ASSERT_EQ (used.processSample (x), fresh.processSample (x));
}

TEST (TubeStage, PairProcessingMatchesTwoSingleStages)
{
    // The pair runs both channels side by side; lane by lane it must be the same arithmetic.
    for (int fs : { 44100, 96000 })
    {
        TubeStage singleL, singleR;
        TubeStagePair pair;
        singleL.prepare (fs);
        singleR.prepare (fs);
        pair.prepare (fs);

        std::mt19937 rng (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < 3 * fs; ++i)
        {
            // Harmonic controls in opposite phase, a moving drive, and very different inputs
            // (silence, moderate noise, overdriven bursts).
            const double lfo = std::sin (2.0 * pi * 4.0 * i / fs);
            Targets t;
            t.c0 = 0.618 * std::max (-lfo, 0.0);
            t.c2 = 0.618 * std::max (lfo, 0.0);
            t.c3 = nominalDrive * (0.5 + 0.5 * lfo);
            setTargets (singleL, t);
            setTargets (singleR, t);
            singleR.controlInput[3] = 0.3 * controlStep; // the lanes may differ
            for (int k = 0; k < 4; ++k)
                pair.controlInput[k] = { { singleL.controlInput[k], singleR.controlInput[k] } };

            const float gain = (i / 5000) % 3 == 0 ? 0.0f : ((i / 5000) % 3 == 1 ? 0.1f : 8.0f);
            const float xl = gain * noise (rng), xr = gain * noise (rng);
            float l = xl, r = xr;
            pair.process (l, r);
            ASSERT_EQ (l, singleL.processSample (xl)) << fs << " at " << i;
            ASSERT_EQ (r, singleR.processSample (xr)) << fs << " at " << i;
        }
    }
}

// ---- the fast paths against the model --------------------------------------------

namespace
{
    std::uint32_t bitsOf (float v) { std::uint32_t b; std::memcpy (&b, &v, sizeof (b)); return b; }
    std::uint64_t bitsOf (double v) { std::uint64_t b; std::memcpy (&b, &v, sizeof (b)); return b; }

    std::vector<double> statesOf (TubeStageModel& model)
    {
        std::vector<double> st;
        model.forEachState ([&st] (double& v) { st.push_back (v); });
        return st;
    }

    // The control inputs the effect core writes per sample for the three ways it drives the
    // stage, over a 4 Hz LFO (at 0.3 Hz for "slow", so that the harmonic halves decay long
    // enough to reach the subnormal range of c0 and c2).
    enum class Drive { held, tubeTremolo, harmonic, harmonicSlow, switching };

    void controlInputsFor (Drive drive, int fs, int i, double* in)
    {
        const double rate = drive == Drive::harmonicSlow ? 0.3 : 4.0;
        const float lfo = (float) std::sin (2.0 * pi * rate * i / fs);
        in[0] = 0.0;
        in[1] = controlStep;
        in[2] = controlStep;
        in[3] = 0.00046200001835823454;
        switch (drive)
        {
            case Drive::held: break;
            case Drive::tubeTremolo: // depth 1: the drive falls to 0 at the LFO's trough
                in[3] = 0.000700000000000006 * (double) (float) (0.66 * (0.5f * (lfo + 1.0f)));
                break;
            case Drive::harmonic:
            case Drive::harmonicSlow:
                in[0] = controlStep * (double) (0.618f * std::max (-lfo, 0.0f));
                in[2] = controlStep * (double) (0.618f * std::max (lfo, 0.0f));
                break;
            case Drive::switching: // a type change every 0.4 s: held, tremolo trough, harmonic
            {
                const int type = (i / (fs * 2 / 5)) % 3;
                if (type == 1) in[3] = 0.0;
                if (type == 2) { in[0] = controlStep * 0.3; in[2] = controlStep * 0.2; }
                break;
            }
        }
    }
}

TEST (TubeStage, FastPathsMatchTheModelToTheBit)
{
    struct Case { Drive drive; int fs; double seconds; };
    const Case cases[] = { { Drive::held, 48000, 1.5 }, { Drive::tubeTremolo, 44100, 1.5 },
                           { Drive::harmonic, 96000, 1.0 }, { Drive::harmonicSlow, 22050, 16.0 },
                           { Drive::switching, 48000, 2.0 } };

    for (const auto& c : cases)
    {
        // A stage on its own ("mono") and a left/right pair. The pair mostly plays both
        // channels; now and then it plays a few samples of a mono block, where the left stage
        // runs alone and the right one pauses, so that the states move out of the pair's lanes
        // and back, and the two lanes' sweeps of vanishing states fall on different samples.
        TubeStage mono;
        TubeStagePair pair;
        mono.prepare (c.fs);
        pair.prepare (c.fs);
        TubeStageModel plainMono (mono), plainLeft (pair.left), plainRight (pair.right);

        std::mt19937 rng ((unsigned) c.fs + (unsigned) c.drive);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        const int n = (int) (c.seconds * c.fs);
        const int segment = c.fs / 5;
        for (int i = 0; i < n; ++i)
        {
            double in[4], inRight[4];
            controlInputsFor (c.drive, c.fs, i, in);
            std::copy (in, in + 4, inRight);
            inRight[3] *= 0.75; // the lanes' controls differ
            std::copy (in, in + 4, mono.controlInput);
            std::copy (in, in + 4, pair.left.controlInput);
            for (int k = 0; k < 4; ++k)
                pair.controlInput[k] = { { in[k], inRight[k] } };

            // Silence (long enough for the sweep of vanishing states), moderate noise on a tone,
            // and overdrive, in turn.
            const int level = (i / segment) % 4;
            const float gain = level == 0 ? 0.0f : (level == 3 ? 8.0f : 0.1f);
            const float tone = level == 0 ? 0.0f : 0.2f * (float) std::sin (2.0 * pi * 330.0 * i / c.fs);
            float x = gain * noise (rng) + tone, l = gain * noise (rng) + tone, r = gain * noise (rng);

            const bool monoBlock = i % 5000 < 13;
            const float expectedX = plainMono.process (x, in), expectedL = plainLeft.process (l, in);
            const float expectedR = monoBlock ? r : plainRight.process (r, inRight);
            x = mono.processSample (x);
            if (monoBlock)
                l = pair.processLeft (l);
            else
                pair.process (l, r);
            ASSERT_EQ (bitsOf (x), bitsOf (expectedX)) << (int) c.drive << " mono at " << i;
            ASSERT_EQ (bitsOf (l), bitsOf (expectedL)) << (int) c.drive << " left at " << i;
            ASSERT_EQ (bitsOf (r), bitsOf (expectedR)) << (int) c.drive << " right at " << i;
        }

        // The states and the controls, written back from the pair, are the model's too.
        pair.scatter();
        const std::pair<const TubeStage*, TubeStageModel*> all[] = { { &mono, &plainMono }, { &pair.left, &plainLeft }, { &pair.right, &plainRight } };
        for (const auto& [stage, plain] : all)
        {
            const auto a = statesOf (stage->states), b = statesOf (*plain);
            for (size_t j = 0; j < a.size(); ++j)
                EXPECT_EQ (bitsOf (a[j]), bitsOf (b[j])) << (int) c.drive << " state " << j;
            const double controls[] = { stage->c0.current, stage->c1.current, stage->c2.current, stage->c3.current };
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ (bitsOf (controls[j]), bitsOf (plain->c[j])) << (int) c.drive << " control " << j;
        }
    }
}

TEST (TubeStage, HeldControlsComeToRestOnOneValue)
{
    // The smoothing c = 0.993 c + input is monotonic in c, so for a constant input the control
    // climbs or falls through finitely many doubles and must stop on one, within about 5000
    // samples: the stage's control-dependent values are then reused for as long as a type
    // holds its controls.
    TubeStage t;
    t.prepare (48000);
    for (double target : { 1.0, 0.066, 0.4326 })
    {
        for (double& in : t.controlInput)
            in = controlStep * target;
        for (int i = 0; i < 8000; ++i)
            t.processSample (0.0f);
        const TubeStage::Control settled[] = { t.c0, t.c1, t.c2, t.c3 };
        t.processSample (0.0f);
        const TubeStage::Control next[] = { t.c0, t.c1, t.c2, t.c3 };
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (bitsOf (next[k].current), bitsOf (settled[k].current)) << target << " c" << k;
            EXPECT_NEAR (settled[k].current, target, 1.0e-14) << target << " c" << k;
        }
    }
}

// ---- silence, DC and denormals ------------------------------------------------------------

TEST (TubeStage, SilenceAndDcSettleBelowMinus200dBWithoutDenormals)
{
    for (int fs : { 22050, 44100, 96000, 192000 })
    {
        TubeStage t;
        t.prepare (fs);
        setTargets (t, {});

        // A burst of loud noise and a DC step, then silence for six seconds. What remains is the
        // plate's rounding at its quiescent point, hundreds of dB down; nothing is subnormal.
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < fs / 2; ++i)
            t.processSample (noise (rng));
        double dcTail = 0.0;
        for (int i = 0; i < 2 * fs; ++i)
            dcTail = std::abs (t.processSample (0.3f));
        EXPECT_LT (dcTail, 1.0e-6) << "DC passes at " << fs;

        bool anySubnormal = false;
        double tail = 0.0;
        for (int i = 0; i < 6 * fs; ++i)
        {
            const float y = t.processSample (0.0f);
            anySubnormal = anySubnormal || std::fpclassify (y) == FP_SUBNORMAL;
            if (i >= 5 * fs)
                tail = std::max (tail, (double) std::abs (y));
            if (i % 997 == 0)
                for (double s : statesOf (t.states))
                    anySubnormal = anySubnormal || isSubnormal (s);
        }
        EXPECT_FALSE (anySubnormal) << fs;
        EXPECT_LT (tail, 1.0e-10) << fs;
    }
}

// ---- gain, drive and the output network ---------------------------------------------------

TEST (TubeStage, ToneAtModerateLevelComesOutNearUnityAndInverted)
{
    // -12 dBFS at 1 kHz through the effect core's -12 dB pre-gain, the stage, and +10 dB.
    const double input = std::pow (10.0, -12.0 / 20.0);
    const auto r = sineResponse (44100, 1000.0, input * preGain);
    const double overall = dB (std::abs (r) * preGain * postGain);
    EXPECT_GT (overall, -3.0);
    EXPECT_LT (overall, 3.0);

    // The stage inverts, so the types that feed it the negated sample come out in phase.
    EXPECT_LT (r.real(), -0.5 * std::abs (r));
}

TEST (TubeStage, GainIsTheSameAtEverySampleRate)
{
    const double reference = dB (sineGain (44100, 1000.0, 1.0e-3));
    for (int fs : { 22050, 48000, 88200, 96000, 192000, 384000 })
        EXPECT_NEAR (dB (sineGain (fs, 1000.0, 1.0e-3)), reference, 0.5) << fs;
}

TEST (TubeStage, NeutralOutputNetworkIsFullBand)
{
    // c0 = 0 with c2 = 1 (the non-harmonic types) or c2 = 0 (a harmonic type at rest) is flat.
    const double mid = dB (sineGain (44100, 1000.0, 1.0e-3));
    for (double f : { 100.0, 300.0, 3000.0, 10000.0 })
        EXPECT_NEAR (dB (sineGain (44100, f, 1.0e-3)), mid, 1.5) << f;

    Targets rest; rest.c2 = 0.0;
    for (double f : { 100.0, 1000.0, 10000.0 })
        EXPECT_NEAR (sineGain (44100, f, 1.0e-3, rest), sineGain (44100, f, 1.0e-3), 1.0e-9) << f;
}

TEST (TubeStage, HarmonicControlsTiltTheSpectrumInOppositeDirections)
{
    auto tiltOf = [] (const Targets& c) // 5 kHz over 100 Hz, relative to neutral
    {
        const Targets neutral;
        return dB (sineGain (44100, 5000.0, 1.0e-3, c) / sineGain (44100, 100.0, 1.0e-3, c))
             - dB (sineGain (44100, 5000.0, 1.0e-3, neutral) / sineGain (44100, 100.0, 1.0e-3, neutral));
    };
    Targets bright; bright.c2 = 0.618;
    Targets dark; dark.c0 = 0.618; dark.c2 = 0.0;
    EXPECT_GT (tiltOf (bright), 10.0);
    EXPECT_LT (tiltOf (dark), -10.0);
}

TEST (TubeStage, DriveScalesTheOutputAndZeroDriveMutes)
{
    // At a low level the grid drive acts as a gain: half the drive, half the output.
    Targets half; half.c3 = 0.5 * nominalDrive;
    EXPECT_NEAR (dB (sineGain (44100, 1000.0, 1.0e-3, half) / sineGain (44100, 1000.0, 1.0e-3)), -6.0, 0.3);

    // The tremolo's trough: the drive falls to 0 and the stage goes silent.
    TubeStage t;
    t.prepare (44100);
    setTargets (t, {});
    double loud = 0.0;
    for (int i = 0; i < 44100; ++i)
        loud = std::max (loud, (double) std::abs (t.processSample ((float) (0.06 * std::sin (2.0 * pi * 1000.0 * i / 44100)))));
    Targets off; off.c3 = 0.0;
    setTargets (t, off);
    double quiet = 0.0;
    for (int i = 44100; i < 3 * 44100; ++i)
    {
        const double y = std::abs (t.processSample ((float) (0.06 * std::sin (2.0 * pi * 1000.0 * i / 44100))));
        if (i >= 2 * 44100)
            quiet = std::max (quiet, y);
    }
    EXPECT_GT (loud, 0.01);
    EXPECT_LT (quiet, 1.0e-5 * loud);
}

TEST (TubeStage, OutputStaysFiniteAndBoundedForHugeInputs)
{
    const float huge[] = { 1.0f, 1.0e6f, FLT_MAX };
    for (int fs : { 22050, 44100, 48000, 96000, 192000 })
        for (float level : huge)
        {
            TubeStage t;
            t.prepare (fs);
            Targets full; full.c3 = 1.0;
            setTargets (t, full);
            double peak = 0.0;
            for (int i = 0; i < fs; ++i)
            {
                // Full-scale square and sine alternate every 10 ms.
                const double phase = 2.0 * pi * 220.0 * i / fs;
                const float x = (i / (fs / 100)) % 2 == 0 ? (std::sin (phase) >= 0.0 ? level : -level)
                                                          : (float) (level * std::sin (phase));
                const float y = t.processSample (x);
                ASSERT_TRUE (std::isfinite (y)) << fs << " " << level << " at " << i;
                peak = std::max (peak, (double) std::abs (y));
            }
            EXPECT_LT (peak, 20.0) << fs << " " << level;
        }
}

} // namespace orbiflux
