/*
 * Checks how the processor's 14 float parameters are set up and how they behave, through the
 * QV_NewFloatParameter interface. Every TEST_F gets a fresh fixture and therefore a fresh
 * processor, so values stored by one test never reach another. The tests check the order of the
 * parameter table and its ranges, defaults and flags. They then follow one stored normalised value
 * through display text, parsing, clamping, rounding and the note-division index. Some tests also
 * change the processor's sync fields, because the rate text reads them, and they check the change
 * flag that setValue raises.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "engine/PluginProcessor.h"

namespace orbiflux
{

namespace
{
    struct ParametersFixture : ::testing::Test
    {
        OrbifluxAudioProcessor processor;

        // Looks a parameter up by its position in the host order. Every entry of getParameters()
        // is expected to be a QV_NewFloatParameter.
        QV_NewFloatParameter& param (int index)
        {
            return *dynamic_cast<QV_NewFloatParameter*> (processor.getParameters()[index]);
        }

        // Searches the table in order and returns the first float parameter whose ID matches. An
        // unknown ID throws std::runtime_error, which fails the calling test and names the missing
        // ID.
        QV_NewFloatParameter& byId (const juce::String& id)
        {
            for (auto* p : processor.getParameters())
                if (auto* f = dynamic_cast<QV_NewFloatParameter*> (p); f != nullptr && f->getParameterID() == id)
                    return *f;
            throw std::runtime_error ("no parameter " + id.toStdString());
        }

        float normalisedFor (const juce::String& id, float plain)
        {
            return byId (id).range.convertTo0to1 (plain);
        }
    };
}

TEST_F (ParametersFixture, TableInHostOrderWithDefaultsAndFlags)
{
    // One row per parameter, in host order. start and end are the plain range, plainDefault is in
    // that range, and normDefault is the same default mapped to 0..1. For example, MIX has a plain
    // default of 100 in 0..100, which gives 1, and IGAIN has 0 in -24..24, which gives 0.5.
    struct Row { const char* id; const char* name; float start, end, plainDefault, normDefault; bool choice, randomizable, automatable; };
    const Row rows[] = {
        { "TTYPE",  "Tremolo Type",  0, 6,    0,   0,   true,  true,  true },
        { "TWAVE",  "Tremolo Wave",  0, 10,   0,   0,   true,  true,  true },
        { "TFREQ",  "Tremolo Freq",  0.1f, 10, 0.1f, 0, false, true,  true },
        { "TDEPTH", "Tremolo Depth", 0, 100,  0,   0,   false, true,  true },
        { "PTYPE",  "Panner Type",   0, 2,    0,   0,   true,  true,  true },
        { "PWAVE",  "Panner Wave",   0, 10,   0,   0,   true,  true,  true },
        { "PFREQ",  "Panner Freq",   0.1f, 10, 0.1f, 0, false, true,  true },
        { "PDEPTH", "Panner Depth",  0, 100,  0,   0,   false, true,  true },
        { "SYNC",   "Sync",          0, 1,    0,   0,   false, false, true },
        { "LINK",   "Link",          0, 1,    0,   0,   false, false, true },
        { "MIX",    "Mix",           0, 100,  100, 1,   false, true,  true },
        { "HQ",     "HQ",            0, 1,    0,   0,   false, false, false },
        { "IGAIN",  "Input Gain",   -24, 24,  0,   0.5f, false, true, true },
        { "OGAIN",  "Output Gain",  -24, 24,  0,   0.5f, false, true, true },
    };

    // This is an ASSERT and not an EXPECT, so a table of the wrong size stops the test before the
    // loop reads 14 rows.
    ASSERT_EQ (processor.getParameters().size(), 14);
    // The processor's named parameter members must be the same objects as the entries of
    // getParameters(), in the same order.
    juce::AudioProcessorParameterWithID* pointers[] = {
        processor.tremoloTypeParam, processor.tremoloWaveParam, processor.tremoloFreqParam, processor.tremoloDepthParam,
        processor.pannerTypeParam, processor.pannerWaveParam, processor.pannerFreqParam, processor.pannerDepthParam,
        processor.syncParam, processor.linkParam, processor.mixParam, processor.hqParam,
        processor.inputGainParam, processor.outputGainParam
    };

    for (int i = 0; i < 14; ++i)
    {
        const auto& r = rows[i];
        auto& p = param (i);
        SCOPED_TRACE (r.id);
        EXPECT_EQ (pointers[i], &p);
        EXPECT_EQ (p.getParameterIndex(), i);
        EXPECT_EQ (p.getParameterID(), r.id);
        EXPECT_EQ (p.getName (2), r.name); // the maximum length is ignored
        EXPECT_EQ (p.getLabel(), "");
        EXPECT_FLOAT_EQ (p.getRangeStart(), r.start);
        EXPECT_FLOAT_EQ (p.getRangeEnd(), r.end);
        EXPECT_FLOAT_EQ (p.getDefaultPlainValue(), r.plainDefault);
        EXPECT_FLOAT_EQ (p.getDefaultValue(), r.normDefault);
        // A freshly built processor holds each parameter at its normalised default.
        EXPECT_FLOAT_EQ (p.getValue(), r.normDefault);
        EXPECT_EQ (p.isChoice(), r.choice);
        EXPECT_EQ (p.isRandomizable(), r.randomizable);
        EXPECT_EQ (p.isAutomatable(), r.automatable);
        EXPECT_FALSE (p.isLocked());
        // Even the choice parameters report neither discrete nor boolean. Their steps come only
        // from the text and rounding rules tested below.
        EXPECT_FALSE (p.isDiscrete());
        EXPECT_FALSE (p.isBoolean());
    }
}

TEST_F (ParametersFixture, TextsForEveryKindOfParameter)
{
    struct Case { const char* id; float normalised; const char* text; };
    // The plain value is start + normalised × (end − start). IGAIN at 0.5 − 0.5/48 is −0.5 dB and
    // shows as "0 dB". OGAIN at (24 − 12.7)/48 is −12.7 and shows as "−12 dB". TDEPTH at 0.999 is
    // 99.9 and shows as "99 %". TWAVE at 0.9 is index 9. PFREQ at 0.5 is about 5.05, shown with
    // one decimal. HQ at 0.99 shows "0 ", while SYNC and LINK show "On" for any value above zero.
    const Case cases[] = {
        { "TTYPE",  0.0f,        "Tube Tremolo" },
        { "TTYPE",  1.0f,        "68 Chorus Vibe" },
        { "PTYPE",  0.5f,        "Leslie" },
        { "PTYPE",  1.0f,        "Wow/Flutter" },
        { "TWAVE",  0.9f,        "Random" },
        { "PWAVE",  1.0f,        "Smooth Random" },
        { "PWAVE",  1.5f,        "Smooth Random" },     // clamped before use
        { "TFREQ",  0.0f,        "0.1 Hz" },
        { "TFREQ",  1.0f,        "10.0 Hz" },
        { "PFREQ",  0.5f,        "5.0 Hz" },
        { "TDEPTH", 0.999f,      "99 %" },
        { "PDEPTH", 1.0f,        "100 %" },
        { "MIX",    0.5f,        "50 %" },
        { "IGAIN",  0.5f - 0.5f / 48.0f,  "0 dB" },     // -0.5 dB truncates toward zero
        { "OGAIN",  (24.0f - 12.7f) / 48.0f, "-12 dB" },
        { "IGAIN",  0.75f,       "12 dB" },
        { "IGAIN",  -1.0f,       "-24 dB" },
        { "HQ",     0.0f,        "0 " },
        { "HQ",     1.0f,        "1 " },
        { "HQ",     0.99f,       "0 " },
        { "SYNC",   0.0f,        "Off" },
        { "SYNC",   0.2f,        "On" },
        { "LINK",   1e-7f,       "On" },
        { "LINK",   0.0f,        "Off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.normalised));
        EXPECT_EQ (byId (c.id).getText (c.normalised, 3), c.text); // the maximum length is ignored
    }
}

TEST_F (ParametersFixture, ChoiceTextTruncatesWhileTheEngineRounds)
{
    // A value that maps to 2.9 shows the name at index 2, while the engine uses 3.
    auto& type = byId ("TTYPE");
    // The plain value is 2.9, halfway between two indices. The text truncates it to index 2, while
    // getRoundedPlainValue rounds it to 3.
    const float v = 2.9f / 6.0f;
    EXPECT_EQ (type.getText (v, 1024), "Vibrato");
    type.setValue (v);
    EXPECT_EQ (type.getRoundedPlainValue(), 3);
}

TEST_F (ParametersFixture, RateTextFollowsTheSyncState)
{
    auto& tremoloRate = byId ("TFREQ");
    auto& pannerRate = byId ("PFREQ");

    // With sync on, the rate text is the note-division name at the processor's sync index, and the
    // normalised value passed in is ignored. Index 16 is "1/4" and index 26 is "1/32t", as
    // NoteDivisions checks below.
    processor.syncEnabled = true;
    processor.tremoloSyncIndex = 16;
    processor.pannerSyncIndex = 26;

    for (float v : { 0.0f, 0.3f, 1.0f })
    {
        EXPECT_EQ (tremoloRate.getText (v, 1024), "1/4");
        EXPECT_EQ (pannerRate.getText (v, 1024), "1/32t");
    }

    processor.tremoloSyncIndex = 27;
    processor.pannerSyncIndex = -1;
    // Indices outside the 27 names, here 27 and −1, give empty text instead of a name.
    EXPECT_EQ (tremoloRate.getText (0.5f, 1024), "");
    EXPECT_EQ (pannerRate.getText (0.5f, 1024), "");

    processor.syncEnabled = false;
    EXPECT_EQ (tremoloRate.getText (0.0f, 1024), "0.1 Hz");
}

TEST_F (ParametersFixture, ValueForText)
{
    struct Case { const char* id; const char* text; float expected; };
    // getValueForText reads the leading number and maps it into the range. For IGAIN, "12 dB"
    // gives (12 + 24)/48 = 0.75. For MIX, "50.5%" gives 0.505. For TTYPE, "3" gives 3/6 = 0.5. A
    // choice name is not matched, so it falls to the range start, just as text without a number
    // does.
    const Case cases[] = {
        { "IGAIN", "12 dB", 0.75f },
        { "IGAIN", "40", 1.0f },          // clamped to the range end
        { "IGAIN", "-100 dB", 0.0f },
        { "TFREQ", "fast", 0.0f },        // no number: the range start
        { "TFREQ", "", 0.0f },
        { "TFREQ", "10.0 Hz", 1.0f },
        { "MIX",   "50.5%", 0.505f },
        { "SYNC",  "On", 0.0f },          // names are not recognised
        { "TTYPE", "Vibrato", 0.0f },
        { "TTYPE", "3", 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        EXPECT_NEAR (byId (c.id).getValueForText (c.text), c.expected, 1e-6f);
    }
}

TEST_F (ParametersFixture, SetValueStoresAnythingAndRaisesTheFlag)
{
    auto& depth = byId ("TDEPTH");

    for (float v : { 1.5f, -3.0f, 0.25f, std::numeric_limits<float>::infinity() })
    {
        // The flag is cleared before each store, so the next check proves that this very setValue
        // raised it.
        processor.parametersChanged = false;
        depth.setValue (v);
        // The exact comparison shows the raw value is kept as it was given, even out of range or
        // infinite.
        EXPECT_EQ (depth.getValue(), v);
        EXPECT_TRUE (processor.parametersChanged.load());
    }

    // The plain value clamps where it is used.
    depth.setValue (1.5f);
    // A stored 1.5 clamps to 1 before mapping, giving 100 on the 0..100 depth range. A stored −3
    // gives 0.
    EXPECT_FLOAT_EQ (depth.getPlainValue(), 100.0f);
    depth.setValue (-3.0f);
    EXPECT_FLOAT_EQ (depth.getPlainValue(), 0.0f);

    // convertTo0to1 applies a plain value.
    auto& gain = byId ("OGAIN");
    gain.convertTo0to1 (12.0f);
    EXPECT_FLOAT_EQ (gain.getValue(), 0.75f);
    EXPECT_FLOAT_EQ (gain.normaliseValue (12.0f, -24.0f, 24.0f), 0.75f);
}

TEST_F (ParametersFixture, EngineValuesTakeTheNearestEndAndNanAsTheDefault)
{
    // What the engine reads of a stored value: hosts and state files pass anything through.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // getUsableValue clamps to 0..1, and NaN gives the normalised default. The division index
    // matches the usable value times 26, the last of the 27 division indices, truncated. IGAIN's
    // default 0.5 gives 13, TTYPE at 2.9/6 gives 12.57, which becomes 12, and TFREQ at 0.999 gives
    // 25.97, which becomes 25. TFREQ's plain value is 0.1 + 0.999 × 9.9 = 9.9901, which rounds to
    // 10.
    const struct { const char* id; float stored, usable, plain; int rounded, division; } cases[] = {
        { "TDEPTH", 1.5f,          1.0f,   100.0f,   100, 26 },
        { "TDEPTH", -inf,          0.0f,   0.0f,     0,   0 },
        { "TDEPTH", inf,           1.0f,   100.0f,   100, 26 },
        { "MIX",    nan,           1.0f,   100.0f,   100, 26 }, // the default: fully wet
        { "IGAIN",  nan,           0.5f,   0.0f,     0,   13 },
        { "IGAIN",  7.0f,          1.0f,   24.0f,    24,  26 },
        { "TTYPE",  1.5f,          1.0f,   6.0f,     6,   26 },
        { "TTYPE",  2.9f / 6.0f,   2.9f / 6.0f, 2.9f, 3,  12 },
        { "PWAVE",  -3.0f,         0.0f,   0.0f,     0,   0 },
        { "TFREQ",  nan,           0.0f,   0.1f,     0,   0 },
        { "TFREQ",  0.999f,        0.999f, 9.9901f,  10,  25 },
    };

    for (const auto& c : cases)
    {
        auto& p = byId (c.id);
        p.setValue (c.stored);
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.stored));
        // Exact equality: for the in-range rows the usable value is the stored float itself.
        EXPECT_EQ (p.getUsableValue(), c.usable);
        EXPECT_FLOAT_EQ (p.getPlainValue(), c.plain);
        EXPECT_EQ (p.getRoundedPlainValue(), c.rounded);
        EXPECT_EQ (p.getNoteDivisionIndex(), c.division);
    }
}

TEST_F (ParametersFixture, RoundedPlainValueTiesToEven)
{
    auto& wave = byId ("TWAVE"); // plain range 0..10
    const struct { float plain; int rounded; } cases[] = {
        { 2.5f, 2 }, { 3.5f, 4 }, { 0.5f, 0 }, { 1.5f, 2 }, { 2.49f, 2 }, { 2.51f, 3 }, { 9.5f, 10 }, { 10.0f, 10 },
    };

    for (const auto& c : cases)
    {
        // On the 0..10 range, storing plain/10 makes the plain value plain again. Exact halves
        // round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.51 rounds up to 3.
        wave.setValue (c.plain / 10.0f);
        SCOPED_TRACE (c.plain);
        EXPECT_EQ (wave.getRoundedPlainValue(), c.rounded);
    }
}

TEST_F (ParametersFixture, LockAndMetaFlags)
{
    auto& rate = byId ("TFREQ");
    rate.setLocked (true);
    EXPECT_TRUE (rate.isLocked());
    rate.setLocked (false);
    EXPECT_FALSE (rate.isLocked());

    // Outside the AAX wrapper the rate, depth and sync parameters describe themselves as meta.
    const struct { const char* id; bool meta; } cases[] = {
        { "SYNC", true }, { "TFREQ", true }, { "TDEPTH", true }, { "PFREQ", true }, { "PDEPTH", true },
        { "TTYPE", false }, { "LINK", false }, { "MIX", false }, { "HQ", false }, { "OGAIN", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (byId (c.id).isMetaParameter(), c.meta) << c.id;
}

TEST (NoteDivisions, NamesAndLengthsFallStrictly)
{
    OrbifluxAudioProcessor p;
    // The division tables are indexed by the sync indices above, so the names and beat lengths
    // must both hold 27 entries.
    ASSERT_EQ (p.noteDivisionNames.size(), 27);
    EXPECT_EQ (p.noteDivisionNames[0], "32x");
    EXPECT_EQ (p.noteDivisionNames[13], "1/1t");
    EXPECT_EQ (p.noteDivisionNames[16], "1/4");
    EXPECT_EQ (p.noteDivisionNames[26], "1/32t");

    const float expected[] = { 128, 64, 32, 28, 24, 20, 16, 12, 8, 6, 4, 3, 2, 1.666f, 1.5f, 1.333f, 1, 0.75f,
                               0.666f, 0.5f, 0.375f, 0.333f, 0.25f, 0.1875f, 0.1666f, 0.125f, 0.08333f };
    for (int i = 0; i < 27; ++i)
    {
        // Exact float equality means each table entry must equal the literal written here,
        // including the shortened thirds such as 1.666f.
        EXPECT_EQ (p.noteDivisionBeats[i], expected[i]) << i;
        if (i > 0)
        {
            // Strictly falling beat lengths mean a higher division index always means a shorter
            // note.
            EXPECT_LT (p.noteDivisionBeats[i], p.noteDivisionBeats[i - 1]) << i;
        }
    }
}

} // namespace orbiflux
