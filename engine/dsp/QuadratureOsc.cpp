#include "engine/dsp/QuadratureOsc.h"

#include <cmath>

namespace zelvora
{
    namespace
    {
        // The smooth random shape settles over one second.
        constexpr float randomSmoothingSeconds = 1.0f;
    }

    QV_QuadratureOsc::QV_QuadratureOsc()
    {
        random.setSeedRandomly();
    }

    void QV_QuadratureOsc::tick() { tickLinear (shape); }

    void QV_QuadratureOsc::tickScaled (float factor) { tickCubic (shape, factor); }

    float QV_QuadratureOsc::getValue()
    {
        return unipolar ? (float) ((output + 1.0) * 0.5) : (float) output;
    }

    void QV_QuadratureOsc::setSampleRate (double fs)
    {
        currentSampleRate = fs;
        randomSmoother.setup (fs, randomSmoothingSeconds);
    }

    void QV_QuadratureOsc::setFrequency (float hz)
    {
        // The product in single precision, the division in double: the LFO rates of a session
        // depend on this exact rounding.
        phaseIncrement = (float) ((double) ((float) tableLength * hz) / currentSampleRate);
    }

    float QV_QuadratureOsc::wrappedPhase() const noexcept
    {
        // Only an increment of a whole table or more leaves the phase outside one cycle;
        // fmod is exact, so the entries and the fraction are those of repeated wrapping.
        const float n = (float) tableLength;
        float position = std::fmod (phase, n);
        if (position < 0.0f)
            position += n;
        return position >= 0.0f && position < n ? position : 0.0f; // not a number: the first entry
    }

    void QV_QuadratureOsc::tickCubic (int shapeToUse, float factor) noexcept
    {
        if (const double* t = tableForShape (shapeToUse))
        {
            int j;
            float f;
            splitPhase (j, f);

            auto wrapIndex = [] (int k) { return k < 0 ? k + tableLength : (k >= tableLength ? k - tableLength : k); };

            const float ym1 = (float) t[wrapIndex (j - 1)];
            const float y0 = (float) t[j];
            const float y1 = (float) t[wrapIndex (j + 1)];
            const float y2 = (float) t[wrapIndex (j + 2)];

            const float c0 = y0;
            const float c1 = (y1 - ym1) * 0.5f;
            const float c3 = (y2 - ym1) * 0.5f + (y0 - y1) * 1.5f;
            const float c2 = ym1 - y0 + c1 - c3;

            output = (double) (((c3 * f + c2) * f + c1) * f + c0);
        }
        else if (shapeToUse == randomShape)
        {
            output = heldRandom;
        }
        else if (shapeToUse == smoothRandomShape)
        {
            output = (double) randomSmoother.step();
        }

        advancePhase (factor * phaseIncrement);
    }

    void QV_QuadratureOsc::wrap() noexcept
    {
        phase -= (float) tableLength;

        heldRandom = (double) (2.0f * random.nextFloat() - 1.0f);
        randomSmoother.target = (float) heldRandom;
    }

    // A synced rate below the second panner oscillator's 0.09 Hz offset runs it backwards; the
    // phase must wrap that way too, or it drifts off until float precision freezes it (and
    // with it the held random value).
    void QV_QuadratureOsc::wrapBackwards() noexcept
    {
        phase += (float) tableLength;

        if (phase >= (float) tableLength) // a tiny negative phase rounds up to exactly N
            phase = 0.0f;

        heldRandom = (double) (2.0f * random.nextFloat() - 1.0f);
        randomSmoother.target = (float) heldRandom;
    }
}
