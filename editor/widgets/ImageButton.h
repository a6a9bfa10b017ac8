#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // An image switch that behaves as the library's image button but swallows the mouse wheel,
    // so turning the wheel over it reaches neither the panel nor the host.
    class QV_ImageButton : public juce::ImageButton
    {
    public:
        QV_ImageButton();
        ~QV_ImageButton() override;

        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ImageButton)
    };
}
