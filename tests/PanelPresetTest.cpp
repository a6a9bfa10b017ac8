// The preset buttons of the panel: stepping with wrap-around, save, delete, reset and
// randomize, and what the preset box shows afterwards.

#include "GuiTestSupport.h"

#include <unistd.h>

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    // Reads the text the preset box displays at the moment, which is empty while no item is chosen
    // even if the placeholder is painted.
    juce::String shownText (EditorFixture& f) { return f.presetBox().getText(); }

    // Checks all four views of one selection together: the box's index and text, and the
    // processor's index and loaded name. A box that merely shows a name without loading it fails
    // the last check.
    void expectSelected (EditorFixture& f, int index, const juce::String& name)
    {
        EXPECT_EQ (f.presetBox().currentIndex, index);
        EXPECT_EQ (shownText (f), name);
        // The processor stores the index as a float, so the expected int is cast before the exact
        // comparison.
        EXPECT_EQ (f.processor->currentPresetIndex.load(), (float) index);
        EXPECT_EQ (f.processor->getCurrentPresetName(), name) << "the preset at the selection is loaded";
    }

    // The box names no preset: it shows `text` ("" leaves its placeholder "Default" showing).
    void expectNoPresetNamed (EditorFixture& f, const juce::String& text = {})
    {
        // Box and processor must both hold the shared no-preset index; the test compares with the
        // constant and never with a literal.
        EXPECT_EQ (f.presetBox().currentIndex, zelvora::QV_Orbiflux_Window::noPresetIndex);
        EXPECT_EQ (f.processor->currentPresetIndex.load(), (float) zelvora::QV_Orbiflux_Window::noPresetIndex);
        EXPECT_EQ (shownText (f), text);
        // The placeholder must keep its wording even when `text` is empty, since that wording is
        // what a fresh install shows.
        EXPECT_EQ (f.presetBox().getTextWhenNothingSelected(), "Default");
    }

    // A new instance of the plug-in with its editor, as a host makes it after the tree changed.
    void restart (EditorFixture& f)
    {
        // The editor goes first because it belongs to the processor being replaced.
        f.editor.reset();
        // Only a new instance picks up preset files written after the fixture started, which is
        // why the tests call this after `writePreset`.
        f.processor = orbiflux::createPluginInstance();
        f.openEditor();
    }

    // Contrast ratio of two colours by their relative luminance (1 for the same colour, 21
    // for black on white); 3 is the least that large text needs to be read.
    double contrastRatio (juce::Colour a, juce::Colour b)
    {
        const auto luminance = [] (juce::Colour c)
        {
            // Turns a 0 to 1 channel value into linear light: a short linear part near black, then
            // a 2.4 power curve. A channel of 0.5 becomes about 0.214.
            const auto linear = [] (float v) { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen()) + 0.0722 * linear (c.getFloatBlue());
        };

        const auto la = luminance (a), lb = luminance (b);
        // The 0.05 offset keeps black from dividing by zero. Mid grey at 0.214 against white gives
        // 1.05 / 0.264, about 3.98, which passes the threshold of 3.
        return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
    }

    // The width of the message box the desktop shows for a question or message the plug-in
    // asked ("kind:title|message"), laid out as the library lays out its native boxes on a
    // 1920 px wide screen.
    int messageBoxWidth (const juce::String& asked)
    {
        // The width is measured while this display is in scope, so the result depends on its
        // screen and not on the machine's.
        ScopedVirtualDisplay display;
        // Drops the kind before the first colon and keeps "title|message".
        const auto question = asked.fromFirstOccurrenceOf (":", false, false);
        // Only a question starting "confirm:" gets a second button, "Cancel"; warnings and other
        // messages get just "OK".
        const bool twoButtons = asked.startsWith ("confirm:");
        // Title and message are split at the first bar, so "confirm:Delete preset|Do you…" gives
        // the title "Delete preset". The unique_ptr owns the window and deletes it on return.
        std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            question.upToFirstOccurrenceOf ("|", false, false), question.fromFirstOccurrenceOf ("|", false, false),
            "OK", twoButtons ? "Cancel" : "", {}, juce::MessageBoxIconType::NoIcon, twoButtons ? 2 : 1, nullptr));
        return box->getWidth();
    }
}

TEST (PanelPresets, AFreshInstallReadsDefaultLegiblyAtEverySize)
{
    // The empty list writes no preset files, so the box has nothing selected and the placeholder
    // is what is painted.
    EditorFixture f (juce::StringArray {});
    auto& box = f.presetBox();
    ASSERT_EQ (shownText (f), "");

    for (const auto window : layout::windowSizes)
    {
        SCOPED_TRACE (window.width);
        // Resizing alone may leave the panel laid out for the old size; `refreshGUI` lays it out
        // again before the box's area is read.
        f.editor->setSize (window.width, window.height);
        f.panel().refreshGUI();
        const auto area = f.editor->getLocalArea (&box, box.getLocalBounds());

        // Two snapshots of the same area, one with the placeholder and one without, differ only
        // where the text is drawn. The first must be taken before the text is cleared.
        const auto withText = f.editor->createComponentSnapshot (area);
        box.setTextWhenNothingSelected ({});
        const auto without = f.editor->createComponentSnapshot (area);
        // Restored straight away so the next size, and the placeholder check in
        // `expectNoPresetNamed`, still see "Default".
        box.setTextWhenNothingSelected ("Default");
        savePictureIfAsked (withText, "fresh-install-preset-box-" + juce::String (window.width));

        // The text's pixels against the panel behind them: enough of them stand out to be read.
        int legible = 0;

        // Each pixel is compared with the same pixel of the text-free snapshot. Pixels the text
        // leaves untouched give a ratio of 1 and are not counted.
        for (int y = 0; y < withText.getHeight(); ++y)
            for (int x = 0; x < withText.getWidth(); ++x)
                if (contrastRatio (withText.getPixelAt (x, y), without.getPixelAt (x, y)) >= 3.0)
                    ++legible;

        // The bar grows with the window: at a width of 600 it takes more than 30 such pixels.
        EXPECT_GT (legible, window.width / 20) << "legible pixels of \"Default\"";
    }
}

TEST (PanelPresets, AFreshInstanceNamesOnlyAStartUpPresetItLoaded)
{
    // One start-up situation: the files to write, whether the INIT file is then spoiled, and the
    // name expected to be loaded.
    struct Case
    {
        const char* what;
        juce::StringArray presets;
        bool brokenInit;
        const char* named;   // nullptr: no preset
    };

    // Only a readable "00 - INIT" inside a sub-folder counts as the start-up preset. The same file
    // at the top of the tree, a broken one, or any other first preset leaves nothing named.
    const Case cases[] = {
        { "no INIT",                      { "Factory/Bright.zvp", "Factory/Deep.zvp" }, false, nullptr },
        { "one preset, no INIT",          { "Factory/Only.zvp" },                       false, nullptr },
        { "INIT outside the sub-folders", { "00 - INIT.zvp", "Factory/Bright.zvp" },    false, nullptr },
        { "unreadable INIT",              { "Factory/00 - INIT.zvp", "Factory/Bright.zvp" }, true, nullptr },
        { "INIT",                         { "Factory/00 - INIT.zvp", "Factory/Bright.zvp" }, false, "00 - INIT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from an empty tree so that only its own files are there.
        EditorFixture f (juce::StringArray {});

        for (const auto& relative : c.presets)
            writePreset (f.presetFile (relative), { { "Mix", 0.25 } });

        if (c.brokenInit)
        {
            // The attribute value and the element are left unclosed, so this text does not parse
            // as XML.
            ASSERT_TRUE (f.presetFile ("Factory/00 - INIT.zvp").replaceWithText ("<Orbiflux_Preset presetName=\"00 - INIT\" Mix=\"0.25"));
        }

        // The files are written after the fixture's instance started, so only a new one scans
        // them.
        restart (f);
        // Every file is listed whether or not it loaded, including the top-level INIT and the
        // broken one.
        ASSERT_EQ (f.presetBox().presetPaths.size(), c.presets.size());

        if (c.named != nullptr)
        {
            expectSelected (f, 0, c.named);
            // 0.25 is the Mix value `writePreset` put in each file, so this proves the file's
            // values were applied, not just its name shown.
            EXPECT_EQ (f.parameter (MIX).getValue(), 0.25f);
        }
        else
        {
            expectNoPresetNamed (f);
            // Mix keeps its starting value of 1.0 when nothing was loaded.
            EXPECT_EQ (f.parameter (MIX).getValue(), 1.0f) << "nothing was loaded";
        }
    }
}

TEST (PanelPresets, AnEditedUnnamedSettingReadsDefaultStarAndStaysAsItIs)
{
    EditorFixture f (juce::StringArray { "Factory/Bright.zvp", "Factory/Deep.zvp" });
    expectNoPresetNamed (f);

    // The drag-start and drag-end calls frame the value change as a user gesture, which is what
    // marks the setting as edited.
    f.panel().sliderDragStarted (f.panel().mixSlider.get());
    f.panel().mixSlider->setValue (0.5);
    f.panel().sliderDragEnded (f.panel().mixSlider.get());
    // Lets queued updates run before the box's text is checked.
    pumpMessages();
    expectNoPresetNamed (f, "Default*");

    // A fresh editor still shows the star, so the mark is read from the processor's settings and
    // not held only by the old editor.
    f.openEditor();
    expectNoPresetNamed (f, "Default*");

    // No file to delete or to go back to: nothing is asked, and the edit and its mark stay.
    f.dialogs->okAnswer = true;
    click (*f.panel().delButton);
    click (*f.panel().resetButton);
    EXPECT_TRUE (f.dialogs->asked.isEmpty()) << f.dialogs->asked.joinIntoString ("\n");
    EXPECT_EQ (f.presetBox().presetPaths.size(), 2);
    EXPECT_EQ (f.parameter (MIX).getValue(), 0.5f);
    EXPECT_TRUE (f.processor->pluginSettings->presetModified);
    expectNoPresetNamed (f, "Default*");
}

TEST (PanelPresets, FromNoPresetNextLoadsTheFirstAndPreviousTheLast)
{
    // Runs the same setup twice, once per direction, each on a fresh fixture.
    for (const bool next : { true, false })
    {
        SCOPED_TRACE (next ? "next" : "previous");
        EditorFixture f (juce::StringArray {});
        // Two presets with different Mix values show which of them got loaded.
        writePreset (f.presetFile ("Factory/Bright.zvp"), { { "Mix", 0.25 } });
        writePreset (f.presetFile ("Factory/Deep.zvp"), { { "Mix", 0.75 } });
        restart (f);
        expectNoPresetNamed (f);

        click (next ? *f.panel().nextButton : *f.panel().prevButton);
        // With two presets the last is index 1, so previous wraps from no selection to "Deep".
        expectSelected (f, next ? 0 : 1, next ? "Bright" : "Deep");
        EXPECT_EQ (f.parameter (MIX).getValue(), next ? 0.25f : 0.75f);
    }
}

TEST (PanelPresets, PreviousAndNextStepThroughTheListAndWrapAround)
{
    struct Step { int from; bool next; int to; const char* name; };
    // The default fixture lists "00 - INIT", "Bright" and "Deep" at 0, 1 and 2. Next from 2 wraps
    // to 0, previous from 0 wraps to 2, and the rest step by one.
    const Step steps[] = {
        { 2, true, 0, "00 - INIT" }, { 0, false, 2, "Deep" },
        { 1, true, 2, "Deep" },      { 1, false, 0, "00 - INIT" },
        { 0, true, 1, "Bright" },    { 2, false, 1, "Bright" },
    };

    // The default fixture starts with its first preset loaded.
    EditorFixture f;
    expectSelected (f, 0, "00 - INIT");

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.from) + (s.next ? " next" : " previous"));
        // Box index, processor index and shown text are all set by hand, without notification, so
        // nothing is loaded and each step starts from an agreed position.
        f.presetBox().currentIndex = s.from;
        f.processor->currentPresetIndex = (float) s.from;
        f.presetBox().setText (f.presetBox().presetNames[s.from], juce::dontSendNotification);

        click (s.next ? *f.panel().nextButton : *f.panel().prevButton);
        expectSelected (f, s.to, s.name);
    }
}

TEST (PanelPresets, WithNoPresetsPreviousDoesNothingAndNextSelectsAnEmptyFirstPlace)
{
    EditorFixture f (juce::StringArray {});
    ASSERT_EQ (f.presetBox().presetPaths.size(), 0);

    // Sets a position before the first, since an empty list has no valid index.
    f.presetBox().currentIndex = -1;
    click (*f.panel().prevButton);
    // Previous leaves the index at -1 rather than wrapping into an empty list.
    EXPECT_EQ (f.presetBox().currentIndex, -1);

    click (*f.panel().nextButton);
    // Next moves to place 0 although no preset is there, and the text stays empty.
    EXPECT_EQ (f.presetBox().currentIndex, 0);
    EXPECT_EQ (shownText (f), "");
}

TEST (PanelPresets, SavingSelectsTheSavedPresetByName)
{
    EditorFixture f;
    f.parameter (TFREQ).setValueNotifyingHost (0.625f);
    // Set by hand so that the check after saving shows the save cleared it.
    f.processor->pluginSettings->presetModified = true;

    const auto file = f.presetFile ("User/Mine.zvp");
    file.getParentDirectory().createDirectory();
    // The queued file is what the faked chooser returns for the next save dialog.
    f.dialogs->files.push_back (file);
    click (*f.panel().saveButton);

    ASSERT_TRUE (file.existsAsFile());
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Mine");
    EXPECT_EQ (xml->getDoubleAttribute ("TremoloFreq"), 0.625);
    // The window width and the HQ setting are not stored in a preset file.
    EXPECT_FALSE (xml->hasAttribute ("newCurrentWidth"));
    EXPECT_FALSE (xml->hasAttribute ("isHQ"));

    // Save mode, files, and the chooser's own question before an existing file is replaced.
    EXPECT_EQ (f.dialogs->asked[0], "file:Save Preset|*.zvp|134");
    EXPECT_EQ (f.processor->pluginSettings->presetSaveLocation, file);
    EXPECT_FALSE (f.processor->pluginSettings->presetModified);
    // The list puts "User/Mine" after the three Factory presets, at index 3, and the box selects
    // it by its file name.
    expectSelected (f, 3, "Mine");
}

TEST (PanelPresets, SavingOutsideTheTreeKeepsTheNamedPresetMarkedModifiedAlsoAfterARestart)
{
    EditorFixture f;
    // Two steps from index 0 reach "Deep" at 2.
    click (*f.panel().nextButton);
    click (*f.panel().nextButton);
    ASSERT_EQ (shownText (f), "Deep");
    f.parameter (TFREQ).setValueNotifyingHost (0.625f);

    // A file outside the preset tree, so the saved preset never joins the list.
    const juce::TemporaryFile outside (".zvp");
    f.dialogs->files.push_back (outside.getFile());
    click (*f.panel().saveButton);

    ASSERT_TRUE (outside.getFile().existsAsFile());
    auto xml = juce::parseXML (outside.getFile());
    ASSERT_NE (xml, nullptr);
    // The stored name follows the chosen file, though the box keeps naming "Deep".
    EXPECT_EQ (xml->getStringAttribute ("presetName"), outside.getFile().getFileNameWithoutExtension());

    // Not "Bright", the preset at position 1, and nothing loaded over the saved sound.
    EXPECT_EQ (shownText (f), "Deep*");
    EXPECT_EQ (f.presetBox().currentIndex, 2);
    EXPECT_EQ (f.processor->currentPresetIndex.load(), 2.0f);
    EXPECT_EQ (f.processor->getCurrentPresetName(), "Deep");
    EXPECT_TRUE (f.processor->pluginSettings->presetModified);
    EXPECT_EQ (f.parameter (TFREQ).getValue(), 0.625f);
    EXPECT_EQ (f.processor->pluginSettings->presetSaveLocation, outside.getFile());

    // The host saves its project, and opens it again in a new instance.
    juce::MemoryBlock state;
    // The editor goes before the state is taken, as a host closes the window before saving a
    // project.
    f.editor.reset();
    f.processor->getStateInformation (state);
    f.processor = orbiflux::createPluginInstance();
    // The new instance gets only the saved state, not the old instance's memory.
    f.processor->setStateInformation (state.getData(), (int) state.getSize());
    f.openEditor();

    EXPECT_EQ (f.presetBox().currentIndex, 2);
    // Index 2 and the tremolo value 0.625 both come back, so the values come from the saved state
    // and not from reloading the "Deep" file.
    EXPECT_EQ (shownText (f), "Deep");
    EXPECT_EQ (f.parameter (TFREQ).getValue(), 0.625f);
}

TEST (PanelPresets, SavedNamesGetThePresetExtension)
{
    struct Case { const char* typed; const char* savedAs; };
    // ".zvp" is matched without regard to case, so "Loud.ZVP" stays as typed. Any other ending,
    // like ".old" or ".2", gets ".zvp" added.
    const Case cases[] = {
        { "My Sound", "My Sound.zvp" },
        { "Ready.zvp", "Ready.zvp" },
        { "Loud.ZVP", "Loud.ZVP" },
        { "Take 2.old", "Take 2.old.zvp" },
        { "v1.2", "v1.2.zvp" },
    };

    EditorFixture f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // The folder is created after the answer is queued but before the click, which opens the
        // dialog.
        f.dialogs->files.push_back (f.presetFile ("User").getChildFile (c.typed));
        f.presetFile ("User").createDirectory();
        click (*f.panel().saveButton);

        const auto saved = f.presetFile ("User").getChildFile (c.savedAs);
        EXPECT_TRUE (saved.existsAsFile());
        // When the name is kept as typed, the file at that name is the saved one and must exist.
        // Otherwise it must not: "My Sound" is saved as "My Sound.zvp" and no plain "My Sound"
        // file may be made.
        EXPECT_EQ (saved.getFileName() == c.typed, f.presetFile ("User").getChildFile (c.typed).exists())
            << "no file is written under the name as typed";

        // Listed, selected and named, not left as a dim "Default".
        const auto name = saved.getFileNameWithoutExtension();
        // The selected index points at the path just saved, so the new file is in the list.
        EXPECT_EQ (f.presetBox().presetPaths[f.presetBox().currentIndex], saved.getFullPathName());
        EXPECT_EQ (shownText (f), name);
        EXPECT_EQ (f.processor->getCurrentPresetName(), name);
        EXPECT_FALSE (f.processor->pluginSettings->presetModified);
    }

    // One chooser question per save, five in all, so no confirmation was asked on the way.
    EXPECT_EQ (f.dialogs->asked.size(), juce::numElementsInArray (cases)) << "no other question was asked";
}

TEST (PanelPresets, AnExistingPresetIsReplacedOnlyWhenTheUserSaysSo)
{
    // The dialog asks only about the name as typed; the added extension may name another file.
    EditorFixture f;
    const auto bright = f.presetFile ("Factory/Bright.zvp");
    const auto before = orbiflux::test::readFileBytes (bright);
    f.parameter (TFREQ).setValueNotifyingHost (0.375f);

    // Typed without its extension; adding ".zvp" makes it name the existing "Bright.zvp", and that
    // is what triggers the question.
    f.dialogs->files = { bright.withFileExtension ({}) };
    f.dialogs->answers = { false };
    click (*f.panel().saveButton);

    // Chooser, replace question, then the chooser again, which gets no file and so ends the save.
    ASSERT_EQ (f.dialogs->asked.size(), 3);
    EXPECT_EQ (f.dialogs->asked[1], "confirm:Save Preset|There is already a preset called \"Bright\" in this folder. "
                                    "Do you want to replace it?");
    // The reopened chooser starts from the name as typed, not from the extended one.
    EXPECT_EQ (f.dialogs->fileRequests[1].initialFileOrDirectory, bright.withFileExtension ({})) << "back to the dialog with the name as typed";
    EXPECT_EQ (orbiflux::test::readFileBytes (bright), before);
    // A declined replace also leaves the selection on the preset that was loaded before.
    expectSelected (f, 0, "00 - INIT");

    f.dialogs->files = { bright.withFileExtension ({}) };
    // Same name again, now confirmed, so "Bright.zvp" is overwritten with the current tremolo
    // value.
    f.dialogs->answers = { true };
    click (*f.panel().saveButton);

    auto xml = juce::parseXML (bright);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getDoubleAttribute ("TremoloFreq"), 0.375);
    EXPECT_EQ (shownText (f), "Bright");
    // Selecting the replaced preset keeps the current value, which now matches its file.
    EXPECT_EQ (f.parameter (TFREQ).getValue(), 0.375f);
}

TEST (PanelPresets, AWriteProtectedPresetIsKeptAndTheUserIsToldWhy)
{
    EditorFixture f;
    const auto bright = f.presetFile ("Factory/Bright.zvp");
    const auto before = orbiflux::test::readFileBytes (bright);
    // 0444 makes the file read-only for everyone, so writing it must fail.
    ASSERT_TRUE (orbiflux::test::setFileMode (bright, 0444));
    const auto saveLocation = f.processor->pluginSettings->presetSaveLocation;
    f.parameter (TFREQ).setValueNotifyingHost (0.375f);

    // The user does want to replace it; only then is the protection met.
    f.dialogs->files = { bright.withFileExtension ({}) };
    f.dialogs->answers = { true };
    click (*f.panel().saveButton);

    // Chooser, replace question and warning; the chooser does not open a third time.
    ASSERT_EQ (f.dialogs->asked.size(), 3);
    EXPECT_TRUE (f.dialogs->asked[1].startsWith ("confirm:Save Preset|There is already a preset called \"Bright\"")) << f.dialogs->asked[1];
    // The warning names the full path and the reason, separated by a blank line.
    EXPECT_EQ (f.dialogs->asked[2], "warning:Save Preset|The preset could not be saved as \"" + bright.getFullPathName()
                                        + "\".\n\nThe file is write-protected.");
    EXPECT_EQ (orbiflux::test::readFileBytes (bright), before);
    // The file's permissions are left as they were, so a failed save does not change access.
    EXPECT_EQ (orbiflux::test::fileMode (bright), 0444);

    // Nothing looks saved: the box, the name and the next dialog's start are as they were.
    expectSelected (f, 0, "00 - INIT");
    // The save location stays where it was, so the next dialog does not start at a file that was
    // never written.
    EXPECT_EQ (f.processor->pluginSettings->presetSaveLocation, saveLocation);
    EXPECT_EQ (f.parameter (TFREQ).getValue(), 0.375f);

    // Once the user allows writing it again, it is replaced as any other preset.
    ASSERT_TRUE (orbiflux::test::setFileMode (bright, 0644));
    // Cleared so the count below covers only this second save.
    f.dialogs->asked.clear();
    f.dialogs->files = { bright.withFileExtension ({}) };
    f.dialogs->answers = { true };
    click (*f.panel().saveButton);

    // Just the chooser and the replace question.
    EXPECT_EQ (f.dialogs->asked.size(), 2) << "no warning";
    auto xml = juce::parseXML (bright);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getDoubleAttribute ("TremoloFreq"), 0.375);
    EXPECT_EQ (shownText (f), "Bright");
}

TEST (PanelPresets, FirstSaveOnAFreshInstallMakesThePresetsFolderAndOpensTheDialogInIt)
{
    EditorFixture f (juce::StringArray {});
    const auto folder = f.tree.presetsFolder();
    // A fresh install has no presets folder until something needs it.
    ASSERT_FALSE (folder.exists());

    // A name without extension in the folder, which gets ".zvp" added when saved.
    f.dialogs->files.push_back (folder.getChildFile ("My Sound"));
    click (*f.panel().saveButton);

    EXPECT_TRUE (folder.isDirectory());
    // The folder must exist before the chooser opens, since the chooser starts inside it.
    EXPECT_EQ (f.dialogs->fileRequests[0].initialFileOrDirectory, folder) << "the dialog opens in the folder, with no name filled in";
    EXPECT_TRUE (folder.getChildFile ("My Sound.zvp").existsAsFile());
    EXPECT_EQ (f.dialogs->asked.size(), 1) << "no warning";
    // As the only preset, the new file takes index 0.
    expectSelected (f, 0, "My Sound");
    EXPECT_FALSE (f.processor->pluginSettings->presetModified);
}

TEST (PanelPresets, OpenPresetsFolderMakesTheFolderAndShowsIt)
{
    EditorFixture f (juce::StringArray {});
    // Records which paths the desktop was asked to open, so nothing really opens in the test.
    LaunchRecorder desktop;
    ASSERT_FALSE (f.tree.presetsFolder().exists());

    // Calls the menu's static handler with the "open folder" item and the box, just as choosing
    // that menu item would.
    zelvora::QV_PresetMenu::presetMenuCallback (zelvora::QV_PresetMenu::openPresetsFolderId, &f.presetBox());

    EXPECT_TRUE (f.tree.presetsFolder().isDirectory());
    // Exactly one path was opened, and it is the folder just made.
    EXPECT_EQ (desktop.opened, juce::StringArray { f.tree.presetsFolder().getFullPathName() });
}

TEST (PanelPresets, SaveDialogOpensInTheUserFolderWhenThereIsOne)
{
    // Made after the plug-in started, before anything was saved.
    EditorFixture f;
    // A User folder that appears after start-up is still found when the dialog opens.
    ASSERT_TRUE (f.presetFile ("User").createDirectory());
    click (*f.panel().saveButton);
    EXPECT_EQ (f.dialogs->fileRequests.back().initialFileOrDirectory, f.presetFile ("User"));

    // After a save the dialog starts at the file saved last, until its folder is gone.
    const auto saved = f.presetFile ("Factory/Kept.zvp");
    f.dialogs->files.push_back (saved);
    // The first click saves "Kept"; the second gets no file from the chooser and only shows where
    // it started.
    click (*f.panel().saveButton);
    click (*f.panel().saveButton);
    EXPECT_EQ (f.dialogs->fileRequests.back().initialFileOrDirectory, saved);

    // Once the last file's folder is gone, the dialog falls back to the User folder.
    ASSERT_TRUE (f.presetFile ("Factory").deleteRecursively());
    click (*f.panel().saveButton);
    EXPECT_EQ (f.dialogs->fileRequests.back().initialFileOrDirectory, f.presetFile ("User"));
}

TEST (PanelPresets, APresetsFolderThatCannotBeMadeIsReportedAndTheDialogStillOpens)
{
    EditorFixture f (juce::StringArray {});
    // A plain file where the folder should be means the folder cannot be created.
    ASSERT_TRUE (f.tree.makerFolder().getChildFile ("Presets").replaceWithText ("a file in the way"));

    click (*f.panel().saveButton);

    // The warning comes first, then the chooser opens anyway.
    ASSERT_EQ (f.dialogs->asked.size(), 2);
    EXPECT_TRUE (f.dialogs->asked[0].startsWith ("warning:Save Preset|")) << f.dialogs->asked[0];
    // The warning names the folder it could not create.
    EXPECT_TRUE (f.dialogs->asked[0].contains (f.tree.presetsFolder().getFullPathName())) << f.dialogs->asked[0];
    EXPECT_TRUE (f.dialogs->asked[1].startsWith ("file:")) << "the user can still save elsewhere";
}

TEST (PanelPresets, NamesTooLongForTheFileSystemAreRefusedAndGoBackToTheDialog)
{
    EditorFixture f;
    const auto folder = f.presetFile ("Factory");
    // The per-name byte limit of this folder's file system; every case below is counted against
    // 255.
    ASSERT_EQ (::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX), 255) << "the cases below assume 255 bytes a name";

    const auto repeated = [] (const char* text, int times)
    {
        juce::String s;
        // Built from UTF-8 so the count is in bytes and multi-byte characters are measured
        // correctly.
        for (int i = 0; i < times; ++i)
            s << juce::String::fromUTF8 (text);
        return s;
    };

    struct Case { juce::String typed; bool fits; };
    // With ".zvp", 252 "b" make 256 bytes, 126 "é" make 256, and 300 "d" far more; these do not
    // fit.
    const Case cases[] = {
        { repeated ("a", 251), true },                       // 255 bytes with ".zvp"
        { repeated ("b", 252), false },
        { repeated ("c", 251) + ".zvp", true },
        { repeated ("d", 300), false },
        { repeated ("\xc3\xa9", 125), true },                // two bytes each: 254 with ".zvp"
        { repeated ("\xc3\xa9", 126), false },
        { repeated ("\xe2\x99\xaa", 83) + ".zvp", true },     // three bytes each: 253
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed.getNumBytesAsUTF8()) + " bytes typed");
        const auto typed = folder.getChildFile (c.typed);
        // Cleared on each pass so the counts and indices below belong to this save alone.
        f.dialogs->asked.clear();
        f.dialogs->fileRequests.clear();
        f.dialogs->files = { typed };
        // Kept so a refused name can be shown not to have changed the box.
        const auto textBefore = shownText (f);

        click (*f.panel().saveButton);

        if (c.fits)
        {
            // Only the chooser was asked.
            EXPECT_EQ (f.dialogs->asked.size(), 1);
            EXPECT_TRUE (folder.getChildFile (c.typed.endsWith (".zvp") ? c.typed : c.typed + ".zvp").existsAsFile());
            // The box shows the typed name without its ".zvp".
            EXPECT_EQ (shownText (f), c.typed.upToLastOccurrenceOf (".zvp", false, false));
            continue;
        }

        // Said plainly, then the dialog again with the text as typed; here the user gives up.
        ASSERT_EQ (f.dialogs->asked.size(), 3);
        EXPECT_TRUE (f.dialogs->asked[1].startsWith ("warning:Save Preset|")) << f.dialogs->asked[1];
        EXPECT_TRUE (f.dialogs->asked[1].contains ("too long for the file system")) << f.dialogs->asked[1];
        // The warning must not blame the disk, since the limit is on the name.
        EXPECT_FALSE (f.dialogs->asked[1].containsIgnoreCase ("disk")) << f.dialogs->asked[1];
        EXPECT_TRUE (f.dialogs->asked[2].startsWith ("file:"));
        // The reopened chooser holds the text as typed, so the user can shorten it.
        EXPECT_EQ (f.dialogs->fileRequests[1].initialFileOrDirectory, typed);
        EXPECT_EQ (shownText (f), textBefore);
    }

    // No temporary files are left behind, listed or hidden.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_TRUE (file.hasFileExtension (".zvp")) << file.getFileName();
}

TEST (PanelPresets, CancelledSaveChangesNothing)
{
    EditorFixture f;
    // No file queued, so the chooser returns nothing, as when the user cancels.
    click (*f.panel().saveButton);
    // Only the chooser was asked.
    EXPECT_EQ (f.dialogs->asked.size(), 1);
    expectSelected (f, 0, "00 - INIT");
}

TEST (PanelPresets, DeletingSelectsThePreviousPresetOrWrapsToTheLast)
{
    struct DeleteCase { int selected; int expectedIndex; const char* expectedName; };
    // Deleting index 0 of three leaves Bright and Deep, and the wrap lands on Deep at the new
    // index 1. Deleting Deep at 2 lands on Bright at 1.
    const DeleteCase cases[] = {
        { 0, 1, "Deep" },        // the first: the new last one
        { 2, 1, "Bright" },      // any other: the one before it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        EditorFixture f;
        // Each next click moves one place from 0, so `selected` clicks reach the preset to delete.
        for (int i = 0; i < c.selected; ++i)
            click (*f.panel().nextButton);

        // The path is captured before deleting, since the list changes afterwards.
        const juce::File doomed (f.presetBox().presetPaths[c.selected]);
        const auto doomedName = doomed.getFileNameWithoutExtension();
        f.dialogs->answers.push_back (true);
        click (*f.panel().delButton);

        // The question names the preset by its file name without the extension.
        EXPECT_EQ (f.dialogs->asked[0], "confirm:Delete preset|Do you want to permanently delete " + doomedName + "?");
        EXPECT_FALSE (doomed.exists());
        EXPECT_EQ (f.presetBox().presetPaths.size(), 2);
        expectSelected (f, c.expectedIndex, c.expectedName);
    }
}

TEST (PanelPresets, LongNamesAreShortenedAlikeInTheDeleteAndSaveMessages)
{
    // 63 copies of "Long" are 252 characters; dropping two leaves 250.
    const auto name = juce::String::repeatedString ("Long", 63).dropLastCharacters (2);   // 250 characters
    ASSERT_EQ (name.length(), 250);

    // A name this long leaves no room for a temporary file beside it: the file is made directly.
    EditorFixture f (juce::StringArray { "Factory/Short.zvp" });
    // 250 characters plus ".zvp" make 254 bytes, which still fits the file system's name limit.
    ASSERT_TRUE (f.presetFile ("Factory/" + name + ".zvp").create());
    restart (f);
    // The long name sorts before "Short", so it takes index 0.
    ASSERT_EQ (f.presetBox().presetNames[0], name);
    f.presetBox().currentIndex = 0;
    // Only the question text is wanted here; the file has to survive so the save below can find
    // it.
    click (*f.panel().delButton);

    // The name as typed is too long with the extension; then it names a preset that is there.
    f.dialogs->files = { f.presetFile ("Factory").getChildFile (name + "ab"), f.presetFile ("Factory").getChildFile (name) };
    click (*f.panel().saveButton);

    // Six questions in all; the delete question, the too-long warning and the replace question sit
    // at 0, 2 and 4.
    ASSERT_EQ (f.dialogs->asked.size(), 6);
    const auto deleteQuestion = f.dialogs->asked[0], tooLong = f.dialogs->asked[2], replace = f.dialogs->asked[4];
    ASSERT_TRUE (deleteQuestion.startsWith ("confirm:Delete preset|")) << deleteQuestion;
    ASSERT_TRUE (tooLong.startsWith ("warning:Save Preset|")) << tooLong;
    ASSERT_TRUE (replace.startsWith ("confirm:Save Preset|")) << replace;

    // One shortening for all: the name's start and an ellipsis.
    const auto shown = tooLong.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    EXPECT_TRUE (shown.endsWithChar (0x2026)) << shown;
    // The shortened name is the real name's start with the ellipsis dropped.
    EXPECT_TRUE (name.startsWith (shown.dropLastCharacters (1))) << shown;
    // The delete question uses exactly the same shortened text.
    EXPECT_EQ (deleteQuestion, "confirm:Delete preset|Do you want to permanently delete " + shown + "?");
    EXPECT_TRUE (replace.contains ("\"" + shown + "\"")) << replace;

    // The library makes a box no wider than a share of the screen and cuts a longer text at
    // both ends (1394 px here for the whole name); each of these boxes fits its whole text.
    const auto widest = messageBoxWidth ("confirm:Delete preset|" + juce::String::repeatedString ("W", 1000));

    // A box narrower than the largest one was not cut, so each message fits whole.
    for (const auto& asked : { deleteQuestion, tooLong, replace })
        EXPECT_LT (messageBoxWidth (asked), widest) << asked;
}

TEST (PanelPresets, DeleteDeclinedOrOfTheOnlyPresetKeepsTheSelection)
{
    {
        EditorFixture f;
        // The declined answer is queued before the click.
        f.dialogs->answers.push_back (false);
        click (*f.panel().delButton);
        // After the declined delete, the file is still on disk.
        EXPECT_TRUE (f.presetFile ("Factory/00 - INIT.zvp").existsAsFile());
        expectSelected (f, 0, "00 - INIT");
    }
    {
        EditorFixture f (juce::StringArray { "Factory/00 - INIT.zvp" });
        f.dialogs->answers.push_back (true);
        // The only preset is deleted while the box keeps index 0 and its text, since there is
        // nothing else to select.
        click (*f.panel().delButton);
        EXPECT_FALSE (f.presetFile ("Factory/00 - INIT.zvp").exists());
        EXPECT_EQ (f.presetBox().currentIndex, 0);
        EXPECT_EQ (shownText (f), "00 - INIT");
    }
}

TEST (PanelPresets, ResetReloadsThePresetAtTheBoxsIndexAndClearsTheMark)
{
    EditorFixture f;
    // Overwrites Bright after start-up, so loading it gives a tremolo value of 0.25.
    writePreset (f.presetFile ("Factory/Bright.zvp"), { { "TremoloFreq", 0.25 } });
    // The next click from INIT loads the rewritten Bright.
    click (*f.panel().nextButton);
    ASSERT_EQ (f.parameter (TFREQ).getValue(), 0.25f);

    // The box's index decides, not the processor's preset name.
    f.parameter (TFREQ).setValueNotifyingHost (0.9f);
    // A wrong name on the processor shows that reset reloads by the box's index 1, not by this
    // name.
    f.processor->setCurrentPresetName ("Something else");
    f.processor->pluginSettings->presetModified = true;
    f.presetBox().setPresetModified (true);

    // First reset declined, second confirmed, one answer per question.
    f.dialogs->answers = { false, true };
    click (*f.panel().resetButton);
    // The declined reset keeps the edit.
    EXPECT_EQ (f.parameter (TFREQ).getValue(), 0.9f) << "declined";
    EXPECT_TRUE (f.processor->pluginSettings->presetModified);

    click (*f.panel().resetButton);
    // Lets the reload and the box update run before checking.
    pumpMessages();
    EXPECT_EQ (f.parameter (TFREQ).getValue(), 0.25f);
    EXPECT_EQ (f.processor->getCurrentPresetName(), "Bright");
    EXPECT_FALSE (f.processor->pluginSettings->presetModified);
    EXPECT_EQ (shownText (f), "Bright");

    // The question comes from the hidden texts: a short title and a longer message.
    const auto question = f.dialogs->asked[0].fromFirstOccurrenceOf ("confirm:", false, false);
    // Only lengths are checked, so the wording can live elsewhere; 13 for the title and 59 for the
    // message.
    EXPECT_EQ (question.upToFirstOccurrenceOf ("|", false, false).length(), 13);
    EXPECT_EQ (question.fromFirstOccurrenceOf ("|", false, false).length(), 59);
}

TEST (PanelPresets, RandomizeSkipsLockedAndFixedParametersButStillDrawsForThem)
{
    EditorFixture f;
    auto& panel = f.panel();
    auto* tfreq = dynamic_cast<QV_FloatParameterBase*> (&f.parameter (TFREQ));
    // A locked parameter must keep its value through a randomize.
    tfreq->setLocked (true);

    std::vector<float> before;
    // Values before randomizing, for comparison with the kept parameters.
    for (int i = 0; i < numParams; ++i)
        before.push_back (f.parameter (i).getValue());

    // Both generators start from the same seed, so `reference` yields the panel's draws in the
    // same order.
    panel.random.setSeed (1234);
    juce::Random reference (1234);
    click (*panel.randButton);

    for (int i = 0; i < numParams; ++i)
    {
        SCOPED_TRACE (f.parameter (i).getName (32));
        // One draw per parameter in index order, kept or not; if a kept parameter skipped its
        // draw, every later value would be off by one.
        const float draw = reference.nextFloat();
        // Locked TFREQ and the HQ, SYNC and LINK parameters are kept as they were.
        const bool kept = i == TFREQ || i == HQ || i == SYNC || i == LINK;
        EXPECT_EQ (f.parameter (i).getValue(), kept ? before[(size_t) i] : draw);
    }

    EXPECT_TRUE (f.processor->pluginSettings->presetModified);
    // A randomized setting counts as edited, so the box shows the star.
    EXPECT_TRUE (shownText (f).endsWith ("*"));
    // Unlocked again so the parameter is left as it started.
    tfreq->setLocked (false);
}

} // namespace orbiflux
