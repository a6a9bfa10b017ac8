#pragma once

#include "PictureStyle.h"

namespace juce { class Drawable; }

namespace orbiflux::pictures
{
    // The maker's word mark as one path, filling the logo's view box (722.30582 x 134.12806).
    juce::Path wordMarkPath();

    // The SVG file: one black path, declared 203.85075 mm x 37.85392 mm.
    juce::String wordMarkSvg();

    // The word mark in the panel's light colour, 165 x 32, for the about box.
    juce::Image renderAboutLogo();

    // Where and how the panel draws the SVG logo: fitted, centred, into
    // (20, 16, 0.24 x its own width, 0.24 x its own height).
    juce::Rectangle<float> panelLogoArea (const juce::Drawable&);
    std::unique_ptr<juce::Drawable> createPanelLogo (juce::Colour);
}
