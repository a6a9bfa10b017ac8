#pragma once

#include <cmath>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

// One-pole low-pass used for every smoothed control value of the engine.
// state := coefficient * state + inputWeight * target, all in single precision.
struct OnePoleSmoother
{
    float coefficient = 0.0f;
    float inputWeight = 0.0f;
    float state = 0.0f;
    float target = 0.0f;

    static constexpr float twoPi = (float) orbiflux::twoPi;

    // Sets the time constant (seconds) at the given rate and clears the state.
    // The target is left alone so that a running target survives a rebuild.
    void setup (double sampleRate, float timeConstantSeconds) noexcept
    {
        coefficient = std::exp (-twoPi / ((float) sampleRate * timeConstantSeconds));
        inputWeight = 1.0f - coefficient;
        reset();
    }

    // Clears the state; the target stays.
    void reset() noexcept { state = 0.0f; }

    float step() noexcept
    {
        state = coefficient * state + inputWeight * target;
        return state;
    }
};

} // namespace orbiflux
