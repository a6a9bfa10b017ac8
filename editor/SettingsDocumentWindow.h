#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // The settings window's top-level window. It is put on the desktop only while it is shown:
    // until the user asks for it there is no native window at all, and hiding it (the close
    // button, "Cancel", "Save") takes the native window away again. Nothing is saved and
    // nothing is reset by closing it.
    class QV_SettingsDocumentWindow : public juce::DocumentWindow
    {
    public:
        QV_SettingsDocumentWindow();
        ~QV_SettingsDocumentWindow() override;

        void closeButtonPressed() override;
        void visibilityChanged() override;

        // Whether top-level windows can be made here (there is no display in a headless run).
        static bool desktopAvailable();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_SettingsDocumentWindow)
    };
}
