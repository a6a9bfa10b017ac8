/*
 * Loads one embedded picture: the constructor takes it from JUCE's image cache when it is there,
 * and otherwise starts decoding it on a std::async thread. get then collects that decode, or
 * decodes inline when no thread could be started, and caches a valid result.
 */
#include "editor/AsyncCachedPicture.h"

namespace orbiflux
{
    namespace
    {
        juce::int64 cacheKey (const void* data)
        {
            return (juce::int64) (juce::pointer_sized_int) data;
        }
    }

    AsyncCachedPicture::AsyncCachedPicture (const void* dataToUse, int sizeInBytes)
        : data (dataToUse), size (sizeInBytes)
    {
        picture = juce::ImageCache::getFromHashCode (cacheKey (data));

        if (picture.isValid())
            return;

        try
        {
            decoding = std::async (std::launch::async, [d = data, s = size]
            {
                return juce::ImageFileFormat::loadFrom (d, (size_t) s);
            });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: get() decodes it on the spot.
        }
    }

    AsyncCachedPicture::~AsyncCachedPicture()
    {
        if (decoding.valid())
            decoding.wait();
    }

    juce::Image AsyncCachedPicture::get()
    {
        if (picture.isValid())
            return picture;

        // A future's get works only once, so if it yields an invalid image, the next call finds no
        // future and decodes inline.
        picture = decoding.valid() ? decoding.get() : juce::ImageFileFormat::loadFrom (data, (size_t) size);

        if (picture.isValid())
            juce::ImageCache::addImageToCache (picture, cacheKey (data));

        return picture;
    }
}
