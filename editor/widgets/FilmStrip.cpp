/*
 * Serves knob frames by index, either cut from one tall picture as equal rows or decoded from a
 * ZIP of PNG files. A FilmStrip is a small handle around a shared Frames object, and copies share
 * that object. fromPack keeps weak pointers keyed by the data's address, so strips made from the
 * same pack use one Frames. Frames decodes pack entries lazily under its mutex and caches frames
 * redrawn at a given scale and sub-pixel offset. The handle checks validity and clamps the index
 * before any call reaches Frames.
 */
#include "editor/widgets/FilmStrip.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace orbiflux
{
    namespace
    {
        // Width and height from a PNG's header (signature, then the IHDR chunk), without
        // decoding the picture.
        bool readPngSize (juce::InputStream& stream, int& width, int& height)
        {
            juce::uint8 header[24] {};

            // A stream shorter than the header fails here instead of being parsed.
            if (stream.read (header, (int) sizeof (header)) != (int) sizeof (header))
                return false;

            const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

            if (std::memcmp (header, signature, sizeof (signature)) != 0 || std::memcmp (header + 12, "IHDR", 4) != 0)
                return false;

            // Bytes 12 to 15 must name IHDR; bytes 16 to 23 hold the width and then the height,
            // stored big-endian as PNG requires.
            width = (int) juce::ByteOrder::bigEndianInt (header + 16);
            height = (int) juce::ByteOrder::bigEndianInt (header + 20);
            return width > 0 && height > 0;
        }
    }

    // The frames of one strip, shared by its copies (and, for a pack, by every strip made from
    // the same data), with what has been decoded and drawn of them so far.
    struct FilmStrip::Frames
    {
        // A pack: every entry must be a PNG of the first one's size.
        Frames (const void* data, size_t size)
            : zip (std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (data, size, false), true))
        {
            // Sorting by name makes entry i frame i.
            zip->sortEntriesByFilename();
            decoded.resize ((size_t) zip->getNumEntries());

            for (int i = 0; i < zip->getNumEntries(); ++i)
            {
                const std::unique_ptr<juce::InputStream> stream (zip->createStreamForEntry (i));
                int w = 0, h = 0;

                // Any unreadable entry, or one whose size differs from the first, makes the whole
                // pack invalid: width, height and count stay zero, so isValid fails.
                if (stream == nullptr || ! readPngSize (*stream, w, h) || (i > 0 && (w != width || h != height)))
                {
                    width = height = 0;
                    return;
                }

                width = w;
                height = h;
            }

            // This is reached only when every entry passed; an empty archive gives a count of 0
            // and so an invalid pack.
            count = (int) decoded.size();
        }

        // The height is divided down with the remainder dropped: 1000 rows and 3 frames give
        // frames 333 pixels high, and the last row is unused. A frameCount larger than the
        // picture's height gives a height of 0.
        Frames (const juce::Image& stackedFrames, int frameCount)
            : stacked (stackedFrames), count (frameCount),
              width (stackedFrames.getWidth()), height (stackedFrames.getHeight() / frameCount)
        {
        }

        bool isValid() const noexcept   { return count > 0 && width > 0 && height > 0; }

        Frame frame (int index)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return frameLocked (index);
        }

        juce::Image scaledFrame (int index, float scale, juce::Point<float> offset)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto& images = scaledSet (scale, offset);
            auto& image = images[(size_t) index];

            // A null slot has not been drawn yet; if decoding fails it stays null and is tried
            // again on the next call.
            if (image.isNull())
            {
                const auto source = frameLocked (index);

                if (! source.image.isValid())
                    return {};

                // Exactly the knob's own drawing of the frame, into a picture of device pixels.
                image = juce::Image (juce::Image::ARGB, (int) std::ceil ((float) width * scale + offset.x),
                                     (int) std::ceil ((float) height * scale + offset.y), true);
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
                g.drawImage (source.image, 0, 0, width, height,
                             source.area.getX(), source.area.getY(), source.area.getWidth(), source.area.getHeight());
            }

            return image;
        }

        int numDecoded()
        {
            const std::lock_guard<std::mutex> lock (mutex);

            // A stacked picture needs no decoding, so every frame counts as decoded.
            if (zip == nullptr)
                return count;

            return (int) std::count_if (decoded.begin(), decoded.end(), [] (const juce::Image& i) { return ! i.isNull(); });
        }

        std::unique_ptr<juce::ZipFile> zip;
        std::vector<juce::Image> decoded;
        juce::Image stacked;
        int count = 0, width = 0, height = 0;

        // Guards the lazily filled caches, because every copy of a strip shares this object.
        std::mutex mutex;

    private:
        // The frames drawn at one scale and offset. A panel uses one scale, and its knobs a
        // few offsets; more than that (editors of several sizes at once) starts afresh.
        struct ScaledSet
        {
            float scale = 0.0f;
            juce::Point<float> offset;
            std::vector<juce::Image> frames;
        };

        std::vector<ScaledSet> scaledSets;
        static constexpr size_t maxScaledSets = 8;

        std::vector<juce::Image>& scaledSet (float scale, juce::Point<float> offset)
        {
            // Matching uses exact equality, so a set is reused only for identical scale and offset
            // values.
            for (auto& set : scaledSets)
                if (set.scale == scale && set.offset == offset)
                    return set.frames;

            // At the cap every set is dropped, not only the oldest; images already handed out stay
            // usable because juce::Image is reference counted.
            if (scaledSets.size() >= maxScaledSets)
                scaledSets.clear();

            scaledSets.push_back ({ scale, offset, std::vector<juce::Image> ((size_t) count) });
            return scaledSets.back().frames;
        }

        Frame frameLocked (int index)
        {
            // A stacked frame is a row of the shared picture; nothing is copied or decoded.
            if (zip == nullptr)
                return { stacked, { 0, index * height, width, height } };

            auto& image = decoded[(size_t) index];

            // The entry is decoded on its first request and kept; a failed stream or decode leaves
            // the slot null and returns an invalid image.
            if (image.isNull())
                if (const std::unique_ptr<juce::InputStream> stream (zip->createStreamForEntry (index)); stream != nullptr)
                    image = juce::PNGImageFormat().decodeImage (*stream);

            return { image, { 0, 0, width, height } };
        }
    };

    FilmStrip::FilmStrip() = default;
    FilmStrip::~FilmStrip() = default;
    // Copies share the same Frames, so copying a strip never duplicates pixels.
    FilmStrip::FilmStrip (const FilmStrip&) = default;
    FilmStrip& FilmStrip::operator= (const FilmStrip&) = default;

    FilmStrip::FilmStrip (const juce::Image& stackedFrames, int frameCount)
    {
        // Bad input leaves the default strip, whose zero frame count makes isValid false.
        if (! stackedFrames.isValid() || frameCount <= 0)
            return;

        auto made = std::make_shared<Frames> (stackedFrames, frameCount);

        if (! made->isValid())
            return;

        frames = std::move (made);
        numFrames = frames->count;
        frameWidth = frames->width;
        frameHeight = frames->height;
    }

    FilmStrip FilmStrip::fromPack (const void* packData, size_t packSize)
    {
        // One set of frames per pack, shared by every strip made from it while any exists.
        static std::mutex registryMutex;
        // Keyed by the data's address, not its contents, so the same bytes at two addresses make
        // two separate sets.
        static std::map<const void*, std::weak_ptr<Frames>> registry;

        FilmStrip strip;

        if (packData == nullptr || packSize == 0)
            return strip;

        std::shared_ptr<Frames> pack;

        {
            const std::lock_guard<std::mutex> lock (registryMutex);
            // operator[] inserts an empty weak pointer the first time an address is seen; lock
            // returns null then, and also once every strip of the pack has gone.
            pack = registry[packData].lock();

            if (pack == nullptr)
            {
                pack = std::make_shared<Frames> (packData, packSize);
                // Only a weak pointer is stored, so the map alone never keeps frames alive.
                registry[packData] = pack;

                // Packs no strip uses any more leave the map.
                for (auto i = registry.begin(); i != registry.end();)
                    i = i->second.expired() ? registry.erase (i) : std::next (i);
            }
        }

        // An invalid pack is released when this function returns, because no strip holds it.
        if (! pack->isValid())
            return strip;

        strip.numFrames = pack->count;
        strip.frameWidth = pack->width;
        strip.frameHeight = pack->height;
        strip.frames = std::move (pack);
        return strip;
    }

    FilmStrip::Frame FilmStrip::getFrame (int index) const
    {
        if (! isValid())
            return {};

        // Out-of-range indices map to the end frames: -3 gives frame 0, and 40 on a 32-frame strip
        // gives frame 31.
        return frames->frame (juce::jlimit (0, numFrames - 1, index));
    }

    juce::Image FilmStrip::getScaledFrame (int index, float scale, juce::Point<float> offset) const
    {
        // The condition is written as not greater than zero so that a NaN scale is rejected as
        // well.
        if (! isValid() || ! (scale > 0.0f))
            return {};

        return frames->scaledFrame (juce::jlimit (0, numFrames - 1, index), scale, offset);
    }

    int FilmStrip::getNumDecodedFrames() const
    {
        return frames != nullptr ? frames->numDecoded() : 0;
    }

    bool FilmStrip::sharesFramesWith (const FilmStrip& other) const noexcept
    {
        // Two empty strips do not count as sharing, even though both pointers are null.
        return frames != nullptr && frames == other.frames;
    }
}
