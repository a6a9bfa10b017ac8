#include "editor/widgets/ScopeGlow.h"

namespace zelvora
{
    void ScopeGlow::setGlowProperties (float newRadius, juce::Colour newColour)
    {
        radius = newRadius;
        colour = newColour;
    }

    juce::Rectangle<int> ScopeGlow::applyInPlace (juce::Image& image, float alpha)
    {
        jassert (image.getFormat() == juce::Image::ARGB);
        const auto reach = blurAlpha (image, juce::roundToInt (radius * 2.0f));

        // Outside that area the mask is empty and the image transparent: both blends add nothing.
        if (reach.isEmpty())
            return {};

        // The two draws of GlowEffect::applyEffect, with the software renderer's own blends:
        // the glow colour through the blurred alpha, then the image over itself at alpha.
        const auto glowPixel = colour.withMultipliedAlpha (alpha).getPixelARGB();
        const auto opacity = (juce::uint32) juce::Colours::black.withAlpha (alpha).getAlpha();
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData levels (mask, juce::Image::BitmapData::readOnly);

        for (int y = reach.getY(); y < reach.getBottom(); ++y)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (reach.getX(), y));
            const auto* level = levels.getPixelPointer (reach.getX(), y);

            for (int x = reach.getX(); x < reach.getRight(); ++x, ++pixel, level += levels.pixelStride)
            {
                if (*level != 0)
                    pixel->blend (glowPixel, (juce::uint32) *level);

                // A transparent pixel stays transparent under itself.
                if (pixel->getNativeARGB() != 0)
                {
                    const auto self = *pixel;
                    pixel->blend (self, opacity);
                }
            }
        }

        return reach;
    }

    juce::Rectangle<int> ScopeGlow::blurAlpha (const juce::Image& sourceImage, int kernelSize)
    {
        const auto width = sourceImage.getWidth();
        const auto height = sourceImage.getHeight();

        const auto margin = kernelSize;
        const auto stride = width + 2 * margin;
        const auto sumsSize = (size_t) (stride * (height + 2 * margin));

        if (! mask.isValid() || mask.getWidth() != width || mask.getHeight() != height
             || sums.size() != sumsSize || margin != sumsMargin)
        {
            mask = juce::Image (juce::Image::SingleChannel, width, height, true);
            sums.assign (sumsSize, 0.0f);
            sumsMargin = margin;
        }
        else if (! lastReach.isEmpty())
        {
            // Only the last reach holds anything, in the mask and in the accumulator.
            mask.clear (lastReach);

            for (int y = lastReach.getY(); y < lastReach.getBottom(); ++y)
                std::fill_n (sums.data() + (size_t) ((y + margin) * stride + lastReach.getX() + margin),
                             (size_t) lastReach.getWidth(), 0.0f);
        }

        lastReach = {};

        // An opaque image has no alpha to glow from.
        if (kernelSize <= 0 || width <= 0 || height <= 0 || sourceImage.getFormat() == juce::Image::RGB)
            return {};

        // The kernel juce::ImageConvolutionKernel::createGaussianBlur builds, normalised to a
        // sum of 1 and then scaled by the radius.
        const auto centre = kernelSize >> 1;
        const auto radiusFactor = -1.0 / (radius * radius * 2.0);
        weights.assign ((size_t) (kernelSize * kernelSize), 0.0f);
        double total = 0.0;

        for (int ky = 0; ky < kernelSize; ++ky)
            for (int kx = 0; kx < kernelSize; ++kx)
                total += std::exp (radiusFactor * ((kx - centre) * (kx - centre) + (ky - centre) * (ky - centre)));

        for (int ky = 0; ky < kernelSize; ++ky)
            for (int kx = 0; kx < kernelSize; ++kx)
                weights[(size_t) (ky * kernelSize + kx)]
                    = (float) (std::exp (radiusFactor * ((kx - centre) * (kx - centre) + (ky - centre) * (ky - centre)))
                               / total * radius);

        // Output pixel (x, y) reads source pixels x - centre .. x - centre + kernelSize - 1 (and
        // the same in y), so source pixel (sx, sy) reaches outputs sx + centre - k for every tap k.
        // The accumulator has a margin of kernelSize on every side, so no tap needs a bounds test;
        // what lands in the margin is never read and is cleared with the reach around it.

        const juce::Image::BitmapData source (sourceImage, juce::Image::BitmapData::readOnly);
        const auto alphaOffset = sourceImage.getFormat() == juce::Image::SingleChannel ? 0 : (int) juce::PixelARGB::indexA;
        int top = height, bottom = -1, left = width, right = -1;

        for (int sy = 0; sy < height; ++sy)
        {
            const auto* pixel = source.getLinePointer (sy) + alphaOffset;

            for (int sx = 0; sx < width; ++sx, pixel += source.pixelStride)
            {
                if (*pixel == 0)
                    continue;

                top = juce::jmin (top, sy);
                bottom = sy;
                left = juce::jmin (left, sx);
                right = juce::jmax (right, sx);

                const auto value = (float) *pixel;

                for (int ky = 0; ky < kernelSize; ++ky)
                {
                    auto* row = sums.data() + (size_t) ((sy + centre - ky + margin) * stride + (sx + centre + margin));
                    const auto* w = weights.data() + (size_t) (ky * kernelSize);

                    for (int kx = 0; kx < kernelSize; ++kx)
                        row[-kx] += w[kx] * value;
                }
            }
        }

        if (bottom < 0)
            return {};

        const auto spread = juce::Rectangle<int>::leftTopRightBottom (left - (kernelSize - 1 - centre), top - (kernelSize - 1 - centre),
                                                                      right + centre + 1, bottom + centre + 1);
        const auto reach = spread.getIntersection (sourceImage.getBounds());
        lastReach = spread.getIntersection (juce::Rectangle<int> (-margin, -margin, stride, height + 2 * margin));

        const juce::Image::BitmapData dest (mask, juce::Image::BitmapData::writeOnly);

        for (int y = reach.getY(); y < reach.getBottom(); ++y)
        {
            auto* out = dest.getLinePointer (y);
            const auto* in = sums.data() + (size_t) ((y + margin) * stride + margin);

            for (int x = reach.getX(); x < reach.getRight(); ++x)
                out[x * dest.pixelStride] = (juce::uint8) juce::jmin (0xff, juce::roundToInt (in[x]));
        }

        return reach;
    }
}
