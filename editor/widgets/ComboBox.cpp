/*
 * An unnamed combo box whose keyPressed declines every key, so keys reach its parents.
 */
#include "editor/widgets/ComboBox.h"

namespace zelvora
{
    QV_ComboBox::QV_ComboBox() : juce::ComboBox (juce::String()) {}

    QV_ComboBox::~QV_ComboBox() = default;

    bool QV_ComboBox::keyPressed (const juce::KeyPress&)
    {
        return false;
    }
}
