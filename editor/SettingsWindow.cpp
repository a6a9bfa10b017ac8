#include "editor/SettingsWindow.h"

namespace zelvora
{
    QV_SettingsWindow::QV_SettingsWindow (juce::Component* ownerPanelToUse, orbiflux::PluginSettings* settingsToUse)
        : ownerPanel (ownerPanelToUse),
          settings (settingsToUse),
          settingsGUI (settingsToUse)
    {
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
        documentWindow.setContentNonOwned (&settingsGUI, true);

        // The native window is made only here, once the window has its content, size and
        // place, so it appears whole; without a display the window stays a plain component.
        if (QV_SettingsDocumentWindow::desktopAvailable())
        {
            documentWindow.centreAroundComponent (ownerPanel, settingsGUI.getWidth(), settingsGUI.getHeight());

            if (! documentWindow.isOnDesktop())
                documentWindow.addToDesktop();
        }

        documentWindow.setVisible (true);
    }
}
