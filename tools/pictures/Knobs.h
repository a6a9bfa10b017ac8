#pragma once

#include "PictureStyle.h"
#include <functional>

namespace orbiflux::pictures
{
    // Black bakelite pointer knob ("chicken head") with a cream inlay, pointing at `degrees`.
    void drawPointerKnob (juce::Graphics&, juce::Point<float> centre, float degrees);

    // Knurled black skirt with a spun-metal cap; the cream line on the skirt is the pointer.
    void drawRotaryKnob (juce::Graphics&, juce::Point<float> centre, float skirtRadius, float capRadius, float degrees);

    // Chrome bat-handle toggle on a hex nut, lever up or down, filling a 74 x 84 picture.
    void drawToggle (juce::Graphics&, juce::Rectangle<float> area, bool leverUp);

    using FramePainter = std::function<void (juce::Graphics&, juce::Point<float> centre, int frame)>;

    // Frames stacked top to bottom, each drawn clipped to its own rectangle.
    juce::Image renderStrip (const StripSpec&, const FramePainter&);

    juce::Image renderTremoloTypeStrip();
    juce::Image renderPannerTypeStrip();
    juce::Image renderWaveStrip();
    juce::Image renderLargeStrip();
    juce::Image renderSmallStrip();
    juce::Image renderToggle (bool leverUp);
}
