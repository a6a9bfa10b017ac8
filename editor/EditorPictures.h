#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orbiflux
{
    // The editor's pictures are large (the rate and amount strip alone takes about 0.3 s to
    // decode), so they are decoded ahead of time on a background thread started with the first
    // processor, and kept until JUCE shuts down (which also ends a decode still under way). The
    // first editor then opens without decoding anything.
    void prepareEditorPictures();

    // Message thread: waits until the decode has finished (starting it when no processor did)
    // and hands the pictures to JUCE's image cache, so that juce::ImageCache::getFromMemory
    // finds every picture of the panel decoded.
    void waitForEditorPictures();
}
