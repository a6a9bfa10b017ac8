#pragma once

#include <juce_core/juce_core.h>

namespace orbiflux
{
    // Texts of the panel that are kept scrambled in the binary and unscrambled only when shown.
    struct HiddenTextHelper
    {
        // The question before a preset is reset to its file.
        juce::String getResetTitle() const;
        juce::String getResetMessage() const;
    };
}
