#include "engine/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include "engine/dsp/Pi.h"

// The frame around the effect core: preparing for a sample rate, following the host's tempo
// and transport, copying parameter values into the DSP state, and the dry/wet mix.

namespace
{
    using orbiflux::pi;

    // Smoothing times. 10 ms is written as the single-precision product 10 * 0.001.
    constexpr float shortSmoothingSeconds = 0.010000001f;
    constexpr float gainSmoothingSeconds = 0.1f;

    constexpr double dryDelayMs = 10.0;

    constexpr float tremoloLfoStartHz = 1.0f;
    constexpr float vibeLfoLeftStartHz = 4.4f;
    constexpr float vibeLfoRightStartHz = 4.51f;

    constexpr float tremoloActiveThreshold = 0.01f;
    constexpr float gainFloorDb = -100.0f;
    constexpr float numSyncSteps = 26.0f;

    // A host may send any tempo and time signature. Beyond these the LFOs would turn a whole
    // table per sample or more, which is no longer a modulation; musical settings stay far
    // below (300 bpm at a 1/32 triplet is 60 Hz).
    constexpr double maxHostTempo = 1.0e6;
    constexpr float maxLfoHz = 1000.0f;

    // Normalised parameter value as the engine may use it: stored values are passed through
    // unchanged from hosts and state files, so anything (1.5, -3, infinities, NaN) can arrive.
    // Out-of-range values count as the nearest end, NaN as the parameter's default.
    float usableValue (const juce::AudioProcessorParameter* p) noexcept
    {
        const float v = p->getValue();

        if (std::isnan (v))
            return p->getDefaultValue();

        return juce::jlimit (0.0f, 1.0f, v);
    }

    float plainValue (const juce::AudioProcessorParameter* p) noexcept
    {
        return static_cast<const QV_NewFloatParameter*> (p)->range.convertFrom0to1 (usableValue (p));
    }

    // Nearest integer, ties to even, clamped into 0..count-1.
    int roundedIndex (const juce::AudioProcessorParameter* p, int count) noexcept
    {
        const auto rounded = (int) std::nearbyint ((double) plainValue (p));
        return juce::jlimit (0, count - 1, rounded);
    }

    int syncIndex (const juce::AudioProcessorParameter* p) noexcept
    {
        return juce::jlimit (0, orbiflux::numNoteDivisions - 1, (int) (usableValue (p) * numSyncSteps));
    }

    float usableLfoRate (float hz) noexcept
    {
        if (std::isnan (hz))
            return 0.0f;

        return juce::jlimit (-maxLfoHz, maxLfoHz, hz);
    }

    // Length of a note division in samples, truncated; 0 when it is shorter than a sample or
    // not a number, so that it is never used as a divisor.
    int64_t divisionPeriod (float beats, float samplesPerBeat) noexcept
    {
        const float period = beats * samplesPerBeat;

        if (! (period >= 1.0f) || period >= 9.0e18f)
            return 0;

        return (int64_t) period;
    }

    void convertPosition (const juce::AudioPlayHead::PositionInfo& pos,
                          juce::AudioPlayHead::CurrentPositionInfo& result)
    {
        result.resetToDefault();

        if (const auto sig = pos.getTimeSignature())
        {
            result.timeSigNumerator = sig->numerator;
            result.timeSigDenominator = sig->denominator;
        }

        if (const auto loop = pos.getLoopPoints())
        {
            result.ppqLoopStart = loop->ppqStart;
            result.ppqLoopEnd = loop->ppqEnd;
        }

        if (const auto frame = pos.getFrameRate())
            result.frameRate = *frame;

        if (const auto seconds = pos.getTimeInSeconds())
            result.timeInSeconds = *seconds;

        if (const auto lastBar = pos.getPpqPositionOfLastBarStart())
            result.ppqPositionOfLastBarStart = *lastBar;

        if (const auto ppq = pos.getPpqPosition())
            result.ppqPosition = *ppq;

        if (const auto origin = pos.getEditOriginTime())
            result.editOriginTime = *origin;

        if (const auto bpm = pos.getBpm())
            result.bpm = *bpm;

        if (const auto samples = pos.getTimeInSamples())
            result.timeInSamples = *samples;

        result.isPlaying = pos.getIsPlaying();
        result.isRecording = pos.getIsRecording();
        result.isLooping = pos.getIsLooping();
    }

    // Moves a position on by a number of samples played at its tempo.
    void advancePosition (juce::AudioPlayHead::CurrentPositionInfo& position, int samples, double rate) noexcept
    {
        position.timeInSamples += samples;
        position.timeInSeconds += (double) samples / rate;

        if (std::isfinite (position.bpm) && position.bpm > 0.0)
            position.ppqPosition += (double) samples * position.bpm / (60.0 * rate);
    }
}

//==============================================================================
void OrbifluxAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    blockSize = juce::jmax (1, maximumBlockSize);
    oversampler->initProcessing ((size_t) blockSize);

    // Room for the largest block up front, so that blocks of any size up to it never allocate
    // on the audio thread (the effect core sees twice the samples while HQ is on).
    dryBuffer.setSize (2, blockSize, false, false, true);
    dsp.dryCopy.setSize (2, 2 * blockSize, false, false, true);

    // The delay lines get room for the HQ rate now, so switching HQ on inside a block
    // rebuilds them without allocating on the audio thread.
    const double highestDspRate = 2.0 * newSampleRate;
    dryDelayLeft.reserve (highestDspRate, dryDelayMs);
    dryDelayRight.reserve (highestDspRate, dryDelayMs);
    dsp.vibrato.reserve (highestDspRate);
    dsp.wowFlutter.reserve (highestDspRate);

    const bool rateChanged = sampleRate != newSampleRate;

    // The new rate is stored before the rebuild: prepareDsp (the mix smoother under HQ) and
    // an HQ switch inside updateParameters both derive the DSP rate from it.
    sampleRate = newSampleRate;

    if (firstPreparePending)
    {
        prepareDsp (hqActive ? newSampleRate * 2.0 : newSampleRate);
        updateParameters();
        reset();
        firstPreparePending = false;

        // The constructor set every value before any host was listening. Not from inside a
        // block, where telling the host would take JUCE's listener lock.
        if (! preparingInsideBlock)
            announceValuesToLv2Host();
    }
    else if (rateChanged)
    {
        // Rebuilt for the new rate; every value stays as it is, and the next block copies
        // them all again.
        prepareDsp (hqActive ? newSampleRate * 2.0 : newSampleRate);
        updateParameters();
        reset();
        parametersChanged.store (true, std::memory_order_release);
    }

    // Hosts without a running message loop (offline renders) learn the latency here too.
    publishedLatency.store (latencyForHq(), std::memory_order_release);

    if (! preparingInsideBlock)
        reportLatency();
}

void OrbifluxAudioProcessor::announceValuesToLv2Host()
{
    // An LV2 host learns the values of the plug-in's parameters only from the reports on its
    // output port, and JUCE's LV2 wrapper sends the value current at the moment the report
    // goes out, so a report can never bring back an old value. Under the other formats a
    // report from the plug-in reaches the host as an edit of the user's, which a VST3 host
    // writes over whatever it has set or restored since: there the values are the host's.
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* p : getParameters())
        p->sendValueChangedMessageToListeners (p->getValue());
}

void OrbifluxAudioProcessor::reset()
{
    oversampler->reset();
}

//==============================================================================
void OrbifluxAudioProcessor::prepareDsp (double fs)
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

//==============================================================================
void OrbifluxAudioProcessor::updateParameters()
{
    // HQ is looked at in every call: only a value of 1 switches it on.
    const bool hq = usableValue (hqParam) >= 1.0f;

    if (hq != hqActive)
    {
        hqActive = hq;
        oversampler->reset();
        prepareDsp (hqActive ? sampleRate * 2.0 : sampleRate);

        // The rebuild leaves every parameter value as it was; all that is needed is that the
        // copy below runs for the new rate. (Re-sending the values to the host from here would
        // take JUCE's listener lock on the audio thread.)
        parametersChanged.store (true, std::memory_order_release);
    }

    // Cleared before the values are read: a change that lands during the copy raises the flag
    // again and is picked up by the next block instead of being lost.
    if (! parametersChanged.exchange (false, std::memory_order_acq_rel))
        return;

    const bool link = usableValue (linkParam) > 0.5f;
    const bool sync = usableValue (syncParam) > 0.5f;
    linkEnabled.store (link, std::memory_order_relaxed);
    syncEnabled.store (sync, std::memory_order_relaxed);

    dsp.tremoloType = roundedIndex (tremoloTypeParam, orbiflux::numTremoloTypes);
    dsp.tremoloWave = roundedIndex (tremoloWaveParam, orbiflux::numWaveShapes);
    dsp.vibeWave = dsp.tremoloWave;
    dsp.pannerType = roundedIndex (pannerTypeParam, orbiflux::numPannerTypes);
    dsp.pannerWave = roundedIndex (pannerWaveParam, orbiflux::numWaveShapes);

    const int tremoloIndex = syncIndex (tremoloFreqParam);
    const int pannerIndex = link ? tremoloIndex : syncIndex (pannerFreqParam);
    tremoloSyncIndex.store (tremoloIndex, std::memory_order_relaxed);
    pannerSyncIndex.store (pannerIndex, std::memory_order_relaxed);

    const auto syncedRate = [this] (int index)
    {
        return ((float) tempo / 60.0f) * ((float) timeSigNumerator / (float) timeSigDenominator)
               / noteDivisionBeats[index];
    };

    const float tremoloFreeRate = plainValue (tremoloFreqParam);
    const float tremoloRate = usableLfoRate (sync ? syncedRate (tremoloIndex) : tremoloFreeRate);
    dsp.tremoloLfo.setFrequency (tremoloRate);
    dsp.vibeLfoLeft.setFrequency (tremoloRate);
    dsp.vibeLfoRight.setFrequency (tremoloRate);

    const float tremoloDepth = usableValue (tremoloDepthParam);
    dsp.tremoloActive = tremoloDepth > tremoloActiveThreshold;
    dsp.tremoloActiveSmoother.target = dsp.tremoloActive ? 1.0f : 0.0f;
    dsp.tremoloDepthSmoother.target = tremoloDepth;
    dsp.photocell.depth = tremoloDepth;

    float pannerRate;
    if (sync)
        pannerRate = syncedRate (pannerIndex);
    else
        pannerRate = link ? tremoloFreeRate : plainValue (pannerFreqParam);

    pannerRate = usableLfoRate (pannerRate);
    dsp.pannerLfo.setFrequency (pannerRate);
    dsp.pannerLfo2.setFrequency (pannerRate - RotarySpeaker::lowRotorOffsetHz);

    dsp.pannerDepthSmoother.target = link ? tremoloDepth : usableValue (pannerDepthParam);
    mixSmoother.target = usableValue (mixParam);

    const auto gainFromDb = [] (float dB) { return dB > gainFloorDb ? std::pow (10.0f, dB * 0.05f) : 0.0f; };
    inputGainSmoother.target = gainFromDb (plainValue (inputGainParam));
    outputGainSmoother.target = gainFromDb (plainValue (outputGainParam));
}

//==============================================================================
void OrbifluxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();

    // Everything block-sized (oversampler, dry buffers) is sized by prepareToPlay. A host that
    // skips it, or sends more than it announced, gets what JUCE's own clients do in that case.
    if (firstPreparePending || numSamples > blockSize)
    {
        const juce::ScopedValueSetter<bool> insideBlock (preparingInsideBlock, true);
        prepareToPlay (sampleRate, juce::jmax (blockSize, numSamples));
    }

    const ScopedFlushDenormals noDenormals;

    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();

    // 1. Channel housekeeping.
    for (int ch = juce::jmin (numIn, 2); ch < juce::jmin (numOut, numChannels); ++ch)
        buffer.clear (ch, 0, numSamples);

    if (numIn == 1 && numOut == 2 && numChannels >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // 2. Host position.
    bool hostGavePosition = false;

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            convertPosition (*position, positionInfo);
            hostGavePosition = true;
        }
    }

    if (hostGavePosition)
    {
        hadHostPosition = true;
    }
    else if (hadHostPosition)
    {
        // Hosts may send the position only when the transport or the tempo changes (LV2
        // allows it). In between, the last tempo, metre and playing state hold, and the
        // position moves on by what has been played since.
        if (positionInfo.isPlaying)
            advancePosition (positionInfo, samplesInLastBlock, sampleRate);

        hostGavePosition = true;
    }
    else
    {
        positionInfo.resetToDefault();
    }

    samplesInLastBlock = numSamples;

    const bool sync = syncEnabled.load (std::memory_order_relaxed);

    // 3. Song start: synced LFOs start their cycle with the song, once when the position
    // arrives there. Restarting them in every block while the transport waits at the start
    // would hold them still and buzz at the block rate.
    const bool atSongStart = hostGavePosition && positionInfo.ppqPosition == 0.0;

    if (atSongStart && ! wasAtSongStart && sync)
    {
        dsp.tremoloLfo.resetPhase();
        dsp.pannerLfo.resetPhase();
    }

    wasAtSongStart = atSongStart;

    // 4. Tempo and time signature: synced rates follow at once, not one block later.
    const double bpm = positionInfo.bpm;
    const int newTempo = std::isfinite (bpm) ? (int) juce::jlimit (0.0, maxHostTempo, bpm) : tempo;

    if (sync && (newTempo != tempo || positionInfo.timeSigNumerator != timeSigNumerator
                 || positionInfo.timeSigDenominator != timeSigDenominator))
    {
        tempo = newTempo;
        timeSigNumerator = positionInfo.timeSigNumerator;
        timeSigDenominator = positionInfo.timeSigDenominator;
        parametersChanged.store (true, std::memory_order_release);
        updateParameters();
    }

    tempo = newTempo;

    // 5. Division boundaries restart the synced LFOs. The period is counted in DSP samples
    // while the host counts host samples, so under HQ only every second boundary matches.
    // The metre scales the period as it scales the synced rate, so that a restart lands
    // where the LFO is at the start of its cycle anyway. SYNC as the tempo step may just
    // have copied it.
    if (positionInfo.isPlaying && syncEnabled.load (std::memory_order_relaxed))
    {
        const double dspRate = hqActive ? sampleRate * 2.0 : sampleRate;
        auto samplesPerBeat = (float) (dspRate * (double) (60.0f / (float) tempo));

        if (timeSigNumerator != timeSigDenominator)
            samplesPerBeat *= (float) timeSigDenominator / (float) timeSigNumerator;

        const auto periodT = divisionPeriod (noteDivisionBeats[tremoloSyncIndex.load (std::memory_order_relaxed)], samplesPerBeat);
        const auto periodP = divisionPeriod (noteDivisionBeats[pannerSyncIndex.load (std::memory_order_relaxed)], samplesPerBeat);

        if (periodT > 0 && positionInfo.timeInSamples % periodT == 0)
            dsp.tremoloLfo.resetPhase();

        if (periodP > 0 && positionInfo.timeInSamples % periodP == 0)
            dsp.pannerLfo.resetPhase();
    }

    // 6. Transport start, with or without sync.
    if (positionInfo.isPlaying != wasPlaying && positionInfo.isPlaying)
    {
        dsp.tremoloLfo.resetPhase();
        dsp.pannerLfo.resetPhase();
    }

    wasPlaying = positionInfo.isPlaying;

    // 7. Parameters.
    updateParameters();

    if (numChannels == 0)
        return;

    // 8. Dry copy (a buffer marked clear gives a copy marked clear).
    dryBuffer.makeCopyOf (buffer, true);

    // 9. Effect: both channels when the output is stereo, otherwise channel 0 alone, copied
    // to any further channels before the mix.
    const bool twoChannels = numOut >= 2 && numChannels >= 2;
    const int effectChannels = twoChannels ? 2 : 1;

    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto effectBlock = block.getSubsetChannelBlock (0, (size_t) effectChannels);
        processEffect (juce::dsp::ProcessContextReplacing<float> (effectBlock));
    }

    if (! twoChannels)
        for (int ch = 1; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, numSamples);

    // 10. Equal-power dry/wet mix at the host rate. Under HQ the dry path is delayed by the
    // oversampler's latency so that dry and wet line up.
    float* wet[2] = { buffer.getWritePointer (0), twoChannels ? buffer.getWritePointer (1) : nullptr };
    const float* dry[2] = { dryBuffer.getReadPointer (0), twoChannels ? dryBuffer.getReadPointer (1) : nullptr };
    ModDelayLine* dryLines[2] = { &dryDelayLeft, &dryDelayRight };

    const float latency = hqActive ? oversampler->getLatencyInSamples() : 0.0f;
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
                    delayedDry[i] = line.read (latency);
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

//==============================================================================
void OrbifluxAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();

    for (int ch = numIn; ch < juce::jmin (numOut, buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, numSamples);

    if (numIn == 1 && numOut == 2 && numSamples > 0 && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}
