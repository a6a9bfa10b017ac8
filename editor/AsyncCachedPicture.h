#pragma once

#include <juce_graphics/juce_graphics.h>
#include <future>

namespace orbiflux
{
    // An embedded picture that is decoded on a worker thread while the message thread builds
    // the rest of the editor, and handed over through JUCE's image cache under the key
    // juce::ImageCache::getFromMemory uses, so that an editor opened later finds it decoded.
    // When the cache has it already, nothing is started.
    class AsyncCachedPicture
    {
    public:
        AsyncCachedPicture (const void* data, int size);

        // Waits for the worker if it is still decoding; the worker has ended when this returns.
        ~AsyncCachedPicture();

        // Message thread: the picture, waiting for the worker when needed.
        juce::Image get();

    private:
        const void* const data;
        const int size;
        juce::Image picture;
        std::future<juce::Image> decoding;

        JUCE_DECLARE_NON_COPYABLE (AsyncCachedPicture)
    };
}
