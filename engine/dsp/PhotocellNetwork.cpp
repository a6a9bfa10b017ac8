#include "engine/dsp/PhotocellNetwork.h"
#include "engine/dsp/PhotocellCircuit.h"
#include "engine/dsp/QuadratureOsc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "engine/dsp/Lanes.h"

namespace orbiflux
{

// The network's audio pass: lamps, cells and the four stages of each side, sample by sample.
// The stages' circuit and its coefficients are in PhotocellCircuit.h, prepare() and reset()
// in PhotocellCircuit.cpp.

using namespace orbiflux::photocell;

namespace
{
    using lanes::maximum, lanes::minimum, lanes::allLanes;

    constexpr double eulerNumber = 2.718281828459045;

    // The light level's fall is twice as slow as its rise.
    constexpr float fallTimeFactor = 0.5f;

    // Scale from a stage's feedback node into its emitter input: 25 ohms over the photocell.
    constexpr float emitterFeedbackOhms = 25.0f;

    // The coefficients follow the photocells every fourth sample.
    constexpr int coefficientInterval = 4;

    // Samples of lamp, cell and coefficient values worked out ahead of the stages (about
    // 14 kB on the stack); a multiple of the coefficient interval.
    constexpr int lightStretch = 64;
    constexpr int setsPerStretch = lightStretch / coefficientInterval;

    // Samples per step of the light loop while the network's type is not selected.
    constexpr int idleLightStride = 16;

    // Levels above this bias mean "lamps off".
    constexpr float lampsOffBias = 0.599f;
    // The lamps' resting bias, (1 - depth^0.2) * 0.6 of the LFO's 0..1 swing: full depth
    // lets the LFO drive the lamps from dark, lower depths raise their floor steeply.
    constexpr double biasScale = 0.6;
    constexpr double depthCurve = 0.2;

    // Wet output level of each side, times 1 - 1 / (10 (1 -+ balance)^4 + 1): 1.3 * 10/11
    // at the centre balance.
    constexpr float outputGainScale = 1.3f;

    constexpr float sectionGuard = 1e-18f;

    // A NaN drive selects the floor: a non-finite input cannot poison the sections' memories.
    inline Pair clampDrive (Pair z) noexcept
    {
        return minimum (maximum (z, splat (lowestDrive)), splat (highestDrive));
    }

    // The same clamp, taken only when a lane is out of range. The drives stay inside their
    // range unless the stages are driven into clipping, so the branch is nearly always
    // predicted right, and the serial chain through the stages then does not wait for the
    // comparisons (which the clamp itself would put on it).
    //
    // The test is on the bits: the floats from 1 to 16 are the patterns 0x3f800000 to
    // 0x41800000, and shifted by 0x40800000 (with wrap-around) they become the lowest signed
    // integers, below 0x82000001, while every other pattern (negative, NaN, infinite) ends up
    // at or above it.
    static_assert (lowestDrive == 1.0f && highestDrive == 16.0f, "the bit patterns below are those of 1 and 16");

    inline Pair clampDriveWhenNeeded (Pair z) noexcept
    {
        using Unsigned = std::uint32_t __attribute__ ((vector_size (16)));
        constexpr std::uint32_t shift = 0x40800000u;
        constexpr std::int32_t limit = (std::int32_t) -0x7dffffff; // 0x82000001

        const auto shifted = (PairBits) ((Unsigned) z + shift);

        if (__builtin_expect (! allLanes (shifted < limit), 0))
            return clampDrive (z);

        return z;
    }

    //==============================================================================
    constexpr float log2OfE = 1.442695f;
    constexpr float ceilingExponent = 24.0f;
    constexpr float ceilingValue = 16777216.0f;  // 2^24
    constexpr float floorValue = 5.9604645e-08f; // 2^-24
    constexpr int floatExponentBias = 127;
    constexpr int floatMantissaBits = 23;

    inline float powerPolynomial (float f) noexcept
    {
        const float f2 = f * f;
        return (0.6930579f * f + 1.0000054f) + f2 * ((0.05322294f * f + 0.23941168f) + f2 * 0.006866492f);
    }

    inline Pair powerPolynomial (Pair f) noexcept
    {
        const Pair f2 = f * f;
        return (splat (0.6930579f) * f + splat (1.0000054f)) + f2 * ((splat (0.05322294f) * f + splat (0.23941168f)) + f2 * splat (0.006866492f));
    }

    // 2^n for an integer n in -126..127, exactly, from the bits of a float.
    inline float powerOfTwo (int n) noexcept
    {
        const auto bits = (std::uint32_t) (n + floatExponentBias) << floatMantissaBits;
        float result;
        static_assert (sizeof (result) == sizeof (bits), "IEEE single precision expected");
        std::memcpy (&result, &bits, sizeof (result));
        return result;
    }

    float fastExponential (float x) noexcept
    {
        const float y = x * log2OfE;

        if (! (y < ceilingExponent)) // also catches NaN
            return ceilingValue;

        if (y <= -ceilingExponent)
            return floorValue;

        int n = (int) y; // ceil(y)
        if ((float) n < y)
            ++n;

        return powerOfTwo (n) * powerPolynomial (y - (float) n);
    }

    // The same, lane by lane.
    inline Pair fastExponential (Pair x) noexcept
    {
        const Pair y = x * splat (log2OfE);

       #if ORBIFLUX_SSE
        // The hardware conversions are defined for every input (out-of-range and NaN lanes give
        // a marker value), so the clamped lanes need no care until they are replaced below.
        const __m128i truncated = _mm_cvttps_epi32 (y);
        const Pair rest = y - _mm_cvtepi32_ps (truncated);        // exact
        const auto roundUp = (PairBits) (rest > splat (0.0f));     // y above 0 and not whole
        const Pair f = rest - (Pair) ((PairBits) splat (1.0f) & roundUp); // y - ceil(y), one rounding as y - n
        const __m128i n = _mm_sub_epi32 (truncated, (__m128i) roundUp);
        const auto power = (Pair) _mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (floatExponentBias)), floatMantissaBits);
       #else
        const Pair inRange = maximum (minimum (y, splat (ceilingExponent)), splat (-ceilingExponent));
        PairBits n = __builtin_convertvector (inRange, PairBits);
        n -= (__builtin_convertvector (n, Pair) < inRange); // a true comparison is -1: ceil(y)
        const Pair f = inRange - __builtin_convertvector (n, Pair);
        const auto power = (Pair) ((n + floatExponentBias) << floatMantissaBits);
       #endif

        Pair result = power * powerPolynomial (f);
        result = y < splat (ceilingExponent) ? result : splat (ceilingValue); // NaN included
        return y <= splat (-ceilingExponent) ? splat (floorValue) : result;
    }

    //==============================================================================
    // Natural logarithm of the lanes in single precision, within one ulp of the exact value
    // (as close as the platform's logf, though not always the same float), and inline where
    // logf would be a call per lane that spills every vector register around it.
    //
    // x = 2^k (1 + f) with 1 + f in [sqrt(1/2), sqrt(2)). With s = f / (2 + f),
    // log(1 + f) = 2 atanh s = 2s + s R, R = 2 (z/3 + z^2/5 + ...) in z = s^2 <= 0.0295; the
    // terms up to z^5/11 leave out less than 2e-11. 2s = f - f^2/2 + s f^2/2 exactly, so
    // log(1 + f) = f - f^2/2 + s (f^2/2 + R), where the large part f is exact and only the
    // small rest carries rounding. log 2 is split into a high part with nine trailing zero
    // bits, so that k times it is exact for every exponent, and the rest.
    constexpr std::int32_t mantissaOrigin = 0x3f3504f3; // bits of sqrt(1/2)
    constexpr float ln2High = 0.693145751953125f;       // 0x3f317200
    constexpr float ln2Low = 1.4286068202862268e-06f;   // log 2 - ln2High
    constexpr float smallestNormal = 1.17549435e-38f;
    constexpr float largestFinite = 3.40282347e+38f;

    inline Pair naturalLogarithm (Pair x) noexcept
    {
        const auto usable = (PairBits) (x >= splat (smallestNormal)) & (PairBits) (x <= splat (largestFinite));

        // Zero, negative, subnormal, infinite and NaN lanes take the library's answer
        if (__builtin_expect (! allLanes (usable), 0))
            return Pair { std::log (x[0]), std::log (x[1]), std::log (x[2]), std::log (x[3]) };

        const auto bits = (PairBits) x;
        const PairBits k = (bits - mantissaOrigin) >> floatMantissaBits;
        const Pair f = (Pair) (bits - (k << floatMantissaBits)) - splat (1.0f);
        const Pair s = f / (splat (2.0f) + f);
        const Pair z = s * s;
        const Pair z2 = z * z;
        const Pair r = z * (splat (2.0f / 3.0f) + z2 * (splat (2.0f / 7.0f) + z2 * splat (2.0f / 11.0f)))
                     + z2 * (splat (2.0f / 5.0f) + z2 * splat (2.0f / 9.0f));
        const Pair halfSquare = splat (0.5f) * f * f;
        const Pair dk = __builtin_convertvector (k, Pair);
        return s * (halfSquare + r) + dk * splat (ln2Low) - halfSquare + f + dk * splat (ln2High);
    }

   #if ORBIFLUX_SSE
    // (float) ((double) (lightScale * light) + e)
    inline Pair cellArgument (Pair light, float lightScale) noexcept
    {
        const Pair scaled = splat (lightScale) * light;
        const __m128d e = _mm_set1_pd (eulerNumber);
        const __m128d low = _mm_add_pd (_mm_cvtps_pd (scaled), e);
        const __m128d high = _mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (scaled, scaled)), e);
        return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
    }
   #else
    inline Pair cellArgument (Pair light, float lightScale) noexcept
    {
        Pair result;
        for (int i = 0; i < 4; ++i)
            result[i] = (float) ((double) (lightScale * light[i]) + eulerNumber);
        return result;
    }
   #endif

    // Resistance of photocells at their light levels.
    inline Pair cellResistance (Pair light, float exponent, float lightScale) noexcept
    {
        return fastExponential (splat (exponent) / naturalLogarithm (cellArgument (light, lightScale)));
    }
}

// Everything the pass carries from sample to sample and the constants it derives.
struct PhotocellNetwork::Workspace
{
    // The lamps' and cells' state, and the constants of its step: a small value that the pass
    // copies out of the workspace so that it stays in registers over a stretch.
    struct LightState
    {
        Pair lamp, photo, rise, decay;
        Pair exponentGuess, tauScale, fallTauScale; // ceil(y) of the cells' exponential, and 0.085 and 0.0425 times 2^that
        float samplePeriod, lampDecay, lampCoefficient, timeConstantExponent, darkTimeConstant;

        // Lamp glow, light level and the cells' speed for the next sample, from the lamp drive;
        // returns the light level.
        //
        // This is a serial chain from one sample's light level to the next through the cells'
        // time constant, 0.085 fastExp (-2.8332133 light). The exponential's power of two, 2^n
        // with n = ceil(y), hardly ever changes from one sample to the next, so the chain takes
        // the last one for granted, y - n goes straight into the polynomial, and a check beside
        // the chain (a branch nearly always predicted right) falls back to the full exponential
        // when y has left (n - 1, n]. Both ways give the same bits: 0.085 (2^n p) = (0.085 2^n) p.
        Pair advance (Pair lampDrive) noexcept
        {
            const Pair t = splat (samplePeriod);

            lamp = splat (lampDecay) * lamp + splat (lampCoefficient) * lampDrive;
            photo = decay * photo + rise * lamp;

            // The cell responds faster the brighter it is: 85 ms dark, 5 ms fully lit.
            const Pair x = splat (timeConstantExponent) * photo;
            const Pair y = x * splat (log2OfE);
            const Pair f = y - exponentGuess;
            Pair tau, fallTau;

            if (__builtin_expect (allLanes ((PairBits) (f > splat (-1.0f)) & (PairBits) (f <= splat (0.0f))), 1))
            {
                const Pair p = powerPolynomial (f);
                tau = tauScale * p;
                fallTau = fallTauScale * p;
            }
            else
            {
                const Pair light = fastExponential (x);
                tau = splat (darkTimeConstant) * light;
                fallTau = splat (fallTimeFactor * darkTimeConstant) * light; // the same as 0.5 tau
                guessExponent (y);
            }

            rise = t / (tau + t);
            decay = splat (1.0f) - t / (fallTau + t);
            return photo;
        }

        // The cells' speed for another sampling period, from the current light level.
        void retime (float period) noexcept
        {
            const Pair x = splat (timeConstantExponent) * photo;
            const Pair light = fastExponential (x);
            const Pair t = splat (period);
            rise = t / (splat (darkTimeConstant) * light + t);
            decay = splat (1.0f) - t / (splat (fallTimeFactor * darkTimeConstant) * light + t);
            guessExponent (x * splat (log2OfE));
        }

        // n = ceil(y) for the next sample, kept within +-23 so that (n - 1, n] lies inside the
        // exponential's range; a y that needs its clamps always takes the full exponential.
        void guessExponent (Pair y) noexcept
        {
            const Pair limited = minimum (maximum (y, splat (1.0f - ceilingExponent)), splat (ceilingExponent - 1.0f)); // NaN: the floor
            PairBits n = __builtin_convertvector (limited, PairBits);
            n -= (PairBits) (__builtin_convertvector (n, Pair) < limited); // a true comparison is -1
            exponentGuess = __builtin_convertvector (n, Pair);
            const auto power = (Pair) ((n + floatExponentBias) << floatMantissaBits);
            tauScale = splat (darkTimeConstant) * power;
            fallTauScale = splat (fallTimeFactor * darkTimeConstant) * power;
        }
    };

    // Lamps and cells, { left, right, left, right }
    LightState lightState;
    Pair drive, resistance;

    // Stages: the sections' past inputs and outputs in the P and Q layout, the last S1 output
    // of each stage in the low half (the high half 0), and the global feedback.
    Pair xP[stageCount], yP[stageCount], xQ[stageCount], yQ[stageCount], stageFeedback[stageCount];
    Pair lastOutputS1, feedbackDrive; // the last stage's S1 | S3 outputs, and the next first drive

    StagePrototype prototype[stageCount];

    float seriesResistor, emitterGain, ldrExponent, ldrLightScale, feedback;

    // For a run of light levels (lanes { left, right } of one sample each), the cells'
    // resistance, the emitter feedback scale 25 / Rp, and the section coefficients at every
    // fourth sample. Each sample stands alone here, so two go through the arithmetic side by
    // side. Every sample's way from light to coefficients is long; in three short loops, one
    // after the other, the processor overlaps many samples' ways instead of waiting on each.
    // Returns the last sample's resistance, and the load resistors R2 of the last
    // coefficients in lastLoad.
    Pair followCells (Pair* light, int count, Pair* emitterScales, CoefficientSet* sets, Pair& lastLoad) const noexcept
    {
        // Two samples per vector, in place: light[i] = { left, right } of samples 2i, 2i + 1
        const int pairs = (count + 1) / 2;
        for (int i = 0; i < pairs; ++i)
            light[i] = naturalLogarithm (cellArgument (joinHalves (light[2 * i], light[2 * i + 1 < count ? 2 * i + 1 : 2 * i]), ldrLightScale));

        for (int i = 0; i < pairs; ++i)
        {
            const Pair cells = fastExponential (splat (ldrExponent) / light[i]);
            light[i] = cells;
            const Pair scales = splat (emitterFeedbackOhms) / cells;
            emitterScales[2 * i] = lowHalves (scales);
            emitterScales[2 * i + 1] = highHalves (scales);
        }

        for (int i = 0; i < count; i += coefficientInterval)
        {
            lastLoad = lowHalves (light[i / 2]) + splat (loadBaseResistance);
            computeCoefficients (*this, lastLoad, sets[i / coefficientInterval]);
        }

        return (count & 1) != 0 ? lowHalves (light[pairs - 1]) : highHalves (light[pairs - 1]);
    }

    // One stage j with the input drive z: steps its four sections and returns the next
    // stage's drive. The next drive is the only part on the serial path; all else comes from
    // the past samples or waits for nothing.
    template <bool lastStage>
    Pair runStage (int j, const CoefficientSet& coefficients, Pair z, Pair emitterScale) noexcept
    {
        const auto& k = coefficients.stage[j];

        const Pair cP = k.b1P * xP[j] - k.a1P * yP[j]; // c0 | c2
        const Pair cQ = k.b1Q * xQ[j] - k.a1Q * yQ[j]; // c1 | c3
        const Pair e = stageFeedback[j] * emitterScale; // e | 0

        const Pair u = k.s1Gain * cP + cQ + k.emitterPath * e;
        const Pair past = u + swapHalves (u);
        const Pair next = clampDriveWhenNeeded (k.slope * z + (past * splat (stageHalfSwing) + k.offset) + k.curve / z);

        if (lastStage)
        {
            const Pair s1 = k.s1Gain * cP + k.emitterPath * e;
            const Pair s1Rest = s1 + swapHalves (s1) + lowHalves (cQ);
            feedbackDrive = coefficients.feedbackSlope * z
                          + (s1Rest * coefficients.feedbackScale + coefficients.feedbackOffset)
                          + coefficients.feedbackCurve / z;
        }

        const Pair x = stageOutput (z);
        const Pair inP = x + e;                  // S0 takes x plus the emitter feedback, S2 x
        const Pair outP = k.b0P * inP + cP;      // y0 | y2
        const Pair v = outP + swapHalves (outP); // S1 takes y0 + y2, S3 x
        const Pair inQ = joinHalves (v, x);
        const Pair outQ = k.b0Q * inQ + cQ;      // y1 | y3

        xP[j] = inP;  yP[j] = outP + splat (sectionGuard);
        xQ[j] = inQ;  yQ[j] = outQ + splat (sectionGuard);
        stageFeedback[j] = lowHalfOnly (outQ);

        if (lastStage)
            lastOutputS1 = outQ;

        return next;
    }

    // The four stages of both sides for one input pair; returns the last stage's output.
    Pair runStages (Pair input, const CoefficientSet& coefficients, Pair emitterScale) noexcept
    {
        Pair z = clampDriveWhenNeeded (feedbackDrive + input * splat (stageHalfSwing));
        z = runStage<false> (0, coefficients, z, emitterScale);
        z = runStage<false> (1, coefficients, z, emitterScale);
        z = runStage<false> (2, coefficients, z, emitterScale);
        z = runStage<true> (3, coefficients, z, emitterScale);
        return stageOutput (z);
    }
};

//==============================================================================
namespace
{
    // The lamps' drive for the next sample: the lamp LFOs' unipolar values plus the bias,
    // or dark while the bias says "lamps off".
    inline Pair nextLampDrive (zelvora::QV_QuadratureOsc& lampLfoLeft, zelvora::QV_QuadratureOsc& lampLfoRight,
                               int lampWave, float bias) noexcept
    {
        lampLfoLeft.tickLinear (lampWave);
        lampLfoRight.tickLinear (lampWave);

        if (bias < 1.0f)
            return pairOf ((float) ((lampLfoLeft.output + 1.0) * 0.5) + bias,
                           (float) ((lampLfoRight.output + 1.0) * 0.5) + bias);

        return splat (0.0f);
    }

    // The record keeps the sections of stage j at j (left) and j + 4 (right).
    inline Pair sidePair (const float* values, int j) noexcept
    {
        return pairOf (values[j], values[j + PhotocellNetwork::stagesPerSide]);
    }

    inline Pair sectionPair (const float* lowSection, const float* highSection, int j) noexcept
    {
        constexpr int n = PhotocellNetwork::stagesPerSide;
        return Pair { lowSection[j], lowSection[j + n], highSection[j], highSection[j + n] };
    }

    inline void putSectionPair (float* lowSection, float* highSection, int j, Pair v) noexcept
    {
        constexpr int n = PhotocellNetwork::stagesPerSide;
        lowSection[j] = v[0];  lowSection[j + n] = v[1];
        highSection[j] = v[2]; highSection[j + n] = v[3];
    }
}

void PhotocellNetwork::loadLight (Workspace& w) const noexcept
{
    auto& light = w.lightState;
    light.lamp = pairOf (lampLeft, lampRight);
    light.photo = pairOf (photoLeft, photoRight);
    light.rise = pairOf (riseLeft, riseRight);
    light.decay = pairOf (decayLeft, decayRight);
    light.samplePeriod = samplePeriod;
    light.lampDecay = lampDecay;
    light.lampCoefficient = lampCoefficient;
    light.timeConstantExponent = timeConstantExponent;
    light.darkTimeConstant = darkTimeConstant;
    light.guessExponent (light.photo * splat (timeConstantExponent) * splat (log2OfE));
    w.drive = pairOf (driveLeft, driveRight);
}

void PhotocellNetwork::load (Workspace& w) const noexcept
{
    loadLight (w);
    w.resistance = pairOf (resistanceLeft, resistanceRight);
    w.lastOutputS1 = Pair {}; // written by every sample
    w.feedbackDrive = pairOf (feedbackDriveLeft, feedbackDriveRight);

    for (int j = 0; j < stagesPerSide; ++j)
    {
        w.xP[j] = sectionPair (sections[0].x1, sections[2].x1, j);
        w.yP[j] = sectionPair (sections[0].y1, sections[2].y1, j);
        w.xQ[j] = sectionPair (sections[1].x1, sections[3].x1, j);
        w.yQ[j] = sectionPair (sections[1].y1, sections[3].y1, j);
        w.stageFeedback[j] = lowHalfOnly (sidePair (stageFeedback, j));
        w.prototype[j] = stagePrototype (stageCapacitors[j], couplingCapacitor, emitterGain, bilinearK);
    }

    w.seriesResistor = seriesResistor;
    w.emitterGain = emitterGain;
    w.ldrExponent = ldrExponent;
    w.ldrLightScale = ldrLightScale;
    w.feedback = feedback;
}

void PhotocellNetwork::storeLight (const Workspace& w) noexcept
{
    const auto& light = w.lightState;
    lampLeft = light.lamp[0];                 lampRight = light.lamp[1];
    photoLeft = light.photo[0];               photoRight = light.photo[1];
    riseLeft = light.rise[0];                 riseRight = light.rise[1];
    decayLeft = light.decay[0];               decayRight = light.decay[1];

    // The time constant the last light level gives (the same bits as the pass's own)
    const Pair tau = splat (darkTimeConstant) * fastExponential (splat (timeConstantExponent) * light.photo);
    timeConstantLeft = tau[0];                timeConstantRight = tau[1];
    driveLeft = w.drive[0];                   driveRight = w.drive[1];
}

void PhotocellNetwork::store (const Workspace& w) noexcept
{
    storeLight (w);
    resistanceLeft = w.resistance[0];     resistanceRight = w.resistance[1];
    feedbackLeft = w.lastOutputS1[0] * feedback;
    feedbackRight = w.lastOutputS1[1] * feedback;
    feedbackDriveLeft = w.feedbackDrive[0]; feedbackDriveRight = w.feedbackDrive[1];

    for (int j = 0; j < stagesPerSide; ++j)
    {
        putSectionPair (sections[0].x1, sections[2].x1, j, w.xP[j]);
        putSectionPair (sections[0].y1, sections[2].y1, j, w.yP[j]);
        putSectionPair (sections[1].x1, sections[3].x1, j, w.xQ[j]);
        putSectionPair (sections[1].y1, sections[3].y1, j, w.yQ[j]);
        stageFeedback[j] = w.stageFeedback[j][0];
        stageFeedback[j + stagesPerSide] = w.stageFeedback[j][1];
    }
}

void PhotocellNetwork::storeCoefficients (const CoefficientSet& c) noexcept
{
    for (int j = 0; j < stagesPerSide; ++j)
    {
        const auto& k = c.stage[j];
        putSectionPair (sections[0].b0, sections[2].b0, j, k.b0P);
        putSectionPair (sections[0].b1, sections[2].b1, j, k.b1P);
        putSectionPair (sections[0].a1, sections[2].a1, j, k.a1P);
        putSectionPair (sections[1].b0, sections[3].b0, j, k.b0Q);
        putSectionPair (sections[1].b1, sections[3].b1, j, k.b1Q);
        putSectionPair (sections[1].a1, sections[3].a1, j, k.a1Q);
    }
}

//==============================================================================
float PhotocellNetwork::fastExp (float x) noexcept
{
    return fastExponential (x);
}

float PhotocellNetwork::logarithm (float x) noexcept
{
    return naturalLogarithm (splat (x))[0];
}

float PhotocellNetwork::photocellResistance (float light) const noexcept
{
    return cellResistance (splat (light), ldrExponent, ldrLightScale)[0];
}

float PhotocellNetwork::lampBias() const noexcept
{
    // No depth means lamps off. A depth below 0 gives no number here, and the comparisons
    // of nextLampDrive then keep the lamps off as well.
    const double dp = std::pow ((double) depth, depthCurve);
    const auto bias = (float) ((1.0 - dp) * biasScale);
    return bias > lampsOffBias ? 1.0f : bias;
}

void PhotocellNetwork::keepLightLoop (int numSamples, zelvora::QV_QuadratureOsc& lampLfoLeft,
                                      zelvora::QV_QuadratureOsc& lampLfoRight, int lampWave) noexcept
{
    if (numSamples <= 0)
        return;

    const float bias = lampBias();
    Workspace w;
    loadLight (w);
    auto lightState = w.lightState;
    Pair drive = w.drive;

    // The light changes over milliseconds, so while nobody listens it is followed in strides
    // of a few samples: the lamp exactly for a drive held over the stride, the cells with their
    // speed for the stride's length. Then the cells get their speed for one sample back, as
    // the pass expects it, and the samples left over go one by one.
    const int strides = numSamples / idleLightStride;

    if (strides > 0)
    {
        auto coarse = lightState;
        const float strideDecay = std::pow (lampDecay, (float) idleLightStride);
        coarse.lampDecay = strideDecay;
        coarse.lampCoefficient = 1.0f - strideDecay;
        coarse.samplePeriod = samplePeriod * (float) idleLightStride;
        coarse.retime (coarse.samplePeriod);

        // The drive is taken from the middle of each stride.
        constexpr int before = idleLightStride / 2 - 1, after = idleLightStride - before - 1;

        for (int s = 0; s < strides; ++s)
        {
            lampLfoLeft.skipTicks (before);
            lampLfoRight.skipTicks (before);
            drive = nextLampDrive (lampLfoLeft, lampLfoRight, lampWave, bias);
            lampLfoLeft.skipTicks (after);
            lampLfoRight.skipTicks (after);
            coarse.advance (drive);
        }

        lightState.lamp = coarse.lamp;
        lightState.photo = coarse.photo;
        lightState.retime (samplePeriod);
    }

    for (int i = strides * idleLightStride; i < numSamples; ++i)
    {
        drive = nextLampDrive (lampLfoLeft, lampLfoRight, lampWave, bias);
        lightState.advance (drive);
    }

    w.lightState = lightState;
    w.drive = drive;
    storeLight (w);

    // The stages rest meanwhile: the audio they held is old by the time the type comes back.
    for (auto& bank : sections)
    {
        std::fill (std::begin (bank.x1), std::end (bank.x1), 0.0f);
        std::fill (std::begin (bank.y1), std::end (bank.y1), 0.0f);
    }

    std::fill (std::begin (stageFeedback), std::end (stageFeedback), 0.0f);
    feedbackLeft = feedbackRight = 0.0f;
    feedbackDriveLeft = feedbackDriveRight = restingFeedbackDrive;
}

void PhotocellNetwork::process (float* left, float* right, int numSamples, int tremoloType,
                                zelvora::QV_QuadratureOsc& lampLfoLeft, zelvora::QV_QuadratureOsc& lampLfoRight,
                                int lampWave) noexcept
{
    wet = tremoloType == chorusVibeType ? chorusWet : 1.0f;
    const float dryWeight = 2.0f * (1.0f - wet);
    directWeight = 1.0f - std::abs (crossFeed);

    gainLeft = outputGainScale * (1.0f - 1.0f / (10.0f * std::pow (1.0f - balance, 4.0f) + 1.0f));
    gainRight = outputGainScale * (1.0f - 1.0f / (10.0f * std::pow (1.0f + balance, 4.0f) + 1.0f));

    const float bias = lampBias();

    if (numSamples <= 0)
        return;

    const Pair gain = pairOf (gainLeft, gainRight);

    Workspace w;
    load (w);

    auto lampDrive = [&] { return nextLampDrive (lampLfoLeft, lampLfoRight, lampWave, bias); };

    // For a one-channel block right is left: both sides read the same input, and the left
    // side's result, written last, is the one that stays.
    auto runStages = [&] (int n, const CoefficientSet& coefficients, Pair emitterScale)
    {
        const Pair in = pairOf (left[n], right[n]);
        const Pair out = w.runStages (in, coefficients, emitterScale) * gain;
        const Pair mixed = in * splat (dryWeight) + otherSide (out) * splat (crossFeed) + out * splat (directWeight);

        right[n] = mixed[1];
        left[n] = mixed[0];
    };

    // The lamps, cells and section coefficients do not depend on the audio, so the block goes
    // in stretches, and each stretch's lamps and cells are worked out ahead of its stages:
    // the lamp drives (the oscillators) first, then the light levels, then the cells' values
    // and the coefficients for all of its samples. The light levels of the next stretch are
    // worked out in the same loop as the stages of this one: both are serial chains (light to
    // light, stage to stage) that leave most of the processor idle on their own, and side by
    // side they overlap. The cells' long but independent arithmetic runs in loops of its own,
    // where it overlaps from sample to sample.
    Pair drives[lightStretch];
    Pair light[lightStretch];
    Pair emitterScales[lightStretch];
    CoefficientSet sets[setsPerStretch];
    Pair lastLoad {};
    auto lightState = w.lightState;

    auto stretchLength = [numSamples] (int start) { return numSamples - start < lightStretch ? numSamples - start : lightStretch; };

    int count = stretchLength (0);

    for (int i = 0; i < count; ++i)
        drives[i] = lampDrive();

    // The first stretch's light levels have no stages beside them; the oscillators' work for
    // the second stretch goes there instead.
    const int secondCount = count < numSamples ? stretchLength (count) : 0;
    for (int i = 0; i < count; ++i)
    {
        light[i] = lightState.advance (drives[i]);
        if (i < secondCount)
            drives[i] = lampDrive();
    }

    for (int start = 0;; start += lightStretch)
    {
        w.resistance = w.followCells (light, count, emitterScales, sets, lastLoad);
        loadResistance = lastLoad[1];

        const int nextCount = start + lightStretch < numSamples ? stretchLength (start + lightStretch) : 0;

        // The oscillators' calls stay out of the loop below: around a call every vector
        // register would have to be saved.
        if (start > 0)
            for (int i = 0; i < nextCount; ++i)
                drives[i] = lampDrive();

        int i = 0;
        const CoefficientSet* set = sets;
        for (; i < nextCount; ++i)
        {
            light[i] = lightState.advance (drives[i]);
            runStages (start + i, *set, emitterScales[i]);
            if (i % coefficientInterval == coefficientInterval - 1)
                ++set;
        }

        for (; i < count; ++i)
        {
            runStages (start + i, *set, emitterScales[i]);
            if (i % coefficientInterval == coefficientInterval - 1)
                ++set;
        }

        if (nextCount == 0)
            break;

        count = nextCount;
    }

    // The buffer still holds the last stretch's lamp drives.
    w.lightState = lightState;
    w.drive = drives[count - 1];
    const int lastSet = (count - 1) / coefficientInterval;

    store (w);
    storeCoefficients (sets[lastSet]);
}

} // namespace orbiflux
