#pragma once

namespace zelvora { class QV_QuadratureOsc; }
namespace orbiflux::photocell { struct CoefficientSet; }

namespace orbiflux
{

// Model of the lamp-lit photocell phase-shift network of the "68" vibe types: per side four
// transistor stages in series, each with a photocell as its variable resistor, two lamps
// driven by their own LFOs and a global feedback loop.
struct PhotocellNetwork
{
    static constexpr int numStages = 8;     // 0..3 left, 4..7 right
    static constexpr int stagesPerSide = 4;

    // One kind of first-order section for all eight stages side by side:
    // y = b0*x + b1*x1 - a1*y1 (a0 is always 1), and the stored output y1 carries 1e-18 so
    // that a decaying section never turns denormal.
    struct SectionBank
    {
        float x1[numStages] {};
        float y1[numStages] {};
        float b0[numStages] {};
        float b1[numStages] {};
        float a1[numStages] {};
    };

    float balance = 0.0f;
    float depth = 0.67f;            // 0..1; the engine sets it from the tremolo depth
    float gainRight = 0.0f, gainLeft = 0.0f;
    float wet = 1.0f;
    float crossFeed = 0.0f;
    float directWeight = 0.0f;
    float feedback = -0.53f;        // global feedback: last stage's output into each side's first

    // Photocell law R = exp (ldrExponent / ln (ldrLightScale * light + e)) ohms:
    // ldrExponent = ln (700 kOhm), the dark resistance; ldrLightScale puts full light (1) at
    // 500 Ohm (ln (6.002225 + e) = ln 700000 / ln 500).
    float ldrExponent = 13.458836f, ldrLightScale = 6.002225f;
    float darkTimeConstant = 0.085f; // seconds: the cell's response time when dark
    float timeConstantLeft = 0.0f, timeConstantRight = 0.0f;
    float lampCoefficient = 0.0f, lampDecay = 0.0f;
    float timeConstantExponent = -2.8332133f; // -ln 17 per unit of light: 85 ms dark, 5 ms at full light
    float riseLeft = 0.0f, riseRight = 0.0f;
    float photoLeft = 0.0f, photoRight = 0.0f;
    float feedbackRight = 0.0f, feedbackLeft = 0.0f;
    float decayLeft = 0.0f, decayRight = 0.0f;
    float driveLeft = 0.0f, driveRight = 0.0f;
    float lampLeft = 0.0f, lampRight = 0.0f;
    SectionBank sections[4];  // S0, S1, S2, S3 of every stage
    // Component values of each stage: resistors in ohms, capacitors in farads
    // (15 nF, 220 nF, 470 pF and 4.7 nF, the same on both sides).
    float seriesResistor = 4700.0f;
    float loadResistance = 4700.0f;
    float couplingCapacitor = 1e-6f;
    float stageCapacitors[numStages] = { 1.5e-8f, 2.2e-7f, 4.7e-10f, 4.7e-9f, 1.5e-8f, 2.2e-7f, 4.7e-10f, 4.7e-9f };
    float emitterGain = -0.9933775f; // -150/151: the inverting gain of a stage's emitter path
    float bilinearK = 0.0f;
    float stageFeedback[numStages] = {};
    float samplePeriod = 0.0f;

    // Photocell resistance of each side (ohms) at the last sample processed.
    float resistanceLeft = 0.0f, resistanceRight = 0.0f;

    // 7.5 (feedback + 1) + 1: the global feedback as the first stage's drive sees it, carried
    // to the next sample (and block) along the shortest path.
    float feedbackDriveLeft = 0.0f, feedbackDriveRight = 0.0f;

    static constexpr int vibeType = 5;
    static constexpr int chorusVibeType = 6;
    static constexpr float chorusWet = 0.5f;

    // Constants, coefficients for the unlit network and zeroed lamp, light and feedback
    // values for the rate fs. The sections' past samples are kept.
    void prepare (double fs) noexcept;

    // Dark cells and lamps as after prepare(), and the sections' past samples cleared too.
    void reset() noexcept;

    // Runs the network in place over one block and ticks the two lamp LFOs once per sample.
    // A one-channel block may pass the same pointer twice: both sides then take that channel
    // as input and it receives what the left channel of a two-channel block would.
    void process (float* left, float* right, int numSamples, int tremoloType,
                  zelvora::QV_QuadratureOsc& lampLfoLeft, zelvora::QV_QuadratureOsc& lampLfoRight,
                  int lampWave) noexcept;

    // What the lamps and cells do over a block while the network's type is not selected: the
    // lamp LFOs tick and the light loop runs exactly as in process(), so that a switch back
    // finds the cells lit as if the network had been playing. The stages are left alone.
    void keepLightLoop (int numSamples, zelvora::QV_QuadratureOsc& lampLfoLeft,
                        zelvora::QV_QuadratureOsc& lampLfoRight, int lampWave) noexcept;

    // 2^(x / ln 2) from a power-of-two table and a quartic; clamped to 2^24 and 2^-24.
    static float fastExp (float x) noexcept;

    // Natural logarithm within one ulp, for the photocell law (any float: zero, negative,
    // subnormal and non-finite arguments give what std::log gives).
    static float logarithm (float x) noexcept;

    // Resistance (ohms) of a photocell at the given light level: about 700 kOhm dark,
    // about 500 Ohm at full light.
    float photocellResistance (float light) const noexcept;

private:
    struct Workspace;
    using CoefficientSet = orbiflux::photocell::CoefficientSet;
    void load (Workspace&) const noexcept;
    void store (const Workspace&) noexcept;
    void storeCoefficients (const CoefficientSet&) noexcept;
    void loadLight (Workspace&) const noexcept;
    void storeLight (const Workspace&) noexcept;
    float lampBias() const noexcept;

    // Lamps off, cells dark, feedback at rest and the unlit coefficients.
    void darkenCells() noexcept;
};

} // namespace orbiflux
