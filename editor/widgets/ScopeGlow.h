#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // juce::GlowEffect's picture at a fraction of its cost: the same Gaussian kernel (an even
    // number of taps, one more before the centre than after it) is applied in two one-
    // dimensional passes, to the alpha channel only and only around what has been drawn, so
    // an image holding a thin trace costs a few thousand multiplications instead of a full
    // four-channel two-dimensional convolution of every pixel.
    class ScopeGlow : public juce::ImageEffectFilter
    {
    public:
        void setGlowProperties (float newRadius, juce::Colour newColour, juce::Point<int> newOffset = {});

        void applyEffect (juce::Image& sourceImage, juce::Graphics& destContext,
                          float scaleFactor, float alpha) override;

        float getRadius() const noexcept             { return radius; }
        juce::Colour getColour() const noexcept      { return colour; }

    private:
        // The blurred alpha of sourceImage, into mask (single channel, the source's size).
        void blurAlpha (const juce::Image& sourceImage, int kernelSize);

        float radius = 2.0f;
        juce::Colour colour { juce::Colours::white };
        juce::Point<int> offset;

        juce::Image mask;
        std::vector<float> rowSums;
    };
}
