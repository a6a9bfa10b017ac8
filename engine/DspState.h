#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include "engine/OnePoleSmoother.h"
#include "engine/QuadratureOsc.h"
#include "engine/TubeStage.h"
#include "engine/ModDelayLine.h"
#include "engine/StateVariableFilter.h"
#include "engine/PhotocellNetwork.h"

// The effect core's state: everything processEffect reads and writes from block to block.
struct DspState
{
    double dspSampleRate = 44100.0;

    OnePoleSmoother tremoloDepthSmoother, pannerDepthSmoother, tremoloValueSmoother,
                    positiveHalfSmoother, negativeHalfSmoother, pannerValueSmoother,
                    wowSmoother, pannerValue2Smoother, preGainSmoother, postGainSmoother,
                    tremoloActiveSmoother;

    juce::AudioBuffer<float> dryCopy { 2, 0 };

    // Latest modulation point, read by the editor's scope without a lock.
    std::atomic<float> scopeX { 0.0f }, scopeY { 0.0f };

    int32_t tremoloType = 0, tremoloWave = 0, pannerType = 0, pannerWave = 0;
    bool tremoloActive = false;

    TubeStage tubeLeft, tubeRight;
    ModDelayLine vibratoDelayLeft, vibratoDelayRight;
    ModDelayLine wowDelay;
    zelvora::QV_QuadratureOsc tremoloLfo, pannerLfo, pannerLfo2;
    PhotocellNetwork photocell;
    zelvora::QV_QuadratureOsc vibeLfoLeft, vibeLfoRight;
    int32_t vibeWave = 0;

    struct AllpassState { float previousInput = 0.0f, previousOutput = 0.0f; };
    AllpassState rotorAllpassStates[14] {}; // high band: 8 (L/R alternating), low band: 6

    StateVariableFilter crossoverLowLeft, crossoverLowRight, crossoverHighLeft, crossoverHighRight;
};
