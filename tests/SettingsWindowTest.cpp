#include <gtest/gtest.h>

#include "editor/SettingsWindow.h"
#include "settings/PluginSettings.h"
#include "GuiTestSupport.h"

namespace orbiflux
{

using orbiflux::test::ScopedBaseFolder;
using orbiflux::test::ScriptedDialogs;
using zelvora::QV_SettingsWindow;

namespace
{
    const juce::String restartMessage ("Orbiflux|Please, restart your DAW to apply the new saved settings.");

    // The settings window as the panel builds it, over a settings holder whose hidden paths
    // and legacy flag differ from the defaults, with every dialog answered by `responder`.
    struct SettingsWindow : ::testing::Test
    {
        SettingsWindow()
        {
            settings.loadSettings();
            settings.paths.samplesPath = "/audio/my samples/";
            settings.paths.irFilesPath = "/audio/impulses/";
            settings.usingLegacyParameters = true;
            settings.guiSizeSaved = true;

            window = std::make_unique<QV_SettingsWindow> (&owner, &settings);
            window->applyProductVisibility();
            owner.setBounds (0, 0, 1920, 770);
        }

        juce::String savedAttribute (const char* name) const
        {
            const auto xml = juce::parseXML (tree.settingsFile());
            return xml != nullptr ? xml->getStringAttribute (name, "<missing>") : juce::String ("<no file>");
        }

        ScopedBaseFolder tree;
        ScriptedDialogs responder;
        orbiflux::UserDialogs::ScopedResponder answers { responder };
        PluginSettings settings;
        juce::Component owner;
        std::unique_ptr<QV_SettingsWindow> window;
    };

    juce::File someFolder (const ScopedBaseFolder& tree, const char* name)
    {
        auto folder = tree.folder.getChildFile (name);
        folder.createDirectory();
        return folder;
    }
}

// This product shows the presets row and two toggles, laid out as in its table.
TEST_F (SettingsWindow, LayoutAndVisibility)
{
    auto& gui = window->settingsGUI;
    EXPECT_EQ (gui.getBounds().getWidth(), 400);
    EXPECT_EQ (gui.getBounds().getHeight(), 300);

    const struct { const juce::Component& part; bool shown; juce::Rectangle<int> bounds; } parts[] =
    {
        { gui.pathsLabel,     true,  { 0, 10, 400, 15 } },
        { gui.noteLabel,      true,  { 0, 25, 400, 15 } },
        { gui.settingsRow,    false, { 0, 50, 400, 30 } },
        { gui.presetsRow,     true,  { 0, 80, 400, 30 } },
        { gui.samplesRow,     false, { 0, 140, 400, 30 } },
        { gui.irRow,          false, { 0, 170, 400, 30 } },
        { gui.legacyToggle,   false, { 10, 190, 200, 20 } },
        { gui.newsfeedToggle, true,  { 10, 220, 200, 20 } },
        { gui.guiSizeToggle,  true,  { 200, 220, 150, 20 } },
        { gui.saveButton,     true,  { 110, 260, 80, 24 } },
        { gui.cancelButton,   true,  { 200, 260, 80, 24 } },
    };

    for (const auto& p : parts)
    {
        EXPECT_EQ (p.part.isVisible(), p.shown) << p.part.getName();
        EXPECT_EQ (p.part.getBounds(), p.bounds) << p.part.getName();
    }

    const auto& row = gui.presetsRow;
    EXPECT_EQ (row.nameLabel.getText(), "Presets:");
    EXPECT_EQ (row.pathText.getText(), settings.paths.presetsPath);
    EXPECT_EQ (row.nameLabel.getBounds(), juce::Rectangle<int> (8, 8, 64, 24));
    EXPECT_EQ (row.pathText.getBounds(), juce::Rectangle<int> (80, 8, 240, 24));
    EXPECT_EQ (row.browseButton.getBounds(), juce::Rectangle<int> (336, 8, 31, 24));
    EXPECT_TRUE (row.pathText.isReadOnly());
    EXPECT_TRUE (gui.guiSizeToggle.getToggleState());
    EXPECT_FALSE (gui.newsfeedToggle.getToggleState());

    window->showWindow();
    EXPECT_TRUE (window->documentWindow.isVisible());
    EXPECT_EQ (window->documentWindow.getContentComponent(), &gui);
    EXPECT_EQ (window->documentWindow.getName(), "Settings");
    orbiflux::test::savePictureIfAsked (gui.createComponentSnapshot (gui.getLocalBounds()), "settings-window");
}

// The folder chooser asks for a folder from the home folder; the row keeps the answer with a
// trailing "/" whatever the dialog gives, and a cancelled dialog changes nothing.
TEST_F (SettingsWindow, ChosenFolderAlwaysEndsWithSeparator)
{
    auto& row = window->settingsGUI.presetsRow;
    const auto folder = someFolder (tree, "New Presets");
    const auto before = row.path;

    const struct { juce::File answer; juce::String expected; } cases[] =
    {
        { {},                    before },
        { folder,                folder.getFullPathName() + "/" },
        { juce::File ("/"),      "/" },
    };

    for (const auto& c : cases)
    {
        responder.fileAnswer = c.answer;
        orbiflux::test::click (row.browseButton);
        EXPECT_EQ (row.path, c.expected);
        EXPECT_EQ (row.pathText.getText(), c.expected);
    }

    ASSERT_EQ (responder.fileRequests.size(), 3u);
    const auto& request = responder.fileRequests.front();
    EXPECT_EQ (request.title, "Select new path...");
    EXPECT_EQ (request.initialFileOrDirectory, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    EXPECT_EQ (settings.paths.presetsPath, before);  // nothing is saved by choosing
}

// Save copies every row and toggle, hidden ones included, so hidden values go back unchanged;
// it writes the file, hides the window and asks for a restart.
TEST_F (SettingsWindow, SaveWritesHiddenRowsBackUnchanged)
{
    const auto folder = someFolder (tree, "Elsewhere");
    responder.fileAnswer = folder;
    window->showWindow();
    orbiflux::test::click (window->settingsGUI.presetsRow.browseButton);
    orbiflux::test::click (window->settingsGUI.newsfeedToggle);
    tree.settingsFile().deleteFile();

    orbiflux::test::click (window->settingsGUI.saveButton);

    EXPECT_FALSE (window->documentWindow.isVisible());
    EXPECT_EQ (responder.messages, juce::StringArray (restartMessage));
    EXPECT_EQ (savedAttribute ("presetsPath"), folder.getFullPathName() + "/");
    EXPECT_EQ (savedAttribute ("samplesPath"), "/audio/my samples/");
    EXPECT_EQ (savedAttribute ("irFilesPath"), "/audio/impulses/");
    EXPECT_EQ (savedAttribute ("settingsPath"), settings.paths.defaultSettingsPath);
    EXPECT_EQ (savedAttribute ("usingLegacyParameters"), "1");
    EXPECT_EQ (savedAttribute ("newsfeedDisabled"), "1");
    EXPECT_EQ (savedAttribute ("guiSizeSaved"), "1");
    EXPECT_EQ (settings.paths.midiMapsPath, settings.paths.defaultMidiMapsPath);
}

// Cancel and the window's close button only hide the window: the row keeps the new path and a
// later Save writes it. Reopening shows the values the window holds.
TEST_F (SettingsWindow, CancelKeepsTheRowsNewPath)
{
    auto& gui = window->settingsGUI;
    const auto folder = someFolder (tree, "Kept");
    const auto expected = folder.getFullPathName() + "/";
    responder.fileAnswer = folder;

    for (int closeWithTitleBar = 0; closeWithTitleBar < 2; ++closeWithTitleBar)
    {
        window->showWindow();
        orbiflux::test::click (gui.presetsRow.browseButton);

        if (closeWithTitleBar != 0)
            window->documentWindow.closeButtonPressed();
        else
            orbiflux::test::click (gui.cancelButton);

        EXPECT_FALSE (window->documentWindow.isVisible());
        EXPECT_EQ (gui.presetsRow.path, expected);
        EXPECT_NE (settings.paths.presetsPath, expected);
        EXPECT_TRUE (responder.messages.isEmpty());
    }

    window->showWindow();
    EXPECT_EQ (gui.presetsRow.pathText.getText(), expected);
    orbiflux::test::click (gui.saveButton);
    EXPECT_EQ (savedAttribute ("presetsPath"), expected);
    EXPECT_EQ (settings.paths.presetsPath, expected);
}

// A Save that cannot write the file says so and why, asks for no restart, and changes nothing
// but the file: the holder keeps its values and the window stays open with the user's choices,
// so that a later Save, once the cause is gone, writes them.
TEST_F (SettingsWindow, FailedSaveSaysWhyAndKeepsTheWindowAsTheUserLeftIt)
{
    auto& gui = window->settingsGUI;
    const auto file = tree.settingsFile();
    const auto folder = someFolder (tree, "Chosen");
    const auto chosen = folder.getFullPathName() + "/";
    const auto savedPresetsPath = settings.paths.presetsPath;
    juce::String protectedText;

    struct Row
    {
        const char* what;
        std::function<void()> block, unblock;
        juce::String reason;
    };

    const Row rows[] = {
        { "a folder in the way",
          [&] { file.deleteFile(); file.getChildFile ("inside").create(); },
          [&] { file.deleteRecursively(); },
          "A folder of that name is in the way." },
        { "the settings folder gone",
          [&] { tree.settingsFolder().deleteRecursively(); },
          [&] { tree.settingsFolder().createDirectory(); },
          "The folder \"" + tree.settingsFolder().getFullPathName() + "\" does not exist." },
        { "the file write-protected",
          [&] { protectedText = orbiflux::test::readFileBytes (file); orbiflux::test::setFileMode (file, 0444); },
          [&] {
              // Still the file the user protected, not a new one in its place.
              EXPECT_EQ (orbiflux::test::readFileBytes (file), protectedText);
              EXPECT_EQ (orbiflux::test::fileMode (file), 0444);
              orbiflux::test::setFileMode (file, 0644);
          },
          "The file is write-protected." },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        responder.messages.clear();
        responder.fileAnswer = folder;
        window->showWindow();
        orbiflux::test::click (gui.presetsRow.browseButton);

        if (! gui.newsfeedToggle.getToggleState())
            orbiflux::test::click (gui.newsfeedToggle);

        row.block();
        orbiflux::test::click (gui.saveButton);

        EXPECT_EQ (responder.messages, juce::StringArray ("Save Settings|The settings could not be saved as \""
                                                          + file.getFullPathName() + "\".\n\n" + row.reason));
        EXPECT_TRUE (window->documentWindow.isVisible());
        EXPECT_EQ (gui.presetsRow.path, chosen);
        EXPECT_TRUE (gui.newsfeedToggle.getToggleState());
        EXPECT_EQ (settings.paths.presetsPath, savedPresetsPath);
        EXPECT_FALSE (settings.newsfeedDisabled);
        EXPECT_TRUE (settings.guiSizeSaved);

        row.unblock();
        responder.messages.clear();
        orbiflux::test::click (gui.saveButton);

        EXPECT_EQ (responder.messages, juce::StringArray (restartMessage));
        EXPECT_FALSE (window->documentWindow.isVisible());
        EXPECT_EQ (savedAttribute ("presetsPath"), chosen);
        EXPECT_EQ (savedAttribute ("newsfeedDisabled"), "1");
        EXPECT_TRUE (settings.newsfeedDisabled);

        // The next round starts again from the file as it was.
        gui.newsfeedToggle.setToggleState (false, juce::dontSendNotification);
        settings.newsfeedDisabled = false;
        settings.paths.presetsPath = savedPresetsPath;
    }
}

// Save with nothing changed still rewrites the file and shows the restart notice.
TEST_F (SettingsWindow, SaveWithoutChangesRewritesAndNotifies)
{
    tree.settingsFile().deleteFile();
    orbiflux::test::click (window->settingsGUI.saveButton);
    EXPECT_TRUE (tree.settingsFile().existsAsFile());
    EXPECT_EQ (responder.messages, juce::StringArray (restartMessage));
    EXPECT_EQ (savedAttribute ("presetsPath"), settings.paths.defaultPresetsPath);
}

} // namespace orbiflux
