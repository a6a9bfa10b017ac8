#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbiflux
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
        // The blurred alpha of sourceImage, into sums. Returns the area outside which the
        // blurred alpha is zero.
        juce::Rectangle<int> blurAlpha (const juce::Image& sourceImage, int kernelSize);

        // The kernel for the current radius; rebuilt only when the radius or size changed.
        void buildWeights (int kernelSize);

        // Where image pixel (x, y) sits in sums (x and y may reach sumsMargin into the margin).
        size_t sumsIndex (int x, int y) const noexcept
        {
            return (size_t) ((y + sumsMargin) * sumsStride + x + sumsMargin);
        }

        float radius = 2.0f;
        juce::Colour colour { juce::Colours::white };

        // The blurred alpha, unrounded, for an image of sumsWidth x sumsHeight with a margin of
        // sumsMargin on every side.
        std::vector<float> sums;
        int sumsWidth = -1, sumsHeight = -1, sumsMargin = 0, sumsStride = 0;
        juce::Rectangle<int> lastReach;  // where sums was last written

        std::vector<float> weights;
        float weightsRadius = 0.0f;
        int weightsKernelSize = 0;
    };
}
