/*
 * Builds the maker's word mark as a single vector path: the letters are spaced out until they
 * match the logo's proportions, then fitted into its view box. That one path is the source of
 * three outputs, a one-path SVG, a small raster for the about box and a recoloured drawable for
 * the panel. Because all three start from wordMarkPath, they always share the same outline.
 */
#include "WordMark.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace orbiflux::pictures
{
namespace
{
    // This rectangle must match the viewBox written into the SVG header below, or the path would
    // not fill the declared box.
    const juce::Rectangle<float> viewBox { 0.0f, 0.0f, 722.30582f, 134.12806f };

    // Uses two decimals, then strips trailing zeros and a bare point: 12.50 gives "12.5" and 3.00
    // gives "3". A tiny negative such as -0.001 becomes "-0.00", then "-0", and is reported as
    // "0".
    juce::String number (float v)
    {
        auto text = juce::String (v, 2);
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text == "-0" ? juce::String ("0") : text;
    }

    // Each path element becomes an absolute SVG command (M, L, Q, C or Z) with coordinates already
    // in view-box units, so the SVG needs no transform.
    juce::String svgPathData (const juce::Path& path)
    {
        juce::String d;
        juce::Path::Iterator it (path);
        const auto xy = [] (float x, float y) { return number (x) + " " + number (y); };
        while (it.next())
        {
            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath: d << "M" << xy (it.x1, it.y1); break;
                case juce::Path::Iterator::lineTo:          d << "L" << xy (it.x1, it.y1); break;
                case juce::Path::Iterator::quadraticTo:     d << "Q" << xy (it.x1, it.y1) << " " << xy (it.x2, it.y2); break;
                case juce::Path::Iterator::cubicTo:         d << "C" << xy (it.x1, it.y1) << " " << xy (it.x2, it.y2) << " " << xy (it.x3, it.y3); break;
                case juce::Path::Iterator::closePath:       d << "Z"; break;
                default: break;
            }
        }
        return d;
    }
}

juce::Path wordMarkPath()
{
    // Tracked out until the word has the view box's proportions, so the mark fills its box.
    const auto target = viewBox.reduced (2.0f);
    juce::Path path;
    // Extra kerning rises in steps of 0.0025 until the glyph bounds are at least as wide, relative
    // to their height, as the target (718.30582 / 130.12806, about 5.52). If 0.3 is reached first,
    // the last attempt is kept.
    for (float tracking = 0.0f; tracking < 0.3f; tracking += 0.0025f)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (boldFont (200.0f).withExtraKerningFactor (tracking), "Zelvora", 0.0f, 0.0f);
        // The path is cleared on every pass so only the latest spacing's outline survives the
        // loop.
        path.clear();
        glyphs.createPath (path);
        const auto bounds = path.getBounds();
        if (bounds.getWidth() / bounds.getHeight() >= target.getWidth() / target.getHeight())
            break;
    }

    // Centred placement scales uniformly, so any ratio left over from the loop shows as a margin
    // rather than as distortion.
    path.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                             .getTransformToFit (path.getBounds(), target));
    return path;
}

juce::String wordMarkSvg()
{
    const auto path = wordMarkPath();
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"203.85075mm\" height=\"37.85392mm\" viewBox=\"0 0 722.30582 134.12806\">\n"
        << "  <path fill=\"#000000\" fill-rule=\"" << (path.isUsingNonZeroWinding() ? "nonzero" : "evenodd") << "\" d=\""
        << svgPathData (path) << "\"/>\n"
        << "</svg>\n";
    return svg;
}

juce::Image renderAboutLogo()
{
    // Transparent ARGB, so the about box shows through around the letters.
    juce::Image image (juce::Image::ARGB, 165, 32, true);
    juce::Graphics g (image);
    auto path = wordMarkPath();
    // The half-pixel inset keeps anti-aliased edges inside the 165 x 32 image.
    path.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                             .getTransformToFit (path.getBounds(), image.getBounds().toFloat().reduced (0.5f)));
    g.setColour (colours::cream);
    g.fillPath (path);
    return image;
}

juce::Rectangle<float> panelLogoArea (const juce::Drawable& logo)
{
    return orbiflux::layout::logoArea (logo.getWidth(), logo.getHeight());
}

std::unique_ptr<juce::Drawable> createPanelLogo (juce::Colour colour)
{
    const auto svg = wordMarkSvg();
    auto logo = juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
    // If parsing fails, the null pointer is returned to the caller unchanged.
    if (logo != nullptr)
        logo->replaceColour (juce::Colours::black, colour);
    return logo;
}
}
