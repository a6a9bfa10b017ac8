#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <cstdint>
#include <memory>

#include "engine/dsp/DspState.h"
#include "engine/dsp/ModDelayLine.h"
#include "engine/dsp/OnePoleSmoother.h"

namespace orbiflux
{
    // What the effect takes from its controls, in the units its circuits work in, set to the
    // controls' defaults. Types and shapes must lie in their ranges; rates and levels may be
    // anything (a rate that is not a number stands still, one beyond what an LFO can follow is
    // held at its limit).
    struct EffectSettings
    {
        int32_t tremoloType = tubeTremolo;  // TremoloType
        int32_t tremoloWave = 0;            // LFO shape, 0 to numWaveShapes - 1
        float tremoloRate = 0.1f;           // Hz
        float tremoloDepth = 0.0f;          // 0 to 1; at or below 0.01 the section is left out

        int32_t pannerType = panner;        // PannerType
        int32_t pannerWave = 0;
        float pannerRate = 0.1f;            // Hz; the rotary's low rotor turns a little slower
        float pannerDepth = 0.0f;           // 0 to 1

        float mix = 1.0f;                   // 0 dry to 1 wet, equal power
        float inputGainDb = 0.0f;           // at or below -100 dB: silence
        float outputGainDb = 0.0f;
        bool hq = false;                    // the circuits at twice the rate
    };

    // The latest modulation point: x the panner's, y the tremolo's (inverted), each scaled by
    // its depth.
    struct ScopePoint { float x, y; };

    // The sound of the plug-in on one or two channels, with nothing of a plug-in around it:
    // input gain, the tremolo and panner sections, output gain, optionally at twice the rate
    // (HQ), and the equal-power dry/wet mix. It knows no parameters, host, tempo or files: the
    // processor turns those into settings and hands its blocks on.
    //
    // prepare runs off the audio thread; update and process run on it and never allocate for
    // blocks up to the size prepare was given, HQ switches included.
    class ModulationEffect
    {
    public:
        ModulationEffect();

        // For blocks of up to maxBlockSize samples at the host rate: sizes everything
        // block-sized, and the first time and whenever the rate changes rebuilds the DSP state
        // (see rebuild). True when it rebuilt: the settings are then to be given again.
        bool prepare (double hostRate, int maxBlockSize);

        // Sets the DSP state up for the rate its circuits run at (the host rate, twice that
        // under HQ): delay lines, smoothing times, tube stages, LFO rates, filters.
        void rebuild (double rate);

        // Switches HQ; a switch clears the oversampler and rebuilds the DSP state at the new
        // rate. True when it switched.
        bool setHq (bool on);

        // New settings: HQ first (as setHq), then every type, rate and target.
        void update (const EffectSettings& settings);

        // One block in place on its first numEffectChannels (1 or 2) channels: a dry copy, the
        // effect (processCore), then the dry/wet mix at the host rate. With one effect channel,
        // any further channel of the buffer takes the effect's output, unmixed.
        void process (juce::AudioBuffer<float>& buffer, int numEffectChannels);

        // The effect without the dry/wet mix, on a block of one or two channels: a one-channel
        // block runs the left chain alone.
        void processCore (const juce::dsp::ProcessContextReplacing<float>& context);

        // Clears the oversampler's filters.
        void reset();

        // The delay HQ adds, rounded to whole samples (ties to even); 0 while HQ is off.
        int latency() const noexcept;

        // The rate the circuits run at.
        double dspRate() const noexcept { return hqActive ? sampleRate * 2.0 : sampleRate; }

        // Starts the cycle of the tremolo's or the panner's LFO again, or of both (transport
        // start, song start, note-division boundaries). The lamp LFOs and the rotary's low
        // rotor run on.
        void restartTremoloLfo() noexcept { dsp.tremoloLfo.resetPhase(); }
        void restartPannerLfo() noexcept { dsp.pannerLfo.resetPhase(); }
        void restartLfos() noexcept
        {
            restartTremoloLfo();
            restartPannerLfo();
        }

        // Where the last block left the modulation; safe to read from any thread while blocks
        // run.
        ScopePoint scopePoint() const noexcept
        {
            return { dsp.scopeX.load (std::memory_order_relaxed), dsp.scopeY.load (std::memory_order_relaxed) };
        }

        //==============================================================================
        // The state, open to tests, and to the processor, which shows what tests read of it
        // under the same names.
        std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
        bool hqActive = false;
        DspState dsp;
        OnePoleSmoother mixSmoother, inputGainSmoother, outputGainSmoother;

        // The block before the effect, and the lines that delay it by the oversampler's latency
        // under HQ so that dry and wet line up.
        juce::AudioBuffer<float> dryBuffer;
        ModDelayLine dryDelayLeft, dryDelayRight;

        double sampleRate = 44100.0;    // the host rate of the last prepare
        int blockSize = 32;             // the largest block of the last prepare

    private:
        bool prepared = false;

        JUCE_DECLARE_NON_COPYABLE (ModulationEffect)
    };
}
