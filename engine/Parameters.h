#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

class OrbifluxAudioProcessor;

// The operations of our own that every parameter of the plug-in offers on top of JUCE's.
// Callers reach them through a dynamic_cast of a juce::AudioProcessorParameter pointer.
class QV_FloatParameterBase : public juce::AudioProcessorParameterWithID
{
public:
    using juce::AudioProcessorParameterWithID::AudioProcessorParameterWithID;

    virtual void setIsChoice (bool) = 0;
    virtual bool isChoice() const = 0;
    virtual void setRandomizable (bool) = 0;
    virtual bool isRandomizable() const = 0;
    virtual float normaliseValue (float value, float start, float end) const = 0;
    virtual void convertTo0to1 (float plainValue) = 0;
    virtual float getRangeStart() const = 0;
    virtual float getRangeEnd() const = 0;
    virtual float getDefaultPlainValue() const = 0;
    virtual float getPlainValue() const = 0;
    virtual int getRoundedPlainValue() const = 0;
    virtual void setLocked (bool) = 0;
    virtual bool isLocked() const = 0;
};

// A normalised float with a plain range, a unit label and text conversion that knows the
// processor's tempo-sync state. The value is stored as given (no clamping): the range
// conversions clamp where the value is used.
class QV_NewFloatParameter : public QV_FloatParameterBase
{
public:
    QV_NewFloatParameter (OrbifluxAudioProcessor* owner,
                          const juce::String& parameterID,
                          const juce::String& name,
                          juce::NormalisableRange<float> range,
                          float defaultPlainValue,
                          const juce::String& label);

    ~QV_NewFloatParameter() override = default;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    void setIsChoice (bool) override;
    bool isChoice() const override;
    void setRandomizable (bool) override;
    bool isRandomizable() const override;
    float normaliseValue (float value, float start, float end) const override;
    void convertTo0to1 (float plainValue) override;
    float getRangeStart() const override;
    float getRangeEnd() const override;
    float getDefaultPlainValue() const override;
    float getPlainValue() const override;
    int getRoundedPlainValue() const override;
    void setLocked (bool) override;
    bool isLocked() const override;

    juce::NormalisableRange<float> range;

private:
    OrbifluxAudioProcessor* ownerProcessor;
    float defaultValue;
    std::atomic<float> value { 0.0f };
    juce::String parameterName;
    juce::String parameterLabel;
    juce::String trimmedName;
    std::atomic<bool> locked { false };
    std::atomic<bool> choice { false };
    std::atomic<bool> randomizable { true };
    juce::StringArray waveNames;
    juce::StringArray tremoloTypeNames;
    juce::StringArray pannerTypeNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_NewFloatParameter)
};

namespace orbiflux
{
    // One row of the host parameter table; the row's position is the host index.
    struct ParameterInfo
    {
        const char* id;
        const char* name;
        float rangeStart;
        float rangeEnd;
        float defaultValue;
        const char* label;
    };

    constexpr int numParameters = 14;
    extern const ParameterInfo parameterTable[numParameters];

    constexpr int numNoteDivisions = 27;
    extern const char* const noteDivisionText;
    extern const float noteDivisionBeatsTable[numNoteDivisions];

    extern const char* const waveNamesText;
    extern const char* const tremoloTypeNamesText;
    extern const char* const pannerTypeNamesText;
}
