#include "engine/QuadratureOsc.h"

#include <cmath>

namespace zelvora
{
    namespace
    {
        constexpr double twoPiDouble = 6.283185307179586;
        constexpr double piDouble = 3.141592653589793;

        // Smooth square: a one-pole glide of 0.5 % per entry towards the square's level.
        constexpr float smoothSquareGlide = 0.005f;

        // The smooth random shape settles over one second.
        constexpr float randomSmoothingSeconds = 1.0f;
    }

    QV_QuadratureOsc::QV_QuadratureOsc()
    {
        random.setSeedRandomly();

        const int n = tableLength;
        const int half = n / 2;
        const int quarter = n / 4;
        const double step = 1.0 / n;

        for (auto* table : { &sineTable, &cosineTable, &triangleTable, &rampUpTable, &rampDownTable,
                             &squareTable, &smoothSquareTable, &blipDownTable, &blipUpTable })
            table->resize (n);

        double* sine = sineTable.getRawDataPointer();
        double* cosine = cosineTable.getRawDataPointer();
        double* triangle = triangleTable.getRawDataPointer();
        double* rampUp = rampUpTable.getRawDataPointer();
        double* rampDown = rampDownTable.getRawDataPointer();
        double* square = squareTable.getRawDataPointer();
        double* smoothSquare = smoothSquareTable.getRawDataPointer();
        double* blipDown = blipDownTable.getRawDataPointer();
        double* blipUp = blipUpTable.getRawDataPointer();

        float smoothState = 0.0f; // deliberately single precision: the table's values follow it

        for (int i = 0; i < n; ++i)
        {
            const double p = i * step;

            sine[i] = std::sin (p * twoPiDouble);
            cosine[i] = std::cos (p * twoPiDouble);

            if (i < quarter)
                triangle[i] = i * (1.0 / quarter);
            else if (i < half + quarter)
                triangle[i] = 1.0 - (i - quarter) * (2.0 / half);
            else
                triangle[i] = (i - (half + quarter)) * (1.0 / quarter) - 1.0;

            // The second half starts one entry early, so the saw never touches -1 or +1.
            rampUp[i] = i < half ? i * (1.0 / half)
                                 : (i - (half - 1)) * (1.0 / half) - 1.0;
            rampDown[i] = -rampUp[i];

            square[i] = i < half ? 1.0 : -1.0;

            smoothState = ((float) square[i] - smoothState) * smoothSquareGlide + smoothState;
            smoothSquare[i] = (double) smoothState;

            blipDown[i] = 2.0 * std::sin (p * piDouble) / (p * piDouble) - 1.0;
        }

        blipDown[0] = 0.0; // sin(x)/x is 0/0 there

        for (int k = 0; k < n; ++k)
            blipUp[k] = blipDown[n - 1 - k];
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
        if (const auto* table = tableForShape (shapeToUse))
        {
            int j;
            float f;
            splitPhase (j, f);

            const int n = tableLength;
            auto wrapIndex = [n] (int k) { return k < 0 ? k + n : (k >= n ? k - n : k); };

            const double* t = table->begin();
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
