/*
 * Paints the picture scaled uniformly from its top-left corner, skipping an invalid picture or an
 * empty clip.
 */
#include "editor/widgets/QV_ScaledImage.h"

namespace zelvora
{
    QV_ScaledImage::QV_ScaledImage() = default;

    QV_ScaledImage::~QV_ScaledImage() = default;

    void QV_ScaledImage::paint (juce::Graphics& g)
    {
        if (image.isValid() && ! g.isClipEmpty())
            g.drawImageTransformed (image, juce::AffineTransform::scale (scale), false);
    }
}
