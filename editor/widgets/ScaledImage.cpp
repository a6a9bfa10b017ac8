/*
 * Paints a picture at a uniform scale and can keep a copy resampled at high quality to the
 * screen's pixels. prepareForDisplayScale makes or reuses that copy, keyed on the picture's pixel
 * data, the scale and the display scale. paint asks displayCopyFits whether the copy matches the
 * context's physical pixel scale. If it does, paint draws the copy with a compensating transform;
 * otherwise it draws the picture directly.
 */
#include "editor/widgets/ScaledImage.h"
#include <cmath>

namespace zelvora
{
    namespace
    {
        // Below this the renderer treats a transform as a plain offset and copies pixels.
        constexpr float blitTolerance = 0.0015f;
    }

    QV_ScaledImage::QV_ScaledImage() = default;

    QV_ScaledImage::~QV_ScaledImage() = default;

    void QV_ScaledImage::prepareForDisplayScale (float displayScale)
    {
        // Comparing pixel-data pointers detects that the picture was replaced, not just rescaled.
        if (displayCopy.pixels.isValid() && displayCopy.displayScale == displayScale && displayCopy.scale == scale
             && displayCopy.source.getPixelData() == image.getPixelData())
            return;

        // The copy is cleared first, so every early return below leaves no stale copy behind.
        displayCopy = {};

        // Negated comparisons also reject NaN scales.
        if (! image.isValid() || ! (displayScale > 0.0f) || ! (scale > 0.0f))
            return;

        // For example, scale 0.5 at display 2 gives 1, so no copy is made. Scale 0.5 at display
        // 1.5 gives 0.75, which turns a 400×200 picture into a 300×150 copy.
        const auto total = scale * displayScale;

        // At one-to-one there is nothing to resample.
        if (std::abs (total - 1.0f) < blitTolerance)
            return;

        const int w = juce::roundToInt ((float) image.getWidth() * total);
        const int h = juce::roundToInt ((float) image.getHeight() * total);

        // A tiny picture can round to zero pixels, and then no copy is made.
        if (w <= 0 || h <= 0)
            return;

        displayCopy.pixels = image.rescaled (w, h, juce::Graphics::highResamplingQuality);
        displayCopy.source = image;
        displayCopy.scale = scale;
        displayCopy.displayScale = displayScale;
    }

    bool QV_ScaledImage::displayCopyFits (float contextScale) const
    {
        if (! displayCopy.pixels.isValid() || displayCopy.scale != scale
             || displayCopy.source.getPixelData() != image.getPixelData())
            return false;

        // A copy made for other screen pixels (another window scale, a high-density screen)
        // would be resampled again and look softer than the picture itself.
        const auto onScreen = scale * contextScale;
        // Relative size error per axis: a 300-wide copy against 400 × 0.75 = 300 gives 0.
        const auto xError = (float) displayCopy.pixels.getWidth() / ((float) image.getWidth() * onScreen) - 1.0f;
        const auto yError = (float) displayCopy.pixels.getHeight() / ((float) image.getHeight() * onScreen) - 1.0f;
        return std::abs (xError) < blitTolerance && std::abs (yError) < blitTolerance;
    }

    void QV_ScaledImage::paint (juce::Graphics& g)
    {
        if (! image.isValid() || g.isClipEmpty())
            return;

        if (displayCopyFits (g.getInternalContext().getPhysicalPixelScaleFactor()))
        {
            const auto& copy = displayCopy.pixels;
            // This maps the copy back to component units. For example, 400 × 0.5 / 300 ≈ 0.667, so
            // the copy's 300 pixels cover 200 units, which is 300 screen pixels at context scale
            // 1.5: one copy pixel per screen pixel.
            const auto sx = (float) image.getWidth() * scale / (float) copy.getWidth();
            const auto sy = (float) image.getHeight() * scale / (float) copy.getHeight();
            g.drawImageTransformed (copy, juce::AffineTransform::scale (sx, sy), false);
            return;
        }

        g.drawImageTransformed (image, juce::AffineTransform::scale (scale), false);
    }
}
