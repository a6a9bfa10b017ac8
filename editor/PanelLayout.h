#pragma once

// The panel in one place: its 1920 x 770 canvas with the place of every child, the film
// strips its knobs show, and its palette. The panel lays itself out from here and the picture
// tool draws the faceplate's legends, scales and wells around the same places, so moving a
// control is one edit here (and one in tests/PanelLayoutTest.cpp, whose literal table is the
// check that the move was meant). The scope benchmark and the widget gallery read it too.
//
// Only juce_graphics types: the picture tool draws without components.

#include <juce_graphics/juce_graphics.h>
#include "OrbifluxVersion.h"
#include "settings/WindowSizes.h"

namespace orbiflux::layout
{
    //==========================================================================================
    // The canvas, and the window sizes the logo menu offers (the editor scales the canvas to
    // them with one transform; all three have the canvas's aspect ratio to within a pixel).
    // The sizes are written in settings/WindowSizes.h, for the settings and the processor too.
    constexpr int canvasWidth = 1920;
    constexpr int canvasHeight = 770;

    using orbiflux::WindowSize;
    using orbiflux::smallWindow;
    using orbiflux::defaultWindow;
    using orbiflux::bigWindow;
    using orbiflux::windowSizes;

    //==========================================================================================
    // Palette. Translucent variants keep the colour and replace its alpha byte.
    inline const juce::Colour darkPanelColour { 0xff313030 };
    inline const juce::Colour lightPanelColour { 0xfff6f3ed };

    constexpr juce::uint8 translucentAlpha = 0xd9;   // menus, bubbles and text boxes
    constexpr juce::uint8 dimmedAlpha = 0x80;        // the text of a switched-off "HQ"

    inline const juce::Colour darkTranslucentColour = darkPanelColour.withAlpha (translucentAlpha);
    inline const juce::Colour lightTranslucentColour = lightPanelColour.withAlpha (translucentAlpha);
    inline const juce::Colour lightDimmedColour = lightPanelColour.withAlpha (dimmedAlpha);

    inline const juce::Colour presetArrowColour { 0xffececec };
    inline const juce::Colour dialogColour { 0xff393a3c };       // the about box's and the settings window's panels
    inline const juce::Colour shadeColour { 0x33000000 };        // dims the panel behind the about box; a menu separator's dark line
    inline const juce::Colour scopeTraceColour { 0xff90ee90 };   // also its glow and the scope window's graticule

    //==========================================================================================
    // Film strips: frames of one size stacked top to bottom, frame 0 at the top, stored as a
    // frame pack (one PNG per frame in a ZIP archive) under fileName in resources/images.
    // knobCentre is where the knob's axis sits inside a frame: knobs of one column share their
    // axis, so the narrower type and wave frames keep it at x = 93 like the large knob's.
    struct FilmStripSpec
    {
        const char* fileName;
        int frameWidth, frameHeight, numFrames;
        juce::Point<float> knobCentre;
        bool selector;   // steps from frame to frame; otherwise continuous
    };

    inline constexpr FilmStripSpec tremoloTypeStrip { "knob_tremolo_type.zip", 170, 170, 7,   { 93.0f, 85.0f }, true };
    inline constexpr FilmStripSpec pannerTypeStrip  { "knob_panner_type.zip",  186, 168, 3,   { 93.0f, 85.0f }, true };
    inline constexpr FilmStripSpec waveStrip        { "knob_wave.zip",         187, 170, 11,  { 93.0f, 85.0f }, true };
    inline constexpr FilmStripSpec largeStrip       { "knob_large.zip",        186, 170, 128, { 93.0f, 85.0f }, false };
    inline constexpr FilmStripSpec smallStrip       { "knob_small.zip",        66,  66,  128, { 33.0f, 33.0f }, false };

    // The other pictures of the panel, by their file names in resources/images.
    constexpr const char* backgroundPicture = "background.png";
    constexpr const char* logoPicture = "logo.svg";
    constexpr const char* toggleOffPicture = "toggle_off.png";
    constexpr const char* toggleOnPicture = "toggle_on.png";

    //==========================================================================================
    // Knobs: component name, strip and top-left corner; a knob is one frame in size.
    struct KnobPlace
    {
        const char* name;
        const FilmStripSpec* strip;
        juce::Point<int> topLeft;

        juce::Rectangle<int> bounds() const { return { topLeft.x, topLeft.y, strip->frameWidth, strip->frameHeight }; }
        juce::Point<float> centre() const   { return topLeft.toFloat() + strip->knobCentre; }
    };

    inline constexpr KnobPlace tremModeKnob   { "tremModeSlider",   &tremoloTypeStrip, { 156, 236 } };
    inline constexpr KnobPlace tremLfoKnob    { "tremLfoSlider",    &waveStrip,        { 458, 236 } };
    inline constexpr KnobPlace tremRateKnob   { "tremRateSlider",   &largeStrip,       { 156, 472 } };
    inline constexpr KnobPlace tremAmountKnob { "tremAmountSlider", &largeStrip,       { 458, 472 } };
    inline constexpr KnobPlace panModeKnob    { "panModeSlider",    &pannerTypeStrip,  { 1290, 236 } };
    inline constexpr KnobPlace panLfoKnob     { "panLfoSlider",     &waveStrip,        { 1602, 236 } };
    inline constexpr KnobPlace panRateKnob    { "panRateSlider",    &largeStrip,       { 1290, 472 } };
    inline constexpr KnobPlace panAmountKnob  { "panAmountSlider",  &largeStrip,       { 1602, 472 } };
    inline constexpr KnobPlace mixKnob        { "mixSlider",        &smallStrip,       { 926, 684 } };
    inline constexpr KnobPlace inGainKnob     { "inGainSlider",     &smallStrip,       { 724, 684 } };
    inline constexpr KnobPlace outGainKnob    { "outGainSlider",    &smallStrip,       { 1120, 684 } };

    //==========================================================================================
    // The scope and the two toggle switches (a toggle's picture is exactly its size).
    inline const juce::Rectangle<int> scopeBounds { 812, 272, 300, 300 };
    constexpr float scopeAlpha = 0.5f;

    constexpr int toggleWidth = 74, toggleHeight = 84;
    inline const juce::Rectangle<int> syncToggleBounds { 814, 672, toggleWidth, toggleHeight };
    inline const juce::Rectangle<int> linkToggleBounds { 1022, 672, toggleWidth, toggleHeight };

    //==========================================================================================
    // The top bar: the logo and its menu, the preset box in the middle with the glyph buttons
    // edge to edge on both sides, the news bell and the version label.

    // The logo keeps its proportions inside logoScale times its own size at logoOrigin.
    inline const juce::Point<float> logoOrigin { 20.0f, 16.0f };
    constexpr float logoScale = 0.24f;

    inline juce::Rectangle<float> logoArea (int logoWidth, int logoHeight)
    {
        return { logoOrigin.x, logoOrigin.y, logoScale * (float) logoWidth, logoScale * (float) logoHeight };
    }

    inline const juce::Rectangle<int> logoMenuBounds { 20, 16, 206, 58 };

    // Centred on a panel of the given width (the canvas's, once the editor has sized it).
    inline juce::Rectangle<int> presetBoxBounds (int panelWidth)
    {
        return { (int) ((float) panelWidth * 0.5f - 225.0f), 8, 450, 54 };
    }

    // A glyph button is a square as high as the preset box. slot counts squares from the box's
    // edges: 0 is the first square right of the box, -1 the first one left of it.
    struct GlyphButtonSpec
    {
        const char* name;
        juce::juce_wchar codePoint;   // 0: the button shows `text`
        const char* text;
        bool bold;                    // the bold text face, else the icon face
        float fontHeight;
        const char* helpText;
        int slot;
        int raise;                    // units above the preset box's top edge

        juce::Rectangle<int> bounds (juce::Rectangle<int> presetBox) const
        {
            const int side = presetBox.getHeight();
            const int x = slot < 0 ? presetBox.getX() + slot * side : presetBox.getRight() + slot * side;
            return { x, presetBox.getY() - raise, side, side };
        }
    };

    inline constexpr GlyphButtonSpec prevGlyph  { "prevButton",  0xf0d9, "",   false, 36.0f, "Previous Preset", -1, 0 };
    inline constexpr GlyphButtonSpec nextGlyph  { "nextButton",  0xf0da, "",   false, 36.0f, "Next Preset",      0, 0 };
    inline constexpr GlyphButtonSpec saveGlyph  { "saveButton",  0xf0c7, "",   false, 28.0f, "Save Preset",      1, 0 };
    inline constexpr GlyphButtonSpec delGlyph   { "delButton",   0xf00d, "",   false, 28.0f, "Delete Preset",    2, 0 };
    inline constexpr GlyphButtonSpec randGlyph  { "randButton",  0xf074, "",   false, 24.0f, "Randomize",       -3, 0 };
    inline constexpr GlyphButtonSpec resetGlyph { "resetButton", 0xf01e, "",   false, 24.0f, "Reset Preset",    -2, 0 };
    inline constexpr GlyphButtonSpec hqGlyph    { "hqButton",    0,      "HQ", true,  24.0f, "Oversampling",    -4, 2 };

    // The bell reaches above the canvas's top edge, overlapping the delete button's right side.
    inline juce::Rectangle<int> newsBellBounds (juce::Rectangle<int> presetBox)
    {
        return { delGlyph.bounds (presetBox).getRight() - 20, -6, 80, 80 };
    }

    constexpr int newsBellIconSize = 24;   // the bell glyph's height

    inline juce::Rectangle<int> versionLabelBounds (juce::Rectangle<int> presetBox)
    {
        return { delGlyph.bounds (presetBox).getRight() + 40, presetBox.getY(), 496, presetBox.getHeight() };
    }

    constexpr float versionFontHeight = 20.0f;

    inline juce::String versionLabelText() { return juce::String (" - v") + orbiflux::versionString; }
}
