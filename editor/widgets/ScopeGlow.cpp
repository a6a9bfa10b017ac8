#include "editor/widgets/ScopeGlow.h"

namespace orbiflux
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

        // Outside that area the blurred alpha is zero and the image transparent: both blends add nothing.
        if (reach.isEmpty())
            return {};

        // The two draws of GlowEffect::applyEffect, with the software renderer's own blends:
        // the glow colour through the blurred alpha, then the image over itself at alpha.
        const auto glowPixel = colour.withMultipliedAlpha (alpha).getPixelARGB();
        const auto opacity = (juce::uint32) juce::Colours::black.withAlpha (alpha).getAlpha();
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

        for (int y = reach.getY(); y < reach.getBottom(); ++y)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (reach.getX(), y));
            const auto* sum = sums.data() + sumsIndex (reach.getX(), y);

            for (int x = reach.getX(); x < reach.getRight(); ++x, ++pixel, ++sum)
            {
                // The glow's level is the blurred alpha rounded to a byte.
                const auto level = (juce::uint32) juce::jmin (0xff, juce::roundToInt (*sum));

                if (level != 0)
                    pixel->blend (glowPixel, level);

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

        if (width != sumsWidth || height != sumsHeight || margin != sumsMargin)
        {
            sumsWidth = width;
            sumsHeight = height;
            sumsMargin = margin;
            sumsStride = width + 2 * margin;
            sums.assign ((size_t) juce::jmax (0, sumsStride * (height + 2 * margin)), 0.0f);
        }
        else
        {
            // Only the last reach holds anything.
            for (int y = lastReach.getY(); y < lastReach.getBottom(); ++y)
                std::fill_n (sums.data() + sumsIndex (lastReach.getX(), y), (size_t) lastReach.getWidth(), 0.0f);
        }

        lastReach = {};

        // An opaque image has no alpha to glow from.
        if (kernelSize <= 0 || width <= 0 || height <= 0 || sourceImage.getFormat() == juce::Image::RGB)
            return {};

        buildWeights (kernelSize);
        const auto centre = kernelSize >> 1;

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
                    auto* row = sums.data() + sumsIndex (sx + centre, sy + centre - ky);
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
        lastReach = spread.getIntersection (juce::Rectangle<int> (-margin, -margin, sumsStride, height + 2 * margin));
        return reach;
    }

    void ScopeGlow::buildWeights (int kernelSize)
    {
        if (kernelSize == weightsKernelSize && radius == weightsRadius)
            return;

        weightsKernelSize = kernelSize;
        weightsRadius = radius;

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
    }
}
