#include "engine/PluginProcessor.h"
#include "util/FileWriting.h"
#include "util/XmlReading.h"

#include <cmath>
#include <limits>

using namespace orbiflux;

// The processor's whole restorable state is one element, "Orbiflux_Preset". Hosts get it
// wrapped in JUCE's binary XML block; preset files hold the same element as indented text,
// without the editor size and "isHQ".

namespace orbiflux
{
namespace
{
    constexpr const char* presetTagName = "Orbiflux_Preset";

    // "VC2!", the block JUCE's copyXmlToBinary writes.
    constexpr juce::uint32 stateBlockMagic = 0x21324356;
    constexpr int stateBlockHeaderBytes = 8;

    // A restore opens this window for the editor size and HQ; a preset loaded later from the
    // panel (or at start-up) leaves both alone.
    constexpr juce::uint32 restoreWindowMs = 200;

    juce::String attributeNameFor (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.getName (256).removeCharacters (" ");
    }

    // A normalised value read from the element; false when the attribute is missing. Values
    // are passed on unclamped, but NaN, infinities and numbers too large for a float count as
    // missing: they would reach the host and the DSP as NaN or infinity.
    bool readNormalisedValue (const juce::XmlElement& element, const juce::String& name, float& value)
    {
        if (! element.hasAttribute (name))
            return false;

        const auto read = element.getStringAttribute (name).getDoubleValue();

        if (! std::isfinite (read) || std::abs (read) > (double) std::numeric_limits<float>::max())
            return false;

        value = (float) read;
        return true;
    }
}
}

int OrbifluxAudioProcessor::getVersionComponent (int index)
{
    juce::StringArray components;
    components.addTokens (versionString, ".", "");
    return orbiflux::readLeadingInt (components[index]);
}

juce::String OrbifluxAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (stateLock);
    return currentPresetName;
}

void OrbifluxAudioProcessor::setCurrentPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    currentPresetName = name;
}

void OrbifluxAudioProcessor::createStateXml (juce::XmlElement& element)
{
    const juce::ScopedLock lock (stateLock);

    element.setAttribute ("presetName", currentPresetName);
    element.setAttribute ("majorVersion", getVersionComponent (0));
    element.setAttribute ("minorVersion", getVersionComponent (1));
    element.setAttribute ("revisionVersion", getVersionComponent (2));

    for (auto* parameter : getParameters())
        element.setAttribute (attributeNameFor (*parameter), (double) parameter->getValue());

    if (! savingPresetFile)
    {
        element.setAttribute ("newCurrentWidth", editorWidth.load());
        element.setAttribute ("newCurrentHeight", editorHeight.load());
        element.setAttribute ("isHQ", (double) hqParam->getValue());
    }
}

void OrbifluxAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement element (presetTagName);
    createStateXml (element);
    copyXmlToBinary (element, destData);
}

void OrbifluxAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    lastSetStateTimeMs = juce::Time::getMillisecondCounter();

    if (data == nullptr || sizeInBytes < stateBlockHeaderBytes + 1)
        return;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlockMagic)
        return;

    const auto textLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength <= 0)
        return;

    // A length beyond the block: use what is there.
    const auto numTextBytes = (size_t) juce::jmin (textLength, sizeInBytes - stateBlockHeaderBytes);
    const auto text = orbiflux::decodeUtf8Text (bytes + stateBlockHeaderBytes, numTextBytes);

    if (auto element = orbiflux::parseXmlText (text))
        applyStateXml (*element);
}

void OrbifluxAudioProcessor::applyStateXml (const juce::XmlElement& element)
{
    if (! element.getTagName().equalsIgnoreCase (presetTagName))
        return;

    bool restoreEditorAndHq = false;

    {
        const juce::ScopedLock lock (stateLock);
        currentPresetName = element.getStringAttribute ("presetName");

        const auto msSinceRestore = juce::Time::getMillisecondCounter() - lastSetStateTimeMs.load();
        restoreEditorAndHq = ! savingPresetFile && msSinceRestore < restoreWindowMs;
    }

    if (restoreEditorAndHq)
    {
        if (element.hasAttribute ("newCurrentWidth"))
            if (const auto width = orbiflux::readLeadingInt (element.getStringAttribute ("newCurrentWidth")); width > 0)
                editorWidth = width;

        if (element.hasAttribute ("newCurrentHeight"))
            if (const auto height = orbiflux::readLeadingInt (element.getStringAttribute ("newCurrentHeight")); height > 0)
                editorHeight = height;

        // Locked or not. The host is told as for every other value: hosts that show the
        // values the plug-in reports (LV2) would otherwise keep showing, and may send back,
        // the HQ state from before the restore.
        float hq = 0.0f;
        readNormalisedValue (element, "isHQ", hq);
        hqParam->setValue (hq);
        hqParam->sendValueChangedMessageToListeners (hq);
    }

    for (auto* parameter : getParameters())
    {
        float value = parameter->getDefaultValue();
        readNormalisedValue (element, attributeNameFor (*parameter), value);

        if (auto* own = dynamic_cast<QV_FloatParameterBase*> (parameter); own != nullptr && own->isLocked())
            continue;

        // The HQ switch travels in "isHQ" only.
        if (parameter == hqParam)
            continue;

        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
    }
}

void OrbifluxAudioProcessor::loadPresetFile (const juce::File& presetFile)
{
    if (auto element = orbiflux::parseXmlFile (presetFile))
        if (element->getTagName().equalsIgnoreCase (presetTagName))
            applyStateXml (*element);
}

juce::Result OrbifluxAudioProcessor::savePresetFile (const juce::File& presetFile)
{
    juce::XmlElement element (presetTagName);
    juce::String previousName;

    {
        // Held across the whole time savingPresetFile is set, so a host saving its project
        // meanwhile still gets the editor size and HQ in its state.
        const juce::ScopedLock lock (stateLock);
        previousName = currentPresetName;
        currentPresetName = presetFile.getFileNameWithoutExtension();
        savingPresetFile = true;
        createStateXml (element);
        savingPresetFile = false;
    }

    if (orbiflux::writeXmlFile (element, presetFile))
        return juce::Result::ok();

    // The display must not name a preset that does not exist.
    setCurrentPresetName (previousName);
    return PluginSettings::couldNotWrite (presetFile);
}

void OrbifluxAudioProcessor::loadInitPreset()
{
    const auto initPreset = PluginSettings::findInitPreset (pluginSettings->paths.presetsPath);

    if (initPreset == juce::File())
        return;

    pluginSettings->initPresetFile = initPreset;
    loadPresetFile (initPreset);
}
