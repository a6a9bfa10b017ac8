#include "editor/SettingsDocumentWindow.h"

namespace zelvora
{
    QV_SettingsDocumentWindow::QV_SettingsDocumentWindow()
        : juce::DocumentWindow ("Settings", juce::Colours::grey, juce::DocumentWindow::closeButton, false)
    {
    }

    QV_SettingsDocumentWindow::~QV_SettingsDocumentWindow() = default;

    void QV_SettingsDocumentWindow::closeButtonPressed()
    {
        setVisible (false);
    }

    void QV_SettingsDocumentWindow::visibilityChanged()
    {
        juce::DocumentWindow::visibilityChanged();

        // A hidden window keeps no native window: nothing of it can reach the screen, and it
        // costs the window system nothing while the editor stays open.
        if (! isVisible() && isOnDesktop())
            removeFromDesktop();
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
