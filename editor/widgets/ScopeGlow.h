#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // The picture juce::GlowEffect gives when it is applied to an image and draws onto that
    // same image (scale 1), at a fraction of its cost. JUCE convolves all four channels of every
    // pixel with a square Gaussian kernel, then fills the blurred alpha through an edge table
    // (one edge per pixel of a soft glow) and draws the whole image over itself; only the
    // alpha is needed and a thin trace covers a few percent of the image. Here each drawn
    // pixel spreads its alpha through the same kernel (an even number of taps, one more before
    // the centre than after it), and both blends are done pixel by pixel where the blur reaches.
    class ScopeGlow
    {
    public:
        void setGlowProperties (float newRadius, juce::Colour newColour);

        // image must be ARGB; alpha is the effect's alpha (GlowEffect::applyEffect's). Returns
        // the area outside which the image is still fully transparent.
        juce::Rectangle<int> applyInPlace (juce::Image& image, float alpha);

        float getRadius() const noexcept             { return radius; }
        juce::Colour getColour() const noexcept      { return colour; }

    private:
        // The blurred alpha of sourceImage, into mask (single channel, the source's size).
        // Returns the area outside which the mask is zero.
        juce::Rectangle<int> blurAlpha (const juce::Image& sourceImage, int kernelSize);

        float radius = 2.0f;
        juce::Colour colour { juce::Colours::white };

        juce::Image mask;
        std::vector<float> sums;  // the blurred alpha, with a margin of sumsMargin on every side
        int sumsMargin = 0;
        juce::Rectangle<int> lastReach;  // where sums and mask were last written
        std::vector<float> weights;
    };
}
