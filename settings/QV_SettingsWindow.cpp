/*
 * Pairs the settings content with its document window: the constructor sets the window up hidden,
 * and showWindow attaches the content, centres it over the owner panel when there is a display and
 * shows it.
 */
#include "settings/QV_SettingsWindow.h"

namespace zelvora
{
    QV_SettingsWindow::QV_SettingsWindow (juce::Component* ownerPanelToUse, PluginSettings* settingsToUse)
        : ownerPanel (ownerPanelToUse),
          settings (settingsToUse),
          settingsGUI (settingsToUse)
    {
        // With no look-and-feel of its own, the content falls back to its parent's or the default
        // one.
        settingsGUI.setLookAndFeel (nullptr);
        documentWindow.setUsingNativeTitleBar (true);
        documentWindow.setTitleBarTextCentred (true);
        documentWindow.setVisible (false);
    }

    QV_SettingsWindow::~QV_SettingsWindow() = default;

    void QV_SettingsWindow::applyProductVisibility()
    {
        settingsGUI.setPartVisibility (false, true, false, false, false);
    }

    void QV_SettingsWindow::showWindow()
    {
        documentWindow.setAlwaysOnTop (true);
        // Non-owned because settingsGUI is a member here and must not be deleted by the window;
        // true sizes the window to the content.
        documentWindow.setContentNonOwned (&settingsGUI, true);

        // Centring asks the desktop for the monitor area; without a display keep the position.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            documentWindow.centreAroundComponent (ownerPanel, settingsGUI.getWidth(), settingsGUI.getHeight());

        documentWindow.setVisible (true);
    }
}
