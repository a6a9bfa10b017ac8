#include "engine/PluginProcessor.h"

#include <cmath>

using namespace orbiflux;

namespace orbiflux
{
namespace
{
    constexpr juce::int32 nativeIdBase = 0x6A636161;      // 'jcaa'
    constexpr juce::int32 audioSuiteIdBase = 0x6A796161;  // 'jyaa'
}
}

OrbifluxAudioProcessor::OrbifluxAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    noteDivisionNames.addTokens (orbiflux::noteDivisionText, "|", "");
    std::copy (std::begin (orbiflux::noteDivisionBeatsTable), std::end (orbiflux::noteDivisionBeatsTable),
               std::begin (noteDivisionBeats));

    creationTimeMs = juce::Time::getMillisecondCounter();

    pluginSettings = std::make_unique<PluginSettings>();

    // No state has been restored yet: the editor-size/HQ window of applyStateXml counts as
    // closed, so a start-up preset never changes them.
    lastSetStateTimeMs = creationTimeMs - 1000u;

    for (const auto& row : orbiflux::parameterTable)
    {
        auto* parameter = new QV_NewFloatParameter (this, row);
        this->*row.binding = parameter;
        addParameter (parameter);
    }

    for (auto* p : getParameters())
    {
        const auto d = p->getDefaultValue();
        p->setValue (d);
        p->sendValueChangedMessageToListeners (d);
    }

    pluginSettings->loadSettings();
    loadInitPreset();

    // "Disable Newsfeed" means no request at all, and no bell.
    newsfeedProcessor.enabled = ! pluginSettings->newsfeedDisabled;
    newsfeedProcessor.start (pluginSettings->paths.settingsPath, orbiflux::getNewsSourceTag(),
                             orbiflux::NewsService::fromSettings (*pluginSettings));

    if (! hostReadsLatencyOnAudioThread())
        latencyTimer.startTimer (latencyPollMs);
}

OrbifluxAudioProcessor::~OrbifluxAudioProcessor() = default;

const juce::String OrbifluxAudioProcessor::getName() const { return "Orbiflux"; }
void OrbifluxAudioProcessor::releaseResources() {}
double OrbifluxAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrbifluxAudioProcessor::acceptsMidi() const { return false; }
bool OrbifluxAudioProcessor::producesMidi() const { return false; }
bool OrbifluxAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrbifluxAudioProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

bool OrbifluxAudioProcessor::hasEditor() const { return editorFactory != nullptr; }
int OrbifluxAudioProcessor::getNumPrograms() { return 1; }
int OrbifluxAudioProcessor::getCurrentProgram() { return 0; }
void OrbifluxAudioProcessor::setCurrentProgram (int) {}
const juce::String OrbifluxAudioProcessor::getProgramName (int)
{
    // JUCE's LV2 wrapper lists the one program as a preset of the bundle under this name;
    // hosts show a preset without a name as an empty line.
    if (wrapperType == wrapperType_LV2)
        return getName();

    return {};
}
void OrbifluxAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::int32 OrbifluxAudioProcessor::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& in,
                                                                    const juce::AudioChannelSet& out,
                                                                    bool idForAudioSuite) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    int offset = 0;
    if (in == mono && out == stereo)
        offset = 1;
    else if (in == stereo && out == stereo)
        offset = 2;

    return (idForAudioSuite ? audioSuiteIdBase : nativeIdBase) + offset;
}

//==============================================================================
int OrbifluxAudioProcessor::latencyForHq() const noexcept
{
    return effect.latency();
}

bool OrbifluxAudioProcessor::hostReadsLatencyOnAudioThread() const noexcept
{
    // JUCE's LV2 client writes the latency port from getLatencySamples() at the end of every
    // run() and has nothing to tell the host besides, so the value must change on the audio
    // thread there: from any other thread it would race with that read. Its two listeners do
    // no work for a latency change, and the listener list only changes while the host may not
    // call run(), so JUCE's listener lock is never contended there.
    return wrapperType == wrapperType_LV2;
}

void OrbifluxAudioProcessor::publishLatency (int latency) noexcept
{
    // Stored in every block, with release order: the report that loads it (acquire) comes
    // after the block, and so after every host call the audio thread had taken in by then.
    publishedLatency.store (latency, std::memory_order_release);

    if (hostReadsLatencyOnAudioThread() && latency != getLatencySamples())
        setLatencySamples (latency);
}

void OrbifluxAudioProcessor::reportLatency()
{
    const juce::ScopedLock lock (latencyReportLock);
    const int latency = publishedLatency.load (std::memory_order_acquire);

    // Notifies the host's listeners, here on this thread (VST3 hosts read the value on their
    // message thread once told).
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

bool OrbifluxAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo())
        return true;

    return in == out;
}
