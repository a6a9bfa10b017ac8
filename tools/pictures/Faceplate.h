#pragma once

#include "PictureStyle.h"

namespace orbiflux::pictures
{
    // One cycle of LFO shape `shape` (0..10, the order of the wave names) drawn as an open
    // path inside `box`: +1 at the top, -1 at the bottom.
    juce::Path waveSymbolPath (int shape, juce::Rectangle<float> box);

    // The 1920 x 770 faceplate with every legend, the scope window and the word mark.
    juce::Image renderFaceplate();
}
