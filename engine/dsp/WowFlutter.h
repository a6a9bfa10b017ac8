#pragma once

#include <algorithm>
#include "engine/dsp/ModDelayLine.h"
#include "engine/dsp/OnePoleSmoother.h"

namespace orbiflux
{

// Tape wow and flutter: the mono sum, lowered by 9 dB, runs through a delay of 7 to 21 ms
// that the slowly smoothed LFO moves. A two-channel signal keeps the undelayed sum on the
// left and gives the delayed one on the right, so the pitch wander shows up as movement
// between the speakers; a one-channel signal gives the delayed sum.
struct WowFlutter
{
    static constexpr double lengthMs = 30.0;        // room for the longest delay
    static constexpr float baseMs = 7.0f;           // delay at the LFO's low end
    static constexpr float spanMs = 14.0f;          // added at full depth and the LFO's top
    static constexpr float monoGain = 0.3548f;      // -9 dB on the sum of both channels
    static constexpr float fullEffectDepth = 0.01f; // depth from which the effect is fully in
    static constexpr float smoothingSeconds = 1.2f; // of the LFO value: slow tape-speed drift

    ModDelayLine wowDelay;

    // Room for the highest rate the line will be prepared for, so that a later prepare() up
    // to it does not allocate.
    void reserve (double highestSampleRate) { wowDelay.reserve (highestSampleRate, lengthMs); }
    void prepare (double sampleRate) { wowDelay.prepare (sampleRate, lengthMs); }
    void reset() noexcept { wowDelay.reset(); }

    // While another panner type plays, the line keeps storing the mono sum at the resting
    // delay, so that a switch to it never plays old audio.
    template <bool stereo>
    void follow (const float* left, const float* right, int numSamples) noexcept
    {
        constexpr int run = 64;
        float mono[run];

        wowDelay.setDelayMs (baseMs);

        for (int start = 0; start < numSamples; start += run)
        {
            const int n = std::min (run, numSamples - start);

            for (int i = 0; i < n; ++i)
                mono[i] = (left[start + i] + (stereo ? right[start + i] : left[start + i])) * monoGain;

            wowDelay.write (mono, n);
        }
    }

    // wow: the unipolar LFO per sample (0..1), smoothed by `smoother`; depth: 0..1.
    template <bool stereo>
    void process (float* left, float* right, int numSamples, const float* depth, const float* wow,
                  OnePoleSmoother& smoother) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            smoother.target = wow[i];
            const float dP = depth[i];
            const float w = smoother.step();
            wowDelay.setDelayMs (w * dP * spanMs + baseMs);

            const float l = left[i];
            const float r = stereo ? right[i] : l;
            const float mono = (l + r) * monoGain;
            const float delayed = wowDelay.processSample (mono);
            const float f = std::min (dP, fullEffectDepth) / fullEffectDepth;

            if (stereo)
            {
                left[i] = mono * f + l * (1.0f - f);
                right[i] = delayed * f + r * (1.0f - f);
            }
            else
            {
                left[i] = delayed * f + l * (1.0f - f);
            }
        }
    }
};

} // namespace orbiflux
