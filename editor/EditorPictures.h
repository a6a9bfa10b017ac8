#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orbiflux
{
    // The editor's pictures are large (the rate and amount strip alone takes about 0.3 s to
    // decode), so they are decoded ahead of time, once per process, on a background thread
    // started with the first processor, and kept in JUCE's image cache for the process's
    // life. The first editor then opens without decoding anything.
    void prepareEditorPictures();

    // Waits until a decode started by prepareEditorPictures has finished; returns at once when
    // none was started or it is done. Afterwards juce::ImageCache::getFromMemory finds every
    // picture of the panel decoded.
    void waitForEditorPictures();
}
