#include "engine/dsp/ModulationEffect.h"
#include "engine/dsp/Pi.h"
#include "engine/dsp/TubeTremolo.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The sound of the plug-in: input gain, the tremolo section (two tube stages, two vibrato
// delays and the photocell network), the panner section (equal-power panner, rotary speaker,
// wow/flutter), post-gain and output gain, optionally at twice the host rate.
//
// A one-channel block runs the left chain only: every gain is applied once and every
// per-side block of the left side processes the single channel. Where a type's output is a
// blend of both sides (Chorus Vibe), the right delay line runs in parallel on the same
// input; Wow/Flutter, whose left side is the undelayed mono sum, gives the delayed side.

namespace orbiflux
{

namespace
{
    // Smoothing times. 10 ms is written as the single-precision product 10 * 0.001.
    constexpr float shortSmoothingSeconds = 0.010000001f;
    constexpr float gainSmoothingSeconds = 0.1f;

    constexpr double dryDelayMs = 10.0;

    constexpr float tremoloLfoStartHz = 1.0f;
    constexpr float vibeLfoLeftStartHz = 4.4f;
    constexpr float vibeLfoRightStartHz = 4.51f;

    constexpr float tremoloActiveThreshold = 0.01f;
    constexpr float gainFloorDb = -100.0f;

    // A host may send any tempo and time signature. Beyond this the LFOs would turn a whole
    // table per sample or more, which is no longer a modulation; musical settings stay far
    // below (300 bpm at a 1/32 triplet is 60 Hz).
    constexpr float maxLfoHz = 1000.0f;

    float usableLfoRate (float hz) noexcept
    {
        if (std::isnan (hz))
            return 0.0f;

        return juce::jlimit (-maxLfoHz, maxLfoHz, hz);
    }

    // The post-gain pass mixes in the dry copy with the weight cos(pi / 2) of a fully wet
    // equal-power mix, as single-precision arithmetic gives it.
    constexpr float fixedMixDryWeight = -4.371139e-08f;

    const float preGainActive = std::pow (10.0f, -0.6f);   // -12 dB into the tube stages
    const float preGainInactive = std::pow (10.0f, 0.0f);
    const float postGainActive = std::pow (10.0f, 0.5f);   // +10 dB after the panner
    const float postGainInactive = std::pow (10.0f, 0.15f); // +3 dB with the tremolo off

    // The gain passes work in chunks of this many samples with their gain steps on the stack,
    // and the main loop hands chunks of this many from the tremolo to the panner section.
    constexpr int gainChunk = 64;
    constexpr int mainChunk = 64;

    using ChunkControls = TubeControls<mainChunk>;

    // Per-sample values the tremolo pass hands to the panner pass.
    struct PannerInputs
    {
        float depth[mainChunk];     // dP
        float value[mainChunk];     // p1, the panner LFO
        float lowRotor[mainChunk];  // p2, the second panner LFO
        float wow[mainChunk];       // the unipolar panner LFO (held random for the Random shape)
    };

    // LFO ticks, the tremolo type and the tube stages for one chunk; the panner LFO values
    // are collected for the panner pass. The controls of the whole chunk are worked out before
    // the tube stages run, which lets the two long chains of work overlap.
    template <bool stereo>
    void runTremoloSection (DspState& d, float* left, float* right, const float* dryLeft, const float* dryRight,
                            int numSamples, PannerInputs& panner, ScopePoint& scope) noexcept
    {
        ChunkControls controls;
        const int tremoloType = d.tremoloType;
        const int tremoloWave = d.tremoloWave;
        const int pannerWave = d.pannerWave;
        const bool invertIntoTube = tremoloType == orbiflux::tubeTremolo || tremoloType == orbiflux::harmonicTremolo;
        constexpr int randomShape = zelvora::QV_QuadratureOsc::randomShape;

        // Depths and the tremolo crossfade mostly sit still; a smoother at rest is not stepped.
        const bool tremoloDepthSettled = hasSettled (d.tremoloDepthSmoother);
        const bool pannerDepthSettled = hasSettled (d.pannerDepthSmoother);

        for (int i = 0; i < numSamples; ++i)
        {
            d.tremoloLfo.tickLinear (tremoloWave);
            d.pannerLfo.tickLinear (pannerWave);
            d.pannerLfo2.tickLinear (pannerWave);

            const float dT = tremoloDepthSettled ? d.tremoloDepthSmoother.state : d.tremoloDepthSmoother.step();
            const float dP = pannerDepthSettled ? d.pannerDepthSmoother.state : d.pannerDepthSmoother.step();

            const auto o = (float) d.tremoloLfo.output;
            const auto p1 = (float) d.pannerLfo.output;

            // The held random value changes at the wrap in this very tick, so the types that
            // read it follow a new value one sample before those that read the output.
            const double h = tremoloWave == randomShape ? d.tremoloLfo.heldRandom : d.tremoloLfo.output;
            const double q = pannerWave == randomShape ? d.pannerLfo.heldRandom : d.pannerLfo.output;

            d.tremoloValueSmoother.target = (float) ((h + 1.0) * 0.5);
            d.positiveHalfSmoother.target = std::max (o, 0.0f);
            d.negativeHalfSmoother.target = std::max (-o, 0.0f);

            panner.depth[i] = dP;
            panner.value[i] = p1;
            panner.wow[i] = (float) ((q + 1.0) * 0.5);
            panner.lowRotor[i] = (float) d.pannerLfo2.output;

            scope = { p1 * dP, -o * dT };

            float l = left[i];
            float r = stereo ? right[i] : 0.0f;

            switch (tremoloType)
            {
                case orbiflux::tubeTremolo:
                {
                    TubeTremolo::process (controls, i, d.tremoloValueSmoother, dT);
                    break;
                }

                case orbiflux::harmonicTremolo:
                {
                    HarmonicTremolo::process (controls, i, d.negativeHalfSmoother, d.positiveHalfSmoother, dT);
                    break;
                }

                case orbiflux::vibrato:
                case orbiflux::chorusVibe:
                case orbiflux::harmonicVibe:
                {
                    float pos = d.positiveHalfSmoother.step();
                    float neg;

                    if (tremoloType == orbiflux::harmonicVibe)
                    {
                        // The controls follow the first step, the delays the second.
                        const float pos1 = pos;
                        pos = d.positiveHalfSmoother.step();
                        const float n1 = d.negativeHalfSmoother.step();
                        neg = d.negativeHalfSmoother.step();
                        HarmonicTremolo::setControls (controls, i, dT, n1, pos1);
                    }
                    else
                    {
                        neg = d.negativeHalfSmoother.step();
                        controls.setDefault (i);
                    }

                    d.vibrato.processSample<stereo> (l, r, pos * dT, neg * dT, tremoloType == orbiflux::chorusVibe);
                    break;
                }

                default: // the photocell types: the network has already run over the block
                    controls.setDefault (i);
                    break;
            }

            left[i] = l;
            if (stereo)
                right[i] = r;
        }

        // Tube stages, crossfaded with the dry copy as the tremolo switches on and off.
        const bool crossfadeSettled = hasSettled (d.tremoloActiveSmoother);

        for (int i = 0; i < numSamples; ++i)
        {
            const float m = crossfadeSettled ? d.tremoloActiveSmoother.state : d.tremoloActiveSmoother.step();
            if (stereo)
            {
                controls.applyTo (d.tube, i);
                float tubeL = invertIntoTube ? -left[i] : left[i];
                float tubeR = invertIntoTube ? -right[i] : right[i];
                d.tube.process (tubeL, tubeR);
                left[i] = tubeL * m + dryLeft[i] * (1.0f - m);
                right[i] = tubeR * m + dryRight[i] * (1.0f - m);
            }
            else
            {
                controls.applyTo (d.tube.left, i);
                left[i] = d.tube.processLeft (invertIntoTube ? -left[i] : left[i]) * m + dryLeft[i] * (1.0f - m);
            }
        }
    }

    // The panner section for one chunk: the selected type's circuit. Every LFO target is
    // written, used or not, so that a type switched to later starts from where the LFOs are;
    // the circuit writes its own per sample, the others need only the chunk's last value.
    template <bool stereo>
    void runPannerSection (DspState& d, float* left, float* right, int numSamples, const PannerInputs& in) noexcept
    {
        // Blocks that the current type does not use follow the input or rest (see
        // processCore), so that the audio they held is never heard again.
        if (d.pannerType != orbiflux::rotary)
            d.rotary.rest();

        if (d.pannerType != orbiflux::wowFlutter)
            d.wowFlutter.follow<stereo> (left, right, numSamples);

        switch (d.pannerType)
        {
            case orbiflux::panner:
                d.panner.process<stereo> (left, right, numSamples, in.depth, in.value, d.pannerValueSmoother);
                break;

            case orbiflux::rotary:
                d.rotary.process<stereo> (left, right, numSamples, in.depth, in.value, in.lowRotor,
                                          d.pannerValueSmoother, d.pannerValue2Smoother);
                break;

            default:
                d.wowFlutter.process<stereo> (left, right, numSamples, in.depth, in.wow, d.wowSmoother);
                break;
        }

        const int last = numSamples - 1;
        d.pannerValueSmoother.target = in.value[last];
        d.wowSmoother.target = in.wow[last];
        d.pannerValue2Smoother.target = in.lowRotor[last];
    }

    template <bool stereo>
    void runMainLoop (DspState& d, float* left, float* right, int numSamples) noexcept
    {
        const float* dryLeft = d.dryCopy.getReadPointer (0);
        const float* dryRight = d.dryCopy.getReadPointer (1);
        PannerInputs pannerInputs;
        ScopePoint scope {};

        for (int start = 0; start < numSamples; start += mainChunk)
        {
            const int n = std::min (mainChunk, numSamples - start);
            runTremoloSection<stereo> (d, left + start, right + start, dryLeft + start, dryRight + start,
                                       n, pannerInputs, scope);
            runPannerSection<stereo> (d, left + start, right + start, n, pannerInputs);
        }

        if (numSamples > 0)
        {
            d.scopeX.store (scope.x, std::memory_order_relaxed);
            d.scopeY.store (scope.y, std::memory_order_relaxed);
        }
    }
}

ModulationEffect::ModulationEffect()
    : oversampler (std::make_unique<juce::dsp::Oversampling<float>> (
          2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false))
{
}

bool ModulationEffect::prepare (double hostRate, int maxBlockSize)
{
    blockSize = juce::jmax (1, maxBlockSize);
    oversampler->initProcessing ((size_t) blockSize);

    // Room for the largest block up front, so that blocks of any size up to it never allocate
    // on the audio thread (the effect core sees twice the samples while HQ is on).
    dryBuffer.setSize (2, blockSize, false, false, true);
    dsp.dryCopy.setSize (2, 2 * blockSize, false, false, true);

    // The delay lines get room for the HQ rate now, so switching HQ on inside a block
    // rebuilds them without allocating on the audio thread.
    const double highestDspRate = 2.0 * hostRate;
    dryDelayLeft.reserve (highestDspRate, dryDelayMs);
    dryDelayRight.reserve (highestDspRate, dryDelayMs);
    dsp.vibrato.reserve (highestDspRate);
    dsp.wowFlutter.reserve (highestDspRate);

    const bool rateChanged = sampleRate != hostRate;

    // The new rate is stored before the rebuild: rebuild (the mix smoother under HQ) and an
    // HQ switch afterwards both derive the DSP rate from it.
    sampleRate = hostRate;

    if (prepared && ! rateChanged)
        return false;

    prepared = true;
    rebuild (dspRate());
    return true;
}

void ModulationEffect::rebuild (double fs)
{
    const double mixRate = hqActive ? sampleRate : fs; // the mix runs at the host rate

    dryDelayLeft.prepare (fs, dryDelayMs);
    dryDelayRight.prepare (fs, dryDelayMs);

    mixSmoother.setup (mixRate, shortSmoothingSeconds);
    inputGainSmoother.setup (fs, shortSmoothingSeconds);
    outputGainSmoother.setup (fs, shortSmoothingSeconds);

    dsp.dspSampleRate = fs;
    dsp.dryCopy.setSize (2, 2 * blockSize, false, false, true);

    for (auto* s : { &dsp.tremoloDepthSmoother, &dsp.pannerDepthSmoother, &dsp.tremoloValueSmoother,
                     &dsp.positiveHalfSmoother, &dsp.negativeHalfSmoother, &dsp.pannerValueSmoother,
                     &dsp.pannerValue2Smoother })
        s->setup (fs, shortSmoothingSeconds);

    for (auto* s : { &dsp.preGainSmoother, &dsp.postGainSmoother, &dsp.tremoloActiveSmoother })
        s->setup (fs, gainSmoothingSeconds);

    dsp.wowSmoother.setup (fs, WowFlutter::smoothingSeconds);

    dsp.tube.prepare ((int) fs);

    const std::pair<zelvora::QV_QuadratureOsc*, float> lfos[] = {
        { &dsp.tremoloLfo, tremoloLfoStartHz }, { &dsp.pannerLfo, tremoloLfoStartHz },
        { &dsp.pannerLfo2, tremoloLfoStartHz }, { &dsp.vibeLfoLeft, vibeLfoLeftStartHz },
        { &dsp.vibeLfoRight, vibeLfoRightStartHz }
    };

    for (auto& [lfo, hz] : lfos)
    {
        lfo->setSampleRate (fs);
        lfo->setFrequency (hz);
    }

    dsp.vibrato.prepare (fs);
    dsp.wowFlutter.prepare (fs);

    dsp.photocell.prepare (fs);

    dsp.rotary.prepare (fs);
}

bool ModulationEffect::setHq (bool on)
{
    if (on == hqActive)
        return false;

    hqActive = on;
    oversampler->reset();
    rebuild (dspRate());
    return true;
}

void ModulationEffect::update (const EffectSettings& settings)
{
    setHq (settings.hq);

    dsp.tremoloType = settings.tremoloType;
    dsp.tremoloWave = settings.tremoloWave;
    dsp.vibeWave = dsp.tremoloWave;
    dsp.pannerType = settings.pannerType;
    dsp.pannerWave = settings.pannerWave;

    const float tremoloRate = usableLfoRate (settings.tremoloRate);
    dsp.tremoloLfo.setFrequency (tremoloRate);
    dsp.vibeLfoLeft.setFrequency (tremoloRate);
    dsp.vibeLfoRight.setFrequency (tremoloRate);

    const float tremoloDepth = settings.tremoloDepth;
    dsp.tremoloActive = tremoloDepth > tremoloActiveThreshold;
    dsp.tremoloActiveSmoother.target = dsp.tremoloActive ? 1.0f : 0.0f;
    dsp.tremoloDepthSmoother.target = tremoloDepth;
    dsp.photocell.depth = tremoloDepth;

    const float pannerRate = usableLfoRate (settings.pannerRate);
    dsp.pannerLfo.setFrequency (pannerRate);
    dsp.pannerLfo2.setFrequency (pannerRate - RotarySpeaker::lowRotorOffsetHz);

    dsp.pannerDepthSmoother.target = settings.pannerDepth;
    mixSmoother.target = settings.mix;

    const auto gainFromDb = [] (float dB) { return dB > gainFloorDb ? std::pow (10.0f, dB * 0.05f) : 0.0f; };
    inputGainSmoother.target = gainFromDb (settings.inputGainDb);
    outputGainSmoother.target = gainFromDb (settings.outputGainDb);
}

void ModulationEffect::reset()
{
    oversampler->reset();
}

int ModulationEffect::latency() const noexcept
{
    return hqActive ? (int) std::nearbyint ((double) oversampler->getLatencyInSamples()) : 0;
}

void ModulationEffect::process (juce::AudioBuffer<float>& buffer, int numEffectChannels)
{
    const ScopedFlushDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numChannels == 0)
        return;

    // The dry copy (a buffer marked clear gives a copy marked clear).
    dryBuffer.makeCopyOf (buffer, true);

    // The effect: both channels, or channel 0 alone, copied to any further channels before
    // the mix.
    const bool twoChannels = numEffectChannels >= 2 && numChannels >= 2;
    const int effectChannels = twoChannels ? 2 : 1;

    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto effectBlock = block.getSubsetChannelBlock (0, (size_t) effectChannels);
        processCore (juce::dsp::ProcessContextReplacing<float> (effectBlock));
    }

    if (! twoChannels)
        for (int ch = 1; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, numSamples);

    // Equal-power dry/wet mix at the host rate. Under HQ the dry path is delayed by the
    // oversampler's latency so that dry and wet line up.
    float* wet[2] = { buffer.getWritePointer (0), twoChannels ? buffer.getWritePointer (1) : nullptr };
    const float* dry[2] = { dryBuffer.getReadPointer (0), twoChannels ? dryBuffer.getReadPointer (1) : nullptr };
    ModDelayLine* dryLines[2] = { &dryDelayLeft, &dryDelayRight };

    const float delay = hqActive ? oversampler->getLatencyInSamples() : 0.0f;
    const bool linesReady = dryDelayLeft.length > 0 && dryDelayRight.length > 0;
    const bool delayDry = hqActive && linesReady;

    constexpr int mixChunk = 64;
    float wetGains[mixChunk], dryGains[mixChunk], delayedDry[mixChunk];
    float lastMix = std::numeric_limits<float>::quiet_NaN();
    float wetGain = 0.0f, dryGain = 1.0f;

    for (int start = 0; start < numSamples; start += mixChunk)
    {
        const int n = juce::jmin (mixChunk, numSamples - start);
        const bool mixSettled = hasSettled (mixSmoother);

        for (int i = 0; i < n; ++i)
        {
            const float m = mixSettled ? mixSmoother.state : mixSmoother.step();

            // While the mix stands still the angle repeats; its gains are reused as they are.
            if (m != lastMix)
            {
                lastMix = m;
                const float sum = (2.0f * m - 1.0f) + 1.0f;
                const auto theta = (float) ((double) sum * pi * 0.25);
                wetGain = std::sin (theta);
                dryGain = std::cos (theta);
            }

            wetGains[i] = wetGain;
            dryGains[i] = dryGain;
        }

        for (int ch = 0; ch < effectChannels; ++ch)
        {
            auto& line = *dryLines[ch];
            const float* input = dry[ch] + start;
            const float* drySamples = input;
            float* out = wet[ch] + start;

            if (delayDry)
            {
                // Read before write: the dry sample of this instant is never read back at once.
                for (int i = 0; i < n; ++i)
                {
                    delayedDry[i] = line.read (delay);
                    line.write (input[i]);
                }

                drySamples = delayedDry;
            }
            else if (linesReady)
            {
                for (int i = 0; i < n; ++i)
                    line.write (input[i]);
            }

            for (int i = 0; i < n; ++i)
                out[i] = out[i] * wetGains[i] + drySamples[i] * dryGains[i];
        }
    }
}

void ModulationEffect::processCore (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const ScopedFlushDenormals noDenormals;

    const auto& inputBlock = context.getInputBlock();
    auto& outputBlock = context.getOutputBlock();
    const bool stereo = inputBlock.getNumChannels() >= 2;

    juce::dsp::AudioBlock<float> block = hqActive ? oversampler->processSamplesUp (inputBlock) : outputBlock;

    if (block.getNumChannels() == 0)
        return;

    float* left = block.getChannelPointer (0);
    float* right = stereo ? block.getChannelPointer (1) : left;
    const int n = (int) block.getNumSamples();

    if (dsp.dryCopy.getNumSamples() != n)
        dsp.dryCopy.setSize (2, n, false, false, true);

    dsp.preGainSmoother.target = dsp.tremoloActive ? preGainActive : preGainInactive;
    dsp.postGainSmoother.target = dsp.tremoloActive ? postGainActive : postGainInactive;

    float* dryLeft = dsp.dryCopy.getWritePointer (0);
    float* dryRight = dsp.dryCopy.getWritePointer (1);
    float gains[gainChunk], moreGains[gainChunk];

    // Input gain, dry copy and pre-gain; per sample in that order.
    for (int start = 0; start < n; start += gainChunk)
    {
        const int m = std::min (gainChunk, n - start);
        fillSteps (inputGainSmoother, gains, m);
        fillSteps (dsp.preGainSmoother, moreGains, m);

        for (int i = 0; i < m; ++i)
        {
            const float l = left[start + i] * gains[i];
            dryLeft[start + i] = l;
            left[start + i] = l * moreGains[i];
        }

        if (stereo)
        {
            for (int i = 0; i < m; ++i)
            {
                const float r = right[start + i] * gains[i];
                dryRight[start + i] = r;
                right[start + i] = r * moreGains[i];
            }
        }
    }

    // Blocks of the tremolo section that the current type does not use keep following the
    // input, so that a switch to another type never plays old audio or starts from silence:
    // the vibrato lines store the section's input (the right line, in a one-channel block,
    // the channel a Chorus Vibe would give it), and the photocell's lamps and cells keep
    // their light loop going.
    const int type = dsp.tremoloType;
    const bool vibratoType = type == orbiflux::vibrato || type == orbiflux::chorusVibe || type == orbiflux::harmonicVibe;

    if (! vibratoType)
        VibratoDelay::follow (dsp.vibrato.vibratoDelayLeft, left, n);

    if (! vibratoType || (! stereo && type != orbiflux::chorusVibe))
        VibratoDelay::follow (dsp.vibrato.vibratoDelayRight, right, n);

    // Photocell network, over the whole block before the main loop. For a one-channel block
    // right is left: the network then gives the channel its left side's output.
    if (type == orbiflux::vibe68 || type == orbiflux::chorusVibe68)
        dsp.photocell.process (left, right, n, type, dsp.vibeLfoLeft, dsp.vibeLfoRight, dsp.vibeWave);
    else
        dsp.photocell.keepLightLoop (n, dsp.vibeLfoLeft, dsp.vibeLfoRight, dsp.vibeWave);

    if (stereo)
        runMainLoop<true> (dsp, left, right, n);
    else
        runMainLoop<false> (dsp, left, right, n);

    // Post-gain, then output gain.
    for (int start = 0; start < n; start += gainChunk)
    {
        const int m = std::min (gainChunk, n - start);
        fillSteps (dsp.postGainSmoother, gains, m);
        fillSteps (outputGainSmoother, moreGains, m);

        for (int i = 0; i < m; ++i)
            left[start + i] = (left[start + i] * gains[i] + dryLeft[start + i] * fixedMixDryWeight) * moreGains[i];

        if (stereo)
            for (int i = 0; i < m; ++i)
                right[start + i] = (right[start + i] * gains[i] + dryRight[start + i] * fixedMixDryWeight) * moreGains[i];
    }

    if (hqActive)
        oversampler->processSamplesDown (outputBlock);
}
}
