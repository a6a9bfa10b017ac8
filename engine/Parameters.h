#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

class OrbifluxAudioProcessor;

namespace orbiflux
{
    // Host index of every parameter; the table below lists them in this order.
    enum ParameterIndex : int
    {
        TTYPE = 0, TWAVE, TFREQ, TDEPTH, PTYPE, PWAVE, PFREQ, PDEPTH, SYNC, LINK, MIX, HQ, IGAIN, OGAIN
    };

    constexpr int numParameters = OGAIN + 1;

    // What a parameter stands for; its text, its flags and how a restore treats it follow
    // from this alone.
    enum class ParameterKind
    {
        tremoloType,    // a name from the tremolo circuit types
        pannerType,     // a name from the panner types
        wave,           // a name from the LFO shapes
        rate,           // Hz, or the note division while the tempo sync is on
        depth,          // percent of modulation
        syncSwitch,     // Off/On; changes what the rates mean
        linkSwitch,     // Off/On
        level,          // percent or decibels
        quality         // the HQ switch: not for automation, travels with the session only
    };

    constexpr bool isChoiceKind (ParameterKind k) noexcept
    {
        return k == ParameterKind::tremoloType || k == ParameterKind::pannerType || k == ParameterKind::wave;
    }

    constexpr bool isSwitchKind (ParameterKind k) noexcept
    {
        return k == ParameterKind::syncSwitch || k == ParameterKind::linkSwitch;
    }

    constexpr bool isRandomizableKind (ParameterKind k) noexcept
    {
        return ! isSwitchKind (k) && k != ParameterKind::quality;
    }

    constexpr bool isAutomatableKind (ParameterKind k) noexcept { return k != ParameterKind::quality; }

    // Parameters whose change moves what other parameters show or do.
    constexpr bool isMetaKind (ParameterKind k) noexcept
    {
        return k == ParameterKind::rate || k == ParameterKind::depth || k == ParameterKind::syncSwitch;
    }

    // One row of the host parameter table; the row's position is the host index.
    struct ParameterInfo
    {
        ParameterIndex index;
        const char* id;
        const char* name;
        float rangeStart;
        float rangeEnd;
        float defaultValue;
        const char* label;
        ParameterKind kind;

        // Where the processor keeps its pointer to the parameter.
        juce::AudioProcessorParameterWithID* OrbifluxAudioProcessor::* binding;

        // For a rate: the processor's note-division index shown while the sync is on.
        std::atomic<int> OrbifluxAudioProcessor::* divisionIndex;
    };

    extern const ParameterInfo parameterTable[numParameters];
}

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
    QV_NewFloatParameter (OrbifluxAudioProcessor* owner, const orbiflux::ParameterInfo& row);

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

    // The value as the engine uses it. What is stored comes through unchanged from hosts and
    // state files, so anything (1.5, -3, infinities, NaN) can arrive: a value outside 0..1
    // counts as the nearest end, NaN as the default. getPlainValue and getRoundedPlainValue
    // convert this value, so the plain value always lies in the range.
    float getUsableValue() const noexcept;

    // For a rate while the tempo sync is on: the note division the value picks.
    int getNoteDivisionIndex() const noexcept;

    juce::NormalisableRange<float> range;

private:
    OrbifluxAudioProcessor* ownerProcessor;
    const orbiflux::ParameterInfo& info;
    float defaultValue;
    std::atomic<float> value { 0.0f };
    juce::String parameterName;
    juce::String parameterLabel;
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
    constexpr int numNoteDivisions = 27;
    extern const char* const noteDivisionText;
    extern const float noteDivisionBeatsTable[numNoteDivisions];

    extern const char* const waveNamesText;
    extern const char* const tremoloTypeNamesText;
    extern const char* const pannerTypeNamesText;
}
