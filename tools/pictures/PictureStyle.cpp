#include "PictureStyle.h"
#include "OrbifluxBinaryData.h"

namespace pictures
{
namespace
{
    juce::Typeface::Ptr typefaceFrom (const void* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}

juce::Font regularFont (float height)
{
    static const auto face = typefaceFrom (OrbifluxBinaryData::font_regular_ttf, OrbifluxBinaryData::font_regular_ttfSize);
    return juce::Font (face).withHeight (height);
}

juce::Font boldFont (float height)
{
    static const auto face = typefaceFrom (OrbifluxBinaryData::font_bold_ttf, OrbifluxBinaryData::font_bold_ttfSize);
    return juce::Font (face).withHeight (height);
}

juce::Font iconFont (float height)
{
    static const auto face = typefaceFrom (OrbifluxBinaryData::font_icons_ttf, OrbifluxBinaryData::font_icons_ttfSize);
    return juce::Font (face).withHeight (height);
}
}
