#include "editor/widgets/ScopeGlow.h"

namespace zelvora
{
    void ScopeGlow::setGlowProperties (float newRadius, juce::Colour newColour, juce::Point<int> newOffset)
    {
        radius = newRadius;
        colour = newColour;
        offset = newOffset;
    }

    void ScopeGlow::applyEffect (juce::Image& sourceImage, juce::Graphics& destContext, float scaleFactor, float alpha)
    {
        blurAlpha (sourceImage, juce::roundToInt (radius * scaleFactor * 2.0f));

        destContext.setColour (colour.withMultipliedAlpha (alpha));
        destContext.drawImageAt (mask, offset.x, offset.y, true);

        destContext.setOpacity (alpha);
        destContext.drawImageAt (sourceImage, offset.x, offset.y, false);
    }

    void ScopeGlow::blurAlpha (const juce::Image& sourceImage, int kernelSize)
    {
        const auto width = sourceImage.getWidth();
        const auto height = sourceImage.getHeight();

        if (! mask.isValid() || mask.getWidth() != width || mask.getHeight() != height)
            mask = juce::Image (juce::Image::SingleChannel, width, height, true);
        else
            mask.clear (mask.getBounds());

        if (kernelSize <= 0 || width <= 0 || height <= 0)
            return;

        // The kernel juce::ImageConvolutionKernel::createGaussianBlur builds, normalised to a
        // sum of 1 and then scaled by the radius, written as the product of two 1-D kernels.
        const auto centre = kernelSize >> 1;
        const auto radiusFactor = -1.0 / (radius * radius * 2.0);
        std::vector<double> weights ((size_t) kernelSize);
        double sum = 0.0;

        for (int i = 0; i < kernelSize; ++i)
        {
            weights[(size_t) i] = std::exp (radiusFactor * (i - centre) * (i - centre));
            sum += weights[(size_t) i];
        }

        std::vector<float> horizontal ((size_t) kernelSize), vertical ((size_t) kernelSize);

        for (int i = 0; i < kernelSize; ++i)
        {
            horizontal[(size_t) i] = (float) (weights[(size_t) i] / sum);
            vertical[(size_t) i] = (float) (weights[(size_t) i] / sum * radius);
        }

        const juce::Image::BitmapData source (sourceImage, juce::Image::BitmapData::readOnly);
        const auto alphaOffset = sourceImage.getFormat() == juce::Image::SingleChannel ? 0
                               : (int) juce::PixelARGB::indexA;

        if (sourceImage.getFormat() == juce::Image::RGB)
            return;  // an opaque image has no alpha to glow from

        // The rows and columns that hold anything: the blur of the rest is zero.
        int top = height, bottom = -1, left = width, right = -1;

        for (int y = 0; y < height; ++y)
        {
            const auto* pixel = source.getLinePointer (y) + alphaOffset;

            for (int x = 0; x < width; ++x, pixel += source.pixelStride)
            {
                if (*pixel != 0)
                {
                    top = juce::jmin (top, y);
                    bottom = y;
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
            }
        }

        if (bottom < 0)
            return;

        // Output pixel x reads source pixels x - centre .. x - centre + kernelSize - 1.
        const auto outLeft = juce::jmax (0, left - (kernelSize - 1 - centre));
        const auto outRight = juce::jmin (width - 1, right + centre);
        const auto outTop = juce::jmax (0, top - (kernelSize - 1 - centre));
        const auto outBottom = juce::jmin (height - 1, bottom + centre);
        const auto outWidth = outRight - outLeft + 1;
        const auto rows = bottom - top + 1;

        rowSums.assign ((size_t) (outWidth * rows), 0.0f);

        for (int y = top; y <= bottom; ++y)
        {
            const auto* line = source.getLinePointer (y) + alphaOffset;
            auto* sums = rowSums.data() + (size_t) ((y - top) * outWidth);

            for (int x = outLeft; x <= outRight; ++x)
            {
                float total = 0.0f;

                for (int k = 0; k < kernelSize; ++k)
                {
                    const auto sx = x + k - centre;

                    if (sx >= 0 && sx < width)
                        total += horizontal[(size_t) k] * line[sx * source.pixelStride];
                }

                sums[x - outLeft] = total;
            }
        }

        const juce::Image::BitmapData dest (mask, juce::Image::BitmapData::writeOnly);

        for (int y = outTop; y <= outBottom; ++y)
        {
            auto* out = dest.getLinePointer (y);

            for (int x = outLeft; x <= outRight; ++x)
            {
                float total = 0.0f;

                for (int k = 0; k < kernelSize; ++k)
                {
                    const auto sy = y + k - centre;

                    if (sy >= top && sy <= bottom)
                        total += vertical[(size_t) k] * rowSums[(size_t) ((sy - top) * outWidth + (x - outLeft))];
                }

                out[x * dest.pixelStride] = (juce::uint8) juce::jmin (0xff, juce::roundToInt (total));
            }
        }
    }
}
