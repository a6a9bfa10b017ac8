/*
 * Defines the parameter table, checks it at compile time and implements the parameter class that
 * the host and the engine read. Each table row fixes a parameter's host index, ID, name, plain
 * range, default, unit label, kind, value member and, for the two rate rows only, the member
 * holding its note-division index. A QV_NewFloatParameter keeps its normalised value in an atomic
 * and raises the processor's parametersChanged flag on every set. It formats values by kind for
 * display and parses text back. The engine reads it through getRoundedPlainValue and
 * getNoteDivisionIndex.
 */
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

#include <cmath>
#include <iterator>

namespace orbiflux
{
    using P = OrbifluxAudioProcessor;
    using K = ParameterKind;

    // The columns are index, ID, name, range start, range end, default, label, kind, value member
    // and division-index member; defaults are plain values, so MIX starts at 100 % and both gains
    // at 0 dB.
    constexpr ParameterInfo parameterTable[numParameters] = {
        { TTYPE,  "TTYPE",  "Tremolo Type",  0.0f,   6.0f,   0.0f,   "",   K::tremoloType, &P::tremoloTypeParam, nullptr },
        { TWAVE,  "TWAVE",  "Tremolo Wave",  0.0f,   10.0f,  0.0f,   "",   K::wave,        &P::tremoloWaveParam, nullptr },
        { TFREQ,  "TFREQ",  "Tremolo Freq",  0.1f,   10.0f,  0.1f,   "Hz", K::rate,        &P::tremoloFreqParam, &P::tremoloSyncIndex },
        { TDEPTH, "TDEPTH", "Tremolo Depth", 0.0f,   100.0f, 0.0f,   "%",  K::depth,       &P::tremoloDepthParam, nullptr },
        { PTYPE,  "PTYPE",  "Panner Type",   0.0f,   2.0f,   0.0f,   "",   K::pannerType,  &P::pannerTypeParam, nullptr },
        { PWAVE,  "PWAVE",  "Panner Wave",   0.0f,   10.0f,  0.0f,   "",   K::wave,        &P::pannerWaveParam, nullptr },
        { PFREQ,  "PFREQ",  "Panner Freq",   0.1f,   10.0f,  0.1f,   "Hz", K::rate,        &P::pannerFreqParam, &P::pannerSyncIndex },
        { PDEPTH, "PDEPTH", "Panner Depth",  0.0f,   100.0f, 0.0f,   "%",  K::depth,       &P::pannerDepthParam, nullptr },
        { SYNC,   "SYNC",   "Sync",          0.0f,   1.0f,   0.0f,   "",   K::syncSwitch,  &P::syncParam, nullptr },
        { LINK,   "LINK",   "Link",          0.0f,   1.0f,   0.0f,   "",   K::linkSwitch,  &P::linkParam, nullptr },
        { MIX,    "MIX",    "Mix",           0.0f,   100.0f, 100.0f, "%",  K::level,       &P::mixParam, nullptr },
        { HQ,     "HQ",     "HQ",            0.0f,   1.0f,   0.0f,   "",   K::quality,     &P::hqParam, nullptr },
        { IGAIN,  "IGAIN",  "Input Gain",    -24.0f, 24.0f,  0.0f,   "dB", K::level,       &P::inputGainParam, nullptr },
        { OGAIN,  "OGAIN",  "Output Gain",   -24.0f, 24.0f,  0.0f,   "dB", K::level,       &P::outputGainParam, nullptr },
    };

    // Runs at compile time, so that indexRange and other lookups can use parameterTable[index] as
    // the row for that index.
    constexpr bool rowsInIndexOrder()
    {
        for (int i = 0; i < numParameters; ++i)
            if (parameterTable[i].index != i)
                return false;
        return true;
    }

    static_assert (rowsInIndexOrder(), "the table's rows are its host indices in order");

    // The engine takes a type's or a shape's rounded plain value as the index it stands for.
    constexpr bool indexRange (ParameterIndex index, int count)
    {
        // For TTYPE the range 0 to 6 only passes with seven types, the seven names in
        // tremoloTypeNamesText; for the shapes, 0 to 10 matches the eleven wave names.
        return parameterTable[index].rangeStart == 0.0f && parameterTable[index].rangeEnd == (float) (count - 1);
    }

    static_assert (indexRange (TTYPE, numTremoloTypes) && indexRange (PTYPE, numPannerTypes)
                       && indexRange (TWAVE, numWaveShapes) && indexRange (PWAVE, numWaveShapes),
                   "each choice parameter's range spans exactly the indices it picks from");

    // The names are in the same order as noteDivisionBeatsTable, one per entry (27 in all): index
    // 16 is "1/4", one beat, and index 13 is "1/1t", 1.666 beats.
    const char* const noteDivisionText =
        "32x|16x|8x|7x|6x|5x|4x|3x|2x|1/1d|1/1|1/2d|1/2|1/1t|1/4d|1/2t|1/4|1/8d|1/4t|1/8|1/16d|1/8t|1/16|1/32d|1/16t|1/32|1/32t";

    // Lengths in beats (quarter notes). The triplets are the truncated decimals the product
    // has always used, and "1/1t" is 1.666 beats; both are kept so synced rates never move.
    const float noteDivisionBeatsTable[numNoteDivisions] = {
        128.0f, 64.0f, 32.0f, 28.0f, 24.0f, 20.0f, 16.0f, 12.0f, 8.0f,
        6.0f, 4.0f, 3.0f, 2.0f, 1.666f, 1.5f, 1.333f, 1.0f, 0.75f,
        0.666f, 0.5f, 0.375f, 0.333f, 0.25f, 0.1875f, 0.1666f, 0.125f, 0.08333f
    };

    // A name's position in these lists is the plain value that displays it.
    const char* const waveNamesText =
        "Sine|Cosine|Triangle|Saw|Ramp Down|Square|Smooth Square|Blip Down|Blip Up|Random|Smooth Random";
    const char* const tremoloTypeNamesText =
        "Tube Tremolo|Harmonic Tremolo|Vibrato|Chorus Vibe|Harmonic Vibe|68 Vibe|68 Chorus Vibe";
    const char* const pannerTypeNamesText = "Panner|Leslie|Wow/Flutter";

namespace
{
    // Out-of-range indices, negative or past the end, give an empty string rather than reading
    // outside the array.
    juce::String nameAt (const juce::StringArray& names, int index)
    {
        return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
    }
}
}

// The range has interval 0 and skew 1, so it is continuous and linear; choice and randomizable
// start from the kind but can be changed later through their setters.
QV_NewFloatParameter::QV_NewFloatParameter (OrbifluxAudioProcessor* owner, const orbiflux::ParameterInfo& row)
    : QV_FloatParameterBase (juce::ParameterID { row.id, 1 }, row.name,
                             juce::AudioProcessorParameterWithIDAttributes().withLabel (row.label)),
      range (row.rangeStart, row.rangeEnd, 0.0f, 1.0f),
      ownerProcessor (owner),
      info (row),
      defaultValue (row.defaultValue),
      parameterName (row.name),
      parameterLabel (row.label),
      choice (orbiflux::isChoiceKind (row.kind)),
      randomizable (orbiflux::isRandomizableKind (row.kind))
{
    // Each list is split on '|' with no quote characters; every parameter fills all three lists,
    // whatever its kind.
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

// The default is stored as a plain value and converted on each call: IGAIN's 0 dB in -24 to 24
// gives 0.5.
float QV_NewFloatParameter::getDefaultValue() const { return range.convertTo0to1 (defaultValue); }

juce::String QV_NewFloatParameter::getName (int) const { return parameterName; }

// The label is appended by getText itself, so it is not returned here as well.
juce::String QV_NewFloatParameter::getLabel() const { return {}; }

juce::String QV_NewFloatParameter::getText (float normalisedValue, int) const
{
    const float plain = range.convertFrom0to1 (normalisedValue);
    // Display truncates toward zero: a plain 2.7 on TTYPE shows index 2, and -3.7 dB shows as -3.
    const int truncated = (int) plain;

    switch (info.kind)
    {
        case orbiflux::ParameterKind::tremoloType: return orbiflux::nameAt (tremoloTypeNames, truncated);
        case orbiflux::ParameterKind::pannerType:  return orbiflux::nameAt (pannerTypeNames, truncated);
        case orbiflux::ParameterKind::wave:        return orbiflux::nameAt (waveNames, truncated);

        case orbiflux::ParameterKind::rate:
            // Unsynced rates show one decimal and the unit, as in "2.5 Hz"; synced ones show the
            // division name at the index stored in this row's division member.
            if (! ownerProcessor->syncEnabled.load (std::memory_order_relaxed))
                return juce::String ((double) plain, 1) + " " + parameterLabel;

            return orbiflux::nameAt (ownerProcessor->noteDivisionNames,
                                     (ownerProcessor->*info.divisionIndex).load (std::memory_order_relaxed));

        case orbiflux::ParameterKind::syncSwitch:
        case orbiflux::ParameterKind::linkSwitch:
            // Only an exact normalised 0 reads "Off"; any other value reads "On".
            return normalisedValue == 0.0f ? "Off" : "On";

        case orbiflux::ParameterKind::depth:
        case orbiflux::ParameterKind::level:
        case orbiflux::ParameterKind::quality:
            // These kinds fall through to the truncated number and label, so a depth of 47.9 shows
            // as "47 %".
            break;
    }

    return juce::String (truncated) + " " + parameterLabel;
}

float QV_NewFloatParameter::getValueForText (const juce::String& text) const
{
    // getDoubleValue parses with a point as the separator whatever the locale.
    const auto x = juce::jlimit (range.start, range.end, (float) text.getDoubleValue());
    // Parsed text is clamped to the plain range before normalising; text that parses as 0 on IGAIN
    // gives 0.5.
    return range.convertTo0to1 (x);
}

bool QV_NewFloatParameter::isAutomatable() const { return orbiflux::isAutomatableKind (info.kind); }

bool QV_NewFloatParameter::isMetaParameter() const
{
    // Under AAX no parameter is reported as meta, whatever its kind.
    if (ownerProcessor->wrapperType == juce::AudioProcessor::wrapperType_AAX)
        return false;

    return orbiflux::isMetaKind (info.kind);
}

void QV_NewFloatParameter::setIsChoice (bool shouldBeChoice) { choice = shouldBeChoice; }
bool QV_NewFloatParameter::isChoice() const { return choice; }
void QV_NewFloatParameter::setRandomizable (bool shouldBeRandomizable) { randomizable = shouldBeRandomizable; }
bool QV_NewFloatParameter::isRandomizable() const { return randomizable; }

float QV_NewFloatParameter::normaliseValue (float v, float start, float end) const
{
    // Linear mapping: v = 0 with start -24 and end 24 gives 0.5.
    return (v - start) / (end - start);
}

void QV_NewFloatParameter::convertTo0to1 (float plainValue)
{
    // Takes a plain value; setValue raises parametersChanged before listeners hear the normalised
    // value.
    const auto normalised = range.convertTo0to1 (plainValue);
    setValue (normalised);
    sendValueChangedMessageToListeners (normalised);
}

float QV_NewFloatParameter::getRangeStart() const { return range.start; }
float QV_NewFloatParameter::getRangeEnd() const { return range.end; }
float QV_NewFloatParameter::getDefaultPlainValue() const { return defaultValue; }

float QV_NewFloatParameter::getUsableValue() const noexcept
{
    const float v = getValue();

    // A NaN value falls back to the default, and anything else is clamped, so the plain value
    // always stays within the range.
    if (std::isnan (v))
        return getDefaultValue();

    return juce::jlimit (0.0f, 1.0f, v);
}

float QV_NewFloatParameter::getPlainValue() const { return range.convertFrom0to1 (getUsableValue()); }

int QV_NewFloatParameter::getRoundedPlainValue() const
{
    // Adding 1.5 * 2^52 pushes the fraction out of the mantissa, which rounds to the nearest
    // integer with ties to even; volatile keeps the compiler from folding the pair away.
    constexpr double magic = 6755399441055744.0;
    // Rounds to nearest with ties to even: a plain 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    volatile double shifted = (double) getPlainValue() + magic;
    return (int) (shifted - magic);
}

void QV_NewFloatParameter::setLocked (bool shouldBeLocked)
{
    if (locked != shouldBeLocked)
        locked = shouldBeLocked;
}

bool QV_NewFloatParameter::isLocked() const { return locked; }

int QV_NewFloatParameter::getNoteDivisionIndex() const noexcept
{
    // The whole range spans the divisions from the first to the last: only a value of 1
    // reaches the last one.
    constexpr auto steps = (float) (std::size (orbiflux::noteDivisionBeatsTable) - 1);
    // With 27 divisions, steps is 26: a value of 0.5 gives 13 ("1/1t"), 0.999 gives 25 after
    // truncation, and only 1.0 gives 26.
    return (int) (getUsableValue() * steps);
}
