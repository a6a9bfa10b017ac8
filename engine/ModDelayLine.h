#pragma once

#include <memory>
#include "engine/OnePoleSmoother.h"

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

    // Allocates room for the given rate and length up front, so that a later prepare() for
    // any rate up to it (an HQ switch on the audio thread) does not allocate.
    void reserve (double fs, double lengthMs);

    void setDelaySamples (float samples) noexcept { delaySmoother.target = samples; }

    // Reads before it writes, so a delay of d samples returns the input of d + 1 samples ago;
    // a delay of minimumDelaySamples or less passes the input straight through, and one
    // longer than the buffer holds reads its oldest sample.
    float processSample (float x) noexcept;

    // Stores samples as processSample would, without reading: a line that is not selected
    // keeps the recent input this way, so that switching to it never plays old audio. Its
    // delay settles on the current target meanwhile.
    void write (const float* x, int numSamples) noexcept;
};
