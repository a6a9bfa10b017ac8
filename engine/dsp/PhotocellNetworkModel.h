#pragma once

#include "engine/dsp/PhotocellNetwork.h"
#include "engine/dsp/QuadratureOsc.h"

namespace orbiflux
{

// The photocell network written out term by term, one section step at a time: the model of
// what PhotocellNetwork computes, to read before the fast form. Each sample runs lamp, cell
// and the four transistor stages of each side in circuit order, from the component values.
// The fast form works the light loop out ahead of the stages, regroups the sections' sums and
// steps both sides in vector lanes; the lamp and light levels it gives must equal this model's
// bit for bit and its output must stay within rounding of it, which the tests check.
struct PhotocellNetworkModel
{
    struct Section
    {
        float x1 = 0.0f, y1 = 0.0f, b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;

        // y = b0 x + b1 x1 - a1 y1; the stored output carries 1e-18 against denormals.
        float step (float x) noexcept;

        // Bilinear transform (k = 2 fs) of the analogue section (a s + b) / (d s + e).
        void set (float a, float b, float d, float e, float k) noexcept;
    };

    // Unlit cells and cleared sections at the rate fs.
    explicit PhotocellNetworkModel (double fs);

    // Section coefficients for the given load resistances (ohms: 4.7 kOhm plus the cell).
    void setCoefficients (float leftLoad, float rightLoad) noexcept;

    // The stage's transfer for a drive v (volts across its 0..15 V swing).
    static float shape (float v) noexcept;

    // Resistance (ohms) of one side's photocell at its present light level.
    float resistance (int side) const noexcept;

    // One sample of one side's four stages with its cell at rp ohms; returns the wet output.
    float chain (int side, float in, float rp) noexcept;

    // Same contract as PhotocellNetwork::process, with the depth passed in.
    void process (float* left, float* right, int n, int type, zelvora::QV_QuadratureOsc& lfoL,
                  zelvora::QV_QuadratureOsc& lfoR, int wave, float depth) noexcept;

    float t, k, lampCoefficient, lampDecay;
    float lamp[2] {}, photo[2] {}, rise[2], decay[2], feedback[2] {}, stageFeedback[PhotocellNetwork::numStages] {};
    Section s[4][PhotocellNetwork::numStages];
};

} // namespace orbiflux
