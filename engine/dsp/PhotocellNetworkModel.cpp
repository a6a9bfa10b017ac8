/*
 * Simulates a stereo photocell phaser sample by sample. Each side's LFO drives a lamp level, the
 * lamp drives a cell light level, and the light level gives the cell's resistance. That resistance
 * sets the loads of the section coefficients and scales each stage's feedback. The shared state is
 * the lamp, light, rise, decay, feedback and sections arrays. process() updates them in circuit
 * order, then chain() runs four shaped stages per side.
 */
#include "engine/dsp/PhotocellNetworkModel.h"

#include <algorithm>
#include <cmath>

namespace orbiflux
{

using zelvora::QV_QuadratureOsc;

namespace
{
    constexpr double lampTimeConstantSeconds = 0.012;
    constexpr float darkTimeConstantSeconds = 0.085f;
    constexpr float timeConstantExponent = -2.8332133f;  // per unit of light
    constexpr float fallTimeFactor = 0.5f;               // the light falls twice as slow as it rises
    constexpr float ldrExponent = 13.458836f, ldrLightScale = 6.002225f;
    constexpr double eulerNumber = 2.718281828459045;

    constexpr float seriesOhms = 4700.0f;                // R1, and the base of every load
    constexpr float couplingFarads = 1e-6f;
    constexpr float stageFarads[PhotocellNetwork::stagesPerSide] = { 1.5e-8f, 2.2e-7f, 4.7e-10f, 4.7e-9f };
    constexpr float emitterGain = -0.9933775f;
    constexpr float emitterFeedbackOhms = 25.0f;
    constexpr float globalFeedback = -0.53f;
    constexpr int coefficientInterval = 4;               // samples between coefficient updates

    constexpr float stageSwingVolts = 15.0f, stageHalfSwing = 7.5f;
    constexpr float outputGain = 1.3f * (1.0f - 1.0f / 11.0f);

    constexpr double biasScale = 0.6, depthCurve = 0.2;
    constexpr float lampsOffBias = 0.599f;
}

float PhotocellNetworkModel::Section::step (float x) noexcept
{
    const float y = b0 * x + b1 * x1 - a1 * y1;
    y1 = y + 1e-18f;
    x1 = x;
    return y;
}

void PhotocellNetworkModel::Section::set (float a, float b, float d, float e, float kk) noexcept
{
    // Substituting s = k (1 - z^-1) / (1 + z^-1) and dividing by the z^0 denominator term d k + e
    // makes that term 1.
    const float q = 1.0f / (d * kk + e);
    b0 = (a * kk + b) * q;
    b1 = (b - a * kk) * q;
    a1 = (e - d * kk) * q;
}

PhotocellNetworkModel::PhotocellNetworkModel (double fs)
    : t ((float) (1.0 / fs)), k ((float) (2.0 * fs)),
      lampCoefficient ((float) ((double) t / (lampTimeConstantSeconds + (double) t))), lampDecay (1.0f - lampCoefficient)
{
    // The first sample's light update uses the unlit time constant for both rise and decay;
    // process() then replaces both.
    rise[0] = rise[1] = decay[0] = decay[1] = 1.0f - t / (darkTimeConstantSeconds + t);
    // A load of seriesOhms alone is the same as a cell at 0 ohms.
    setCoefficients (seriesOhms, seriesOhms);
}

void PhotocellNetworkModel::setCoefficients (float leftLoad, float rightLoad) noexcept
{
    const float r1 = seriesOhms, cc = couplingFarads, g = emitterGain;
    for (int j = 0; j < PhotocellNetwork::numStages; ++j)
    {
        // Stages 0..stagesPerSide-1 are the left side, the rest the right; each side repeats the
        // same four capacitors.
        const float r2 = j < PhotocellNetwork::stagesPerSide ? leftLoad : rightLoad;
        const float cj = stageFarads[j % PhotocellNetwork::stagesPerSide];
        // cser is the series combination of the stage capacitor and the coupling capacitor.
        const float cser = cj * cc / (cj + cc);
        s[3][j].set (r1 * cj, 1.0f, (r1 + r2) * cj, cj / cc + 1.0f, k);
        s[0][j].set (g * r2 * cj, g * (cj / cc + 1.0f), (r1 + r2) * cj, cj / cc + 1.0f, k);
        s[2][j].set (g * (r1 / r2) * (r1 + r2) * cser, 0.0f, (r1 + r2) * cser, 1.0f, k);
        s[1][j].set (r2 * cc, 1.0f, r2 * cc, cc / cj + 1.0f, k);
    }
}

float PhotocellNetworkModel::shape (float v) noexcept
{
    v = std::min (std::max (v, 0.0f), stageSwingVolts);
    // The drive is clamped to 0..15 V. At 0 V this gives -0.90588; at 15 V it gives (15 - 0.75) *
    // 0.13333334 - 0.90588 = 0.99412.
    return (v - (0.8f - 0.8f / (v + 1.0f))) * 0.13333334f - 0.90588f;
}

float PhotocellNetworkModel::resistance (int side) const noexcept
{
    // At darkness the log is ln(e) = 1, so the resistance is about exp(13.46), roughly 700 kOhm.
    // More light lowers it.
    return PhotocellNetwork::fastExp (ldrExponent / std::log ((float) ((double) (ldrLightScale * photo[side]) + eulerNumber)));
}

float PhotocellNetworkModel::chain (int side, float in, float rp) noexcept
{
    const int first = side * PhotocellNetwork::stagesPerSide;
    // The input range -1..1 maps to 0..15 V, and the feedback from the side's previous sample is
    // added first.
    float x = shape ((feedback[side] + in + 1.0f) * stageHalfSwing);
    float y1 = 0.0f;
    for (int j = first; j < first + PhotocellNetwork::stagesPerSide; ++j)
    {
        const float y2 = s[2][j].step (x);
        // stageFeedback still holds this stage's previous y1, scaled by 25 / rp.
        const float y0 = s[0][j].step (stageFeedback[j] * (emitterFeedbackOhms / rp) + x);
        y1 = s[1][j].step (y2 + y0);
        stageFeedback[j] = y1;
        const float y3 = s[3][j].step (x);
        x = shape ((y1 + y3 + 1.0f) * stageHalfSwing);
    }
    feedback[side] = y1 * globalFeedback;
    return x * outputGain;
}

void PhotocellNetworkModel::process (float* left, float* right, int n, int type, QV_QuadratureOsc& lfoL,
                                     QV_QuadratureOsc& lfoR, int wave, float depth) noexcept
{
    const float wet = type == PhotocellNetwork::chorusVibeType ? PhotocellNetwork::chorusWet : 1.0f;
    const float dry = 2.0f * (1.0f - wet);
    // Depth 1 gives a bias of 0, and depth 0.5 gives (1 - 0.8706) * 0.6 = 0.078. Depth 0 gives
    // 0.6, which passes lampsOffBias, so both lamps get no drive.
    float bias = (float) ((1.0 - std::pow ((double) depth, depthCurve)) * biasScale);
    if (bias > lampsOffBias)
        bias = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        lfoL.tickLinear (wave);
        lfoR.tickLinear (wave);
        const float drive[2] = { bias < 1.0f ? (float) ((lfoL.output + 1.0) * 0.5) + bias : 0.0f,
                                 bias < 1.0f ? (float) ((lfoR.output + 1.0) * 0.5) + bias : 0.0f };
        float rp[2];
        for (int side = 0; side < 2; ++side)
        {
            // The light level uses the rise and decay computed on the previous sample; only after
            // that are they recomputed from the new light.
            lamp[side] = lampDecay * lamp[side] + lampCoefficient * drive[side];
            photo[side] = decay[side] * photo[side] + rise[side] * lamp[side];
            const float tau = darkTimeConstantSeconds * PhotocellNetwork::fastExp (timeConstantExponent * photo[side]);
            rise[side] = t / (tau + t);
            decay[side] = 1.0f - t / (fallTimeFactor * tau + t);
            rp[side] = resistance (side);
        }
        // The sample counter restarts with each call, so updates fall on samples 0, 4, 8 of every
        // block. Between updates, only the feedback scaling follows rp.
        if (i % coefficientInterval == 0)
            setCoefficients (rp[0] + seriesOhms, rp[1] + seriesOhms);

        const float outL = chain (0, left[i], rp[0]);
        const float outR = chain (1, right[i], rp[1]);
        left[i] = left[i] * dry + outL;
        right[i] = right[i] * dry + outR;
    }
}

} // namespace orbiflux
