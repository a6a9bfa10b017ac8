#pragma once

#include <cmath>
#include "engine/dsp/OnePoleSmoother.h"

namespace orbiflux
{

// Equal-power auto-panner. The smoothed LFO value, scaled by the depth, turns the pan angle
// around the centre by up to a quarter turn each way; the left channel follows its cosine,
// the right its sine, so the summed power stays the same at every position.
struct Panner
{
    static constexpr double centreAngle = 0.7853981633974483; // pi / 4 radians: both channels at -3 dB

    // Nothing depends on the rate or carries over between samples.
    void prepare (double) noexcept {}
    void reset() noexcept {}

    // position: the panner LFO per sample (-1..1), smoothed by `smoother`; depth: 0..1.
    template <bool stereo>
    void process (float* left, float* right, int numSamples, const float* depth, const float* position,
                  OnePoleSmoother& smoother) const noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            smoother.target = position[i];
            const float s = smoother.step();
            const auto theta = (float) ((double) (depth[i] * s + 1.0f) * centreAngle);
            left[i] *= std::cos (theta);
            if (stereo)
                right[i] *= std::sin (theta);
        }
    }
};

} // namespace orbiflux
