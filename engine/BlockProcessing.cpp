#include "engine/PluginProcessor.h"

#include <cmath>
#include <cstdint>

using namespace orbiflux;

// The frame around the effect: preparing for a sample rate, following the host's tempo and
// transport, and turning parameter values into the effect's settings.

namespace orbiflux
{
namespace
{
    // A host may send any tempo; beyond this one the synced rates are far past what the LFOs
    // follow anyway (the effect holds them at its limit).
    constexpr double maxHostTempo = 1.0e6;

    // Every parameter pointer of the processor points to one of its own parameters.
    const QV_NewFloatParameter& own (const juce::AudioProcessorParameter* p) noexcept
    {
        return *static_cast<const QV_NewFloatParameter*> (p);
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
}

//==============================================================================
void OrbifluxAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    const bool rebuilt = effect.prepare (newSampleRate, maximumBlockSize);

    if (firstPreparePending)
    {
        updateParameters();
        reset();
        firstPreparePending = false;

        // The constructor set every value before any host was listening. Not from inside a
        // block, where telling the host would take JUCE's listener lock.
        if (! preparingInsideBlock)
            announceValuesToLv2Host();
    }
    else if (rebuilt)
    {
        // Rebuilt for the new rate; every value stays as it is, and the next block copies
        // them all again.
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
    effect.reset();
}

//==============================================================================
void OrbifluxAudioProcessor::updateParameters()
{
    // Cleared before the values are read: a change that lands during the copy raises the flag
    // again and is picked up by the next block instead of being lost.
    if (! parametersChanged.exchange (false, std::memory_order_acq_rel))
        return;

    const bool link = own (linkParam).getUsableValue() > 0.5f;
    const bool sync = own (syncParam).getUsableValue() > 0.5f;
    linkEnabled.store (link, std::memory_order_relaxed);
    syncEnabled.store (sync, std::memory_order_relaxed);

    // HQ travels with the other values: its change raises the flag as any other does, and the
    // effect switches (rebuilding for the new rate) before it takes the rest. Only a value of
    // 1 switches it on.
    orbiflux::EffectSettings settings;
    settings.hq = own (hqParam).getUsableValue() >= 1.0f;
    settings.tremoloType = own (tremoloTypeParam).getRoundedPlainValue();
    settings.tremoloWave = own (tremoloWaveParam).getRoundedPlainValue();
    settings.pannerType = own (pannerTypeParam).getRoundedPlainValue();
    settings.pannerWave = own (pannerWaveParam).getRoundedPlainValue();

    const int tremoloIndex = own (tremoloFreqParam).getNoteDivisionIndex();
    const int pannerIndex = link ? tremoloIndex : own (pannerFreqParam).getNoteDivisionIndex();
    tremoloSyncIndex.store (tremoloIndex, std::memory_order_relaxed);
    pannerSyncIndex.store (pannerIndex, std::memory_order_relaxed);

    const auto syncedRate = [this] (int index)
    {
        return ((float) tempo / 60.0f) * ((float) timeSigNumerator / (float) timeSigDenominator)
               / noteDivisionBeats[index];
    };

    const float tremoloFreeRate = own (tremoloFreqParam).getPlainValue();
    settings.tremoloRate = sync ? syncedRate (tremoloIndex) : tremoloFreeRate;
    settings.tremoloDepth = own (tremoloDepthParam).getUsableValue();

    if (sync)
        settings.pannerRate = syncedRate (pannerIndex);
    else
        settings.pannerRate = link ? tremoloFreeRate : own (pannerFreqParam).getPlainValue();

    settings.pannerDepth = link ? settings.tremoloDepth : own (pannerDepthParam).getUsableValue();
    settings.mix = own (mixParam).getUsableValue();
    settings.inputGainDb = own (inputGainParam).getPlainValue();
    settings.outputGainDb = own (outputGainParam).getPlainValue();

    effect.update (settings);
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
        effect.restartLfos();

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
        const double dspRate = effect.dspRate();
        auto samplesPerBeat = (float) (dspRate * (double) (60.0f / (float) tempo));

        if (timeSigNumerator != timeSigDenominator)
            samplesPerBeat *= (float) timeSigDenominator / (float) timeSigNumerator;

        const auto periodT = divisionPeriod (noteDivisionBeats[tremoloSyncIndex.load (std::memory_order_relaxed)], samplesPerBeat);
        const auto periodP = divisionPeriod (noteDivisionBeats[pannerSyncIndex.load (std::memory_order_relaxed)], samplesPerBeat);

        if (periodT > 0 && positionInfo.timeInSamples % periodT == 0)
            effect.restartTremoloLfo();

        if (periodP > 0 && positionInfo.timeInSamples % periodP == 0)
            effect.restartPannerLfo();
    }

    // 6. Transport start, with or without sync.
    if (positionInfo.isPlaying != wasPlaying && positionInfo.isPlaying)
        effect.restartLfos();

    wasPlaying = positionInfo.isPlaying;

    // 7. Parameters.
    updateParameters();

    if (numChannels == 0)
        return;

    // 8. Latency follows HQ; the host hears of a change from the message thread.
    publishLatency (latencyForHq());

    // 9. The effect and its dry/wet mix: both channels when the output is stereo, otherwise
    // channel 0 alone, copied to any further channels.
    effect.process (buffer, numOut >= 2 ? 2 : 1);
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
