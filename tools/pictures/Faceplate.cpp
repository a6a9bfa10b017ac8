/*
 * Paints the plug-in's faceplate into a canvas-sized image: a grained gradient plate, a top rail
 * with the preset window and logo, two section plates with knob legends and scales, the scope
 * window, bottom-row captions and four screws. renderFaceplate is the entry point and calls the
 * helpers in painting order, so later drawing covers earlier drawing. The helpers take knob
 * centres, sweep angles and radii from the layout (KnobPlacement, polar, rotaryAngle, waveAngle)
 * rather than from positions of their own. Legends, ticks, dots and wave symbols are each drawn
 * twice: a dark copy shifted about a pixel down, then the coloured copy on top. waveSymbolPath is
 * also exported and traces waveValue's shapes as paths.
 */
#include "Faceplate.h"
#include "WordMark.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace orbiflux::pictures
{
namespace
{
    //==========================================================================================
    // Wave shapes, one cycle each, sampled the way the LFO's tables are built.
    float waveValue (int shape, float p)
    {
        // The five levels used by the stepped shape 9 and the smoothed-step shape 10.
        constexpr std::array<float, 5> steps { 0.35f, -0.55f, 0.9f, -0.15f, -0.8f };
        // p is the phase in 0..1, and waveSymbolPath keeps it below 1. Shapes 0 to 10 are defined,
        // and any other shape gives a flat 0.
        switch (shape)
        {
            case 0: return std::sin (2.0f * pi * p);
            case 1: return std::cos (2.0f * pi * p);
            // A triangle: 1 at p = 0.25, 0 at 0.5 and -1 at 0.75.
            case 2: return p < 0.25f ? 4.0f * p : (p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f);
            // A rise to 1 that jumps to -1 at p = 0.5 and rises again. p = 0.25 gives 0.5, and p =
            // 0.5 gives -1.
            case 3: return p < 0.5f ? 2.0f * p : 2.0f * p - 2.0f;
            // The mirror of shape 3, falling from 0 to -1 and jumping to 1 at p = 0.5.
            case 4: return p < 0.5f ? -2.0f * p : 2.0f - 2.0f * p;
            case 5: return p < 0.5f ? 1.0f : -1.0f;
            case 6:
            {
                // The LFO's square through a one-pole lag of 0.005 per table entry (4096 a cycle).
                const auto rise = 1.0f - std::pow (0.995f, 4096.0f * juce::jmin (p, 0.5f));
                if (p < 0.5f) return rise;
                return -1.0f + (rise + 1.0f) * std::pow (0.995f, 4096.0f * (p - 0.5f));
            }
            // 2·sin(x)/x - 1 runs from 1 near p = 0 to -1 at p = 1. The 1e-4 floor keeps x away
            // from zero at p = 0. Shape 8 is the same curve reversed in time.
            case 7: { const auto x = juce::jmax (p, 1.0e-4f) * pi; return 2.0f * std::sin (x) / x - 1.0f; }
            case 8: { const auto x = juce::jmax (1.0f - p, 1.0e-4f) * pi; return 2.0f * std::sin (x) / x - 1.0f; }
            // p·5 picks one of the five steps, clamped at the end. p = 0.5 gives index 2, which is
            // 0.9.
            case 9: return steps[(size_t) juce::jlimit (0, 4, (int) (p * 5.0f))];
            case 10:
            {
                // The half-step offset puts each step's value at the middle of its fifth, with
                // cosine easing between neighbours. At p = 0.1, x = 0 and f = 0, giving steps[0].
                // Indices past either end are clamped to the first or last step.
                const auto x = p * 5.0f - 0.5f;
                const auto i = (int) std::floor (x);
                const auto f = x - (float) i;
                const auto a = steps[(size_t) juce::jlimit (0, 4, i)], b = steps[(size_t) juce::jlimit (0, 4, i + 1)];
                return a + (b - a) * (0.5f - 0.5f * std::cos (pi * f));
            }
            default: return 0.0f;
        }
    }

    //==========================================================================================
    // Legends
    juce::Rectangle<float> textBounds (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // The width comes from the glyphs' actual bounding box and is rounded up with 2 px spare.
        // The box starts at the origin, so callers place it with withCentre or boxOutside.
        const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
        return { 0.0f, 0.0f, std::ceil (width) + 2.0f, font.getHeight() };
    }

    // Places a box of `size` just outside the circle of `radius` at `degrees`, touching it with
    // the corner or edge that faces the centre, so legends never crowd the knob.
    juce::Rectangle<float> boxOutside (juce::Point<float> centre, float radius, float degrees, float w, float h)
    {
        const auto a = toRadians (degrees);
        const auto p = polar (centre, radius, degrees);
        // Scaling by 1.4 and clamping to ±1 lets the box reach a full half-width and half-height
        // offset before the diagonal. At 0 degrees sx is 0 and sy is -1, so the box sits centred
        // above p with its bottom edge on p. Near 45 degrees both are about ±1, and a corner
        // touches p.
        const auto sx = juce::jlimit (-1.0f, 1.0f, std::sin (a) * 1.4f);
        const auto sy = juce::jlimit (-1.0f, 1.0f, -std::cos (a) * 1.4f);
        return juce::Rectangle<float> (w, h).withCentre ({ p.x + sx * w * 0.5f, p.y + sy * h * 0.5f });
    }

    void drawLegend (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                     juce::Rectangle<float> box, juce::Colour colour = colours::legend)
    {
        g.setFont (font);
        // The shadow copy is drawn first, 1.2 px lower, so the coloured text covers all of it but
        // its lower edge.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawText (text, box.translated (0.0f, 1.2f), juce::Justification::centred, false);
        g.setColour (colour);
        g.drawText (text, box, juce::Justification::centred, false);
    }

    void drawLegendAround (juce::Graphics& g, juce::Point<float> centre, float radius, float degrees,
                           const juce::String& text, const juce::Font& font)
    {
        const auto size = textBounds (font, text);
        drawLegend (g, text, font, boxOutside (centre, radius, degrees, size.getWidth(), size.getHeight()));
    }

    // A name too wide for the room beside a knob goes on two lines, broken at the space
    // nearest its middle, and is aligned towards the knob.
    void drawNameAround (juce::Graphics& g, juce::Point<float> centre, float radius, float degrees,
                         const juce::String& name, const juce::Font& font, float maxWidth)
    {
        juce::StringArray lines { name };
        // Only a name wider than maxWidth that has a space is split. A single wide word stays on
        // one line.
        if (textBounds (font, name).getWidth() > maxWidth && name.containsChar (' '))
        {
            int best = -1;
            // Finds the space nearest the middle. For "AB CD EF" (length 8, middle 4) the spaces
            // at 2 and 5 are 2 and 1 away, so the split gives "AB CD" and "EF". On a tie the
            // strict < keeps the earlier space.
            for (int i = name.indexOfChar (' '); i >= 0; i = name.indexOfChar (i + 1, ' '))
                if (best < 0 || std::abs (i - name.length() / 2) < std::abs (best - name.length() / 2))
                    best = i;
            lines = { name.substring (0, best), name.substring (best + 1) };
        }

        float width = 0.0f;
        for (const auto& line : lines)
            width = juce::jmax (width, textBounds (font, line).getWidth());
        // Names above and below the knob sit a little further out, clear of their diagonal
        // neighbours' corners.
        const auto vertical = std::cos (toRadians (degrees));
        const auto lineHeight = font.getHeight() * 0.98f;
        // The squared cosine adds up to 10 px straight above or below the knob and nothing at the
        // sides.
        const auto box = boxOutside (centre, radius + 10.0f * vertical * vertical, degrees, width, lineHeight * (float) lines.size());

        const auto side = std::sin (toRadians (degrees));
        // Names right of the knob are left-aligned and names to its left right-aligned, so each
        // line starts at the knob's side. Near the vertical, where |sin| is at most 0.3, they are
        // centred.
        const auto justification = side > 0.3f ? juce::Justification::centredLeft
                                 : (side < -0.3f ? juce::Justification::centredRight : juce::Justification::centred);
        g.setFont (font);
        for (int i = 0; i < lines.size(); ++i)
        {
            // Rows stack downwards from the top of the box found for all lines together.
            const auto row = box.withHeight (lineHeight).translated (0.0f, lineHeight * (float) i);
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.drawText (lines[i], row.translated (0.0f, 1.2f), justification, false);
            g.setColour (colours::legend);
            g.drawText (lines[i], row, justification, false);
        }
    }

    juce::Font captionFont() { return boldFont (23.0f).withExtraKerningFactor (0.14f); }

    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Point<float> centre)
    {
        const auto font = captionFont();
        drawLegend (g, text, font, textBounds (font, text).withCentre (centre));
    }

    //==========================================================================================
    void tick (juce::Graphics& g, juce::Point<float> c, float r0, float r1, float degrees, float width)
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawLine ({ polar (c, r0, degrees).translated (0.0f, 1.0f), polar (c, r1, degrees).translated (0.0f, 1.0f) }, width);
        g.setColour (colours::legend);
        g.drawLine ({ polar (c, r0, degrees), polar (c, r1, degrees) }, width);
    }

    // Ticks start at radius 63. Major ticks end at 71 and minor ticks at 67.5, and number boxes
    // sit outside radius 75.
    constexpr float scaleInner = 63.0f;
    constexpr float scaleMajor = 71.0f;
    constexpr float scaleMinor = 67.5f;
    constexpr float scaleNumbers = 75.0f;

    // A rotary scale: numbers at their true positions on the -135..+135 sweep, major ticks
    // under the numbers and minor ticks halfway between.
    void drawScale (juce::Graphics& g, juce::Point<float> c, float start, float end, const juce::Array<float>& numbers)
    {
        const auto font = boldFont (21.0f);
        // Maps a value linearly from start..end onto rotaryAngle's 0..1. On the rate scale, 5
        // gives 4.9/9.9, about 0.495.
        const auto angleOf = [&] (float v) { return rotaryAngle ((v - start) / (end - start)); };
        for (int i = 0; i < numbers.size(); ++i)
        {
            const auto v = numbers[i];
            tick (g, c, scaleInner, scaleMajor, angleOf (v), 2.4f);
            // Minor ticks fall halfway between neighbouring numbers, so none follows the last
            // number.
            if (i + 1 < numbers.size())
                tick (g, c, scaleInner, scaleMinor, angleOf (0.5f * (v + numbers[i + 1])), 1.6f);
            // Fractions strictly between 0 and 1 keep one decimal, as in 0.1. Every other number
            // prints as an integer.
            const auto label = v < 1.0f && v > 0.0f ? juce::String (v, 1) : juce::String ((int) v);
            drawLegendAround (g, c, scaleNumbers, angleOf (v), label, font);
        }
    }

    void drawWaveSymbols (juce::Graphics& g, juce::Point<float> c)
    {
        for (int k = 0; k < waveCount; ++k)
        {
            // Each wave gets a 34 by 23 box outside radius 70 at that wave's angle, and the symbol
            // is inset 2 px horizontally and 3 px vertically.
            const auto box = boxOutside (c, 70.0f, waveAngle (k), 34.0f, 23.0f);
            const auto path = waveSymbolPath (k, box.reduced (2.0f, 3.0f));
            const juce::PathStrokeType stroke (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.strokePath (path, stroke, juce::AffineTransform::translation (0.0f, 1.2f));
            g.setColour (colours::legend);
            g.strokePath (path, stroke);
        }
    }

    //==========================================================================================
    // Surfaces
    void addGrain (juce::Image& image, juce::Rectangle<int> area, int amount, juce::int64 seed)
    {
        // A fixed seed gives the same grain on every render.
        juce::Random random (seed);
        juce::Image::BitmapData pixels (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                        juce::Image::BitmapData::readWrite);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // One shift n in -amount..amount is added to red, green and blue alike, clamped to
                // 0..255, with alpha untouched. An amount of 2 gives shifts from -2 to 2.
                const auto n = random.nextInt (2 * amount + 1) - amount;
                auto colour = pixels.getPixelColour (x, y);
                const auto shift = [n] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) v + n); };
                pixels.setPixelColour (x, y, juce::Colour (shift (colour.getRed()), shift (colour.getGreen()),
                                                            shift (colour.getBlue()), colour.getAlpha()));
            }
    }

    void drawScrew (juce::Graphics& g, juce::Point<float> c, float slotDegrees)
    {
        constexpr float r = 9.0f;
        juce::Path head;
        head.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        // A shadow 2 px below the head, then a radial gradient lit from the upper left.
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 4, { 0, 2 }).drawForPath (g, head);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9d6d0), c.translated (-4.0f, -5.0f),
                                                 juce::Colour (0xff4a4845), c.translated (r, r), true));
        g.fillPath (head);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.strokePath (head, juce::PathStrokeType (0.8f));

        // The slot runs through the centre at slotDegrees, across 0.8 of the radius each way. Its
        // white copy underneath reads as a highlight below the dark slot.
        const auto a = polar (c, r * 0.8f, slotDegrees), b = polar (c, r * 0.8f, slotDegrees + 180.0f);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawLine ({ a.translated (0.0f, 1.0f), b.translated (0.0f, 1.0f) }, 2.6f);
        g.setColour (juce::Colour (0xff1d1c1b));
        g.drawLine ({ a, b }, 2.6f);
    }

    void drawSectionPlate (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
    {
        constexpr float corner = 14.0f;
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        g.fillRoundedRectangle (area, corner);

        // The title sits on the top edge, breaking the line.
        const auto font = boldFont (27.0f).withExtraKerningFactor (0.3f);
        const auto box = textBounds (font, title).withCentre ({ area.getCentreX(), area.getY() });
        {
            juce::Graphics::ScopedSaveState save (g);
            // The clip excludes the title box enlarged by 14 and 6 px, leaving a gap in the
            // outline. The saved state restores the clip before the title is drawn.
            g.excludeClipRegion (box.expanded (14.0f, 6.0f).toNearestInt());
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawRoundedRectangle (area, corner, 1.6f);
            g.setColour (juce::Colours::white.withAlpha (0.09f));
            g.drawRoundedRectangle (area.translated (0.0f, 1.6f), corner, 1.0f);
        }
        drawLegend (g, title, font, box, colours::amber);
    }

    void drawScopeWindow (juce::Graphics& g, juce::Rectangle<float> bounds)
    {
        const auto c = bounds.getCentre();
        const auto r = bounds.getWidth() * 0.5f;
        constexpr float bezel = 12.0f;

        // Chrome bezel with its shadow on the faceplate.
        juce::Path outer;
        outer.addEllipse (bounds.expanded (bezel));
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 16, { 0, 7 }).drawForPath (g, outer);
        // The chrome gradient runs from upper left at -40 degrees to lower right at 140 degrees.
        // The inner ring at 0.45 of the bezel reverses it, so the bezel reads as raised outside
        // and sunk inside.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeceae6), polar (c, r + bezel, -40.0f),
                                                 juce::Colour (0xff3a3937), polar (c, r + bezel, 140.0f), false));
        g.fillPath (outer);
        juce::ColourGradient ring (juce::Colour (0xff5b5956), polar (c, r, -40.0f), juce::Colour (0xffdedbd5), polar (c, r, 140.0f), false);
        g.setGradientFill (ring);
        g.fillEllipse (bounds.expanded (bezel * 0.45f));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (bounds.expanded (bezel), 1.2f);

        // The tube face: dark green glass, a graticule, a vignette and a reflection.
        juce::Path face;
        face.addEllipse (bounds);
        // This save state lasts to the end of the function, keeping every later fill inside the
        // glass.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (face);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a3122), c, juce::Colour (0xff050907), { c.x + r, c.y }, true));
        g.fillPath (face);

        const auto grid = orbiflux::layout::scopeTraceColour;
        for (int i = 1; i <= 3; ++i)
        {
            // Graticule rings sit at each third of the radius, and the outer ring is pulled 6 px
            // in from the rim.
            const auto rr = r * (float) i / 3.0f - (i == 3 ? 6.0f : 0.0f);
            g.setColour (grid.withAlpha (i == 3 ? 0.2f : 0.13f));
            g.drawEllipse (c.x - rr, c.y - rr, 2.0f * rr, 2.0f * rr, 1.4f);
        }
        g.setColour (grid.withAlpha (0.16f));
        g.drawLine (bounds.getX() + 8.0f, c.y, bounds.getRight() - 8.0f, c.y, 1.4f);
        g.drawLine (c.x, bounds.getY() + 8.0f, c.x, bounds.getBottom() - 8.0f, 1.4f);
        // Small cross ticks every 10 px along both axes, stopping 8 px short of the rim.
        for (float d = 10.0f; d < r - 8.0f; d += 10.0f)
            for (const auto sign : { -1.0f, 1.0f })
            {
                g.drawLine (c.x + sign * d, c.y - 3.0f, c.x + sign * d, c.y + 3.0f, 1.0f);
                g.drawLine (c.x - 3.0f, c.y + sign * d, c.x + 3.0f, c.y + sign * d, 1.0f);
            }

        // Inner shadow where the glass meets the bezel.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, c, juce::Colours::black.withAlpha (0.6f), { c.x + r, c.y }, true));
        g.fillPath (face);

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.11f), polar (c, r * 0.75f, -40.0f),
                                                 juce::Colours::white.withAlpha (0.0f), c, false));
        g.fillEllipse (bounds.reduced (r * 0.1f).translated (-r * 0.1f, -r * 0.15f));
    }

    void drawPresetWindow (juce::Graphics& g, juce::Rectangle<float> area)
    {
        constexpr float corner = 8.0f;
        g.setColour (juce::Colour (0xff121111));
        g.fillRoundedRectangle (area, corner);
        // A dark band fading over the top 14 px acts as the window's inner shadow.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, area.getY(),
                                                 juce::Colours::transparentBlack, 0.0f, area.getY() + 14.0f, false));
        g.fillRoundedRectangle (area, corner);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (area, corner, 1.4f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        // A faint highlight around the window, with its top 3 px trimmed, lifts the lower edge.
        g.drawRoundedRectangle (area.expanded (1.5f).withTrimmedTop (3.0f), corner + 1.5f, 1.0f);
    }

    //==========================================================================================
    struct Section
    {
        // The four references bind to layout placements. A Section must not outlive them.
        const KnobPlacement& mode;
        const KnobPlacement& lfo;
        const KnobPlacement& rate;
        const KnobPlacement& amount;
    };

    // angle and names must each cover count entries. Names wider than 150 px go on two lines.
    void drawTypeLegends (juce::Graphics& g, juce::Point<float> c, int count, float (*angle) (int), const char* const* names)
    {
        const auto font = boldFont (23.0f);
        for (int k = 0; k < count; ++k)
            drawNameAround (g, c, pointerTipRadius + 8.0f, angle (k), names[k], font, 150.0f);
    }

    void drawSectionLegends (juce::Graphics& g, const Section& s)
    {
        drawWaveSymbols (g, s.lfo.centre());
        drawCaption (g, "LFO", s.lfo.centre().translated (0.0f, 85.0f));

        // The rate scale begins at 0.1 rather than 0, and it sets the sweep's start in drawScale.
        const juce::Array<float> rateNumbers { 0.1f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
        const juce::Array<float> amountNumbers { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
        drawScale (g, s.rate.centre(), 0.1f, 10.0f, rateNumbers);
        drawScale (g, s.amount.centre(), 0.0f, 10.0f, amountNumbers);
        drawCaption (g, "RATE", s.rate.centre().translated (0.0f, 88.0f));
        drawCaption (g, "AMOUNT", s.amount.centre().translated (0.0f, 88.0f));
    }

    void drawSmallKnobDots (juce::Graphics& g, juce::Point<float> c)
    {
        // Eleven dots at tenths of the sweep, with larger dots at 0, 5 and 10.
        for (int k = 0; k <= 10; ++k)
        {
            const auto p = polar (c, smallSkirtRadius + 9.5f, rotaryAngle ((float) k / 10.0f));
            const auto d = (k == 0 || k == 5 || k == 10) ? 2.3f : 1.5f;
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillEllipse (p.x - d, p.y - d + 1.0f, 2.0f * d, 2.0f * d);
            g.setColour (colours::legend);
            g.fillEllipse (p.x - d, p.y - d, 2.0f * d, 2.0f * d);
        }
    }
}

//==============================================================================================
juce::Path waveSymbolPath (int shape, juce::Rectangle<float> box)
{
    constexpr int points = 160;
    juce::Path path;
    for (int i = 0; i <= points; ++i)
    {
        // The path has 160 segments across the box's width. Positive wave values go up, and the
        // last point's phase is held at 0.9999 so it stays inside the cycle.
        const auto p = (float) i / (float) points;
        const juce::Point<float> xy { box.getX() + box.getWidth() * p,
                                      box.getCentreY() - 0.5f * box.getHeight() * waveValue (shape, juce::jmin (p, 0.9999f)) };
        if (i == 0) path.startNewSubPath (xy); else path.lineTo (xy);
    }
    return path;
}

juce::Image renderFaceplate()
{
    // An RGB image without alpha, cleared before painting.
    juce::Image image (juce::Image::RGB, canvasWidth, canvasHeight, true);
    const auto canvas = image.getBounds().toFloat();
    constexpr float railHeight = 72.0f;

    {
        // This context ends with its scope, before addGrain writes pixels directly.
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3836), 0.0f, railHeight,
                                                 juce::Colour (0xff2b2928), 0.0f, canvas.getBottom(), false));
        g.fillAll();
    }
    // Grain of ±2 levels over the whole image, from a fixed seed.
    addGrain (image, image.getBounds(), 2, 0x0b1f1);

    juce::Graphics g (image);

    // Vignette: the edges of the plate fall off a little.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, canvas.getCentre(),
                                             juce::Colours::black.withAlpha (0.28f), { 0.0f, 0.0f }, true));
    g.fillRect (canvas);

    // Top rail for the logo, the preset box and its buttons.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff252424), 0.0f, 0.0f, juce::Colour (0xff1b1a1a), 0.0f, railHeight, false));
    g.fillRect (canvas.withHeight (railHeight));
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    // A dark line and a faint light line below the rail give it a bevelled lower edge.
    g.fillRect (0.0f, railHeight, canvas.getWidth(), 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (0.0f, railHeight + 1.5f, canvas.getWidth(), 1.0f);
    drawPresetWindow (g, orbiflux::layout::presetBoxBounds (canvasWidth).toFloat());

    // The word mark exactly where the panel draws the SVG logo, so the two coincide.
    if (auto logo = createPanelLogo (colours::cream))
    {
        const auto area = panelLogoArea (*logo);
        auto shadow = createPanelLogo (juce::Colours::black.withAlpha (0.6f));
        shadow->drawWithin (g, area.translated (0.0f, 1.5f), juce::RectanglePlacement::centred, 1.0f);
        logo->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    }

    // Product title, centred under the preset bar.
    drawLegend (g, "Orbiflux", boldFont (62.0f).withExtraKerningFactor (0.06f),
                { 0.0f, 92.0f, canvas.getWidth(), 70.0f }, colours::cream);

    const Section amplitude { tremModeKnob, tremLfoKnob, tremRateKnob, tremAmountKnob };
    const Section position { panModeKnob, panLfoKnob, panRateKnob, panAmountKnob };

    // The plates keep the same margin to the faceplate's outer edges; their inner edges follow
    // the controls, which sit a little off the canvas's mirror axis.
    constexpr float plateTop = 176.0f, plateBottom = 682.0f, plateMargin = 24.0f;
    // A section whose mode knob is left of the canvas centre gets a plate from the left margin to
    // 154 px right of its amount knob. The other runs from 183 px left of its mode knob to the
    // right margin.
    const auto plateFor = [&] (const Section& s)
    {
        const auto outerLeft = s.mode.centre().x < canvas.getCentreX();
        return outerLeft ? juce::Rectangle<float>::leftTopRightBottom (plateMargin, plateTop, s.amount.centre().x + 154.0f, plateBottom)
                         : juce::Rectangle<float>::leftTopRightBottom (s.mode.centre().x - 183.0f, plateTop, canvas.getRight() - plateMargin, plateBottom);
    };
    drawSectionPlate (g, plateFor (amplitude), "AMPLITUDE");
    drawSectionPlate (g, plateFor (position), "POSITION");

    drawTypeLegends (g, tremModeKnob.centre(), tremoloTypeCount, tremoloTypeAngle, tremoloTypeNames.data());
    drawTypeLegends (g, panModeKnob.centre(), pannerTypeCount, pannerTypeAngle, pannerTypeNames.data());
    drawSectionLegends (g, amplitude);
    drawSectionLegends (g, position);

    drawScopeWindow (g, scopeBounds.toFloat());

    // Bottom row: the two gains and mix with dot scales, the two switches, their captions.
    constexpr float captionY = 657.0f;
    // The gain and mix knobs get dot scales, and captions for all five bottom controls share one
    // baseline.
    for (const auto* place : { &inGainKnob, &mixKnob, &outGainKnob })
        drawSmallKnobDots (g, place->centre());
    drawCaption (g, "IN", { inGainKnob.centre().x, captionY });
    drawCaption (g, "MIX", { mixKnob.centre().x, captionY });
    drawCaption (g, "OUT", { outGainKnob.centre().x, captionY });
    drawCaption (g, "SYNC", { syncToggleBounds.toFloat().getCentreX(), captionY });
    drawCaption (g, "LINK", { linkToggleBounds.toFloat().getCentreX(), captionY });

    // Screws sit 24 px in from each side. The top pair is at y 96, below the 72 px rail, with each
    // slot at its own angle.
    drawScrew (g, { 24.0f, 96.0f }, 35.0f);
    drawScrew (g, { canvas.getRight() - 24.0f, 96.0f }, -20.0f);
    drawScrew (g, { 24.0f, canvas.getBottom() - 24.0f }, 70.0f);
    drawScrew (g, { canvas.getRight() - 24.0f, canvas.getBottom() - 24.0f }, 10.0f);
    return image;
}
}
