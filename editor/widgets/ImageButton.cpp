#include "editor/widgets/ImageButton.h"

namespace zelvora
{
    QV_ImageButton::QV_ImageButton() : juce::ImageButton (juce::String()) {}

    QV_ImageButton::~QV_ImageButton() = default;

    void QV_ImageButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
    {
        // Consumed: a switch has nothing to scroll, and the wheel must not reach the host.
    }
}
