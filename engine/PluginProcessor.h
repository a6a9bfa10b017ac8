#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <functional>
#include <memory>

#include "engine/Parameters.h"
#include "engine/dsp/ModulationEffect.h"
#include "settings/MessageThreadTimer.h"
#include "settings/PluginSettings.h"
#include "settings/WindowSizes.h"
#include "news/Newsfeed.h"
#include "OrbifluxVersion.h"

// The plug-in's processor: one per effect instance. Other parts of the plug-in read and write
// its members directly; values that cross threads are atomics.
class OrbifluxAudioProcessor : public juce::AudioProcessor
{
public:
    OrbifluxAudioProcessor();
    ~OrbifluxAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Block processing; prepareDsp and processEffect hand on to the effect object (effect below).
    void updateParameters();
    void prepareDsp (double dspRate);

    // Tells an LV2 host every current value; does nothing under other formats.
    void announceValuesToLv2Host();
    void processEffect (const juce::dsp::ProcessContextReplacing<float>& context);

    // State and presets.
    void createStateXml (juce::XmlElement& element);
    void applyStateXml (const juce::XmlElement& element);
    void loadPresetFile (const juce::File& presetFile);
    static int getVersionComponent (int index);

    // Writes the current parameters as a preset file (no editor size, no "isHQ") and makes
    // the file's name the current preset name. When the file cannot be written the name
    // stays and the result says why, in words the editor shows as they stand.
    juce::Result savePresetFile (const juce::File& presetFile);

    // Start-up: finds "00 - INIT" in the preset folders and loads it.
    void loadInitPreset();

    // Latency: the oversampler's, rounded, while HQ is on; 0 otherwise. The audio thread only
    // publishes it (publishLatency, lock-free); reportLatency hands it to the host, on the
    // message thread every latencyPollMs and in prepareToPlay, never on the audio thread -
    // except for LV2, whose JUCE client reads the value on the audio thread after each block.
    int latencyForHq() const noexcept;
    void publishLatency (int latency) noexcept;
    void reportLatency();
    bool hostReadsLatencyOnAudioThread() const noexcept;
    static constexpr int latencyPollMs = 50;

    // currentPresetName under stateLock, for threads other than the one making state calls.
    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& name);

    static constexpr const char* versionString = orbiflux::versionString;

    // Makes this instance's editor. The processor knows nothing of the editor: whoever creates
    // the instance and shows it (the plug-in's entry point, a test, a tool) supplies it, so
    // nothing of the editor is loaded, decoded or started before a host asks for a window.
    // Without one the instance has no editor.
    using EditorFactory = std::function<juce::AudioProcessorEditor* (OrbifluxAudioProcessor&)>;
    EditorFactory editorFactory;

    //==============================================================================
    // Member record, in declaration order.
    std::unique_ptr<orbiflux::PluginSettings> pluginSettings;
    std::atomic<float> currentPresetIndex { 0.0f };
    bool firstPreparePending = true;
    // Guards currentPresetName, and keeps savingPresetFile from showing through to a state
    // built on another thread. Never taken on the audio thread.
    juce::CriticalSection stateLock;
    juce::String currentPresetName;
    std::atomic<int> editorWidth { orbiflux::defaultWindow.width }, editorHeight { orbiflux::defaultWindow.height };
    juce::AudioPlayHead::CurrentPositionInfo positionInfo;
    int tempo = 120;
    int timeSigNumerator = 4, timeSigDenominator = 4;

    juce::AudioProcessorParameterWithID* tremoloTypeParam = nullptr;
    juce::AudioProcessorParameterWithID* tremoloWaveParam = nullptr;
    juce::AudioProcessorParameterWithID* tremoloFreqParam = nullptr;
    juce::AudioProcessorParameterWithID* tremoloDepthParam = nullptr;
    juce::AudioProcessorParameterWithID* pannerTypeParam = nullptr;
    juce::AudioProcessorParameterWithID* pannerWaveParam = nullptr;
    juce::AudioProcessorParameterWithID* pannerFreqParam = nullptr;
    juce::AudioProcessorParameterWithID* pannerDepthParam = nullptr;
    juce::AudioProcessorParameterWithID* syncParam = nullptr;
    juce::AudioProcessorParameterWithID* linkParam = nullptr;
    juce::AudioProcessorParameterWithID* mixParam = nullptr;
    juce::AudioProcessorParameterWithID* hqParam = nullptr;
    juce::AudioProcessorParameterWithID* inputGainParam = nullptr;
    juce::AudioProcessorParameterWithID* outputGainParam = nullptr;

    juce::StringArray noteDivisionNames;
    float noteDivisionBeats[orbiflux::numNoteDivisions] {};
    std::atomic<bool> syncEnabled { false }, linkEnabled { false };
    std::atomic<int> tremoloSyncIndex { 0 }, pannerSyncIndex { 0 };

    // The sound itself; its state shows here under the names the rest of the plug-in reads.
    orbiflux::ModulationEffect effect;
    juce::AudioBuffer<float>& dryBuffer = effect.dryBuffer;
    orbiflux::ModDelayLine& dryDelayLeft = effect.dryDelayLeft;
    orbiflux::ModDelayLine& dryDelayRight = effect.dryDelayRight;
    double& sampleRate = effect.sampleRate;
    std::atomic<bool> savingPresetFile { false };
    std::atomic<bool> parametersChanged { true };
    std::atomic<juce::uint32> lastSetStateTimeMs { 0 };
    juce::uint32 creationTimeMs = 0;
    std::unique_ptr<juce::dsp::Oversampling<float>>& oversampler = effect.oversampler;
    bool& hqActive = effect.hqActive;
    orbiflux::DspState& dsp = effect.dsp;
    int& blockSize = effect.blockSize;
    orbiflux::OnePoleSmoother& mixSmoother = effect.mixSmoother;
    orbiflux::OnePoleSmoother& inputGainSmoother = effect.inputGainSmoother;
    orbiflux::OnePoleSmoother& outputGainSmoother = effect.outputGainSmoother;
    bool wasPlaying = false;

    // Host position bookkeeping of processBlock: whether any block has carried a position
    // (later blocks without one carry the last one on), the previous block's length, and
    // whether the previous block stood at the song start.
    bool hadHostPosition = false;
    int samplesInLastBlock = 0;
    bool wasAtSongStart = false;

    // True while processBlock prepares for a block the host did not prepare for.
    bool preparingInsideBlock = false;

    // The latency the audio thread last published, and the lock that keeps two host threads
    // from reporting it at once (never taken on the audio thread).
    std::atomic<int> publishedLatency { 0 };
    juce::CriticalSection latencyReportLock;

    // Goes second: stopped before anything it reads is torn down, without waiting for the
    // message thread.
    orbiflux::MessageThreadTimer latencyTimer { [this] { reportLatency(); } };

    // Last member, so it goes first: its thread and timer stop before anything else is torn
    // down.
    zelvora::QV_NewsfeedProcessor newsfeedProcessor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbifluxAudioProcessor)
};
