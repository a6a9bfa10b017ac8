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
#include "editor/PanelLayout.h"
#include <array>
#include <cmath>

namespace orbiflux::pictures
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

    // The panel's film strips, and the places of its controls on the canvas.
    using StripSpec = orbiflux::layout::FilmStripSpec;
    using KnobPlacement = orbiflux::layout::KnobPlace;
    using orbiflux::layout::tremoloTypeStrip;
    using orbiflux::layout::pannerTypeStrip;
    using orbiflux::layout::waveStrip;
    using orbiflux::layout::largeStrip;
    using orbiflux::layout::smallStrip;
    using orbiflux::layout::canvasWidth;
    using orbiflux::layout::canvasHeight;
    using orbiflux::layout::toggleWidth;
    using orbiflux::layout::toggleHeight;
    using orbiflux::layout::tremModeKnob;
    using orbiflux::layout::tremLfoKnob;
    using orbiflux::layout::tremRateKnob;
    using orbiflux::layout::tremAmountKnob;
    using orbiflux::layout::panModeKnob;
    using orbiflux::layout::panLfoKnob;
    using orbiflux::layout::panRateKnob;
    using orbiflux::layout::panAmountKnob;
    using orbiflux::layout::inGainKnob;
    using orbiflux::layout::mixKnob;
    using orbiflux::layout::outGainKnob;
    using orbiflux::layout::syncToggleBounds;
    using orbiflux::layout::linkToggleBounds;
    using orbiflux::layout::scopeBounds;

    constexpr int tremoloTypeCount = tremoloTypeStrip.numFrames;
    constexpr int pannerTypeCount = pannerTypeStrip.numFrames;
    constexpr int waveCount = waveStrip.numFrames;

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
        const juce::Colour panel = orbiflux::layout::darkPanelColour;
        const juce::Colour cream = orbiflux::layout::lightPanelColour;
        const juce::Colour legend { 0xffe9e2d2 };     // printed legends, a touch warmer than cream
        const juce::Colour amber { 0xffe0a84e };      // section titles
        const juce::Colour rail { 0xff1f1e1e };
    }

    //==========================================================================================
    // Knob sizes (radii in pixels).
    constexpr float pointerBodyRadius = 35.0f;
    constexpr float pointerTipRadius = 63.0f;
    constexpr float largeSkirtRadius = 55.0f;
    constexpr float largeCapRadius = 38.0f;
    constexpr float smallSkirtRadius = 24.0f;
    constexpr float smallCapRadius = 16.5f;

    //==========================================================================================
    // Fonts: the plug-in's own embedded faces.
    juce::Font regularFont (float height);
    juce::Font boldFont (float height);
    juce::Font iconFont (float height);
}
