#include "engine/dsp/ModDelayLine.h"

#include <algorithm>

namespace orbiflux
{

void ModDelayLine::reserve (double fs, double lengthMs)
{
    const int wanted = std::max (0, (int) (lengthMs * fs * 0.001));

    if (wanted > capacity)
    {
        std::unique_ptr<float[]> bigger (new float[(size_t) wanted]());

        if (length > 0)
            std::copy (buffer.get(), buffer.get() + length, bigger.get());

        buffer = std::move (bigger);
        capacity = wanted;
    }
}

void ModDelayLine::prepare (double fs, double lengthMs)
{
    length = std::max (0, (int) (lengthMs * fs * 0.001));

    if (length > capacity)
    {
        buffer.reset (new float[(size_t) length]());
        capacity = length;
    }

    sampleRate = fs;
    oneMillisecond = (int) (fs * 0.001);
    delaySmoother.setup (fs, delaySmoothingSeconds);
    reset();
}

void ModDelayLine::reset() noexcept
{
    if (length > 0)
        std::fill (buffer.get(), buffer.get() + length, 0.0f);

    writePosition = 0;
    writePositionFloat = 0.0f;
    lastInput = 0.0f;
    lastOutput = 0.0f;

    delaySmoother.reset();
    delaySmoother.target = initialDelaySamples;
}

float ModDelayLine::processSample (float x) noexcept
{
    // Without a buffer (never prepared, or a length below one sample) there is nothing
    // to delay by.
    if (length <= 0)
        return x;

    // Adding and removing 1 drops values too small to matter before they enter the buffer,
    // where they could otherwise linger as denormals.
    const float guarded = (1.0f + x) - 1.0f;
    lastInput = guarded;

    const auto len = (float) length;

    // The oldest sample still in the ring is length samples old (a delay of length - 1 plus
    // the one sample of read-before-write); a longer request reads that one rather than
    // outside the buffer.
    const float delay = std::min (delaySmoother.step(), len - 1.0f);

    const float out = delay > minimumDelaySamples ? read (delay) : x;
    lastOutput = out;

    // Read before write: a delay of d samples returns the input of d + 1 samples ago.
    write (guarded);

    return out;
}

void ModDelayLine::write (const float* x, int numSamples) noexcept
{
    if (length <= 0 || numSamples <= 0)
        return;

    int index = writePosition % length;

    // In runs up to the end of the ring, which leaves the loop free of the wrap test.
    for (int done = 0; done < numSamples;)
    {
        const int run = std::min (numSamples - done, length - index);
        float* out = buffer.get() + index;

        for (int i = 0; i < run; ++i)
            out[i] = (1.0f + x[done + i]) - 1.0f;

        done += run;
        index += run;

        if (index == length)
            index = 0;
    }

    lastInput = buffer[(size_t) (index == 0 ? length - 1 : index - 1)];
    writePosition = index == 0 ? length : index;
    writePositionFloat = (float) writePosition;
    delaySmoother.state = delaySmoother.target;
}

} // namespace orbiflux
