/*
 * Builds the settings dialog's content: four path rows and three toggles that mirror fields of a
 * PluginSettings holder, read once when constructed. Save copies the rows' paths and the toggle
 * states back, writes the settings file, hides the enclosing DocumentWindow and shows a restart
 * notice; Cancel only hides. If the write fails, the holder's earlier values are restored and the
 * window stays open. With a null holder, the controls keep their defaults and Save just hides the
 * window and shows the notice.
 */
#include "editor/SettingsGUI.h"
#include "editor/PanelLayout.h"
#include "settings/PluginSettings.h"
#include "editor/UserDialogs.h"

#include <tuple>

namespace zelvora
{
    namespace
    {
        // Shown after every successful Save, and after a Save with no settings holder.
        const char* const restartNotice = "Please, restart your DAW to apply the new saved settings.";
        const char* const saveFailureTitle = "Save Settings";

        void setLabelColours (juce::Label& label)
        {
            label.setColour (juce::Label::textColourId, juce::Colours::white);
            label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
            label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        }
    }

    SettingsGUI::SettingsGUI (orbiflux::PluginSettings* settingsToUse)
        : settings (settingsToUse)
    {
        addAndMakeVisible (pathsLabel);
        pathsLabel.setText ("PATHS", juce::dontSendNotification);
        pathsLabel.setFont (juce::Font (12.0f, juce::Font::bold));
        pathsLabel.setJustificationType (juce::Justification::centred);
        pathsLabel.setEditable (false);
        setLabelColours (pathsLabel);

        addAndMakeVisible (noteLabel);
        noteLabel.setName ("noteLabel");
        noteLabel.setText ("(Please restart the plugin after saving)", juce::dontSendNotification);
        noteLabel.setFont (juce::Font (10.0f, juce::Font::italic));
        noteLabel.setJustificationType (juce::Justification::centred);
        noteLabel.setEditable (false);
        setLabelColours (noteLabel);

        // Each row is paired with its label and a PluginPaths member pointer, so one loop fills
        // all four; save() writes them back field by field.
        const struct { pathSetting& row; const char* name; juce::String orbiflux::PluginPaths::* path; } rows[] =
        {
            { settingsRow, "Settings:", &orbiflux::PluginPaths::settingsPath },
            { presetsRow,  "Presets:",  &orbiflux::PluginPaths::presetsPath },
            { samplesRow,  "Samples:",  &orbiflux::PluginPaths::samplesPath },
            { irRow,       "IR:",       &orbiflux::PluginPaths::irFilesPath },
        };

        for (const auto& r : rows)
        {
            addAndMakeVisible (r.row);
            r.row.nameLabel.setText (r.name, juce::dontSendNotification);

            // With no holder, the row keeps its empty path, and Save copies nothing.
            if (settings != nullptr)
                r.row.setPath (settings->paths.*(r.path));
        }

        // Same pattern for the flags. Clicking changes only the toggle; the holder sees nothing
        // until Save.
        const struct { juce::ToggleButton& toggle; bool orbiflux::PluginSettings::* flag; } toggles[] =
        {
            { newsfeedToggle, &orbiflux::PluginSettings::newsfeedDisabled },
            { guiSizeToggle,  &orbiflux::PluginSettings::guiSizeSaved },
            { legacyToggle,   &orbiflux::PluginSettings::usingLegacyParameters },
        };

        for (const auto& t : toggles)
        {
            addAndMakeVisible (t.toggle);
            t.toggle.setClickingTogglesState (true);

            if (settings != nullptr)
                t.toggle.setToggleState (settings->*(t.flag), juce::dontSendNotification);
        }

        // Both buttons report to buttonClicked; the destructor removes these listeners.
        for (auto* button : { &saveButton, &cancelButton })
        {
            addAndMakeVisible (*button);
            button->addListener (this);
        }

        saveButton.setName ("saveButton");
        cancelButton.setName ("cancelButton");
        saveButton.setButtonText ("Save");
        cancelButton.setButtonText ("Cancel");

        setSize (contentWidth, contentHeight);
    }

    SettingsGUI::~SettingsGUI()
    {
        saveButton.removeListener (this);
        cancelButton.removeListener (this);
    }

    // The flags are kept as members, then applied to the components at once.
    void SettingsGUI::setPartVisibility (bool settingsRowShown, bool presetsRowShown, bool samplesRowShown,
                                         bool irRowShown, bool legacyToggleShown)
    {
        showSettingsRow = settingsRowShown;
        showPresetsRow = presetsRowShown;
        showSamplesRow = samplesRowShown;
        showIrRow = irRowShown;
        showLegacyToggle = legacyToggleShown;
        applyVisibility();
    }

    void SettingsGUI::applyVisibility()
    {
        settingsRow.setVisible (showSettingsRow);
        presetsRow.setVisible (showPresetsRow);
        samplesRow.setVisible (showSamplesRow);
        irRow.setVisible (showIrRow);
        legacyToggle.setVisible (showLegacyToggle);
    }

    void SettingsGUI::paint (juce::Graphics& g)
    {
        g.fillAll (orbiflux::layout::dialogColour);
    }

    // Fixed coordinates for a contentWidth × contentHeight panel. Rows keep the size they already
    // have, and the samples and IR rows copy the presets row's.
    void SettingsGUI::resized()
    {
        const auto w = getWidth();
        pathsLabel.setBounds (0, 10, w, 15);
        noteLabel.setBounds (0, 25, w, 15);
        settingsRow.setBounds (0, 50, settingsRow.getWidth(), settingsRow.getHeight());
        presetsRow.setBounds (0, 80, presetsRow.getWidth(), presetsRow.getHeight());
        samplesRow.setBounds (0, 140, presetsRow.getWidth(), presetsRow.getHeight());
        irRow.setBounds (0, 170, presetsRow.getWidth(), presetsRow.getHeight());
        legacyToggle.setBounds (10, 190, 200, 20);
        newsfeedToggle.setBounds (10, 220, 200, 20);
        guiSizeToggle.setBounds (w / 2, newsfeedToggle.getY(), 150, 20);
        saveButton.setBounds (110, 260, 80, 24);
        cancelButton.setBounds (saveButton.getX() + 90, 260, 80, 24);
    }

    // Any other button is ignored.
    void SettingsGUI::buttonClicked (juce::Button* button)
    {
        if (button == &cancelButton)
            hideWindow();
        else if (button == &saveButton)
            save();
    }

    // Hides the nearest DocumentWindow ancestor; outside one, nothing happens.
    void SettingsGUI::hideWindow()
    {
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->setVisible (false);
    }

    void SettingsGUI::save()
    {
        if (settings != nullptr)
        {
            // Snapshots taken before anything is overwritten, so a failed write can be rolled
            // back.
            const auto previousPaths = settings->paths;
            const auto previousFlags = std::make_tuple (settings->newsfeedDisabled, settings->usingLegacyParameters,
                                                        settings->guiSizeSaved);

            settings->paths.settingsPath = settingsRow.path;
            settings->paths.presetsPath = presetsRow.path;
            settings->paths.samplesPath = samplesRow.path;
            settings->paths.irFilesPath = irRow.path;
            settings->newsfeedDisabled = newsfeedToggle.getToggleState();
            settings->usingLegacyParameters = legacyToggle.getToggleState();
            settings->guiSizeSaved = guiSizeToggle.getToggleState();

            if (settings->saveSettings().failed())
            {
                // Nothing was saved, so nothing may look as if it had been: the holder keeps
                // what it had, and the window stays open with the rows and toggles as the user
                // left them, for another try or Cancel.
                const auto file = settings->getSettingsFile();
                settings->paths = previousPaths;
                std::tie (settings->newsfeedDisabled, settings->usingLegacyParameters, settings->guiSizeSaved) = previousFlags;

                // The message names the file and appends PluginSettings' own explanation of why it
                // could not be written.
                orbiflux::UserDialogs::showMessage (saveFailureTitle,
                                          "The settings could not be saved as \"" + file.getFullPathName() + "\".\n\n"
                                              + orbiflux::PluginSettings::describeWriteFailure (file));
                return;
            }
        }

        // Reached after a successful write or with no holder: the window is hidden before the
        // notice is shown.
        hideWindow();
        orbiflux::UserDialogs::showMessage (orbiflux::PluginSettings::productName, restartNotice);
    }
}
