#pragma once

#include "engine/dsp/Lanes.h"
#include "engine/dsp/PhotocellNetwork.h"

// The circuit of the photocell network's transistor stages as first-order sections, and the
// sections' coefficients for a setting of the photocells: the prototypes' constant parts from
// the component values, their bilinear transform, and what the fast pass derives from the
// result for its short path from one stage's drive to the next.
//
// The coefficients follow the cells every fourth sample, so this runs inside the audio pass
// (PhotocellNetwork.cpp) as well as at set-up (PhotocellCircuit.cpp); it is all inline, which
// keeps it inside the pass's loops.
//
// The two sides of the network run the same arithmetic on different data, so the pass steps
// them together in vector registers (see Lanes.h). Lamps and cells hold { left, right, left,
// right }. The stages hold two of their four first-order sections per register: { left,
// right } of one section in the low half and of another in the high half, so that the
// sections' arithmetic fills all four lanes.
namespace orbiflux::photocell
{
    using Pair = Lanes<float>;
    using PairBits = LaneBits<float>;
    using lanes::splat, lanes::shuffle;

    inline Pair pairOf (float left, float right) noexcept { return Pair { left, right, left, right }; }

    inline Pair swapHalves (Pair a) noexcept { return shuffle<2, 3, 0, 1> (a, a); }            // { a.high | a.low }
    inline Pair otherSide (Pair a) noexcept { return shuffle<1, 0, 3, 2> (a, a); }             // { right, left, ... } from { left, right, ... }
    inline Pair lowHalves (Pair a) noexcept { return shuffle<0, 1, 0, 1> (a, a); }             // { a.low | a.low }
    inline Pair highHalves (Pair a) noexcept { return shuffle<2, 3, 2, 3> (a, a); }            // { a.high | a.high }
    inline Pair joinHalves (Pair low, Pair high) noexcept { return shuffle<0, 1, 2, 3> (low, high); } // { low.low | high.high }

    // { a.low | 0 }
    inline Pair lowHalfOnly (Pair a) noexcept
    {
        return (Pair) ((PairBits) a & PairBits { -1, -1, 0, 0 });
    }

    // Base resistance in series with every photocell (ohms).
    constexpr float loadBaseResistance = 4700.0f;

    // Transistor stage: the signal rides on a 0..15 V swing around its midpoint, and the
    // stage's transfer is (t - (0.8 - 0.8 / (t + 1))) * 0.13333334 - 0.90588 for a drive t.
    constexpr float stageSwingVolts = 15.0f;
    constexpr float stageHalfSwing = 7.5f;
    constexpr float stageKnee = 0.8f;
    constexpr float stageOutputScale = 0.13333334f;
    constexpr float stageOutputOffset = 0.90588f;

    // The pass works with z = t + 1 (clamped to 1..16), where the transfer is
    // curveLinear * z - curveOffset + curveHyperbolic / z.
    constexpr float curveLinear = stageOutputScale;
    constexpr float curveOffset = (1.0f + stageKnee) * stageOutputScale + stageOutputOffset;
    constexpr float curveHyperbolic = stageKnee * stageOutputScale;
    constexpr float lowestDrive = 1.0f;
    constexpr float highestDrive = stageSwingVolts + 1.0f;

    // z = 7.5 (s + 1) + 1 for a stage output sum s
    constexpr float driveOrigin = stageHalfSwing + 1.0f;

    // The first stage's drive from the global feedback while the stages rest (no feedback).
    constexpr float restingFeedbackDrive = stageHalfSwing + 1.0f;

    // The stage transfer for a drive z.
    inline Pair stageOutput (Pair z) noexcept
    {
        return splat (curveLinear) * z - splat (curveOffset) + splat (curveHyperbolic) / z;
    }

    constexpr int stageCount = PhotocellNetwork::stagesPerSide;

    //==============================================================================
    // The section coefficients of all stages for one setting of the photocells.
    struct CoefficientSet
    {
        // One stage's coefficients. P holds sections S0 | S2, Q holds S1 | S3, each section as
        // y = b0 x + b1 x1 - a1 y1. The rest serves the short path to the next stage's drive:
        // with c the sections' terms of the past samples and e the emitter feedback, the next
        // drive is slope z + curve / z + 7.5 (b0(S1) c0 + c1 + b0(S1) c2 + c3 + emitterPath e) + offset.
        struct Stage
        {
            Pair b0P, b1P, a1P, b0Q, b1Q, a1Q;
            Pair s1Gain;      // b0 of S1
            Pair emitterPath; // b0 of S1 times b0 of S0
            Pair slope, curve, offset;
        };

        Stage stage[stageCount];

        // The global feedback as the next sample's first drive sees it, 7.5 (feedback S1 + 1) + 1,
        // from the last stage's drive z: feedbackSlope z + feedbackCurve / z
        // + feedbackScale (S1 without its input x) + feedbackOffset, feedbackScale = 7.5 feedback.
        Pair feedbackSlope, feedbackCurve, feedbackOffset, feedbackScale;
    };

    // Per stage, the prototypes' constant parts in the P and Q layout; the capacitances come
    // multiplied by the bilinear transform's K, since every s term meets it.
    struct StagePrototype
    {
        Pair capacitanceKP, numeratorConstantP, denominatorConstantP; // K {Cj | Cser}, {g (Cj/Cc + 1) | 0}, {Cj/Cc + 1 | 1}
        Pair capacitanceKQ, denominatorConstantQ;                     // K {Cc | Cj}, {Cc/Cj + 1 | Cj/Cc + 1}
    };

    // A stage's prototype from its capacitor Cj, the coupling capacitor Cc, the emitter path's
    // gain g and the bilinear transform's K (the capacitors are the same on both sides).
    inline StagePrototype stagePrototype (float cj, float cc, float emitterGain, float bilinearK) noexcept
    {
        const float stageRatio = cj / cc + 1.0f;
        StagePrototype proto;
        proto.capacitanceKP = Pair { cj, cj, cj * cc / (cj + cc), cj * cc / (cj + cc) } * splat (bilinearK);
        proto.numeratorConstantP = Pair { emitterGain * stageRatio, emitterGain * stageRatio, 0.0f, 0.0f };
        proto.denominatorConstantP = Pair { stageRatio, stageRatio, 1.0f, 1.0f };
        proto.capacitanceKQ = Pair { cc, cc, cj, cj } * splat (bilinearK);
        proto.denominatorConstantQ = Pair { cc / cj + 1.0f, cc / cj + 1.0f, stageRatio, stageRatio };
        return proto;
    }

    // Each section H(s) = (A s + B) / (D s + E) goes through the bilinear transform
    // s = K (1 - 1/z) / (1 + 1/z): q = 1 / (D K + E), b0 = (A K + B) q, b1 = (B - A K) q,
    // a1 = (E - D K) q. Here with A K and D K given.
    inline void bilinear (Pair ak, Pair b, Pair dk, Pair e, Pair& b0, Pair& b1, Pair& a1) noexcept
    {
        const Pair q = splat (1.0f) / (dk + e);
        b0 = (ak + b) * q;
        b1 = (b - ak) * q;
        a1 = (e - dk) * q;
    }

    // What the coefficients are worked out from besides the photocells: the stages' prototypes,
    // the series resistor R1, the emitter path's gain g and the global feedback.
    struct StageDesign
    {
        StagePrototype prototype[stageCount];
        float seriesResistor, emitterGain, feedback;
    };

    // Section coefficients for the load resistors R2 of both sides. Design is a StageDesign or
    // anything with its fields (the audio pass keeps them among its own).
    template <typename Design>
    inline void computeCoefficients (const Design& design, Pair load, CoefficientSet& out) noexcept
    {
        const auto& prototype = design.prototype;
        const float feedback = design.feedback;
        const Pair r1 = splat (design.seriesResistor);
        const Pair g = splat (design.emitterGain);
        const Pair sum = r1 + load;

        // S0 = (g R2 Cj s + g (Cj/Cc + 1)) / ((R1 + R2) Cj s + Cj/Cc + 1)
        // S2 = g (R1/R2) (R1 + R2) Cser s / ((R1 + R2) Cser s + 1)
        // S1 = (R2 Cc s + 1) / (R2 Cc s + Cc/Cj + 1)
        // S3 = (R1 Cj s + 1) / ((R1 + R2) Cj s + Cj/Cc + 1)
        const Pair numeratorP = joinHalves (g * load, g * (r1 / load) * sum); // times {Cj | Cser}
        const Pair numeratorQ = joinHalves (load, r1);                       // times {Cc | Cj}
        const Pair denominatorQ = joinHalves (load, sum);                    // times {Cc | Cj}

        for (int j = 0; j < stageCount; ++j)
        {
            const auto& proto = prototype[j];
            auto& c = out.stage[j];

            bilinear (numeratorP * proto.capacitanceKP, proto.numeratorConstantP, sum * proto.capacitanceKP,
                      proto.denominatorConstantP, c.b0P, c.b1P, c.a1P);
            bilinear (numeratorQ * proto.capacitanceKQ, splat (1.0f), denominatorQ * proto.capacitanceKQ,
                      proto.denominatorConstantQ, c.b0Q, c.b1Q, c.a1Q);

            // The stage output sum S1 + S3 is (b0(S1) (b0(S0) + b0(S2)) + b0(S3)) x + (the past);
            // its drive is 7.5 (that + 1) + 1, and x comes from z as in stageOutput.
            c.s1Gain = lowHalves (c.b0Q);
            c.emitterPath = c.s1Gain * lowHalves (c.b0P);
            const Pair s1Slope = c.s1Gain * (c.b0P + swapHalves (c.b0P));
            const Pair p = (s1Slope + highHalves (c.b0Q)) * splat (stageHalfSwing);
            c.slope = p * splat (curveLinear);
            c.curve = p * splat (curveHyperbolic);
            c.offset = splat (driveOrigin) - p * splat (curveOffset);

            if (j == stageCount - 1)
            {
                const Pair a = splat (feedback * stageHalfSwing) * s1Slope;
                out.feedbackSlope = a * splat (curveLinear);
                out.feedbackCurve = a * splat (curveHyperbolic);
                out.feedbackOffset = splat (driveOrigin) - a * splat (curveOffset);
                out.feedbackScale = splat (feedback * stageHalfSwing);
            }
        }
    }
}
