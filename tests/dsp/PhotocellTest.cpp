/*
 * Tests PhotocellNetwork, a two-channel network of lamps and photocells driven by two
 * QV_QuadratureOsc LFOs. The tests cover its fast exponential and logarithm, its resistance curve,
 * the constants and section coefficients that prepare sets, how the lamps are driven, the chorus
 * and one-channel paths, how well it holds up numerically, and whether it matches
 * PhotocellNetworkModel. Rig builds the network and its oscillators in a fixed order: set depth,
 * prepare, then give both oscillators their rate. run cuts the buffers into blocks and passes each
 * one to process. statesAreClean, dcGain and nyquistGain inspect the carried state and the
 * coefficients after a run.
 */
#include <gtest/gtest.h>
#include "engine/dsp/PhotocellNetwork.h"
#include "engine/dsp/PhotocellNetworkModel.h"
#include "engine/dsp/QuadratureOsc.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orbiflux
{

using zelvora::QV_QuadratureOsc;

namespace
{
    // The network with its two lamp LFOs, set up as the processor does it.
    struct Rig
    {
        // Copying a Rig copies the network and both oscillators with all their state. The chorus,
        // mono and model tests rely on this to start two runs from identical conditions.
        PhotocellNetwork net;
        QV_QuadratureOsc lfoLeft, lfoRight;

        // Depth is set before prepare. The prepare test shows that prepare leaves depth at its
        // default of 0.67, so the value given here survives.
        explicit Rig (double fs, float depth = 0.67f, float rate = 4.4f)
        {
            net.depth = depth;
            net.prepare (fs);
            lfoLeft.setSampleRate (fs);
            lfoRight.setSampleRate (fs);
            lfoLeft.setFrequency (rate);
            // The right lamp's LFO runs 0.11 Hz faster, so the two lamps slowly drift out of
            // phase.
            lfoRight.setFrequency (rate + 0.11f);
        }

        void run (std::vector<float>& left, std::vector<float>& right, int type, int wave, int blockSize)
        {
            for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
            {
                // The last block is whatever remains. For example, 1001 samples in blocks of 256
                // give 256, 256, 256 and then 233.
                const int n = (int) std::min ((size_t) blockSize, left.size() - start);
                // The oscillators are passed by reference and advanced inside process. Tests later
                // read their output and phase to predict the lamp drive.
                net.process (left.data() + start, right.data() + start, n, type, lfoLeft, lfoRight, wave);
            }
        }
    };

    bool isSubnormal (float v) { return std::fpclassify (v) == FP_SUBNORMAL; }

    // Every float the network carries from sample to sample.
    ::testing::AssertionResult statesAreClean (const PhotocellNetwork& net)
    {
        // Collects every float that is carried from one sample to the next, so that a NaN, an
        // infinity or a subnormal in any of them is caught.
        std::vector<float> states = { net.lampLeft, net.lampRight, net.photoLeft, net.photoRight,
                                      net.feedbackLeft, net.feedbackRight, net.riseLeft, net.riseRight,
                                      net.decayLeft, net.decayRight, net.feedbackDriveLeft, net.feedbackDriveRight };
        for (float s : net.stageFeedback)
            states.push_back (s);
        // The coefficients b0, b1 and a1 are checked as well as the past samples x1 and y1,
        // because the coefficients follow the cells' resistance and can be driven bad too.
        for (const auto& bank : net.sections)
            for (int j = 0; j < PhotocellNetwork::numStages; ++j)
                for (float v : { bank.x1[j], bank.y1[j], bank.b0[j], bank.b1[j], bank.a1[j] })
                    states.push_back (v);

        // Reports the index of the first bad value. The order matches the list above: the twelve
        // scalars, then stageFeedback, then five values per stage for each section bank.
        for (size_t k = 0; k < states.size(); ++k)
            if (! std::isfinite (states[k]) || isSubnormal (states[k]))
                return ::testing::AssertionFailure() << "state " << k << " is " << states[k];

        return ::testing::AssertionSuccess();
    }

    // DC gain B/E and high-frequency gain A/D of a first-order section from its coefficients.
    double dcGain (const PhotocellNetwork::SectionBank& s, int j) { return ((double) s.b0[j] + s.b1[j]) / (1.0 + s.a1[j]); }
    // These assume H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1), evaluated at z = 1 and z = -1. For
    // example, b0 = b1 = 0.5 with a1 = 0 gives a DC gain of 1 and a Nyquist gain of 0.
    double nyquistGain (const PhotocellNetwork::SectionBank& s, int j) { return ((double) s.b0[j] - s.b1[j]) / (1.0 - s.a1[j]); }
}

//==============================================================================
TEST (Photocell, FastExpClampsAtTwoToTheTwentyFour)
{
    struct Case { float x; float expected; };
    // 1.442695 is log2(e), so 24 / 1.442695 is 24 ln 2. Just past that point the result is pinned
    // at 2^24 = 16777216, and just below -24 ln 2 it is pinned at 2^-24, about 5.96e-8. Infinite
    // inputs land on the same two limits.
    const Case cases[] = {
        { 24.0f / 1.442695f + 1e-4f, 16777216.0f }, { 40.0f, 16777216.0f }, { INFINITY, 16777216.0f },
        { -24.0f / 1.442695f - 1e-4f, 5.9604645e-08f }, { -40.0f, 5.9604645e-08f }, { -INFINITY, 5.9604645e-08f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PhotocellNetwork::fastExp (c.x), c.expected) << c.x;

    // A value without a number must not reach the table
    EXPECT_TRUE (std::isfinite (PhotocellNetwork::fastExp (NAN)));
}

TEST (Photocell, FastExpFollowsTheExponential)
{
    double worst = 0.0;
    // About 33,000 points step across ±16.5. The worst relative error against the double-precision
    // exponential must stay below 1.5e-5.
    for (float x = -16.5f; x <= 16.5f; x += 0.001f)
    {
        const double exact = std::exp ((double) x);
        worst = std::max (worst, std::abs (PhotocellNetwork::fastExp (x) / exact - 1.0));
    }
    EXPECT_LT (worst, 1.5e-5);

    // Exact powers of two where the polynomial's ends meet
    EXPECT_NEAR (PhotocellNetwork::fastExp (0.0f), 1.0f, 1e-5f);
    // 10 ln 2 should give 2^10 = 1024.
    EXPECT_NEAR (PhotocellNetwork::fastExp (10.0f * 0.6931472f) / 1024.0f, 1.0f, 1e-5f);
}

TEST (Photocell, LogarithmIsWithinAnUlp)
{
    // Error in units of the last place of the float nearest the exact logarithm
    auto ulpError = [] (float x)
    {
        const double exact = std::log ((double) x);
        const float nearest = (float) exact;
        // The size of one ulp at the float nearest the exact result. The error is measured in
        // these units.
        const double ulp = (double) std::nextafter (nearest, INFINITY) - (double) nearest;
        return std::abs ((double) PhotocellNetwork::logarithm (x) - exact) / ulp;
    };

    // Every float the cells see, e + 6 light for light levels 0 to 2, and a sample of all
    // positive normal floats
    double worst = 0.0;
    // Steps through every float from e up to 15 by nextafter. Per the comment above, this spans e
    // plus 6 times a light level of 0 to 2, which is about 2.72 to 14.7.
    for (float x = 2.7182817f; x < 15.0f; x = std::nextafter (x, INFINITY))
        worst = std::max (worst, ulpError (x));
    // A geometric sweep from the smallest normal float up to 3e38. With a ratio of 1.0001237 this
    // is roughly 1.4 million points.
    for (float x = 1.17549435e-38f; x < 3.0e38f; x *= 1.0001237f)
        worst = std::max (worst, ulpError (x));
    EXPECT_LE (worst, 1.0);

    // log(1) must be exactly zero, not merely within an ulp.
    EXPECT_EQ (PhotocellNetwork::logarithm (1.0f), 0.0f);

    // Outside the positive normal floats it answers as the library does
    for (float x : { 0.0f, -0.0f, 1e-40f, INFINITY })
        EXPECT_EQ (PhotocellNetwork::logarithm (x), std::log (x)) << x;
    // Negative inputs, negative infinity and NaN give NaN, just as std::log does.
    for (float x : { -1.0f, -INFINITY, NAN })
        EXPECT_TRUE (std::isnan (PhotocellNetwork::logarithm (x))) << x;
}

TEST (Photocell, PhotocellResistanceSpansDarkToLit)
{
    PhotocellNetwork net;
    net.prepare (44100.0);

    // The two ends of the curve: 700 kOhm when fully dark (light 0) and 500 Ohm when fully lit
    // (light 1).
    EXPECT_NEAR (net.photocellResistance (0.0f), 700000.0f, 700000.0f * 1e-4f);
    EXPECT_NEAR (net.photocellResistance (1.0f), 500.0f, 5.0f);

    float previous = net.photocellResistance (0.0f);
    // Resistance must fall strictly at every step of 0.01 in light, so the curve has no flat spot
    // or reversal.
    for (float light = 0.01f; light <= 1.0f; light += 0.01f)
    {
        const float r = net.photocellResistance (light);
        ASSERT_LT (r, previous) << light;
        previous = r;
    }
}

TEST (Photocell, PrepareSetsConstantsAndUnlitCoefficients)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        PhotocellNetwork net;
        // These carried values are set to nonzero beforehand so that the checks after prepare
        // prove they are cleared.
        net.lampLeft = net.photoRight = net.feedbackLeft = net.stageFeedback[3] = 0.5f;
        net.sections[1].x1[2] = 0.25f; // past samples of the sections survive a prepare
        net.prepare (fs);

        // For example, at 44.1 kHz t is about 22.7 µs. The bilinear constant 2/T is 88200, and the
        // lamp coefficient t / (0.012 + t) is about 0.00189.
        const float t = (float) (1.0 / fs);
        EXPECT_EQ (net.samplePeriod, t);
        EXPECT_EQ (net.bilinearK, (float) (2.0 * fs));
        EXPECT_EQ (net.lampCoefficient, (float) ((double) t / (0.012 + (double) t)));
        EXPECT_EQ (net.lampDecay, 1.0f - net.lampCoefficient);
        // After prepare the cells start with the dark time constant and unity gain. The depth-zero
        // test expects these same values.
        EXPECT_EQ (net.timeConstantLeft, 0.085f);
        EXPECT_EQ (net.gainLeft, 1.0f);
        EXPECT_EQ (net.lampLeft, 0.0f);
        EXPECT_EQ (net.photoRight, 0.0f);
        EXPECT_EQ (net.feedbackLeft, 0.0f);
        EXPECT_EQ (net.stageFeedback[3], 0.0f);
        EXPECT_EQ (net.sections[1].x1[2], 0.25f);
        EXPECT_EQ (net.depth, 0.67f);
        // Depth and feedback keep their defaults across prepare.
        EXPECT_EQ (net.feedback, -0.53f);

        // Each section is the bilinear image of its analog prototype: the same gain at DC as at s = 0
        // and at Nyquist as at s = infinity. R2 is the bare 4.7 kOhm here.
        const double r1 = 4700.0, r2 = 4700.0, cc = 1e-6, g = -0.9933775;
        // R1 and R2 are both 4.7 kOhm, cc is 1 µF and g is a fixed gain. Each stage's own
        // capacitor from stageCapacitors sets the DC gains of sections 1 and 3.
        for (int j = 0; j < 8; ++j)
        {
            const double cj = net.stageCapacitors[j];
            // For example, a stage capacitor equal to cc gives a DC gain of 1 / (1 + 1) = 0.5.
            const double dcS0S3 = 1.0 / (cj / cc + 1.0);
            EXPECT_NEAR (dcGain (net.sections[0], j), g, 1e-3) << j;
            // With equal resistors, section 0 has gain g at DC and g/2 at Nyquist.
            EXPECT_NEAR (nyquistGain (net.sections[0], j), g * r2 / (r1 + r2), 1e-3) << j;
            EXPECT_NEAR (dcGain (net.sections[1], j), 1.0 / (cc / cj + 1.0), 1e-3) << j;
            EXPECT_NEAR (nyquistGain (net.sections[1], j), 1.0, 1e-3) << j;
            // Section 2 blocks DC completely. Its Nyquist gain is g·R1/R2, which equals g here.
            EXPECT_NEAR (dcGain (net.sections[2], j), 0.0, 1e-6) << j;
            EXPECT_NEAR (nyquistGain (net.sections[2], j), g * r1 / r2, 1e-3) << j;
            EXPECT_NEAR (dcGain (net.sections[3], j), dcS0S3, 1e-3) << j;
            EXPECT_NEAR (nyquistGain (net.sections[3], j), r1 / (r1 + r2), 1e-3) << j;
        }
    }
}

TEST (Photocell, DepthZeroKeepsTheLampsOffAndTheCellsDark)
{
    for (int type : { PhotocellNetwork::vibeType, PhotocellNetwork::chorusVibeType })
    {
        // Depth 0, with a sine at 0.3 amplitude run for one second in 86 full blocks of 512 plus a
        // final block of 68.
        Rig rig (44100.0, 0.0f);
        std::vector<float> left (44100), right (44100);
        for (size_t n = 0; n < left.size(); ++n)
            left[n] = right[n] = 0.3f * (float) std::sin (0.05 * (double) n);

        rig.run (left, right, type, 0, 512);

        EXPECT_EQ (rig.net.driveLeft, 0.0f);
        EXPECT_EQ (rig.net.driveRight, 0.0f);
        EXPECT_EQ (rig.net.lampLeft, 0.0f);
        EXPECT_EQ (rig.net.photoRight, 0.0f);
        // The cells stay within 0.1 % of the dark 700 kOhm.
        EXPECT_NEAR (rig.net.resistanceLeft, 700000.0f, 700.0f);
        EXPECT_NEAR (rig.net.resistanceRight, 700000.0f, 700.0f);
        EXPECT_NEAR (rig.net.timeConstantLeft, 0.085f, 1e-5f);

        // The coefficients follow the dark cells: R2 = 4.7 kOhm + 700 kOhm
        const double r1 = 4700.0, r2 = 4700.0 + (double) rig.net.resistanceLeft;
        // With R2 = 704.7 kOhm, the Nyquist gain of section 3 is 4700 / 709400, about 0.0066. This
        // shows the coefficients are rebuilt from the cell's resistance during process.
        EXPECT_NEAR (nyquistGain (rig.net.sections[3], 0), r1 / (r1 + r2), 1e-4);
        EXPECT_NEAR (nyquistGain (rig.net.sections[2], 5), -0.9933775 * r1 / r2, 1e-4);
        EXPECT_FLOAT_EQ (rig.net.loadResistance, (float) r2);

        // The vibe type is fully wet, while the chorus type weights its wet path by 0.5.
        EXPECT_EQ (rig.net.wet, type == PhotocellNetwork::vibeType ? 1.0f : 0.5f);
        // 1.3 × (1 − 1/11) is about 1.18.
        EXPECT_EQ (rig.net.gainLeft, 1.3f * (1.0f - 1.0f / 11.0f));
        EXPECT_EQ (rig.net.directWeight, 1.0f);
    }
}

// The drive is the LFO shifted to the range 0 to 1, plus a bias. For example, depth 0.5 gives
// 0.5^0.2 ≈ 0.8706, so the bias is 0.6 × 0.1294 ≈ 0.0777. A depth of 1e-6 gives a bias of about
// 0.562.
TEST (Photocell, LampDriveFollowsTheLfoAboveTheDepthBias)
{
    // bias = 0.6 (1 - depth^0.2): none at full depth, and the lamps go off at depth 0
    struct Case { float depth; float bias; bool lampsOn; };
    const Case cases[] = {
        { 1.0f, 0.0f, true },
        { 0.5f, (float) ((1.0 - std::pow (0.5, 0.2)) * 0.6), true },
        { 1e-6f, (float) ((1.0 - std::pow ((double) 1e-6f, 0.2)) * 0.6), true },
        { 0.0f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        for (int wave : { 0, 2, 9 })
        {
            Rig rig (48000.0, c.depth, 3.0f);
            // 1001 silent samples, so the run ends partway through a block. The last oscillator
            // output is what the drive was computed from.
            std::vector<float> left (1001, 0.0f), right (1001, 0.0f);
            rig.run (left, right, PhotocellNetwork::vibeType, wave, 256);

            if (c.lampsOn)
            {
                // An exact comparison: the drive must equal the float sum of the last LFO output
                // and the bias.
                EXPECT_EQ (rig.net.driveLeft, (float) ((rig.lfoLeft.output + 1.0) * 0.5) + c.bias)
                    << "depth " << c.depth << " wave " << wave;
                EXPECT_EQ (rig.net.driveRight, (float) ((rig.lfoRight.output + 1.0) * 0.5) + c.bias)
                    << "depth " << c.depth << " wave " << wave;
            }
            else
            {
                // At depth 0 the drive is held at 0 rather than left at the LFO plus its bias of
                // 0.6.
                EXPECT_EQ (rig.net.driveLeft, 0.0f);
                EXPECT_EQ (rig.net.driveRight, 0.0f);
            }
        }
    }

    // A lit cell is brighter and faster than a dark one
    Rig lit (48000.0, 1.0f);
    std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
    // Shape 5 at depth 1, so the lamp is fully driven for half of each cycle.
    lit.run (left, right, PhotocellNetwork::vibeType, 5, 512); // square: full drive for half a cycle
    EXPECT_GT (lit.net.photoLeft, 0.1f);
    EXPECT_LT (lit.net.resistanceLeft, 100000.0f);
    EXPECT_LT (lit.net.timeConstantLeft, 0.085f);
}

TEST (Photocell, ChorusTypeAddsTheInputToTheVibeOutput)
{
    Rig vibe (44100.0, 0.8f);
    // Both rigs start from the same state, so only the type differs between the two runs.
    Rig chorus = vibe;

    std::vector<float> inLeft (8000), inRight (8000);
    juce::Random rng (3);
    for (size_t n = 0; n < inLeft.size(); ++n)
    {
        inLeft[n] = rng.nextFloat() - 0.5f;
        inRight[n] = 0.4f * (float) std::sin (0.01 * (double) n);
    }

    // Separate copies of the input, because process overwrites the buffers in place.
    auto vl = inLeft, vr = inRight, cl = inLeft, cr = inRight;
    vibe.run (vl, vr, PhotocellNetwork::vibeType, 0, 128);
    chorus.run (cl, cr, PhotocellNetwork::chorusVibeType, 0, 128);

    for (size_t n = 0; n < inLeft.size(); ++n)
    {
        // Bit for bit, the chorus output equals the input plus the vibe output.
        ASSERT_EQ (cl[n], inLeft[n] + vl[n]) << n;
        ASSERT_EQ (cr[n], inRight[n] + vr[n]) << n;
    }

    // The wet path is not a copy of the input
    double difference = 0.0;
    for (size_t n = 0; n < inLeft.size(); ++n)
        difference += std::abs (vl[n] - inLeft[n]);
    // The mean absolute difference must exceed 0.01. Otherwise a vibe path that simply passed the
    // input through would also satisfy the sum above.
    EXPECT_GT (difference / (double) inLeft.size(), 0.01);
}

TEST (Photocell, OneChannelBlockGivesTheLeftChannelOfTwo)
{
    for (int type : { PhotocellNetwork::vibeType, PhotocellNetwork::chorusVibeType })
    {
        Rig stereo (48000.0, 1.0f);
        Rig mono = stereo;

        std::vector<float> left (5000), right (5000);
        for (size_t n = 0; n < left.size(); ++n)
            left[n] = right[n] = 0.5f * (float) std::sin (0.003 * (double) n) + 0.2f * (float) std::sin (0.11 * (double) n);
        auto single = left;

        stereo.run (left, right, type, 0, 100);
        // Passing the same pointer for both channels gives the one-channel case. The output must
        // equal the left channel of the stereo run.
        for (size_t start = 0; start < single.size(); start += 100)
            mono.net.process (single.data() + start, single.data() + start, 100, type, mono.lfoLeft, mono.lfoRight, 0);

        for (size_t n = 0; n < single.size(); ++n)
            ASSERT_EQ (single[n], left[n]) << "type " << type << " sample " << n;

        // Both lamp LFOs still advance
        EXPECT_EQ (mono.lfoRight.phase, stereo.lfoRight.phase);
    }
}

TEST (Photocell, StaysFiniteAndFreeOfDenormalsAtEveryRate)
{
    // Without the block-wide flush to zero: the sections' own guards must keep them normal
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    // Seven sample rates × two types × two depths make 28 variants. Block sizes 1 and 3 test
    // per-sample and odd block boundaries.
    const int blockSizes[] = { 1, 3, 64, 512 };

    int variant = 0;
    for (double fs : rates)
    {
        for (int type : { PhotocellNetwork::vibeType, PhotocellNetwork::chorusVibeType })
        {
            for (float depth : { 0.0f, 1.0f })
            {
                const int blockSize = blockSizes[variant % 4];
                // 3 and 11 share no factor, so any 11 consecutive variants cover all shapes from 0
                // to 10.
                const int wave = (variant * 3) % 11;
                ++variant;

                Rig rig (fs, depth, 9.0f);
                // Seeded after the increment, so the seeds run from 1 to 28.
                juce::Random rng (variant);

                // Two seconds of full-scale noise, then three of silence
                std::vector<float> left ((size_t) (2.0 * fs)), right ((size_t) (2.0 * fs));
                // The input fills the full range from -1 to 1, and the 9 Hz rate moves the lamps
                // quickly.
                for (size_t n = 0; n < left.size(); ++n)
                {
                    left[n] = rng.nextFloat() * 2.0f - 1.0f;
                    right[n] = rng.nextFloat() * 2.0f - 1.0f;
                }
                rig.run (left, right, type, wave, blockSize);

                float peak = 0.0f;
                for (size_t n = 0; n < left.size(); ++n)
                {
                    ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << fs << " " << n;
                    peak = std::max ({ peak, std::abs (left[n]), std::abs (right[n]) });
                }
                // The output stays bounded below 4 even for full-scale noise.
                EXPECT_LT (peak, 4.0f) << fs;
                EXPECT_TRUE (statesAreClean (rig.net)) << fs << " Hz after noise";

                std::vector<float> silentLeft ((size_t) (3.0 * fs), 0.0f), silentRight ((size_t) (3.0 * fs), 0.0f);
                rig.run (silentLeft, silentRight, type, wave, blockSize);

                for (size_t n = 0; n < silentLeft.size(); ++n)
                {
                    // During silence the output must not decay into subnormal floats.
                    ASSERT_TRUE (std::isfinite (silentLeft[n]) && ! isSubnormal (silentLeft[n])) << fs << " " << n;
                    ASSERT_TRUE (std::isfinite (silentRight[n]) && ! isSubnormal (silentRight[n])) << fs << " " << n;
                }
                EXPECT_TRUE (statesAreClean (rig.net)) << fs << " Hz after silence, type " << type << " depth " << depth;

                // Silence in, (nearly) silence out: the stages idle at their midpoint
                EXPECT_LT (std::abs (silentLeft.back()), 1e-3f) << fs;
            }
        }
    }
}

TEST (Photocell, NonFiniteInputDoesNotPoisonTheNetwork)
{
    Rig rig (44100.0, 1.0f);
    std::vector<float> left (256, 0.1f), right (256, 0.1f);
    // A NaN on the left at sample 10 and an infinity on the right at sample 20, both inside the
    // second 64-sample block.
    left[10] = NAN;
    right[20] = INFINITY;
    rig.run (left, right, PhotocellNetwork::vibeType, 0, 64);

    // After 0.1 s of ordinary input, no output sample and no carried state may still be
    // non-finite.
    std::vector<float> after (4410, 0.1f), afterRight (4410, 0.1f);
    rig.run (after, afterRight, PhotocellNetwork::vibeType, 0, 64);

    for (size_t n = 0; n < after.size(); ++n)
        ASSERT_TRUE (std::isfinite (after[n]) && std::isfinite (afterRight[n])) << n;
    EXPECT_TRUE (statesAreClean (rig.net));
}

//==============================================================================
TEST (Photocell, RearrangedArithmeticMatchesTheTermByTermNetwork)
{
    struct Case { double fs; int type; float depth; int wave; int block; };
    // Block sizes of 1, 37, 129 and 300 do not line up with powers of two, and one case uses depth
    // 0.
    const Case cases[] = {
        { 44100.0, 5, 0.8f, 0, 64 }, { 48000.0, 6, 1.0f, 5, 37 }, { 96000.0, 5, 0.0f, 0, 256 },
        { 22050.0, 6, 0.3f, 9, 1 }, { 48000.0, 5, 0.7f, 2, 300 }, { 44100.0, 6, 1.0f, 5, 129 },
        { 96000.0, 5, 0.7f, 0, 512 },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.fs, c.depth);
        PhotocellNetworkModel model (c.fs);
        // The model gets copies of the rig's oscillators, so both start from the same phase, rate
        // and random state.
        QV_QuadratureOsc modelLfoLeft = rig.lfoLeft, modelLfoRight = rig.lfoRight;

        const size_t length = (size_t) c.fs; // one second
        std::vector<float> left (length), right (length);
        juce::Random rng (11);
        for (size_t n = 0; n < length; ++n)
        {
            left[n] = 0.9f * (float) std::sin (0.02 * (double) n) + 0.1f * (rng.nextFloat() - 0.5f);
            // The left channel is a near-full-scale sine, while the right is full-scale noise.
            right[n] = rng.nextFloat() * 2.0f - 1.0f; // full scale: the stages clip
        }
        auto refLeft = left, refRight = right;

        rig.run (left, right, c.type, c.wave, c.block);
        // The model is run over the same block boundaries, so any per-block updates happen at the
        // same samples.
        for (size_t start = 0; start < length; start += (size_t) c.block)
        {
            const int n = (int) std::min ((size_t) c.block, length - start);
            // The model takes depth on every call, whereas the network reads it from its member.
            model.process (refLeft.data() + start, refRight.data() + start, n, c.type,
                           modelLfoLeft, modelLfoRight, c.wave, c.depth);
        }

        double worst = 0.0, level = 0.0;
        for (size_t n = 0; n < length; ++n)
        {
            worst = std::max ({ worst, (double) std::abs (left[n] - refLeft[n]), (double) std::abs (right[n] - refRight[n]) });
            // Tracks the reference output's peak so that a silent result cannot pass the agreement
            // check.
            level = std::max ({ level, (double) std::abs (refLeft[n]), (double) std::abs (refRight[n]) });
        }

        // Rounding apart (the regrouped sums differ in their last bits), the two agree
        EXPECT_LT (worst, 5e-5) << c.fs << " Hz, type " << c.type;
        EXPECT_GT (level, 0.1) << c.fs;

        // The light levels follow the same operations bit for bit; the cells' logarithm is
        // within an ulp of the library's, which moves the resistance by a few parts in 10^6
        EXPECT_EQ (rig.net.lampLeft, model.lamp[0]);
        // Exact equality is required because the light levels are computed by the same float
        // operations in both.
        EXPECT_EQ (rig.net.lampRight, model.lamp[1]);
        EXPECT_EQ (rig.net.photoLeft, model.photo[0]);
        EXPECT_EQ (rig.net.photoRight, model.photo[1]);
        // The tolerance is a relative 3e-6, which allows for the ulp-level difference between the
        // network's logarithm and std::log.
        EXPECT_NEAR (rig.net.resistanceRight, model.resistance (1), 3e-6 * model.resistance (1));
    }
}

} // namespace orbiflux
