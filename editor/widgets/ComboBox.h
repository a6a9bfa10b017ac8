#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // A combo box that opens only with the mouse: every key press goes on to its parents.
    class QV_ComboBox : public juce::ComboBox
    {
    public:
        QV_ComboBox();
        ~QV_ComboBox() override;

        bool keyPressed (const juce::KeyPress&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ComboBox)
    };
}
