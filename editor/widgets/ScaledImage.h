#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // Paints one picture at a fixed uniform scale from its top-left corner; nothing else.
    //
    // Inside a scaled window the picture would be resampled on every repaint; prepareForDisplayScale
    // keeps a copy already resampled to the screen's pixels, so painting it is a plain copy. The
    // copy is only used while it still matches the picture, the scale and the painting context.
    class QV_ScaledImage : public juce::Component
    {
    public:
        QV_ScaledImage();
        ~QV_ScaledImage() override;

        // Call when the scale from this component's coordinates to screen pixels changes (the
        // window's size or transform). Resamples once, at high quality.
        void prepareForDisplayScale (float displayScale);

        void paint (juce::Graphics&) override;

        juce::Image image;
        float scale = 1.0f;

        // The copy resampled to screen pixels (invalid until prepared), and what it was made from.
        struct DisplayCopy
        {
            juce::Image pixels;
            juce::Image source;
            float scale = 0.0f;
            float displayScale = 0.0f;
        };

        const DisplayCopy& getDisplayCopy() const noexcept { return displayCopy; }

    private:
        bool displayCopyFits (float contextScale) const;

        DisplayCopy displayCopy;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ScaledImage)
    };
}
