#pragma once

#include <memory>
#include "engine/dsp/OnePoleSmoother.h"

namespace orbiflux
{

// Ring buffer with a smoothed, fractional delay and no feedback. The buffer is allocated by
// prepare() only; processSample never allocates.
struct ModDelayLine
{
    int length = 0;
    int writePosition = 0;
    float writePositionFloat = 0.0f;
    std::unique_ptr<float[]> buffer;
    int capacity = 0; // samples allocated; at least length
    double sampleRate = 44100.0;
    float lastInput = 0.0f;
    float lastOutput = 0.0f;
    OnePoleSmoother delaySmoother;
    int oneMillisecond = 0;

    static constexpr float initialDelaySamples = 0.1f;
    static constexpr float delaySmoothingSeconds = 0.001f;
    static constexpr float minimumDelaySamples = 0.0001f;

    // Sizes and zeroes the buffer (length = (int) (lengthMs * fs * 0.001)), resets the write
    // position and sets up the 1 ms delay smoother with target 0.1. It allocates only when
    // the length exceeds the capacity reserved so far.
    void prepare (double fs, double lengthMs);

    // A silent buffer, the write position at 0 and the delay smoother back at its start
    // value; length and rate stay.
    void reset() noexcept;

    // Allocates room for the given rate and length up front, so that a later prepare() for
    // any rate up to it (an HQ switch on the audio thread) does not allocate.
    void reserve (double fs, double lengthMs);

    void setDelaySamples (float samples) noexcept { delaySmoother.target = samples; }

    // The same in milliseconds at the rate the line was prepared for.
    void setDelayMs (float ms) noexcept { setDelaySamples ((float) ((double) ms * sampleRate * 0.001)); }

    // Reads before it writes, so a delay of d samples returns the input of d + 1 samples ago;
    // a delay of minimumDelaySamples or less passes the input straight through, and one
    // longer than the buffer holds reads its oldest sample.
    float processSample (float x) noexcept;

    // The two halves of processSample, for callers that set the delay per read themselves.
    // read: the ring linearly interpolated `delay` samples before the next write, that is the
    // input of delay + 1 samples ago once the write has followed (delay 0 to length - 1; the
    // line must have a buffer). write: one sample stored and the position moved on.
    float read (float delay) const noexcept
    {
        const auto len = (float) length;

        float p = writePositionFloat - delay;
        if (p >= len) p -= len;
        if (p < 0.0f) p += len;

        const int n = (int) p;
        const float f = p - (float) n;

        int older = n - 1, newer = n;
        if (older < 0) older += length;
        if (older >= length) older -= length;
        if (newer < 0) newer += length;
        if (newer >= length) newer -= length;

        return (1.0f - f) * buffer[(size_t) older] + f * buffer[(size_t) newer];
    }

    void write (float x) noexcept
    {
        // The write position runs from 0 to length, so the remainder is almost always itself.
        int index = writePosition;
        if (index >= length)
            index %= length;

        buffer[(size_t) index] = x;
        writePosition = index + 1;
        writePositionFloat = (float) writePosition;
    }

    // Stores samples as processSample would, without reading: a line that is not selected
    // keeps the recent input this way, so that switching to it never plays old audio. Its
    // delay settles on the current target meanwhile.
    void write (const float* x, int numSamples) noexcept;
};

} // namespace orbiflux
