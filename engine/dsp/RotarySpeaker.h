#pragma once

#include <algorithm>
#include "engine/dsp/Lanes.h"
#include "engine/dsp/OnePoleSmoother.h"
#include "engine/dsp/StateVariableFilter.h"

namespace orbiflux
{

// Rotary speaker cabinet: an 800 Hz crossover splits each channel into the horn's band and
// the drum's band; each band runs through a chain of first-order all-passes whose coefficient
// the rotor's LFO swings, which gives the Doppler shift of a turning source, and the two
// channels swing in opposite directions, as two microphones on either side of the cabinet
// hear them. The drum turns a little slower than the horn and is driven by its own LFO.
struct RotarySpeaker
{
    static constexpr int numHighBandAllpasses = 4; // per side: the horn
    static constexpr int numLowBandAllpasses = 3;  // per side: the drum

    // All-pass coefficient = centre +- swing * rotor LFO (left +, right -).
    static constexpr float highRotorCentre = -0.75f, highRotorSwing = 0.2f;
    static constexpr float lowRotorCentre = -0.92f, lowRotorSwing = 0.04f;
    static constexpr float rotorLevel = 0.7f;         // of each band, times its rotor LFO
    static constexpr float fullEffectDepth = 0.01f;   // depth from which the effect is fully in
    static constexpr float lowRotorOffsetHz = 0.09f;  // the drum turns this much slower than the horn

    struct AllpassState { float previousInput = 0.0f, previousOutput = 0.0f; };

    // High band first (left and right alternating, stages 1 to 4), then the low band (left and
    // right alternating, stages 1 to 3). Only construction and reset() clear them: a new rate
    // leaves the cabinet turning.
    AllpassState rotorAllpassStates[2 * (numHighBandAllpasses + numLowBandAllpasses)] {};

    StateVariableFilter crossoverLowLeft, crossoverLowRight, crossoverHighLeft, crossoverHighRight;

    // Each filter takes the rate, clears its state and sets its ceiling of 0.43 fs.
    void prepare (double sampleRate) noexcept
    {
        for (auto* f : { &crossoverLowLeft, &crossoverLowRight, &crossoverHighLeft, &crossoverHighRight })
            f->prepare (sampleRate);

        crossoverLowLeft.setType (StateVariableFilter::lowPass);
        crossoverLowRight.setType (StateVariableFilter::lowPass);
        crossoverHighLeft.setType (StateVariableFilter::highPass);
        crossoverHighRight.setType (StateVariableFilter::highPass);
    }

    void reset() noexcept { rest(); }

    // While another panner type plays, the cabinet rests: filters and all-passes hold
    // nothing, so that a switch back never plays what they held.
    void rest() noexcept
    {
        for (auto* f : { &crossoverLowLeft, &crossoverLowRight, &crossoverHighLeft, &crossoverHighRight })
            f->reset();

        std::fill (std::begin (rotorAllpassStates), std::end (rotorAllpassStates), AllpassState {});
    }

    // highRotor and lowRotor: the two rotor LFOs per sample (-1..1), smoothed by highSmoother
    // and lowSmoother; depth: 0..1. A one-channel signal runs the left side only.
    template <bool stereo>
    void process (float* left, float* right, int numSamples, const float* depth, const float* highRotor,
                  const float* lowRotor, OnePoleSmoother& highSmoother, OnePoleSmoother& lowSmoother) noexcept
    {
        Chains chains;
        chains.load (*this);

        for (int i = 0; i < numSamples; ++i)
        {
            highSmoother.target = highRotor[i];
            lowSmoother.target = lowRotor[i];
            const float dP = depth[i];
            const float hA = highSmoother.step();
            const float hB = lowSmoother.step();
            const float f = std::min (dP, fullEffectDepth) / fullEffectDepth;
            const float l = left[i];
            const float r = stereo ? right[i] : 0.0f;

            // The crossover in double precision; the low band goes in inverted.
            Lanes<float> x = {
                (float) crossoverHighLeft.processSample ((double) l),
                stereo ? (float) crossoverHighRight.processSample ((double) r) : 0.0f,
                -(float) crossoverLowLeft.processSample ((double) l),
                stereo ? -(float) crossoverLowRight.processSample ((double) r) : 0.0f
            };

            const Lanes<float> c = {
                highRotorCentre + highRotorSwing * hA, highRotorCentre - highRotorSwing * hA,
                lowRotorCentre + lowRotorSwing * hB, lowRotorCentre - lowRotorSwing * hB
            };

            chains.process (x, c);

            left[i] = ((rotorLevel * hA * x[0] + rotorLevel * hB * x[2]) * dP + (1.0f - dP) * l) * f + l * (1.0f - f);

            if (stereo)
                right[i] = ((-rotorLevel * hA * x[1] - rotorLevel * hB * x[3]) * dP + (1.0f - dP) * r) * f
                           + r * (1.0f - f);
        }

        chains.store (*this, stereo);
    }

private:
    // The four all-pass chains worked side by side for a run of samples: lane 0 the high band
    // left, 1 high right, 2 low left, 3 low right; y = c x + x1 - c y1 per stage. The low band
    // has one stage fewer than the high band: its lanes pass the last stage unchanged.
    struct Chains
    {
        static constexpr int sharedStages = numLowBandAllpasses;
        static constexpr int lanes = 4;

        Lanes<float> x1[numHighBandAllpasses] {}, y1[numHighBandAllpasses] {};

        // Index into rotorAllpassStates of a lane's stage k.
        static int stateIndex (int k, int lane) noexcept
        {
            return lane < 2 ? 2 * k + lane : 2 * numHighBandAllpasses + 2 * k + (lane - 2);
        }

        static bool holds (int k, int lane) noexcept { return lane < 2 || k < sharedStages; }

        void load (const RotarySpeaker& r) noexcept
        {
            for (int k = 0; k < numHighBandAllpasses; ++k)
                for (int lane = 0; lane < lanes; ++lane)
                    if (holds (k, lane))
                    {
                        x1[k][lane] = r.rotorAllpassStates[stateIndex (k, lane)].previousInput;
                        y1[k][lane] = r.rotorAllpassStates[stateIndex (k, lane)].previousOutput;
                    }
        }

        // A one-channel run leaves the right side's states as they were.
        void store (RotarySpeaker& r, bool stereo) const noexcept
        {
            for (int k = 0; k < numHighBandAllpasses; ++k)
                for (int lane = 0; lane < lanes; ++lane)
                    if (holds (k, lane) && (stereo || lane % 2 == 0))
                    {
                        r.rotorAllpassStates[stateIndex (k, lane)].previousInput = x1[k][lane];
                        r.rotorAllpassStates[stateIndex (k, lane)].previousOutput = y1[k][lane];
                    }
        }

        void process (Lanes<float>& x, Lanes<float> c) noexcept
        {
            for (int k = 0; k < sharedStages; ++k)
            {
                const Lanes<float> y = c * x + x1[k] - c * y1[k];
                x1[k] = x;
                y1[k] = y;
                x = y;
            }

            // The horn's last stage: the drum's lanes keep their input.
            constexpr int k = numHighBandAllpasses - 1;
            const Lanes<float> y = c * x + x1[k] - c * y1[k];
            x1[k] = x;
            y1[k] = y;
            x = lanes::shuffle<0, 1, 2, 3> (y, x);
        }
    };
};

} // namespace orbiflux
