#pragma once

#include "engine/OnePoleSmoother.h"

// Single-channel model of a triode gain stage with four control inputs:
// c3 sets the grid drive, c0 and c2 shape the output network, c1 is the output gain.
// The network coefficients are filled in by prepare(); everything runs in double.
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

    // Network coefficients and section states follow (filled in with the circuit model).
};
