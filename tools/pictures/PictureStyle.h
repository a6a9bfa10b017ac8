#pragma once

// Shared look of every picture: palette, fonts, knob geometry and the angle convention.
//
// Angles are measured clockwise from 12 o'clock, in degrees; a point at angle a and radius r
// around (cx, cy) is (cx + r sin a, cy - r cos a), which is also how juce::Path arcs count.
//   - rotary knobs (large and small): value 0..1 sweeps -135 .. +135 degrees, linear in the
//     frame index (frame k of n at -135 + 270 k / (n - 1));
//   - tremolo type selector: 7 frames at -135, -90, -45, 0, 45, 90, 135 (45 degree steps);
//   - wave selector: 11 frames at -135 + 27 k;
//   - panner type selector: 3 frames at -45, 0, +45.
// The faceplate puts every scale mark and legend at exactly these angles.

#include <juce_graphics/juce_graphics.h>
#include <array>
#include <cmath>

namespace pictures
{
    constexpr float pi = juce::MathConstants<float>::pi;

    inline float toRadians (float degrees) { return degrees * pi / 180.0f; }

    inline juce::Point<float> polar (juce::Point<float> centre, float radius, float degrees)
    {
        const auto a = toRadians (degrees);
        return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
    }

    //==========================================================================================
    // Angle convention
    constexpr float rotaryStartDegrees = -135.0f;
    constexpr float rotarySweepDegrees = 270.0f;

    inline float rotaryAngle (float proportion) { return rotaryStartDegrees + rotarySweepDegrees * proportion; }

    inline float frameAngle (int frame, int numFrames, float firstDegrees, float lastDegrees)
    {
        return numFrames < 2 ? firstDegrees
                             : firstDegrees + (lastDegrees - firstDegrees) * (float) frame / (float) (numFrames - 1);
    }

    constexpr int tremoloTypeCount = 7;
    constexpr int pannerTypeCount = 3;
    constexpr int waveCount = 11;
    constexpr int rotaryFrameCount = 128;

    inline float tremoloTypeAngle (int k) { return frameAngle (k, tremoloTypeCount, -135.0f, 135.0f); }
    inline float pannerTypeAngle (int k)  { return frameAngle (k, pannerTypeCount, -45.0f, 45.0f); }
    inline float waveAngle (int k)        { return frameAngle (k, waveCount, -135.0f, 135.0f); }

    inline const std::array<const char*, tremoloTypeCount> tremoloTypeNames {
        "Tube Tremolo", "Harmonic Tremolo", "Vibrato", "Chorus Vibe", "Harmonic Vibe", "68 Vibe", "68 Chorus Vibe" };
    inline const std::array<const char*, pannerTypeCount> pannerTypeNames { "Panner", "Leslie", "Wow/Flutter" };

    //==========================================================================================
    // Palette: a warm charcoal faceplate with cream silkscreen, as on valve amplifiers.
    namespace colours
    {
        const juce::Colour panel { 0xff313030 };      // the panel's dark colour
        const juce::Colour cream { 0xfff6f3ed };      // the panel's light colour
        const juce::Colour legend { 0xffe9e2d2 };     // printed legends, a touch warmer than cream
        const juce::Colour amber { 0xffe0a84e };      // section titles
        const juce::Colour rail { 0xff1f1e1e };
    }

    //==========================================================================================
    // Film strips: frame sizes and where the knob's centre sits inside a frame. Every knob of
    // one column is drawn on the same vertical axis, so frames narrower than the large knob's
    // keep the knob at x = 93 rather than at their own middle.
    struct StripSpec
    {
        const char* fileName;   // a frame pack: one PNG per frame, in a ZIP archive
        int frameWidth, frameHeight, numFrames;
        juce::Point<float> knobCentre;   // inside one frame
    };

    inline const StripSpec tremoloTypeStrip { "knob_tremolo_type.zip", 170, 170, tremoloTypeCount, { 93.0f, 85.0f } };
    inline const StripSpec pannerTypeStrip  { "knob_panner_type.zip", 186, 168, pannerTypeCount, { 93.0f, 85.0f } };
    inline const StripSpec waveStrip        { "knob_wave.zip", 187, 170, waveCount, { 93.0f, 85.0f } };
    inline const StripSpec largeStrip       { "knob_large.zip", 186, 170, rotaryFrameCount, { 93.0f, 85.0f } };
    inline const StripSpec smallStrip       { "knob_small.zip", 66, 66, rotaryFrameCount, { 33.0f, 33.0f } };

    // Knob sizes (radii in pixels).
    constexpr float pointerBodyRadius = 35.0f;
    constexpr float pointerTipRadius = 63.0f;
    constexpr float largeSkirtRadius = 55.0f;
    constexpr float largeCapRadius = 38.0f;
    constexpr float smallSkirtRadius = 24.0f;
    constexpr float smallCapRadius = 16.5f;

    //==========================================================================================
    // Panel placement of the controls (top-left corners in the 1920 x 770 canvas).
    struct KnobPlacement
    {
        const StripSpec* strip;
        juce::Point<int> topLeft;

        juce::Point<float> centre() const { return topLeft.toFloat() + strip->knobCentre; }
    };

    inline const KnobPlacement tremModePlace  { &tremoloTypeStrip, { 156, 236 } };
    inline const KnobPlacement tremLfoPlace   { &waveStrip, { 458, 236 } };
    inline const KnobPlacement tremRatePlace  { &largeStrip, { 156, 472 } };
    inline const KnobPlacement tremAmountPlace{ &largeStrip, { 458, 472 } };
    inline const KnobPlacement panModePlace   { &pannerTypeStrip, { 1290, 236 } };
    inline const KnobPlacement panLfoPlace    { &waveStrip, { 1602, 236 } };
    inline const KnobPlacement panRatePlace   { &largeStrip, { 1290, 472 } };
    inline const KnobPlacement panAmountPlace { &largeStrip, { 1602, 472 } };
    inline const KnobPlacement inGainPlace    { &smallStrip, { 724, 684 } };
    inline const KnobPlacement mixPlace       { &smallStrip, { 926, 684 } };
    inline const KnobPlacement outGainPlace   { &smallStrip, { 1120, 684 } };

    inline const juce::Rectangle<int> syncToggleBounds { 814, 672, 74, 84 };
    inline const juce::Rectangle<int> linkToggleBounds { 1022, 672, 74, 84 };
    inline const juce::Rectangle<int> scopeBounds { 812, 272, 300, 300 };
    inline const juce::Rectangle<int> presetBoxBounds { 735, 8, 450, 54 };
    constexpr int canvasWidth = 1920;
    constexpr int canvasHeight = 770;
    constexpr int toggleWidth = 74;
    constexpr int toggleHeight = 84;

    //==========================================================================================
    // Fonts: the plug-in's own embedded faces.
    juce::Font regularFont (float height);
    juce::Font boldFont (float height);
    juce::Font iconFont (float height);
}
