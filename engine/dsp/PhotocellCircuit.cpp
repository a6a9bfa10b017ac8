/*
 * Sets the photocell network up for a sample rate and returns it to dark cells. prepare fixes the
 * rate-dependent constants and the stage capacitors, then calls darkenCells; reset clears the
 * sections' memories and calls it too. darkenCells puts lamps, cells and feedback at rest and
 * stores the section coefficients worked out with the load at its base resistance alone, so the
 * audio pass starts from a matching state.
 */
#include "engine/dsp/PhotocellNetwork.h"
#include "engine/dsp/PhotocellCircuit.h"

namespace orbiflux
{

// The network's set-up: its constants for a sample rate, and dark cells with the unlit
// network's coefficients. The audio pass is in PhotocellNetwork.cpp.

using namespace orbiflux::photocell;

namespace
{
    // Lamp: a one-pole glow with a 12 ms time constant.
    constexpr double lampTimeConstantSeconds = 0.012;
}

void PhotocellNetwork::prepare (double fs) noexcept
{
    samplePeriod = (float) (1.0 / fs);
    const float t = samplePeriod;

    ldrExponent = 13.458836f;
    ldrLightScale = 6.002225f;
    darkTimeConstant = 0.085f;
    timeConstantExponent = -2.8332133f;

    // Lamp smoothing t / (tau + t): at 48 kHz, 2.08e-5 / 0.0120208 gives about 0.00173 per sample.
    lampCoefficient = (float) ((double) t / (lampTimeConstantSeconds + (double) t));
    lampDecay = 1.0f - lampCoefficient;

    gainLeft = gainRight = 1.0f;

    bilinearK = (float) (2.0 * fs);
    emitterGain = -0.9933775f;
    seriesResistor = loadBaseResistance;
    loadResistance = loadBaseResistance;
    couplingCapacitor = 1e-6f;

    constexpr float capacitors[stagesPerSide] = { 1.5e-8f, 2.2e-7f, 4.7e-10f, 4.7e-9f };
    // j % stagesPerSide gives both sides the same four capacitors.
    for (int j = 0; j < numStages; ++j)
        stageCapacitors[j] = capacitors[j % stagesPerSide];

    // Reads samplePeriod and stageCapacitors, so it must come after they are set here.
    darkenCells();
}

void PhotocellNetwork::reset() noexcept
{
    for (auto& bank : sections)
        for (int j = 0; j < numStages; ++j)
            bank.x1[j] = bank.y1[j] = 0.0f;

    darkenCells();
}

void PhotocellNetwork::darkenCells() noexcept
{
    const float t = samplePeriod;
    timeConstantLeft = timeConstantRight = darkTimeConstant;
    // Rise and decay both start at the dark time constant; the pass replaces them after its first
    // sample.
    const float darkStep = 1.0f - t / (darkTimeConstant + t);
    riseLeft = riseRight = decayLeft = decayRight = darkStep;

    driveLeft = driveRight = 0.0f;
    lampLeft = lampRight = 0.0f;
    photoLeft = photoRight = 0.0f;
    feedbackLeft = feedbackRight = 0.0f;
    // 7.5 (0 + 1) + 1 = 8.5, the first drive with no feedback.
    feedbackDriveLeft = feedbackDriveRight = restingFeedbackDrive;
    for (auto& s : stageFeedback)
        s = 0.0f;

    resistanceLeft = resistanceRight = 0.0f;

    StageDesign design;
    for (int j = 0; j < stageCount; ++j)
        design.prototype[j] = stagePrototype (stageCapacitors[j], couplingCapacitor, emitterGain, bilinearK);
    design.seriesResistor = seriesResistor;
    design.emitterGain = emitterGain;
    design.feedback = feedback;

    CoefficientSet unlit;
    computeCoefficients (design, splat (loadBaseResistance), unlit);
    storeCoefficients (unlit);
}

} // namespace orbiflux
