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

    // The two table lookups of processSample. gridSaturation: the grid network's output g to
    // the saturated value in -1..1. plateVoltage: the plate's input v to the plate output in
    // volts relative to the quiescent point (0 for v = 0).
    static double gridSaturation (double g) noexcept;
    static double plateVoltage (double v) noexcept;

    // ---- network coefficients (computed by prepare for the sample rate) -------------------

    static constexpr int gridOrder = 4;
    static constexpr int fourthOrder = 4;
    static constexpr int outputOrder = 6;

    // Grid network: z^-k coefficient = sum over m of gridDen[k][m] * c3^m (numerator: gridNum).
    // Its output is divided by the leading denominator coefficient and multiplied by c3 * fs.
    double gridDen[gridOrder + 1][3] {};
    double gridNum[gridOrder + 1][2] {};

    // Fixed one-pole low-pass (86 Hz) of the plate feedback and one-pole high-pass (31 Hz)
    // of the coupling to the cathode stage.
    double feedbackGain = 0.0, feedbackPole = 0.0;
    double couplingGain = 0.0, couplingPole = 0.0;

    // Cathode shelf: u = y - cathodeKappa u1; z = cathodeB0 u + cathodeB1 u1.
    double cathodeKappa = 0.0, cathodeB0 = 0.0, cathodeB1 = 0.0;

    // Fourth-order section, normalised (leading denominator coefficient 1).
    double fourthNum[fourthOrder + 1] {};
    double fourthDen[fourthOrder + 1] {};

    // Sixth-order output network: numerator = outputNumNeutral + tilt * outputNumTilt, where
    // the tilt comes from c0 and c2; denominator normalised; output multiplied by
    // c1 * outputScale (the sample rate over the leading denominator coefficient).
    double outputNumNeutral[outputOrder + 1] {};
    double outputNumTilt[outputOrder + 1] {};
    double outputDen[outputOrder + 1] {};
    double outputScale = 0.0;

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
};
