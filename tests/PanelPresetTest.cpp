// The preset buttons of the panel: stepping with wrap-around, save, delete, reset and
// randomize, and what the preset box shows afterwards.

#include "EditorTestHelpers.h"

using namespace editor_test;

namespace
{
    juce::String shownText (EditorFixture& f) { return f.presetBox().getText(); }

    void expectSelected (EditorFixture& f, int index, const juce::String& name)
    {
        EXPECT_EQ (f.presetBox().currentIndex, index);
        EXPECT_EQ (shownText (f), name);
        EXPECT_EQ (f.processor->currentPresetIndex.load(), (float) index);
        EXPECT_EQ (f.processor->getCurrentPresetName(), name) << "the preset at the selection is loaded";
    }
}

TEST (PanelPresets, PreviousAndNextStepThroughTheListAndWrapAround)
{
    struct Step { int from; bool next; int to; const char* name; };
    const Step steps[] = {
        { 2, true, 0, "00 - INIT" }, { 0, false, 2, "Deep" },
        { 1, true, 2, "Deep" },      { 1, false, 0, "00 - INIT" },
        { 0, true, 1, "Bright" },    { 2, false, 1, "Bright" },
    };

    EditorFixture f;
    expectSelected (f, 0, "00 - INIT");

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.from) + (s.next ? " next" : " previous"));
        f.presetBox().currentIndex = s.from;
        f.processor->currentPresetIndex = (float) s.from;
        f.presetBox().setText (f.presetBox().presetNames[s.from], juce::dontSendNotification);

        f.click (s.next ? *f.panel().nextButton : *f.panel().prevButton);
        expectSelected (f, s.to, s.name);
    }
}

TEST (PanelPresets, WithNoPresetsPreviousDoesNothingAndNextSelectsAnEmptyFirstPlace)
{
    EditorFixture f (juce::StringArray {});
    ASSERT_EQ (f.presetBox().presetPaths.size(), 0);

    f.presetBox().currentIndex = -1;
    f.click (*f.panel().prevButton);
    EXPECT_EQ (f.presetBox().currentIndex, -1);

    f.click (*f.panel().nextButton);
    EXPECT_EQ (f.presetBox().currentIndex, 0);
    EXPECT_EQ (shownText (f), "");
}

TEST (PanelPresets, SavingSelectsTheSavedPresetByName)
{
    EditorFixture f;
    f.parameter (TFREQ).setValueNotifyingHost (0.625f);
    f.processor->pluginSettings->presetModified = true;

    const auto file = f.presetFile ("User/Mine.zvp");
    file.getParentDirectory().createDirectory();
    f.dialogs->files.push_back (file);
    f.click (*f.panel().saveButton);

    ASSERT_TRUE (file.existsAsFile());
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Mine");
    EXPECT_EQ (xml->getDoubleAttribute ("TremoloFreq"), 0.625);
    EXPECT_FALSE (xml->hasAttribute ("newCurrentWidth"));
    EXPECT_FALSE (xml->hasAttribute ("isHQ"));

    // Save mode, files, and the chooser's own question before an existing file is replaced.
    EXPECT_EQ (f.dialogs->asked[0], "file:Save Preset|*.zvp|134");
    EXPECT_EQ (f.processor->pluginSettings->presetSaveLocation, file);
    EXPECT_FALSE (f.processor->pluginSettings->presetModified);
    expectSelected (f, 3, "Mine");
}

TEST (PanelPresets, SavingOutsideTheTreeSelectsAndLoadsPositionOne)
{
    EditorFixture f;
    const juce::TemporaryFile outside (".zvp");
    f.dialogs->files.push_back (outside.getFile());
    f.click (*f.panel().saveButton);

    ASSERT_TRUE (outside.getFile().existsAsFile());
    expectSelected (f, 1, "Bright");
}

TEST (PanelPresets, FailedSaveIsReportedAndChangesNothing)
{
    EditorFixture f;
    f.click (*f.panel().nextButton);
    f.processor->pluginSettings->presetModified = true;
    f.presetBox().setPresetModified (true);
    const auto saveLocation = f.processor->pluginSettings->presetSaveLocation;
    const auto textBefore = shownText (f);
    ASSERT_EQ (textBefore, "Bright*");

    // A folder that is not there, and a folder standing where the file would go.
    for (const auto& target : { f.tree.folder.getChildFile ("no such folder/Lost.zvp"), f.presetFile ("Factory") })
    {
        SCOPED_TRACE (target.getFullPathName());
        f.dialogs->asked.clear();
        f.dialogs->files.push_back (target);
        f.click (*f.panel().saveButton);

        ASSERT_EQ (f.dialogs->asked.size(), 2);
        EXPECT_TRUE (f.dialogs->asked[1].startsWith ("warning:Save Preset|"));
        EXPECT_TRUE (f.dialogs->asked[1].contains (target.getFullPathName())) << f.dialogs->asked[1];
        EXPECT_EQ (f.presetBox().currentIndex, 1);
        EXPECT_EQ (shownText (f), textBefore);
        EXPECT_EQ (f.processor->getCurrentPresetName(), "Bright");
        EXPECT_TRUE (f.processor->pluginSettings->presetModified);
        EXPECT_EQ (f.processor->pluginSettings->presetSaveLocation, saveLocation);
        EXPECT_TRUE (f.dialogs->asked[1].contains ("folder")) << "the reason is given";
    }
}

TEST (PanelPresets, CancelledSaveChangesNothing)
{
    EditorFixture f;
    f.click (*f.panel().saveButton);
    EXPECT_EQ (f.dialogs->asked.size(), 1);
    expectSelected (f, 0, "00 - INIT");
}

TEST (PanelPresets, DeletingSelectsThePreviousPresetOrWrapsToTheLast)
{
    struct DeleteCase { int selected; int expectedIndex; const char* expectedName; };
    const DeleteCase cases[] = {
        { 0, 1, "Deep" },        // the first: the new last one
        { 2, 1, "Bright" },      // any other: the one before it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        EditorFixture f;
        for (int i = 0; i < c.selected; ++i)
            f.click (*f.panel().nextButton);

        const juce::File doomed (f.presetBox().presetPaths[c.selected]);
        const auto doomedName = doomed.getFileNameWithoutExtension();
        f.dialogs->answers.push_back (true);
        f.click (*f.panel().delButton);

        EXPECT_EQ (f.dialogs->asked[0], "confirm:Delete preset|Do you want to permanently delete " + doomedName + "?");
        EXPECT_FALSE (doomed.exists());
        EXPECT_EQ (f.presetBox().presetPaths.size(), 2);
        expectSelected (f, c.expectedIndex, c.expectedName);
    }
}

TEST (PanelPresets, DeleteDeclinedOrOfTheOnlyPresetKeepsTheSelection)
{
    {
        EditorFixture f;
        f.dialogs->answers.push_back (false);
        f.click (*f.panel().delButton);
        EXPECT_TRUE (f.presetFile ("Factory/00 - INIT.zvp").existsAsFile());
        expectSelected (f, 0, "00 - INIT");
    }
    {
        EditorFixture f (juce::StringArray { "Factory/00 - INIT.zvp" });
        f.dialogs->answers.push_back (true);
        f.click (*f.panel().delButton);
        EXPECT_FALSE (f.presetFile ("Factory/00 - INIT.zvp").exists());
        EXPECT_EQ (f.presetBox().currentIndex, 0);
        EXPECT_EQ (shownText (f), "00 - INIT");
    }
}

TEST (PanelPresets, ResetReloadsThePresetAtTheBoxsIndexAndClearsTheMark)
{
    EditorFixture f;
    writePreset (f.presetFile ("Factory/Bright.zvp"), { { "TremoloFreq", 0.25 } });
    f.click (*f.panel().nextButton);
    ASSERT_EQ (f.parameter (TFREQ).getValue(), 0.25f);

    // The box's index decides, not the processor's preset name.
    f.parameter (TFREQ).setValueNotifyingHost (0.9f);
    f.processor->setCurrentPresetName ("Something else");
    f.processor->pluginSettings->presetModified = true;
    f.presetBox().setPresetModified (true);

    f.dialogs->answers = { false, true };
    f.click (*f.panel().resetButton);
    EXPECT_EQ (f.parameter (TFREQ).getValue(), 0.9f) << "declined";
    EXPECT_TRUE (f.processor->pluginSettings->presetModified);

    f.click (*f.panel().resetButton);
    pumpMessages();
    EXPECT_EQ (f.parameter (TFREQ).getValue(), 0.25f);
    EXPECT_EQ (f.processor->getCurrentPresetName(), "Bright");
    EXPECT_FALSE (f.processor->pluginSettings->presetModified);
    EXPECT_EQ (shownText (f), "Bright");

    // The question comes from the hidden texts: a short title and a longer message.
    const auto question = f.dialogs->asked[0].fromFirstOccurrenceOf ("confirm:", false, false);
    EXPECT_EQ (question.upToFirstOccurrenceOf ("|", false, false).length(), 13);
    EXPECT_EQ (question.fromFirstOccurrenceOf ("|", false, false).length(), 59);
}

TEST (PanelPresets, RandomizeSkipsLockedAndFixedParametersButStillDrawsForThem)
{
    EditorFixture f;
    auto& panel = f.panel();
    auto* tfreq = dynamic_cast<QV_FloatParameterBase*> (&f.parameter (TFREQ));
    tfreq->setLocked (true);

    std::vector<float> before;
    for (int i = 0; i < numParams; ++i)
        before.push_back (f.parameter (i).getValue());

    panel.random.setSeed (1234);
    juce::Random reference (1234);
    f.click (*panel.randButton);

    for (int i = 0; i < numParams; ++i)
    {
        SCOPED_TRACE (f.parameter (i).getName (32));
        const float draw = reference.nextFloat();
        const bool kept = i == TFREQ || i == HQ || i == SYNC || i == LINK;
        EXPECT_EQ (f.parameter (i).getValue(), kept ? before[(size_t) i] : draw);
    }

    EXPECT_TRUE (f.processor->pluginSettings->presetModified);
    EXPECT_TRUE (shownText (f).endsWith ("*"));
    tfreq->setLocked (false);
}
