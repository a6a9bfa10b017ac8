#pragma once

#include <cstddef>
#include "engine/dsp/OnePoleSmoother.h"
#include "engine/dsp/TubeStage.h"

namespace orbiflux
{

// The controls of the two tube stages, and the two tremolo types that play the stages
// themselves: the tube tremolo swings the grid drive, the harmonic tremolo swings the tilt
// (c0) and harmonic (c2) controls with the two halves of the LFO. Every other type holds the
// stages at their resting controls.
namespace TubeControlConstants
{
    // The tube stage smooths each control as c = 0.993 c + input; an input of (1 - 0.993)
    // times a target settles at the target.
    constexpr double controlStep = 0.007000000000000006;

    // The resting grid drive 0.066 (c3), as an input: 0.066 * controlStep in single precision.
    constexpr double nominalDriveInput = 0.00046200001835823454;
}

// The control inputs of both tube stages, sample by sample through a chunk of up to
// `chunk` samples.
template <int chunk>
struct TubeControls
{
    double input[4][(size_t) chunk];

    void set (int i, double c0, double c1, double c2, double c3) noexcept
    {
        input[0][i] = c0;
        input[1][i] = c1;
        input[2][i] = c2;
        input[3][i] = c3;
    }

    // Tilt 0, level 1, harmonic 1, the resting drive.
    void setDefault (int i) noexcept
    {
        using namespace TubeControlConstants;
        set (i, 0.0, controlStep, controlStep, nominalDriveInput);
    }

    void applyTo (TubeStage& tube, int i) const noexcept
    {
        for (int k = 0; k < 4; ++k)
            tube.controlInput[k] = input[k][i];
    }

    void applyTo (TubeStagePair& tubes, int i) const noexcept
    {
        for (int k = 0; k < 4; ++k)
            tubes.setControlInput (k, input[k][i]);
    }
};

// Tube tremolo: the smoothed unipolar LFO value u (0..1) scales the resting grid drive 0.066
// by u * depth + 1 - depth, down to 0 at full depth and the LFO's low point.
struct TubeTremolo
{
    // The drive's scale, and its control input per unit (controlStep / 10): together the
    // resting drive 0.066.
    static constexpr double driveScale = 0.66;
    static constexpr double driveStep = 0.000700000000000006;

    // Nothing depends on the rate or carries over between samples: the smoother is the
    // engine's, shared with the types that read the same LFO value.
    void prepare (double) noexcept {}
    void reset() noexcept {}

    template <int chunk>
    static void process (TubeControls<chunk>& controls, int i, OnePoleSmoother& lfoValue, float depth) noexcept
    {
        using namespace TubeControlConstants;
        const float u = lfoValue.step();
        const auto drive = (float) (driveScale * (double) (u * depth + (1.0f - depth)));
        controls.set (i, 0.0, controlStep, controlStep, driveStep * (double) drive);
    }
};

// Harmonic tremolo: the LFO's negative half (smoothed) raises the tilt c0 and its positive
// half the harmonic control c2, each up to 0.618 at full depth, the peak at which the stage's
// harmonic shaping is at full swing (TubeStageConstants::harmonicFullSwing).
struct HarmonicTremolo
{
    static constexpr float fullSwing = 0.618f;

    void prepare (double) noexcept {}
    void reset() noexcept {}

    // The controls for given half-wave values (0..1) and depth (0..1); the harmonic vibe
    // sets its controls through this as well.
    template <int chunk>
    static void setControls (TubeControls<chunk>& controls, int i, float depth, float negativeHalf, float positiveHalf) noexcept
    {
        using namespace TubeControlConstants;
        const float c0 = fullSwing * depth * negativeHalf;
        const float c2 = fullSwing * depth * positiveHalf;
        controls.set (i, controlStep * (double) c0, controlStep, controlStep * (double) c2, nominalDriveInput);
    }

    template <int chunk>
    static void process (TubeControls<chunk>& controls, int i, OnePoleSmoother& negativeHalf,
                         OnePoleSmoother& positiveHalf, float depth) noexcept
    {
        const float n1 = negativeHalf.step();
        const float p1 = positiveHalf.step();
        setControls (controls, i, depth, n1, p1);
    }
};

} // namespace orbiflux
