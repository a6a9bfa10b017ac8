/*
 * Draws the panel's knobs and toggle with juce::Graphics and renders them into film-strip images.
 * Every shade is worked out from the screen-space angle to the single light, so between frames
 * only the pointer parts turn. The three draw functions share the anonymous helpers: two-layer
 * shadows, light-axis gradients, specular spots and spun-metal discs. renderStrip stacks frames
 * top to bottom and hands each painter frame-local coordinates. The per-strip functions turn the
 * frame index into an angle through the PictureStyle helpers.
 */
#include "Knobs.h"

namespace orbiflux::pictures
{
namespace
{
    // One light for every picture, high on the upper left; shading is computed in screen space,
    // so a knob's highlights stay put while its pointer turns.
    constexpr float lightDegrees = -40.0f;

    // Returns 1 for a surface facing the light at -40 degrees, 0 at right angles to it and -1
    // facing away; surfaceDegrees 140 gives cos(180) = -1.
    float facing (float surfaceDegrees)
    {
        return std::cos (toRadians (surfaceDegrees - lightDegrees));
    }

    // `spread` shrinks the soft shadow where the frame leaves little room around the knob.
    void castShadow (juce::Graphics& g, const juce::Path& outline, float size, float spread = 1.0f)
    {
        // A broad soft shadow scaled by spread, then a tight contact shadow that ignores spread.
        // For size 48 with spread 0.5 the broad one gets radius round(6.24) = 6 and offset
        // round(2.88) = 3, and the tight one gets radius 3 and offset 2. The jmax floors keep very
        // small sizes casting something.
        juce::DropShadow (juce::Colours::black.withAlpha (0.55f), juce::jmax (2, juce::roundToInt (size * 0.26f * spread)),
                          { 0, juce::roundToInt (size * 0.12f * spread) }).drawForPath (g, outline);
        juce::DropShadow (juce::Colours::black.withAlpha (0.45f), juce::jmax (1, juce::roundToInt (size * 0.07f)),
                          { 0, juce::jmax (1, juce::roundToInt (size * 0.035f)) }).drawForPath (g, outline);
    }

    juce::Path circle (juce::Point<float> c, float r)
    {
        juce::Path p;
        p.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        return p;
    }

    void strokeRadial (juce::Graphics& g, juce::Point<float> c, float r0, float r1, float degrees, float width)
    {
        g.drawLine ({ polar (c, r0, degrees), polar (c, r1, degrees) }, width);
    }

    // A soft specular spot: a radial gradient from a translucent white to nothing.
    void specular (juce::Graphics& g, const juce::Path& clip, juce::Point<float> spot, float radius, float alpha)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (clip);
        // The radial gradient reaches zero alpha exactly at radius, which is the rim of the filled
        // ellipse, so no hard edge shows. The clip keeps the spot inside the outline.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alpha), spot,
                                                 juce::Colours::white.withAlpha (0.0f), spot.translated (radius, 0.0f), true));
        g.fillEllipse (spot.x - radius, spot.y - radius, 2.0f * radius, 2.0f * radius);
    }

    // Spun metal: a bow-tie highlight towards the light, many thin wedges standing in for a
    // conic gradient, then faint machining rings.
    void spunMetalDisc (juce::Graphics& g, juce::Point<float> c, float r, juce::Colour base)
    {
        const auto disc = circle (c, r);
        // A linear base shade along the light axis, lighter on the lit edge and darker on the
        // opposite one; the wedges and rings are drawn over it.
        g.setGradientFill (juce::ColourGradient (base.brighter (0.25f), polar (c, r, lightDegrees),
                                                 base.darker (0.55f), polar (c, r, lightDegrees + 180.0f), false));
        g.fillPath (disc);

        constexpr int wedges = 144;
        for (int i = 0; i < wedges; ++i)
        {
            const auto a0 = 360.0f * (float) i / wedges;
            // Each wedge spans 360 / 144 = 2.5 degrees and is widened by 0.6 degrees to overlap
            // its neighbour, so anti-aliased seams do not show as lines.
            const auto a1 = 360.0f * (float) (i + 1) / wedges + 0.6f;
            // f is the absolute facing at the wedge's middle, so wedges both towards and away from
            // the light brighten, which gives the bow-tie. f = 1 gives shine 0.42, and f = 0 gives
            // -0.12.
            const auto f = std::abs (facing (a0 + 180.0f / wedges));
            const auto shine = std::pow (f, 5.0f) * 0.42f - std::pow (1.0f - f, 3.0f) * 0.12f;
            juce::Path wedge;
            wedge.startNewSubPath (c);
            wedge.addCentredArc (c.x, c.y, r, r, 0.0f, toRadians (a0), toRadians (a1));
            wedge.closeSubPath();
            // Negative shine darkens instead: it is drawn as black with alpha -shine.
            g.setColour (shine >= 0.0f ? juce::Colours::white.withAlpha (shine) : juce::Colours::black.withAlpha (-shine));
            g.fillPath (wedge);
        }

        // Rings every 1.7 px alternate by the parity of (int)(rr * 3): rr 2 gives 6, white; 3.7
        // gives 11, black; 5.4 gives 16, white.
        for (float rr = 2.0f; rr < r; rr += 1.7f)
        {
            g.setColour ((int) (rr * 3.0f) % 2 == 0 ? juce::Colours::white.withAlpha (0.05f) : juce::Colours::black.withAlpha (0.06f));
            g.drawEllipse (c.x - rr, c.y - rr, 2.0f * rr, 2.0f * rr, 0.7f);
        }
    }

    // The raised head of the pointer knob: a long tapered beak and a short rounded tail,
    // drawn pointing up around the origin, then turned into place.
    juce::Path pointerHead (juce::Point<float> c, float degrees)
    {
        constexpr float tip = pointerTipRadius;
        constexpr float half = pointerBodyRadius * 0.46f;
        constexpr float tail = pointerBodyRadius * 0.82f;

        // With tip 63, half 16.1 and tail 28.7, the beak narrows from the full body width at the
        // origin to a small rounded cap of half-width 3.2 just below y = -63.
        juce::Path p;
        p.startNewSubPath (3.2f, -tip + 2.5f);
        p.quadraticTo (0.0f, -tip - 0.8f, -3.2f, -tip + 2.5f);
        p.cubicTo (-half * 0.55f, -tip * 0.62f, -half, -tip * 0.3f, -half, 0.0f);
        p.cubicTo (-half, tail * 0.62f, -half * 0.55f, tail, 0.0f, tail);
        p.cubicTo (half * 0.55f, tail, half, tail * 0.62f, half, 0.0f);
        p.cubicTo (half, -tip * 0.3f, half * 0.55f, -tip * 0.62f, 3.2f, -tip + 2.5f);
        p.closeSubPath();
        // Rotating the upward point (0, -tip) clockwise by degrees lands it on polar(c, tip,
        // degrees), so the beak follows the same angle convention as the scale marks.
        p.applyTransform (juce::AffineTransform::rotation (toRadians (degrees)).translated (c));
        return p;
    }
}

//==============================================================================================
void drawPointerKnob (juce::Graphics& g, juce::Point<float> c, float degrees)
{
    // Base and head are joined into one outline so the shadow of the overhanging beak falls on the
    // panel as well.
    const auto base = circle (c, pointerBodyRadius);
    const auto head = pointerHead (c, degrees);
    auto whole = base;
    whole.addPath (head);
    castShadow (g, whole, 2.0f * pointerBodyRadius);

    // Round bakelite base with a bevelled rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3d3a38), polar (c, pointerBodyRadius, lightDegrees),
                                             juce::Colour (0xff060505), polar (c, pointerBodyRadius, lightDegrees + 180.0f), false));
    g.fillPath (base);
    // The face, 4 px inside the rim, takes the reverse gradient: dark towards the light and
    // lighter away. Against the outer fill this reads as a bevel.
    const auto inner = pointerBodyRadius - 4.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff100f0f), polar (c, inner, lightDegrees),
                                             juce::Colour (0xff2a2827), polar (c, inner, lightDegrees + 180.0f), false));
    g.fillEllipse (c.x - inner, c.y - inner, 2.0f * inner, 2.0f * inner);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (base, juce::PathStrokeType (1.0f));

    // The head stands on the base and throws a short shadow onto it.
    juce::DropShadow (juce::Colours::black.withAlpha (0.75f), 5, { 0, 3 }).drawForPath (g, head);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4d4946), polar (c, pointerBodyRadius * 0.5f, lightDegrees),
                                             juce::Colour (0xff0a0909), polar (c, pointerBodyRadius * 0.5f, lightDegrees + 180.0f), false));
    g.fillPath (head);
    {
        juce::Graphics::ScopedSaveState save (g);
        // A rim highlight that fades from white on the lit side to nothing at the centre. The
        // saved state restores the fill set before it.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.4f), polar (c, pointerBodyRadius * 0.6f, lightDegrees),
                                                 juce::Colours::white.withAlpha (0.0f), c, false));
        g.strokePath (head, juce::PathStrokeType (1.3f));
    }
    specular (g, head, polar (c, pointerBodyRadius * 0.3f, lightDegrees), pointerBodyRadius * 0.45f, 0.16f);

    // Cream inlay along the top of the beak.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // A wider dark stroke, shifted 1 px down, goes under the cream one, so the inlay shows a
    // shadowed lower edge. Both stop short of the beak's tip.
    strokeRadial (g, c.translated (0.0f, 1.0f), 4.0f, pointerTipRadius - 7.0f, degrees, 4.8f);
    g.setColour (colours::cream);
    strokeRadial (g, c, 4.0f, pointerTipRadius - 7.5f, degrees, 3.0f);
}

void drawRotaryKnob (juce::Graphics& g, juce::Point<float> c, float R, float r, float degrees)
{
    // s scales insets and stroke widths, so the small knob keeps the large one's proportions: 24 /
    // 55 is about 0.44.
    const auto s = R / largeSkirtRadius;
    const auto skirt = circle (c, R);
    // Only the small skirt, radius 24, gets half the shadow spread; the large one, radius 55, gets
    // the full spread.
    castShadow (g, skirt, 2.0f * R, R < 40.0f ? 0.5f : 1.0f);

    // Skirt body.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c3937), polar (c, R, lightDegrees),
                                             juce::Colour (0xff070606), polar (c, R, lightDegrees + 180.0f), false));
    g.fillPath (skirt);

    // Knurled band: ridges turn with the knob, their lit flanks follow the light.
    const int ridges = R > 40.0f ? 48 : 24;
    // The knurl band is 46.5 to 55 px on the large knob and about 20.3 to 24 px on the small one.
    const auto bandInner = R - 8.5f * s;
    for (int i = 0; i < ridges; ++i)
    {
        // The ridge angle includes degrees, so the ridges turn with the knob, but lit uses that
        // absolute angle, so brightness stays tied to the light. A dark groove follows half a step
        // later: 3.75 degrees for 48 ridges.
        const auto a = degrees + 360.0f * (float) i / (float) ridges;
        const auto lit = juce::jmax (0.0f, facing (a));
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.3f * lit));
        strokeRadial (g, c, bandInner, R - 0.7f, a, 1.5f * s);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        strokeRadial (g, c, bandInner, R - 0.5f, a + 180.0f / (float) ridges, 1.3f * s);
    }

    // Bevelled shoulder between the knurl and the cap.
    const auto shoulder = circle (c, bandInner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34312f), polar (c, bandInner, lightDegrees),
                                             juce::Colour (0xff0d0c0c), polar (c, bandInner, lightDegrees + 180.0f), false));
    g.fillPath (shoulder);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (shoulder, juce::PathStrokeType (1.2f * s));
    specular (g, shoulder, polar (c, bandInner * 0.75f, lightDegrees), bandInner * 0.55f, 0.10f);

    // The pointer: a cream line across the shoulder.
    const auto pointerWidth = juce::jmax (3.6f * s, 2.8f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // The pointer starts just outside the cap radius and stops short of the skirt's edge. The dark
    // copy, shifted down by s, acts as its shadow.
    strokeRadial (g, c.translated (0.0f, 1.0f * s), r + 1.0f * s, R - 0.5f * s, degrees, pointerWidth + 1.4f);
    g.setColour (colours::cream);
    strokeRadial (g, c, r + 1.5f * s, R - 1.2f * s, degrees, pointerWidth);

    // Cap: a lip of shadow, the spun metal disc, a dark engraved line continuing the pointer.
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), juce::jmax (1, juce::roundToInt (3.0f * s)), { 0, juce::jmax (1, juce::roundToInt (1.5f * s)) })
        .drawForPath (g, circle (c, r));
    // The cap is drawn after the pointer and skirt, so its lip shadow and disc cover them.
    spunMetalDisc (g, c, r, juce::Colour (0xffbdb8ae));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.1f * s);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.55f), polar (c, r, lightDegrees),
                                             juce::Colours::white.withAlpha (0.0f), c, false));
    // An inner ring inset by 1.2 s, lit on the light side and fading towards the centre.
    g.drawEllipse (c.x - r + 1.2f * s, c.y - r + 1.2f * s, 2.0f * r - 2.4f * s, 2.0f * r - 2.4f * s, 1.0f * s);

    g.setColour (juce::Colours::white.withAlpha (0.45f));
    // A pale stroke shifted down by 0.9 s, with the dark one on top, leaves a lit lower edge, so
    // the line reads as cut into the cap. It runs from 0.3 r to just inside the rim.
    strokeRadial (g, c.translated (0.0f, 0.9f * s), r * 0.3f, r - 2.5f * s, degrees, juce::jmax (2.4f * s, 1.8f));
    g.setColour (juce::Colour (0xff151414));
    strokeRadial (g, c, r * 0.3f, r - 2.5f * s, degrees, juce::jmax (2.4f * s, 1.8f));
}

// Sizes are fixed in pixels around the centre of area; only the centre of area is used.
void drawToggle (juce::Graphics& g, juce::Rectangle<float> area, bool leverUp)
{
    const auto c = area.getCentre();

    // Round washer and hex nut, facets shaded by which way they face.
    const float washer = 21.0f;
    const auto washerPath = circle (c, washer);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 6, { 0, 3 }).drawForPath (g, washerPath);
    spunMetalDisc (g, c, washer, juce::Colour (0xff8f8b85));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (washerPath, juce::PathStrokeType (1.0f));

    const float nut = 15.0f;
    juce::Path hex;
    for (int i = 0; i < 6; ++i)
    {
        // Corners at 30, 90, ... 330 degrees give flat edges at the top and bottom.
        const auto corner = polar (c, nut, 30.0f + 60.0f * (float) i);
        if (i == 0) hex.startNewSubPath (corner); else hex.lineTo (corner);
    }
    hex.closeSubPath();
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 3, { 0, 2 }).drawForPath (g, hex);
    for (int i = 0; i < 6; ++i)
    {
        const auto a0 = 30.0f + 60.0f * (float) i;
        juce::Path facet;
        facet.startNewSubPath (polar (c, nut, a0));
        facet.lineTo (polar (c, nut, a0 + 60.0f));
        // Each facet is a trapezoid between the nut radius and 0.62 of it.
        facet.lineTo (polar (c, nut * 0.62f, a0 + 60.0f));
        facet.lineTo (polar (c, nut * 0.62f, a0));
        facet.closeSubPath();
        const auto lit = facing (a0 + 30.0f);
        // Brightness is multiplied by 1 + 0.45 * facing at the facet's middle. The facet centred
        // on 330 degrees is 10 degrees off the light and gets about 1.44; the opposite facet gets
        // about 0.56.
        g.setColour (juce::Colour (0xff9a968f).withMultipliedBrightness (1.0f + 0.45f * lit));
        g.fillPath (facet);
    }
    // The inner disc, radius about 9.3, covers the facets' inner edges.
    spunMetalDisc (g, c, nut * 0.62f, juce::Colour (0xffc9c5bd));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (hex, juce::PathStrokeType (0.8f));

    // The bat handle: a tapered chrome rod with a ball end, seen from the front and slightly
    // above, so the raised lever looks a little longer than the lowered one.
    const auto direction = leverUp ? -1.0f : 1.0f;
    const auto length = leverUp ? 30.0f : 27.0f;
    const auto baseHalf = 5.6f, tipHalf = 3.6f, ball = 7.0f;
    // Raised: the tip sits 30 px above the centre; lowered, 27 px below it.
    const auto tipY = c.y + direction * length;

    juce::Path rod;
    rod.startNewSubPath (c.x - baseHalf, c.y);
    rod.lineTo (c.x - tipHalf, tipY);
    rod.lineTo (c.x + tipHalf, tipY);
    rod.lineTo (c.x + baseHalf, c.y);
    rod.closeSubPath();
    auto lever = rod;
    lever.addEllipse (c.x - ball, tipY - ball, 2.0f * ball, 2.0f * ball);
    // The raised lever's shadow falls further, 5 px down against 3.
    juce::DropShadow (juce::Colours::black.withAlpha (0.65f), 5, { 2, leverUp ? 5 : 3 }).drawForPath (g, lever);

    // The gradient runs horizontally across the rod's base width; the y values do not matter. The
    // white stop at 0.32 puts the bright band left of the middle, on the light's side.
    juce::ColourGradient chrome (juce::Colour (0xff3b3a39), c.x - baseHalf, 0.0f, juce::Colour (0xff2a2928), c.x + baseHalf, 0.0f, false);
    chrome.addColour (0.18, juce::Colour (0xffe9e7e3));
    chrome.addColour (0.32, juce::Colour (0xffffffff));
    chrome.addColour (0.55, juce::Colour (0xff8d8a86));
    chrome.addColour (0.8, juce::Colour (0xff5a5856));
    g.setGradientFill (chrome);
    g.fillPath (rod);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (rod, juce::PathStrokeType (0.6f));

    // Collar where the lever leaves the nut.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0eeea), c.x - 4.0f, c.y - 4.0f, juce::Colour (0xff4d4b48), c.x + 5.0f, c.y + 5.0f, true));
    // The collar is drawn after the rod, over the joint where the rod leaves the nut.
    g.fillEllipse (c.x - 6.0f, c.y - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawEllipse (c.x - 6.0f, c.y - 6.0f, 12.0f, 12.0f, 0.7f);

    const juce::Point<float> ballCentre { c.x, tipY };
    // The radial highlight sits up and to the left of the ball centre, on the light's side, and
    // darkens towards the lower right.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, ballCentre.translated (-2.2f, -2.4f),
                                             juce::Colour (0xff3c3b3a), ballCentre.translated (ball, ball * 0.5f), true));
    g.fillEllipse (ballCentre.x - ball, ballCentre.y - ball, 2.0f * ball, 2.0f * ball);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (ballCentre.x - ball, ballCentre.y - ball, 2.0f * ball, 2.0f * ball, 0.7f);
}

//==============================================================================================
juce::Image renderStrip (const StripSpec& spec, const FramePainter& paintFrame)
{
    // The image is frameHeight * numFrames tall and starts transparent. Frame k covers rows k *
    // frameHeight to (k + 1) * frameHeight.
    juce::Image strip (juce::Image::ARGB, spec.frameWidth, spec.frameHeight * spec.numFrames, true);
    juce::Graphics g (strip);
    for (int k = 0; k < spec.numFrames; ++k)
    {
        // The saved state resets the clip and the origin on each pass. Without it, setOrigin
        // offsets would add up and the clip would shrink to nothing after the first frame.
        juce::Graphics::ScopedSaveState save (g);
        // The clip keeps each frame's shadows out of its neighbours. The origin shift lets the
        // painter draw at spec.knobCentre in frame-local coordinates.
        g.reduceClipRegion (0, k * spec.frameHeight, spec.frameWidth, spec.frameHeight);
        g.setOrigin (0, k * spec.frameHeight);
        paintFrame (g, spec.knobCentre, k);
    }
    return strip;
}

juce::Image renderTremoloTypeStrip()
{
    // With 7 frames, frame k points at -135 + 45 k degrees; frame 1 is at -90.
    return renderStrip (tremoloTypeStrip, [] (auto& g, auto c, int k) { drawPointerKnob (g, c, tremoloTypeAngle (k)); });
}

juce::Image renderPannerTypeStrip()
{
    // The panner selector's 3 frames point at -45, 0 and +45 degrees.
    return renderStrip (pannerTypeStrip, [] (auto& g, auto c, int k) { drawPointerKnob (g, c, pannerTypeAngle (k)); });
}

juce::Image renderWaveStrip()
{
    return renderStrip (waveStrip, [] (auto& g, auto c, int k) { drawPointerKnob (g, c, waveAngle (k)); });
}

juce::Image renderLargeStrip()
{
    return renderStrip (largeStrip, [] (auto& g, auto c, int k)
    {
        // The frames sweep linearly from -135 to +135 degrees; a strip of one frame stays at -135.
        drawRotaryKnob (g, c, largeSkirtRadius, largeCapRadius, frameAngle (k, largeStrip.numFrames, rotaryStartDegrees, -rotaryStartDegrees));
    });
}

juce::Image renderSmallStrip()
{
    return renderStrip (smallStrip, [] (auto& g, auto c, int k)
    {
        drawRotaryKnob (g, c, smallSkirtRadius, smallCapRadius, frameAngle (k, smallStrip.numFrames, rotaryStartDegrees, -rotaryStartDegrees));
    });
}

juce::Image renderToggle (bool leverUp)
{
    // One transparent picture of the toggle's full size, with the toggle drawn at its centre.
    juce::Image image (juce::Image::ARGB, toggleWidth, toggleHeight, true);
    juce::Graphics g (image);
    drawToggle (g, image.getBounds().toFloat(), leverUp);
    return image;
}
}
