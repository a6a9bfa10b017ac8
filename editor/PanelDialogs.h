#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // The questions the panel asks the user. All of them wait for the answer before the
    // panel goes on. The plug-in uses the system's own dialogs; the test suite puts an
    // object of its own in their place so that nobody has to click.
    class PanelDialogs
    {
    public:
        virtual ~PanelDialogs() = default;

        // A file to save to, or File() when the user cancels. The chooser asks itself before
        // an existing file is replaced.
        virtual juce::File chooseFileToSave (const juce::String& title,
                                             const juce::File& initialFile,
                                             const juce::String& pattern);

        // OK/Cancel: true for OK.
        virtual bool confirm (const juce::String& title, const juce::String& message);

        // A warning with one OK button.
        virtual void showWarning (const juce::String& title, const juce::String& message);
    };

    // Hidden strings of the panel, stored scrambled and unscrambled only when shown.
    struct HiddenTextHelper
    {
        juce::String getResetTitle() const;
        juce::String getResetMessage() const;
    };
}
