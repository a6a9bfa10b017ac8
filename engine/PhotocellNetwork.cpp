#include "engine/PhotocellNetwork.h"
#include "engine/QuadratureOsc.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define ORBIFLUX_PHOTOCELL_SSE 1
#endif

// The two sides of the network run the same arithmetic on different data, so the pass steps
// them together in one vector register, { left, right, left, right } (GCC and Clang vector
// extensions; each lane is plain IEEE single precision, exactly as the scalar form). The
// serial chain through the stages is the cost of the pass; this halves the work around it.

namespace
{
    using Pair = float __attribute__ ((vector_size (16)));
    using PairBits = std::int32_t __attribute__ ((vector_size (16)));

    inline Pair splat (float v) noexcept { return Pair { v, v, v, v }; }
    inline Pair pairOf (float left, float right) noexcept { return Pair { left, right, left, right }; }

    inline Pair maximum (Pair a, Pair b) noexcept // b where a is NaN
    {
       #if ORBIFLUX_PHOTOCELL_SSE
        return _mm_max_ps (a, b);
       #else
        return a > b ? a : b;
       #endif
    }

    inline Pair minimum (Pair a, Pair b) noexcept // b where a is NaN
    {
       #if ORBIFLUX_PHOTOCELL_SSE
        return _mm_min_ps (a, b);
       #else
        return a < b ? a : b;
       #endif
    }

    constexpr double eulerNumber = 2.718281828459045;

    // Lamp: a one-pole glow with a 12 ms time constant.
    constexpr double lampTimeConstantSeconds = 0.012;

    // The light level's fall is twice as slow as its rise.
    constexpr float fallTimeFactor = 0.5f;

    // Base resistance in series with every photocell (ohms).
    constexpr float loadBaseResistance = 4700.0f;

    // Scale from a stage's feedback node into its emitter input: 25 ohms over the photocell.
    constexpr float emitterFeedbackOhms = 25.0f;

    // The coefficients follow the photocells every fourth sample.
    constexpr int coefficientIntervalMask = 3;

    // Samples of lamp and cell values worked out ahead of the stages (on the stack).
    constexpr int lightStretch = 64;

    // Levels above this bias mean "lamps off".
    constexpr float lampsOffBias = 0.599f;
    constexpr double biasScale = 0.6;
    constexpr double depthCurve = 0.2;

    constexpr float outputGainScale = 1.3f;

    // Transistor stage: the signal rides on a 0..15 V swing around its midpoint, and the
    // stage's transfer is (t - (0.8 - 0.8 / (t + 1))) * 0.13333334 - 0.90588 for a drive t.
    constexpr float stageSwingVolts = 15.0f;
    constexpr float stageHalfSwing = 7.5f;
    constexpr float stageKnee = 0.8f;
    constexpr float stageOutputScale = 0.13333334f;
    constexpr float stageOutputOffset = 0.90588f;

    // The pass works with z = t + 1 (clamped to 1..16), where the transfer is
    // curveLinear * z - curveOffset + curveHyperbolic / z.
    constexpr float curveLinear = stageOutputScale;
    constexpr float curveOffset = (1.0f + stageKnee) * stageOutputScale + stageOutputOffset;
    constexpr float curveHyperbolic = stageKnee * stageOutputScale;
    constexpr float lowestDrive = 1.0f;
    constexpr float highestDrive = stageSwingVolts + 1.0f;

    constexpr float sectionGuard = 1e-18f;

    // A NaN drive selects the floor: a non-finite input cannot poison the sections' memories.
    inline Pair clampDrive (Pair z) noexcept
    {
        return minimum (maximum (z, splat (lowestDrive)), splat (highestDrive));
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
        return (((0.006866492f * f + 0.05322294f) * f + 0.23941168f) * f + 0.6930579f) * f + 1.0000054f;
    }

    inline Pair powerPolynomial (Pair f) noexcept
    {
        return (((splat (0.006866492f) * f + splat (0.05322294f)) * f + splat (0.23941168f)) * f
                  + splat (0.6930579f)) * f + splat (1.0000054f);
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

       #if ORBIFLUX_PHOTOCELL_SSE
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

    inline float cellResistance (float light, float exponent, float lightScale) noexcept
    {
        return fastExponential (exponent / std::log ((float) ((double) (lightScale * light) + eulerNumber)));
    }
}

//==============================================================================
// Everything the pass carries from sample to sample, both sides side by side, and the
// per-stage constants it derives from the coefficients.
struct PhotocellNetwork::Workspace
{
    static constexpr int sectionCount = 4;
    static constexpr int stageCount = stagesPerSide;

    Pair lamp, photo, rise, decay, timeConstant, drive, resistance;
    Pair feedbackValue, feedbackDrive;
    Pair x1[sectionCount][stageCount], y1[sectionCount][stageCount];
    Pair b0[sectionCount][stageCount], b1[sectionCount][stageCount], a1[sectionCount][stageCount];
    Pair stageFeedback[stageCount];
    Pair capacitor[stageCount], seriesCapacitance[stageCount], stageRatio[stageCount], couplingRatio[stageCount];

    // From a stage's input x to the next stage's drive: the sections are linear, so that is
    // P x + (terms of the past samples); in z, chainSlope z + chainCurve / z + ...
    Pair feedbackSlope[stageCount], chainSlope[stageCount], chainCurve[stageCount], chainOffset[stageCount];

    float seriesResistor, couplingCapacitor, emitterGain, bilinearK, samplePeriod;
    float lampCoefficient, lampDecay, darkTimeConstant, timeConstantExponent, ldrExponent, ldrLightScale;
    float feedback;

    // Section coefficients for the load resistors R2 of both sides. Each section
    // H(s) = (A s + B) / (D s + E) goes through the bilinear transform s = K (1 - 1/z) / (1 + 1/z):
    // q = 1 / (D K + E), b0 = (A K + B) q, b1 = (B - A K) q, a1 = (E - D K) q.
    void updateCoefficients (Pair load) noexcept
    {
        const Pair r1 = splat (seriesResistor);
        const Pair cc = splat (couplingCapacitor);
        const Pair g = splat (emitterGain);
        const Pair k = splat (bilinearK);
        const Pair one = splat (1.0f);

        for (int j = 0; j < stageCount; ++j)
        {
            const Pair r2 = load;
            const Pair cj = capacitor[j];
            const Pair cser = seriesCapacitance[j];
            const Pair ratio = stageRatio[j];
            const Pair sum = r1 + r2;

            // S0, the emitter path through the photocell leg, and S3, the direct path through
            // the series resistor, share the denominator (R1 + R2) Cj s + Cj/Cc + 1.
            // S0 numerator: g R2 Cj s + g (Cj/Cc + 1); S3 numerator: R1 Cj s + 1.
            const Pair dMain = sum * cj;
            const Pair qMain = one / (dMain * k + ratio);
            const Pair a0k = g * r2 * cj * k;
            const Pair b0c = g * ratio;
            b0[0][j] = (a0k + b0c) * qMain;
            b1[0][j] = (b0c - a0k) * qMain;
            a1[0][j] = (ratio - dMain * k) * qMain;

            const Pair a3k = r1 * cj * k;
            b0[3][j] = (a3k + one) * qMain;
            b1[3][j] = (one - a3k) * qMain;
            a1[3][j] = a1[0][j];

            // S1, coupling into the stage's feedback node: (R2 Cc s + 1) / (R2 Cc s + Cc/Cj + 1)
            const Pair d1 = r2 * cc;
            const Pair a1k = d1 * k;
            const Pair q1 = one / (a1k + couplingRatio[j]);
            b0[1][j] = (a1k + one) * q1;
            b1[1][j] = (one - a1k) * q1;
            a1[1][j] = (couplingRatio[j] - a1k) * q1;

            // S2, the collector path: g (R1/R2) (R1 + R2) Cser s / ((R1 + R2) Cser s + 1)
            const Pair d2 = sum * cser;
            const Pair q2 = one / (d2 * k + one);
            const Pair a2k = g * (r1 / r2) * sum * cser * k;
            b0[2][j] = a2k * q2;
            b1[2][j] = -a2k * q2;
            a1[2][j] = (one - d2 * k) * q2;

            // t = 7.5 (S1 + S3 + 1) of the next stage is P x + ..., with x in z as above
            const Pair slope = b0[1][j] * (b0[2][j] + b0[0][j]);
            const Pair p = (slope + b0[3][j]) * splat (stageHalfSwing);
            feedbackSlope[j] = slope;
            chainSlope[j] = p * splat (curveLinear);
            chainCurve[j] = p * splat (curveHyperbolic);
            chainOffset[j] = one - p * splat (curveOffset);
        }
    }

    // Lamp glow, light level and the cell's speed, from the lamp drive; returns the cells'
    // resistance.
    Pair updateLight (Pair lampDrive) noexcept
    {
        const Pair t = splat (samplePeriod);

        drive = lampDrive;
        lamp = splat (lampDecay) * lamp + splat (lampCoefficient) * lampDrive;
        photo = decay * photo + rise * lamp;

        // The cell responds faster the brighter it is: 85 ms dark, 5 ms fully lit.
        const Pair light = fastExponential (splat (timeConstantExponent) * photo);
        const Pair tau = splat (darkTimeConstant) * light;
        const Pair fallTau = splat (fallTimeFactor * darkTimeConstant) * light; // the same as 0.5 tau, one step sooner
        timeConstant = tau;
        rise = t / (tau + t);
        decay = splat (1.0f) - t / (fallTau + t);

        const Pair logs = pairOf (std::log ((float) ((double) (ldrLightScale * photo[0]) + eulerNumber)),
                                  std::log ((float) ((double) (ldrLightScale * photo[1]) + eulerNumber)));
        return fastExponential (splat (ldrExponent) / logs);
    }

    // One stage j: steps its four sections with the stage's input drive z and returns the
    // next stage's drive. The next drive is the only part on the serial path; all else
    // comes from the past samples or waits for nothing.
    template <bool lastStage>
    Pair runStage (int j, Pair z, Pair emitterFeedback) noexcept
    {
        const Pair c0 = b1[0][j] * x1[0][j] - a1[0][j] * y1[0][j];
        const Pair c1 = b1[1][j] * x1[1][j] - a1[1][j] * y1[1][j];
        const Pair c2 = b1[2][j] * x1[2][j] - a1[2][j] * y1[2][j];
        const Pair c3 = b1[3][j] * x1[3][j] - a1[3][j] * y1[3][j];
        const Pair emitterIn = stageFeedback[j] * emitterFeedback;
        const Pair s1Rest = b0[1][j] * (c2 + b0[0][j] * emitterIn + c0) + c1;
        const Pair driveOffset = (s1Rest + c3 + splat (1.0f)) * splat (stageHalfSwing) + chainOffset[j];

        // (a division on this path is quicker than a reciprocal and a product)
        const Pair next = clampDrive (chainSlope[j] * z + driveOffset + chainCurve[j] / z);

        if (lastStage)
        {
            // The global feedback, 7.5 (feedback * S1 + 1) + 1, by the same short path
            const Pair a = splat (feedback * stageHalfSwing) * feedbackSlope[j];
            feedbackDrive = a * splat (curveLinear) * z
                          + ((splat (feedback) * s1Rest + splat (1.0f)) * splat (stageHalfSwing) + splat (1.0f) - a * splat (curveOffset))
                          + a * splat (curveHyperbolic) / z;
        }

        const Pair x = splat (curveLinear) * z - splat (curveOffset) + splat (curveHyperbolic) / z;
        const Pair u = emitterIn + x;
        const Pair y2 = b0[2][j] * x + c2;
        const Pair y0 = b0[0][j] * u + c0;
        const Pair v = y2 + y0;
        const Pair y1s = b0[1][j] * v + c1;
        const Pair y3 = b0[3][j] * x + c3;

        x1[0][j] = u;  y1[0][j] = y0 + splat (sectionGuard);
        x1[1][j] = v;  y1[1][j] = y1s + splat (sectionGuard);
        x1[2][j] = x;  y1[2][j] = y2 + splat (sectionGuard);
        x1[3][j] = x;  y1[3][j] = y3 + splat (sectionGuard);
        stageFeedback[j] = y1s;

        if (lastStage)
            feedbackValue = y1s * splat (feedback);

        return next;
    }

    // The four stages of both sides for one input pair; returns the last stage's output.
    Pair runStages (Pair input, Pair emitterFeedback) noexcept
    {
        Pair z = clampDrive (feedbackDrive + input * splat (stageHalfSwing));
        z = runStage<false> (0, z, emitterFeedback);
        z = runStage<false> (1, z, emitterFeedback);
        z = runStage<false> (2, z, emitterFeedback);
        z = runStage<true> (3, z, emitterFeedback);
        return splat (curveLinear) * z - splat (curveOffset) + splat (curveHyperbolic) / z;
    }
};

//==============================================================================
void PhotocellNetwork::load (Workspace& w) const noexcept
{
    auto pair = [] (const float* values, int j) { return pairOf (values[j], values[j + stagesPerSide]); };

    w.lamp = pairOf (lampLeft, lampRight);
    w.photo = pairOf (photoLeft, photoRight);
    w.rise = pairOf (riseLeft, riseRight);
    w.decay = pairOf (decayLeft, decayRight);
    w.timeConstant = pairOf (timeConstantLeft, timeConstantRight);
    w.drive = pairOf (driveLeft, driveRight);
    w.resistance = pairOf (resistanceLeft, resistanceRight);
    w.feedbackValue = pairOf (feedbackLeft, feedbackRight);
    w.feedbackDrive = pairOf (feedbackDriveLeft, feedbackDriveRight);

    for (int s = 0; s < Workspace::sectionCount; ++s)
    {
        for (int j = 0; j < stagesPerSide; ++j)
        {
            w.x1[s][j] = pair (sections[s].x1, j);
            w.y1[s][j] = pair (sections[s].y1, j);
            w.b0[s][j] = pair (sections[s].b0, j);
            w.b1[s][j] = pair (sections[s].b1, j);
            w.a1[s][j] = pair (sections[s].a1, j);
        }
    }

    for (int j = 0; j < stagesPerSide; ++j)
    {
        w.stageFeedback[j] = pair (stageFeedback, j);

        const Pair cj = pair (stageCapacitors, j);
        const Pair cc = splat (couplingCapacitor);
        w.capacitor[j] = cj;
        w.seriesCapacitance[j] = cj * cc / (cj + cc);
        w.stageRatio[j] = cj / cc + splat (1.0f);
        w.couplingRatio[j] = cc / cj + splat (1.0f);
    }

    w.seriesResistor = seriesResistor;
    w.couplingCapacitor = couplingCapacitor;
    w.emitterGain = emitterGain;
    w.bilinearK = bilinearK;
    w.samplePeriod = samplePeriod;
    w.lampCoefficient = lampCoefficient;
    w.lampDecay = lampDecay;
    w.darkTimeConstant = darkTimeConstant;
    w.timeConstantExponent = timeConstantExponent;
    w.ldrExponent = ldrExponent;
    w.ldrLightScale = ldrLightScale;
    w.feedback = feedback;
}

void PhotocellNetwork::store (const Workspace& w) noexcept
{
    auto put = [] (float* values, int j, Pair v) { values[j] = v[0]; values[j + stagesPerSide] = v[1]; };

    lampLeft = w.lamp[0];                 lampRight = w.lamp[1];
    photoLeft = w.photo[0];               photoRight = w.photo[1];
    riseLeft = w.rise[0];                 riseRight = w.rise[1];
    decayLeft = w.decay[0];               decayRight = w.decay[1];
    timeConstantLeft = w.timeConstant[0]; timeConstantRight = w.timeConstant[1];
    driveLeft = w.drive[0];               driveRight = w.drive[1];
    resistanceLeft = w.resistance[0];     resistanceRight = w.resistance[1];
    feedbackLeft = w.feedbackValue[0];    feedbackRight = w.feedbackValue[1];
    feedbackDriveLeft = w.feedbackDrive[0]; feedbackDriveRight = w.feedbackDrive[1];

    for (int s = 0; s < Workspace::sectionCount; ++s)
    {
        for (int j = 0; j < stagesPerSide; ++j)
        {
            put (sections[s].x1, j, w.x1[s][j]);
            put (sections[s].y1, j, w.y1[s][j]);
            put (sections[s].b0, j, w.b0[s][j]);
            put (sections[s].b1, j, w.b1[s][j]);
            put (sections[s].a1, j, w.a1[s][j]);
        }
    }

    for (int j = 0; j < stagesPerSide; ++j)
        put (stageFeedback, j, w.stageFeedback[j]);
}

//==============================================================================
float PhotocellNetwork::fastExp (float x) noexcept
{
    return fastExponential (x);
}

float PhotocellNetwork::photocellResistance (float light) const noexcept
{
    return cellResistance (light, ldrExponent, ldrLightScale);
}

void PhotocellNetwork::prepare (double fs) noexcept
{
    samplePeriod = (float) (1.0 / fs);
    const float t = samplePeriod;

    ldrExponent = 13.458836f;
    ldrLightScale = 6.002225f;
    darkTimeConstant = 0.085f;
    timeConstantLeft = timeConstantRight = darkTimeConstant;
    timeConstantExponent = -2.8332133f;

    lampCoefficient = (float) ((double) t / (lampTimeConstantSeconds + (double) t));
    lampDecay = 1.0f - lampCoefficient;

    const float darkStep = 1.0f - t / (darkTimeConstant + t);
    riseLeft = riseRight = decayLeft = decayRight = darkStep;

    gainLeft = gainRight = 1.0f;

    driveLeft = driveRight = 0.0f;
    lampLeft = lampRight = 0.0f;
    photoLeft = photoRight = 0.0f;
    feedbackLeft = feedbackRight = 0.0f;
    feedbackDriveLeft = feedbackDriveRight = (feedbackLeft + 1.0f) * stageHalfSwing + 1.0f;
    for (auto& s : stageFeedback)
        s = 0.0f;

    bilinearK = (float) (2.0 * fs);
    emitterGain = -0.9933775f;
    seriesResistor = loadBaseResistance;
    loadResistance = loadBaseResistance;
    couplingCapacitor = 1e-6f;

    constexpr float capacitors[stagesPerSide] = { 1.5e-8f, 2.2e-7f, 4.7e-10f, 4.7e-9f };
    for (int j = 0; j < numStages; ++j)
        stageCapacitors[j] = capacitors[j % stagesPerSide];

    resistanceLeft = resistanceRight = 0.0f;

    Workspace w;
    load (w);
    w.updateCoefficients (splat (loadBaseResistance));
    store (w);
}

void PhotocellNetwork::process (float* left, float* right, int numSamples, int tremoloType,
                                zelvora::QV_QuadratureOsc& lampLfoLeft, zelvora::QV_QuadratureOsc& lampLfoRight,
                                int lampWave) noexcept
{
    wet = tremoloType == chorusVibeType ? chorusWet : 1.0f;
    const float dryWeight = 2.0f * (1.0f - wet);
    const double dp = std::pow ((double) depth, depthCurve);
    directWeight = 1.0f - std::abs (crossFeed);

    gainLeft = outputGainScale * (1.0f - 1.0f / (10.0f * std::pow (1.0f - balance, 4.0f) + 1.0f));
    gainRight = outputGainScale * (1.0f - 1.0f / (10.0f * std::pow (1.0f + balance, 4.0f) + 1.0f));

    // No depth means lamps off. A depth below 0 gives no number here, and the comparisons
    // below then keep the lamps off as well.
    float bias = (float) ((1.0 - dp) * biasScale);
    if (bias > lampsOffBias)
        bias = 1.0f;

    if (numSamples <= 0)
        return;

    const bool oneChannel = left == right;
    const Pair gain = pairOf (gainLeft, gainRight);

    Workspace w;
    load (w);

    auto lampDrive = [&]
    {
        lampLfoLeft.tickLinear (lampWave);
        lampLfoRight.tickLinear (lampWave);

        if (bias < 1.0f)
            return pairOf ((float) ((lampLfoLeft.output + 1.0) * 0.5) + bias,
                           (float) ((lampLfoRight.output + 1.0) * 0.5) + bias);

        return splat (0.0f);
    };

    // The lamps and cells do not depend on the audio, so they are worked out for a stretch of
    // samples first and the stages then run over the same stretch: each of the two serial
    // chains runs in a loop of its own, free of the other's calls.
    Pair cells[lightStretch];

    for (int start = 0; start < numSamples; start += lightStretch)
    {
        const int count = numSamples - start < lightStretch ? numSamples - start : lightStretch;

        for (int i = 0; i < count; ++i)
            cells[i] = w.updateLight (lampDrive());

        for (int i = 0; i < count; ++i)
        {
            const int n = start + i;

            if ((n & coefficientIntervalMask) == 0)
            {
                w.updateCoefficients (cells[i] + splat (loadBaseResistance));
                loadResistance = cells[i][1] + loadBaseResistance;
            }

            const float inLeft = left[n];
            const float inRight = oneChannel ? inLeft : right[n];
            const Pair out = w.runStages (pairOf (inLeft, inRight), splat (emitterFeedbackOhms) / cells[i]) * gain;

            left[n] = inLeft * dryWeight + out[1] * crossFeed + out[0] * directWeight;

            if (! oneChannel)
                right[n] = inRight * dryWeight + out[0] * crossFeed + out[1] * directWeight;
        }

        w.resistance = cells[count - 1];
    }

    store (w);
}
