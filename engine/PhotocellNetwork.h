#pragma once

namespace zelvora { class QV_QuadratureOsc; }

// One first-order IIR section: y = b0*x + b1*x1 - a1*y1.
struct FirstOrderSection
{
    float x1 = 0.0f, y1 = 0.0f, b0 = 0.0f, b1 = 0.0f, a0 = 1.0f, a1 = 0.0f;
};

// Model of the lamp-lit photocell phase-shift network of the "68" vibe types: per side four
// transistor stages in series, each with a photocell as its variable resistor.
struct PhotocellNetwork
{
    float balance = 0.0f;
    float depth = 0.67f;
    float gainRight = 0.0f, gainLeft = 0.0f;
    float wet = 1.0f;
    float crossFeed = 0.0f;
    float directWeight = 0.0f;
    float feedback = -0.53f;
    float ldrExponent = 13.458836f, ldrLightScale = 6.002225f;
    float darkTimeConstant = 0.085f;
    float timeConstantLeft = 0.0f, timeConstantRight = 0.0f;
    float lampCoefficient = 0.0f, lampDecay = 0.0f;
    float timeConstantExponent = -2.8332133f;
    float riseLeft = 0.0f, riseRight = 0.0f;
    float photoLeft = 0.0f, photoRight = 0.0f;
    float feedbackRight = 0.0f, feedbackLeft = 0.0f;
    float decayLeft = 0.0f, decayRight = 0.0f;
    float driveLeft = 0.0f, driveRight = 0.0f;
    float lampLeft = 0.0f, lampRight = 0.0f;
    FirstOrderSection sections[4][8] {}; // [S0..S3][stage 0..3 left, 4..7 right]
    float seriesResistor = 4700.0f;
    float loadResistance = 4700.0f;
    float couplingCapacitor = 1e-6f;
    float stageCapacitors[8] = { 1.5e-8f, 2.2e-7f, 4.7e-10f, 4.7e-9f, 1.5e-8f, 2.2e-7f, 4.7e-10f, 4.7e-9f };
    float emitterGain = -0.9933775f;
    float bilinearK = 0.0f;
    float stageFeedback[8] = {};
    float samplePeriod = 0.0f;

    void prepare (double fs) noexcept;

    // Runs the network in place over one block (left == right for a one-channel block).
    void process (float* left, float* right, int numSamples, int tremoloType,
                  zelvora::QV_QuadratureOsc& lampLfoLeft, zelvora::QV_QuadratureOsc& lampLfoRight,
                  int lampWave) noexcept;

    static float fastExp (float x) noexcept;
};
