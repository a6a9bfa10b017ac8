#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editor/PathSetting.h"

namespace orbiflux { class PluginSettings; }

namespace zelvora
{
    // The content of the settings window: folder rows, three choices, "Save" and "Cancel".
    // Its values are read from the settings holder once, when it is built; rows and toggles
    // keep what the user changed until "Save" writes them all, shown or hidden, back.
    class SettingsGUI : public juce::Component,
                        public juce::Button::Listener
    {
    public:
        explicit SettingsGUI (orbiflux::PluginSettings* settingsToUse);
        ~SettingsGUI() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void buttonClicked (juce::Button* button) override;

        // Sets which optional parts the product shows and applies it. Hidden parts keep their
        // values and are saved back unchanged.
        void setPartVisibility (bool settingsRowShown, bool presetsRowShown, bool samplesRowShown,
                                bool irRowShown, bool legacyToggleShown);

        static constexpr int contentWidth = 400;
        static constexpr int contentHeight = 300;

        bool showSettingsRow = true;
        bool showPresetsRow = true;
        bool showSamplesRow = true;
        bool showIrRow = true;
        bool showLegacyToggle = true;

        orbiflux::PluginSettings* settings = nullptr;
        juce::Label pathsLabel;
        juce::Label noteLabel;
        pathSetting settingsRow;
        pathSetting presetsRow;
        pathSetting samplesRow;
        pathSetting irRow;
        juce::TextButton saveButton;
        juce::TextButton cancelButton;
        juce::ToggleButton newsfeedToggle { "Disable Newsfeed" };
        juce::ToggleButton guiSizeToggle { "Save GUI Size" };
        juce::ToggleButton legacyToggle { "Use Legacy Parameters" };

    private:
        void applyVisibility();
        void hideWindow();
        void save();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGUI)
    };
}
