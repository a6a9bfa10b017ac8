/*
 * Builds the settings window's grey top-level frame with a close button only, puts it on the
 * desktop only when desktopAvailable finds a display, and on close just hides it so it can be
 * shown again.
 */
#include "settings/QV_SettingsDocumentWindow.h"

namespace zelvora
{
    QV_SettingsDocumentWindow::QV_SettingsDocumentWindow()
        : juce::DocumentWindow ("Settings", juce::Colours::grey, juce::DocumentWindow::closeButton, false)
    {
        // In a headless run the window is never added to the desktop, so construction still
        // succeeds without a display.
        if (desktopAvailable())
            addToDesktop();
    }

    QV_SettingsDocumentWindow::~QV_SettingsDocumentWindow() = default;

    void QV_SettingsDocumentWindow::closeButtonPressed()
    {
        setVisible (false);
    }

    bool QV_SettingsDocumentWindow::desktopAvailable()
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return false;

       #if JUCE_LINUX || JUCE_BSD
        // Tests may stand in a display record without any X server behind it.
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
            || juce::SystemStats::getEnvironmentVariable ("WAYLAND_DISPLAY", {}).isNotEmpty();
       #else
        return true;
       #endif
    }
}
