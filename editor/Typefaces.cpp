/*
 * Each embedded font file is parsed into a typeface the first time its accessor is called, and
 * that same pointer is returned afterwards; fontOf wraps a typeface in a font of the chosen
 * height.
 */
#include "editor/Typefaces.h"
#include "OrbifluxBinaryData.h"

namespace orbiflux
{

namespace
{
    juce::Typeface::Ptr parse (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}

// Function-local statics: the language makes their first initialisation thread-safe.
const juce::Typeface::Ptr& regularTypeface()
{
    // Each accessor keeps its own static, so asking for one typeface never parses the other two.
    static const auto typeface = parse (OrbifluxBinaryData::font_regular_ttf, OrbifluxBinaryData::font_regular_ttfSize);
    return typeface;
}

const juce::Typeface::Ptr& boldTypeface()
{
    static const auto typeface = parse (OrbifluxBinaryData::font_bold_ttf, OrbifluxBinaryData::font_bold_ttfSize);
    return typeface;
}

const juce::Typeface::Ptr& iconTypeface()
{
    static const auto typeface = parse (OrbifluxBinaryData::font_icons_ttf, OrbifluxBinaryData::font_icons_ttfSize);
    return typeface;
}

juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}

} // namespace orbiflux
