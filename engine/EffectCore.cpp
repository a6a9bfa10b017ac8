#include "engine/PluginProcessor.h"
#include "engine/dsp/TubeTremolo.h"

#include <algorithm>
#include <cmath>

// The sound of the plug-in: input gain, the tremolo section (two tube stages, two vibrato
// delays and the photocell network), the panner section (equal-power panner, rotary speaker,
// wow/flutter), post-gain and output gain, optionally at twice the host rate.
//
// A one-channel block runs the left chain only: every gain is applied once and every
// per-side block of the left side processes the single channel. Where a type's output is a
// blend of both sides (Chorus Vibe), the right delay line runs in parallel on the same
// input; Wow/Flutter, whose left side is the undelayed mono sum, gives the delayed side.

namespace
{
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

    struct ScopePoint { float x, y; };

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
        // processEffect), so that the audio they held is never heard again.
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

void OrbifluxAudioProcessor::processEffect (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const ScopedFlushDenormals noDenormals;

    // Latency follows HQ; the host hears of a change from the message thread.
    publishLatency (latencyForHq());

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
