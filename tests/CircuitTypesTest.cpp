#include "EngineTestSupport.h"

#include <cmath>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

// What the circuit types do to the sound with their modulation at work: the panner's pan law,
// the rotary model, the wow/flutter delay, the Chorus Vibe's cross-blend and the Harmonic
// Vibe's delays, each against values worked out here from the circuit's own description.

using namespace orbiflux::test;

namespace
{
    constexpr double fs = 48000.0;
    using orbiflux::pi;
    const float plus3dB = std::pow (10.0f, 0.15f); // post-gain while the tremolo is off
    constexpr float squareWave = 0.5f;             // normalised shape value of the square
    constexpr float lowerHalfPhase = 2100.0f;      // a square LFO reads -1 here, +1 from 0 to 2047

    // A harness whose section LFOs turn so slowly (0.1 Hz and, for the low rotor, 0.01 Hz)
    // that a square wave stays in one half for the whole test; it starts in the upper half.
    Harness held (bool panner, int type, float depth)
    {
        Harness h (Layout::stereoStereo);
        h.setPlain (panner ? PTYPE : TTYPE, (float) type);
        h.set (panner ? PWAVE : TWAVE, squareWave);
        h.setPlain (panner ? PFREQ : TFREQ, 0.1f);
        h.set (panner ? PDEPTH : TDEPTH, depth);
        h.prepare (fs, 256);
        return h;
    }

    Harness heldPanner (int pannerType, float depth, bool lowerHalf)
    {
        auto h = held (true, pannerType, depth);

        if (lowerHalf)
            h.p().dsp.pannerLfo.phase = h.p().dsp.pannerLfo2.phase = lowerHalfPhase;

        return h;
    }

    Harness heldTremolo (int tremoloType, float depth) { return held (false, tremoloType, depth); }

    float twoTones (int c, int i)
    {
        return c == 0 ? sine (300.0, fs, i, 0.3f) + sine (2500.0, fs, i, 0.2f)
                      : sine (450.0, fs, i, 0.25f) + sine (3100.0, fs, i, 0.2f);
    }
}

TEST (CircuitTypes, PannerFollowsTheEqualPowerLawAtDepth)
{
    // theta = (dP s + 1) pi / 4: left cos theta, right sin theta, s the LFO (+1 or -1 here).
    struct Case { float depth; bool lowerHalf; };
    const Case cases[] = { { 0.3f, false }, { 0.3f, true }, { 1.0f, false }, { 0.75f, true } };

    for (const auto& c : cases)
    {
        auto h = heldPanner (0, c.depth, c.lowerHalf);
        const auto out = h.render ((int) fs + 1024, 256, twoTones);
        const double theta = ((double) c.depth * (c.lowerHalf ? -1.0 : 1.0) + 1.0) * pi / 4.0;
        const double gains[2] = { std::cos (theta), std::sin (theta) };

        for (int ch = 0; ch < 2; ++ch)
            for (int i = (int) fs; i < (int) fs + 1024; ++i)
                ASSERT_NEAR (out[(size_t) ch][(size_t) i], twoTones (ch, i) * gains[ch] * plus3dB, 1.0e-4)
                    << "depth " << c.depth << (c.lowerHalf ? " lower" : " upper") << " ch " << ch << " at " << i;
    }
}

TEST (CircuitTypes, LeslieIsTheCrossoverAndAllpassRotorModel)
{
    // A model of the rotary built here: the 800 Hz crossover, four all-passes per side on the
    // high band (c = -0.75 +- 0.2 hA), three on the inverted low band (c = -0.92 +- 0.04 hB),
    // both bands at 0.7 and blended with the input by depth; the right side takes the
    // mirrored coefficients and the negated bands. With both rotors held, it must match.
    struct Case { float depth; bool lowerHalf; };
    const Case cases[] = { { 0.4f, false }, { 1.0f, true } };

    for (const auto& c : cases)
    {
        auto h = heldPanner (1, c.depth, c.lowerHalf);
        const int total = (int) (1.5 * fs);
        const auto out = h.render (total, 256, twoTones);

        const float rotor = c.lowerHalf ? -1.0f : 1.0f; // hA and hB alike
        StateVariableFilter low[2], high[2];
        float x1[2][7] {}, y1[2][7] {};

        for (int ch = 0; ch < 2; ++ch)
        {
            low[ch].prepare (fs);
            high[ch].prepare (fs);
            low[ch].setType (StateVariableFilter::lowPass);
            high[ch].setType (StateVariableFilter::highPass);
        }

        const auto allpass = [&] (int ch, int stage, float x, float coefficient)
        {
            const float y = coefficient * x + x1[ch][stage] - coefficient * y1[ch][stage];
            x1[ch][stage] = x;
            y1[ch][stage] = y;
            return y;
        };

        for (int i = 0; i < total; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float side = ch == 0 ? 1.0f : -1.0f;
                const float in = twoTones (ch, i);
                float hi = (float) high[ch].processSample (in);
                float lo = -(float) low[ch].processSample (in);

                for (int k = 0; k < 4; ++k)
                    hi = allpass (ch, k, hi, -0.75f + side * 0.2f * rotor);

                for (int k = 0; k < 3; ++k)
                    lo = allpass (ch, 4 + k, lo, -0.92f + side * 0.04f * rotor);

                const float wet = side * (0.7f * rotor * hi + 0.7f * rotor * lo);
                const float expected = (wet * c.depth + (1.0f - c.depth) * in) * plus3dB;

                // The depth and post-gain smoothers rest within about 1e-4 of their targets.
                if (i >= total - 2048)
                {
                    ASSERT_NEAR (out[(size_t) ch][(size_t) i], expected, 1.0e-4f)
                        << "depth " << c.depth << (c.lowerHalf ? " lower" : " upper") << " ch " << ch << " at " << i;
                }
            }
    }
}

TEST (CircuitTypes, WowFlutterDelaysTheRightSideBy7To21MillisecondsThroughItsSlowSmoother)
{
    // The LFO held at its top: w climbs from 0 to 1 with the 1.2 s smoother, and the right
    // side is the mono sum delayed by 7 + 14 w dP ms (plus the sample of read-before-write).
    // Impulses at 0.2 s (w about 0.65) and at 4.5 s (w settled, the LFO still in its upper
    // half) show the delay.
    constexpr float depth = 0.5f;
    auto h = heldPanner (2, depth, false);
    const int impulses[] = { (int) (0.2 * fs), (int) (4.5 * fs) };
    const auto out = h.render (impulses[1] + 2048, 64, [&] (int, int i)
    {
        return i == impulses[0] || i == impulses[1] ? 0.5f : 0.0f;
    });

    const double a = (double) std::exp (-6.2831855f / ((float) fs * 1.2f));

    for (int t0 : impulses)
    {
        double sum = 0.0, weighted = 0.0;
        for (int i = t0; i < t0 + 1500; ++i)
        {
            sum += std::abs (out[1][(size_t) i]);
            weighted += std::abs (out[1][(size_t) i]) * (float) (i - t0);
        }

        const double lag = weighted / sum;

        // w at the sample the impulse comes out (its index + 1 smoother steps).
        const double w = 1.0 - std::pow (a, (double) t0 + lag + 1.0);
        const double expected = (7.0 + 14.0 * w * depth) * fs * 0.001 + 1.0;
        EXPECT_NEAR (lag, expected, 0.25) << "impulse at " << t0;

        // The left side is the undelayed mono sum.
        EXPECT_NEAR (out[0][(size_t) t0], (0.5f + 0.5f) * 0.3548f * plus3dB, 1.0e-4f);
    }
}

TEST (CircuitTypes, ChorusVibeBlendsHalfOfEachDelayedSideIntoTheOther)
{
    // An impulse on one input only: Chorus Vibe gives the other output half of it (through
    // the same tube stage), Vibrato nothing. Small levels keep the tube stages linear, and a
    // silent twin gives the stages' own output to take away.
    struct Case { int type; int impulseSide; float crossRatio; };
    const Case cases[] = { { 3, 0, 0.5f }, { 3, 1, 0.5f }, { 2, 0, 0.0f } };

    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> outputs[2];

        for (int run = 0; run < 2; ++run)
        {
            auto h = heldTremolo (c.type, 0.02f);
            const int t0 = (int) (0.5 * fs);
            outputs[run] = h.render (t0 + 4096, 256, [&] (int ch, int i)
            {
                return run == 1 && ch == c.impulseSide && i == t0 ? 0.01f : 0.0f;
            });
        }

        const int same = c.impulseSide, other = 1 - c.impulseSide;
        double peak = 0.0, worst = 0.0;

        for (size_t i = 0; i < outputs[0][0].size(); ++i)
        {
            const double direct = outputs[1][(size_t) same][i] - outputs[0][(size_t) same][i];
            const double cross = outputs[1][(size_t) other][i] - outputs[0][(size_t) other][i];
            peak = std::max (peak, std::abs (direct));
            worst = std::max (worst, std::abs (cross - c.crossRatio * direct));
        }

        ASSERT_GT (peak, 1.0e-4) << "type " << c.type;
        EXPECT_LT (worst, 1.0e-3 * peak) << "type " << c.type << " impulse on side " << c.impulseSide;
    }
}

TEST (CircuitTypes, HarmonicVibeDelaysFollowTheLfoTwiceAsFastAsVibrato)
{
    // Square LFO at depth 1: on the upper half the left delay target is 2.5 ms, the right
    // 1.5 ms. When the LFO turns to its lower half the left target falls back as the positive
    // half's 10 ms smoother decays: one step per sample for Vibrato, two for Harmonic Vibe.
    struct Case { int type; int stepsPerSample; };
    const Case cases[] = { { 2, 1 }, { 4, 2 } };
    const double a = (double) std::exp (-6.2831855f / ((float) fs * 0.010000001f));
    const auto samples = [] (double ms) { return ms * fs * 0.001; };

    for (const auto& c : cases)
    {
        auto h = heldTremolo (c.type, 1.0f);
        h.render ((int) fs / 2, 256, [] (int, int) { return 0.0f; });

        auto& d = h.p().dsp;
        EXPECT_NEAR (d.vibrato.vibratoDelayLeft.delaySmoother.target, samples (2.5), 1.0e-3) << "type " << c.type;
        EXPECT_NEAR (d.vibrato.vibratoDelayRight.delaySmoother.target, samples (1.5), 1.0e-3) << "type " << c.type;

        d.tremoloLfo.phase = lowerHalfPhase;

        for (int n = 1; n <= 96; ++n)
        {
            h.processBlock (1, [] (int, int) { return 0.0f; });
            const double positiveHalf = std::pow (a, (double) (c.stepsPerSample * n));
            ASSERT_NEAR (d.vibrato.vibratoDelayLeft.delaySmoother.target, samples (positiveHalf + 1.5), 2.0e-3)
                << "type " << c.type << " after " << n;
        }
    }
}

} // namespace orbiflux
