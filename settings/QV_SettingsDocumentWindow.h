#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // The settings window's top-level window. Its close button only hides it: nothing is
    // saved and nothing is reset.
    class QV_SettingsDocumentWindow : public juce::DocumentWindow
    {
    public:
        QV_SettingsDocumentWindow();
        ~QV_SettingsDocumentWindow() override;

        void closeButtonPressed() override;

        // Whether top-level windows can be made here (there is no display in a headless run).
        static bool desktopAvailable();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_SettingsDocumentWindow)
    };
}
