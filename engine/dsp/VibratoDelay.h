#pragma once

#include "engine/dsp/ModDelayLine.h"

namespace orbiflux
{

// The vibrato and chorus of the delay-based tremolo types: each channel through a short delay
// that the LFO's half-waves lengthen (the left channel follows the positive half, the right the
// negative), which bends the pitch up and down. Chorus Vibe blends each delayed channel with
// half of the other, so the dry-sounding middle and the moving sides beat against each other.
struct VibratoDelay
{
    static constexpr double lengthMs = 100.0;   // room for the longest delay
    static constexpr float baseMs = 1.5f;       // delay with the LFO at rest
    static constexpr float chorusBlend = 0.5f;  // of the other channel in Chorus Vibe

    ModDelayLine vibratoDelayLeft, vibratoDelayRight;

    // Room for the highest rate the lines will be prepared for, so that a later prepare() up
    // to it does not allocate.
    void reserve (double highestSampleRate)
    {
        vibratoDelayLeft.reserve (highestSampleRate, lengthMs);
        vibratoDelayRight.reserve (highestSampleRate, lengthMs);
    }

    void prepare (double sampleRate)
    {
        vibratoDelayLeft.prepare (sampleRate, lengthMs);
        vibratoDelayRight.prepare (sampleRate, lengthMs);
    }

    void reset() noexcept
    {
        vibratoDelayLeft.reset();
        vibratoDelayRight.reset();
    }

    // A line the selected type does not run keeps storing its input at the resting delay, so
    // that a switch to it never plays old audio.
    static void follow (ModDelayLine& line, const float* input, int numSamples) noexcept
    {
        line.setDelayMs (baseMs);
        line.write (input, numSamples);
    }

    // One sample. leftSwingMs and rightSwingMs are added to the base delay of each side. A
    // one-channel signal runs the left side, and in Chorus Vibe the right side too, on the
    // same input.
    template <bool stereo>
    void processSample (float& l, float& r, float leftSwingMs, float rightSwingMs, bool chorus) noexcept
    {
        vibratoDelayLeft.setDelayMs (leftSwingMs + baseMs);
        vibratoDelayRight.setDelayMs (rightSwingMs + baseMs);

        const float dl = vibratoDelayLeft.processSample (l);

        if (chorus)
        {
            const float dr = vibratoDelayRight.processSample (stereo ? r : l);
            l = dl + chorusBlend * dr;
            r = chorusBlend * dl + dr;
        }
        else
        {
            l = dl;
            if (stereo)
                r = vibratoDelayRight.processSample (r);
        }
    }
};

} // namespace orbiflux
