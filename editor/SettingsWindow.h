#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editor/SettingsDocumentWindow.h"
#include "editor/SettingsGUI.h"

namespace orbiflux { class PluginSettings; }

namespace zelvora
{
    // Holds the settings window, built hidden with the panel and living as long as it. It is
    // never shown itself: showWindow puts the content into the floating document window, which
    // has a native window only while it is shown.
    class QV_SettingsWindow : public juce::Component
    {
    public:
        // ownerPanel: the panel the window is centred around when shown.
        QV_SettingsWindow (juce::Component* ownerPanelToUse, orbiflux::PluginSettings* settingsToUse);
        ~QV_SettingsWindow() override;

        // This product's choice of rows and toggles: the presets row, "Disable Newsfeed" and
        // "Save GUI Size".
        void applyProductVisibility();

        // Floats the window above everything, centred on the panel, with the values it holds.
        void showWindow();

        juce::Component* ownerPanel = nullptr;
        orbiflux::PluginSettings* settings = nullptr;
        QV_SettingsDocumentWindow documentWindow;
        SettingsGUI settingsGUI;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_SettingsWindow)
    };
}
