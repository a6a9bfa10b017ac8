#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

namespace orbiflux
{
    const ParameterInfo parameterTable[numParameters] = {
        { "TTYPE",  "Tremolo Type",  0.0f,   6.0f,   0.0f,   "" },
        { "TWAVE",  "Tremolo Wave",  0.0f,   10.0f,  0.0f,   "" },
        { "TFREQ",  "Tremolo Freq",  0.1f,   10.0f,  0.1f,   "Hz" },
        { "TDEPTH", "Tremolo Depth", 0.0f,   100.0f, 0.0f,   "%" },
        { "PTYPE",  "Panner Type",   0.0f,   2.0f,   0.0f,   "" },
        { "PWAVE",  "Panner Wave",   0.0f,   10.0f,  0.0f,   "" },
        { "PFREQ",  "Panner Freq",   0.1f,   10.0f,  0.1f,   "Hz" },
        { "PDEPTH", "Panner Depth",  0.0f,   100.0f, 0.0f,   "%" },
        { "SYNC",   "Sync",          0.0f,   1.0f,   0.0f,   "" },
        { "LINK",   "Link",          0.0f,   1.0f,   0.0f,   "" },
        { "MIX",    "Mix",           0.0f,   100.0f, 100.0f, "%" },
        { "HQ",     "HQ",            0.0f,   1.0f,   0.0f,   "" },
        { "IGAIN",  "Input Gain",    -24.0f, 24.0f,  0.0f,   "dB" },
        { "OGAIN",  "Output Gain",   -24.0f, 24.0f,  0.0f,   "dB" },
    };

    const char* const noteDivisionText =
        "32x|16x|8x|7x|6x|5x|4x|3x|2x|1/1d|1/1|1/2d|1/2|1/1t|1/4d|1/2t|1/4|1/8d|1/4t|1/8|1/16d|1/8t|1/16|1/32d|1/16t|1/32|1/32t";

    // Lengths in beats (quarter notes). The triplets are the truncated decimals the product
    // has always used, and "1/1t" is 1.666 beats; both are kept so synced rates never move.
    const float noteDivisionBeatsTable[numNoteDivisions] = {
        128.0f, 64.0f, 32.0f, 28.0f, 24.0f, 20.0f, 16.0f, 12.0f, 8.0f,
        6.0f, 4.0f, 3.0f, 2.0f, 1.666f, 1.5f, 1.333f, 1.0f, 0.75f,
        0.666f, 0.5f, 0.375f, 0.333f, 0.25f, 0.1875f, 0.1666f, 0.125f, 0.08333f
    };

    const char* const waveNamesText =
        "Sine|Cosine|Triangle|Saw|Ramp Down|Square|Smooth Square|Blip Down|Blip Up|Random|Smooth Random";
    const char* const tremoloTypeNamesText =
        "Tube Tremolo|Harmonic Tremolo|Vibrato|Chorus Vibe|Harmonic Vibe|68 Vibe|68 Chorus Vibe";
    const char* const pannerTypeNamesText = "Panner|Leslie|Wow/Flutter";
}

namespace
{
    juce::String nameAt (const juce::StringArray& names, int index)
    {
        return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
    }
}

QV_NewFloatParameter::QV_NewFloatParameter (OrbifluxAudioProcessor* owner,
                                            const juce::String& parameterID,
                                            const juce::String& newName,
                                            juce::NormalisableRange<float> newRange,
                                            float defaultPlainValue,
                                            const juce::String& newLabel)
    : QV_FloatParameterBase (juce::ParameterID { parameterID, 1 }, newName,
                             juce::AudioProcessorParameterWithIDAttributes().withLabel (newLabel)),
      range (newRange),
      ownerProcessor (owner),
      defaultValue (defaultPlainValue),
      parameterName (newName),
      parameterLabel (newLabel),
      trimmedName (newName.trim())
{
    waveNames.addTokens (orbiflux::waveNamesText, "|", "");
    tremoloTypeNames.addTokens (orbiflux::tremoloTypeNamesText, "|", "");
    pannerTypeNames.addTokens (orbiflux::pannerTypeNamesText, "|", "");
}

float QV_NewFloatParameter::getValue() const { return value.load (std::memory_order_relaxed); }

void QV_NewFloatParameter::setValue (float newValue)
{
    value.store (newValue, std::memory_order_relaxed);
    // Release so that the audio thread, which reads the flag with acquire, sees the value too.
    ownerProcessor->parametersChanged.store (true, std::memory_order_release);
}

float QV_NewFloatParameter::getDefaultValue() const { return range.convertTo0to1 (defaultValue); }

juce::String QV_NewFloatParameter::getName (int) const { return parameterName; }

juce::String QV_NewFloatParameter::getLabel() const { return {}; }

juce::String QV_NewFloatParameter::getText (float normalisedValue, int) const
{
    const float plain = range.convertFrom0to1 (normalisedValue);
    const int truncated = (int) plain;

    if (trimmedName == "Tremolo Type")
        return nameAt (tremoloTypeNames, truncated);

    if (trimmedName == "Panner Type")
        return nameAt (pannerTypeNames, truncated);

    if (trimmedName == "Tremolo Freq" || trimmedName == "Panner Freq")
    {
        if (! ownerProcessor->syncEnabled.load (std::memory_order_relaxed))
            return juce::String ((double) plain, 1) + " " + parameterLabel;

        const auto& index = trimmedName == "Tremolo Freq" ? ownerProcessor->tremoloSyncIndex
                                                          : ownerProcessor->pannerSyncIndex;
        return nameAt (ownerProcessor->noteDivisionNames, index.load (std::memory_order_relaxed));
    }

    if (trimmedName == "Tremolo Wave" || trimmedName == "Panner Wave")
        return nameAt (waveNames, truncated);

    if (trimmedName == "Sync" || trimmedName == "Link")
        return normalisedValue == 0.0f ? "Off" : "On";

    return juce::String (truncated) + " " + parameterLabel;
}

float QV_NewFloatParameter::getValueForText (const juce::String& text) const
{
    // getDoubleValue parses with a point as the separator whatever the locale.
    const auto x = juce::jlimit (range.start, range.end, (float) text.getDoubleValue());
    return range.convertTo0to1 (x);
}

bool QV_NewFloatParameter::isAutomatable() const { return trimmedName != "HQ"; }

bool QV_NewFloatParameter::isMetaParameter() const
{
    if (ownerProcessor->wrapperType == juce::AudioProcessor::wrapperType_AAX)
        return false;

    return trimmedName == "Sync" || trimmedName == "Tremolo Freq" || trimmedName == "Tremolo Depth"
        || trimmedName == "Panner Freq" || trimmedName == "Panner Depth";
}

void QV_NewFloatParameter::setIsChoice (bool shouldBeChoice) { choice = shouldBeChoice; }
bool QV_NewFloatParameter::isChoice() const { return choice; }
void QV_NewFloatParameter::setRandomizable (bool shouldBeRandomizable) { randomizable = shouldBeRandomizable; }
bool QV_NewFloatParameter::isRandomizable() const { return randomizable; }

float QV_NewFloatParameter::normaliseValue (float v, float start, float end) const
{
    return (v - start) / (end - start);
}

void QV_NewFloatParameter::convertTo0to1 (float plainValue)
{
    const auto normalised = range.convertTo0to1 (plainValue);
    setValue (normalised);
    sendValueChangedMessageToListeners (normalised);
}

float QV_NewFloatParameter::getRangeStart() const { return range.start; }
float QV_NewFloatParameter::getRangeEnd() const { return range.end; }
float QV_NewFloatParameter::getDefaultPlainValue() const { return defaultValue; }

float QV_NewFloatParameter::getPlainValue() const { return range.convertFrom0to1 (getValue()); }

int QV_NewFloatParameter::getRoundedPlainValue() const
{
    // Adding 1.5 * 2^52 pushes the fraction out of the mantissa, which rounds to the nearest
    // integer with ties to even; volatile keeps the compiler from folding the pair away.
    constexpr double magic = 6755399441055744.0;
    volatile double shifted = (double) getPlainValue() + magic;
    return (int) (shifted - magic);
}

void QV_NewFloatParameter::setLocked (bool shouldBeLocked)
{
    if (locked != shouldBeLocked)
        locked = shouldBeLocked;
}

bool QV_NewFloatParameter::isLocked() const { return locked; }
