#pragma once

// Test signals and measures shared by the DSP suite and the plug-in's suite.

#include <cmath>
#include <vector>
#include "engine/dsp/Pi.h"

namespace orbiflux::test_signals
{
    inline float sine (double frequency, double sampleRate, int i, float amplitude = 0.5f)
    {
        return amplitude * (float) std::sin (2.0 * orbiflux::pi * frequency * i / sampleRate);
    }

    // Centre of gravity (in samples) of the absolute values of a response.
    inline double centroid (const std::vector<float>& x)
    {
        double sum = 0.0, weighted = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            sum += std::abs (x[i]);
            weighted += std::abs (x[i]) * (double) i;
        }
        return sum > 0.0 ? weighted / sum : -1.0;
    }
}
