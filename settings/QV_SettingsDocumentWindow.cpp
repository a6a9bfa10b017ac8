#include "settings/QV_SettingsDocumentWindow.h"

namespace zelvora
{
    QV_SettingsDocumentWindow::QV_SettingsDocumentWindow()
        : juce::DocumentWindow ("Settings", juce::Colours::grey, juce::DocumentWindow::closeButton, false)
    {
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
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }
}
