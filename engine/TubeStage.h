#pragma once

#include "engine/OnePoleSmoother.h"

// Single-channel model of a triode gain stage with four control inputs:
// c3 sets the grid drive, c0 and c2 shape the output network, c1 is the output gain.
// The network coefficients are filled in by prepare(); everything runs in double.
// The circuit behind the coefficients is described in TubeStage.cpp.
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
    float processSample (float x) noexcept;

    // Both channels' stages at once: to the bit the same as left.processSample (l) and
    // right.processSample (r), but computed side by side in vector registers, which takes about
    // a quarter less time per channel. Stages prepared at different rates are simply run one
    // after the other.
    static void processPair (TubeStage& left, TubeStage& right, float& l, float& r) noexcept;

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
    };

    // The same value in both lanes of processPair's vector registers.
    struct alignas (16) BothLanes { double lane[2]; };

    Coefficients<double> coefficients {};
    Coefficients<BothLanes> pairCoefficients {};

    // ---- section states ------------------------------------------------------------------

    double gridState[gridOrder] {};
    double firstOrderState = 0.0;
    double biquadState[2] {};
    double feedbackState = 0.0;
    double plateOutput[2] {};      // plate outputs of the previous two samples
    double couplingState = 0.0;
    double cathodeState = 0.0;
    double fourthState[fourthOrder] {};
    double outputState[outputOrder] {};

    // Samples left until the next sweep that sets vanishing states to zero.
    int guardCountdown = 0;

    void clearVanishingStates() noexcept;
};
