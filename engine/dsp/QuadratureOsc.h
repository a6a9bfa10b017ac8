#pragma once

#include <juce_core/juce_core.h>
#include "engine/dsp/OnePoleSmoother.h"
#include "engine/dsp/LfoTables.h"

namespace zelvora
{
    // Abstract source of a modulation value.
    class QV_ModSource
    {
    public:
        QV_ModSource() = default;
        QV_ModSource (const QV_ModSource&) = default;
        QV_ModSource& operator= (const QV_ModSource&) = default;
        virtual ~QV_ModSource() = default;
        virtual void tick() {}
        virtual void tickScaled (float /*factor*/) {}
        virtual float getValue() { return 0.0f; }
    };

    // Wavetable LFO: a phase accumulator over nine precomputed bipolar tables (shapes 0..8),
    // plus a random value held for one cycle (9) and a smoothed random value (10).
    class QV_QuadratureOsc : public QV_ModSource
    {
    public:
        QV_QuadratureOsc();

        void tick() override;
        void tickScaled (float factor) override;
        float getValue() override;

        void setSampleRate (double fs);
        void setFrequency (float hz);
        void resetPhase() noexcept { phase = 0.0f; }

        // Phase, output and random values back to their start; rate and shape stay.
        void reset() noexcept
        {
            resetPhase();
            output = 0.0;
            heldRandom = 0.0;
            randomSmoother.reset();
        }

        // Moves the phase on as the given number of ticks would, without computing outputs
        // (a held random value is still drawn at each wrap).
        void skipTicks (int ticks) noexcept { advancePhase ((float) ticks * phaseIncrement); }

        // Computes the output for the shape (0..8 tables, 9 held random, 10 smoothed random;
        // any other value keeps the previous output) and advances the phase by one tick.
        void tickLinear (int shapeToUse) noexcept;
        void tickCubic (int shapeToUse, float factor) noexcept;

        static constexpr int numTableShapes = orbiflux::LfoTables::numShapes;
        static constexpr int randomShape = 9;
        static constexpr int smoothRandomShape = 10;
        static constexpr int tableLength = orbiflux::LfoTables::length;

        int shape = 0;
        bool unipolar = false;

        // Shared by every oscillator of the process, never written.
        const orbiflux::LfoTables* tables = &orbiflux::LfoTables::shared();

        juce::Random random;
        double currentSampleRate = 44100.0;
        float phaseIncrement = 0.0f;
        float phase = 0.0f;
        double output = 0.0;
        double heldRandom = 0.0;
        orbiflux::OnePoleSmoother randomSmoother;

    private:
        const double* tableForShape (int shapeToUse) const noexcept;
        void advancePhase (float increment) noexcept;
        void splitPhase (int& index, float& fraction) const noexcept;
        float wrappedPhase() const noexcept;
        void wrap() noexcept;
        void wrapBackwards() noexcept;
    };

    //==============================================================================
    // The per-tick path, here so that callers ticking several oscillators per sample inline it.

    inline const double* QV_QuadratureOsc::tableForShape (int shapeToUse) const noexcept
    {
        return (unsigned) shapeToUse < (unsigned) numTableShapes ? tables->shape[shapeToUse] : nullptr;
    }

    inline void QV_QuadratureOsc::splitPhase (int& index, float& fraction) const noexcept
    {
        float position = phase;

        if (! (position >= 0.0f && position < (float) tableLength))
            position = wrappedPhase();

        index = (int) position;
        fraction = position - (float) index;
    }

    inline void QV_QuadratureOsc::advancePhase (float increment) noexcept
    {
        phase += increment;

        if (phase >= (float) tableLength)
            wrap();
        else if (phase < 0.0f)
            wrapBackwards();
    }

    inline void QV_QuadratureOsc::tickLinear (int shapeToUse) noexcept
    {
        if (const double* t = tableForShape (shapeToUse))
        {
            int j;
            float f;
            splitPhase (j, f);

            // Weights in single precision, products and sum in double, the result rounded to
            // single precision.
            const int j1 = j + 1 < tableLength ? j + 1 : 0;
            output = (double) (float) ((double) (1.0f - f) * t[j] + (double) f * t[j1]);
        }
        else if (shapeToUse == randomShape)
        {
            output = heldRandom;
        }
        else if (shapeToUse == smoothRandomShape)
        {
            output = (double) randomSmoother.step();
        }

        advancePhase (phaseIncrement);
    }
}
