#pragma once

#include "engine/dsp/OnePoleSmoother.h"

namespace orbiflux
{

// The stage's fixed per-sample constants, which the fast form and the model share.
namespace TubeStageConstants
{
    constexpr double controlSmoothing = 0.993;      // c = 0.993 c + input for every control

    // V1's two fixed smoothing sections near the top of the band: a first-order section
    // (m = s - pole m1, w = gain (m + m1)) and a biquad (e = w - a1 e1 - a2 e2, out = e + 2 e1 + e2).
    // The first-order section's pole, and its gain (1 + pole) / 2 (0.93028...) for unity gain at DC.
    constexpr double smoothingGain = 0.9302847925323914;
    constexpr double smoothingPole = 0.8605695850647829;
    constexpr double biquadA1 = 1.8405051250752198;
    constexpr double biquadA2 = 0.8612942439318627;

    constexpr double plateInputGain = 0.9254498422517706; // smoothed grid value into the plate's load line
    constexpr float feedbackRampSeconds = 0.1f;            // the plate feedback fades in after prepare
    constexpr double harmonicFullSwing = 0.618;            // c0 or c2 at the harmonic types' peak

    // Recursive states below this are set to zero, so that silence never runs into the
    // denormal range. The sweep runs every guardInterval samples: between two sweeps no state
    // can fall from 1e-30 to the denormal range (that would take a decay of 1e-4 per sample).
    constexpr double tinyState = 1.0e-30;
    constexpr int guardInterval = 32;
}

// Single-channel model of a triode gain stage with four control inputs:
// c3 sets the grid drive, c0 and c2 shape the output network, c1 is the output gain.
// The network coefficients are filled in by prepare(); everything runs in double.
// The circuit behind the coefficients is described in TubeStageCircuit.cpp. This is the fast form;
// TubeStageModel.h writes the same recursion out plainly, and the tests hold the two equal to
// the bit. TubeStagePair (below) runs a left and a right stage together.
struct TubeStage
{
    int sampleRateInt = 44100;
    double sampleRate = 44100.0;

    struct Control { double current = 0.0, previous = 0.0; };
    Control c0, c1, c2, c3;

    // Per-sample increment of each control (the effect core writes 0.007 * target).
    double controlInput[4] = { 0.0, 0.0, 0.0, 0.0 };

    OnePoleSmoother feedbackRamp;

    void prepare (int fs);

    // Controls back at 0, every section state cleared and the plate feedback fading in
    // again; coefficients and rate stay.
    void reset() noexcept;

    float processSample (float x) noexcept;

    // The two table lookups of processSample. gridSaturation: the grid network's output g to
    // the saturated value in -1..1. plateVoltage: the plate's input v to the plate output in
    // volts relative to the quiescent point (0 for v = 0).
    static double gridSaturation (double g) noexcept;
    static double plateVoltage (double v) noexcept;

    // ---- network coefficients (computed by prepare for the sample rate) -------------------

    static constexpr int gridOrder = 4;
    static constexpr int fourthOrder = 4;
    static constexpr int outputOrder = 6;

    template <typename T>
    struct Coefficients
    {
        // Grid network: z^-k coefficient = sum over m of gridDen[m][k] * c3^m (numerator:
        // gridNum). Its output is divided by the leading denominator coefficient and
        // multiplied by c3 * sampleRate.
        T gridDen[3][gridOrder + 1];
        T gridNum[2][gridOrder + 1];
        T sampleRate;

        // Fixed one-pole low-pass (86 Hz) of the plate feedback and one-pole high-pass (31 Hz)
        // of the coupling to the cathode stage.
        T feedbackGain, feedbackPole;
        T couplingGain, couplingPole;

        // Cathode shelf: u = y - cathodeKappa u1; z = cathodeB0 u + cathodeB1 u1.
        T cathodeKappa, cathodeB0, cathodeB1;

        // Fourth-order section, normalised (leading denominator coefficient 1).
        T fourthNum[fourthOrder + 1];
        T fourthDen[fourthOrder + 1];

        // Sixth-order output network: numerator = outputNumNeutral + tilt * outputNumTilt,
        // where the tilt comes from c0 and c2; denominator normalised; output multiplied by
        // c1 * outputScale (the sample rate over the leading denominator coefficient).
        T outputNumNeutral[outputOrder + 1];
        T outputNumTilt[outputOrder + 1];
        T outputDen[outputOrder + 1];
        T outputScale;

        // The new plate value's way into the fourth-order section's state (cathodeB0 *
        // couplingGain) and on through its leading numerator coefficient.
        T plateToFourth;
        T plateThroughFourth;
    };

    // The values that depend on the controls alone, kept with the control values they were
    // computed from. The controls follow c = 0.993 c + input, which for a constant input comes
    // to rest on one value within about 5000 samples, so most types hold some or all of them
    // for long stretches: while a control's bits stay the same its values are reused, which
    // gives the same results as evaluating them again.
    template <typename T>
    struct ControlCache
    {
        T drive;                                   // c3 of the grid values
        T gridInverseA0, gridB0, gridScale, gridScaleB0;
        T tiltControl, levelControl, harmonicControl; // c0, c1, c2 of the output values
        T tilt, level, outputB0, outputPlateGain;
    };

    // The same value, or one value per channel, in the two lanes of a vector register
    // (TubeStagePair's values).
    struct alignas (16) BothLanes { double lane[2]; };

    Coefficients<double> coefficients {};

    // For processSample: the coefficient rows of two sums over the same past states side by
    // side, so that one stage adds up both in the two lanes of a vector register. Grid network:
    // the c3^2 denominator row beside the c3 numerator row, and the c3 denominator row beside
    // the constant numerator row; fourth-order section: denominator beside numerator; output
    // network: denominator beside the neutral numerator.
    struct SideBySideRows
    {
        BothLanes gridHigh[gridOrder + 1], gridMid[gridOrder + 1];
        BothLanes fourth[fourthOrder + 1];
        BothLanes output[outputOrder + 1];
    };

    SideBySideRows sideBySideRows {};

    ControlCache<double> controlCache {};

    // ---- section states ------------------------------------------------------------------

    template <typename T>
    struct SectionStates
    {
        T grid[gridOrder];
        T firstOrder;
        T biquad[2];
        T feedback;
        T plate[2];            // plate outputs of the previous two samples
        T coupling;
        T cathode;
        T fourth[fourthOrder];
        T output[outputOrder];
    };

    SectionStates<double> states {};

    // Samples left until the next sweep that sets vanishing states to zero.
    int guardCountdown = 0;

    void clearVanishingStates() noexcept;
    void resetControlCache() noexcept;
};

// The left and right channels' stages of a stereo block, run side by side in vector registers:
// lane by lane the same arithmetic as TubeStage::processSample, to the bit, at about a third
// less time per channel. While both channels play, everything that is per channel and carried
// from sample to sample (the section states and the control values) lives here side by side
// (lane 0 left, lane 1 right), next to the doubled-up coefficients and the control cache, so
// that a value of both channels is one vector load and store. Gathering the two channels'
// values from two places instead costs about a sixth more time: a vector read of values that
// were written one by one has to wait for the writes to finish. A mono block runs the left
// stage alone on its own fields; the values move between the two places when the channel
// count changes. The feedback ramps and the sweeps of vanishing states stay with each side.
struct TubeStagePair
{
    using BothLanes = TubeStage::BothLanes;

    // Per-sample increments of c0..c3 for both channels, written before each process(); a
    // mono block's processLeft reads left.controlInput instead.
    BothLanes controlInput[4] {};

    // The same increment for both channels, written as one vector.
    void setControlInput (int k, double bothChannels) noexcept;

    TubeStage::Coefficients<BothLanes> coefficients {};
    TubeStage::ControlCache<BothLanes> controlCache {};
    TubeStage::SectionStates<BothLanes> states {};
    BothLanes controls[4] {};        // c0..c3 (the stages' Control values)
    TubeStage left, right;

    void prepare (int fs);

    // Both sides as after TubeStage::reset.
    void reset() noexcept;

    // One sample of each channel, in place.
    void process (float& l, float& r) noexcept;

    // One sample of a mono block: the left stage alone.
    float processLeft (float x) noexcept;

    // True while `states` and `controls` hold the sides' values and the sides' own
    // `states` and c0..c3 are out of date.
    bool sideBySide = false;

    // Moves the sides' values here, or back into each side's own fields.
    void gather() noexcept;
    void scatter() noexcept;

    void resetControlCache() noexcept;
};

} // namespace orbiflux
