#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orbiflux
{

// The three typefaces compiled into the plug-in. Each is parsed from its embedded font file
// on first use, once per process (safe against concurrent first use), and shared by every
// plug-in instance until the library is unloaded.
const juce::Typeface::Ptr& regularTypeface();
const juce::Typeface::Ptr& boldTypeface();
const juce::Typeface::Ptr& iconTypeface();

// A font of one of those typefaces at the given height.
juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height);

} // namespace orbiflux
