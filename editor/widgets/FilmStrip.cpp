#include "editor/widgets/FilmStrip.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace zelvora
{
    namespace
    {
        // Width and height from a PNG's header (signature, then the IHDR chunk), without
        // decoding the picture.
        bool readPngSize (juce::InputStream& stream, int& width, int& height)
        {
            juce::uint8 header[24] {};

            if (stream.read (header, (int) sizeof (header)) != (int) sizeof (header))
                return false;

            const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

            if (std::memcmp (header, signature, sizeof (signature)) != 0 || std::memcmp (header + 12, "IHDR", 4) != 0)
                return false;

            width = (int) juce::ByteOrder::bigEndianInt (header + 16);
            height = (int) juce::ByteOrder::bigEndianInt (header + 20);
            return width > 0 && height > 0;
        }
    }

    struct FilmStrip::Pack
    {
        Pack (const void* data, size_t size)
            : zip (new juce::MemoryInputStream (data, size, false), true)
        {
            zip.sortEntriesByFilename();
            frames.resize ((size_t) zip.getNumEntries());

            // Every entry must be a PNG of the first one's size.
            for (int i = 0; i < zip.getNumEntries(); ++i)
            {
                const std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
                int w = 0, h = 0;

                if (stream == nullptr || ! readPngSize (*stream, w, h) || (i > 0 && (w != width || h != height)))
                {
                    width = height = 0;
                    return;
                }

                width = w;
                height = h;
            }
        }

        bool isValid() const noexcept   { return ! frames.empty() && width > 0 && height > 0; }

        juce::Image frame (int index)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto& image = frames[(size_t) index];

            if (image.isNull())
                if (const std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index)); stream != nullptr)
                    image = juce::PNGImageFormat().decodeImage (*stream);

            return image;
        }

        int numDecoded()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return (int) std::count_if (frames.begin(), frames.end(), [] (const juce::Image& i) { return ! i.isNull(); });
        }

        juce::ZipFile zip;
        std::mutex mutex;
        std::vector<juce::Image> frames;
        int width = 0, height = 0;
    };

    FilmStrip::FilmStrip() = default;
    FilmStrip::~FilmStrip() = default;
    FilmStrip::FilmStrip (const FilmStrip&) = default;
    FilmStrip& FilmStrip::operator= (const FilmStrip&) = default;

    FilmStrip::FilmStrip (const juce::Image& stackedFrames, int frameCount)
        : stacked (stackedFrames)
    {
        if (stacked.isValid() && frameCount > 0)
        {
            numFrames = frameCount;
            frameWidth = stacked.getWidth();
            frameHeight = stacked.getHeight() / frameCount;
        }
    }

    FilmStrip FilmStrip::fromPack (const void* packData, size_t packSize)
    {
        // One set of decoded frames per pack, shared by every strip made from it while any exists.
        static std::mutex registryMutex;
        static std::map<const void*, std::weak_ptr<Pack>> registry;

        FilmStrip strip;

        if (packData == nullptr || packSize == 0)
            return strip;

        std::shared_ptr<Pack> pack;

        {
            const std::lock_guard<std::mutex> lock (registryMutex);
            pack = registry[packData].lock();

            if (pack == nullptr)
            {
                pack = std::make_shared<Pack> (packData, packSize);
                registry[packData] = pack;

                // Packs no strip uses any more leave the map.
                for (auto i = registry.begin(); i != registry.end();)
                    i = i->second.expired() ? registry.erase (i) : std::next (i);
            }
        }

        if (! pack->isValid())
            return strip;

        strip.numFrames = (int) pack->frames.size();
        strip.frameWidth = pack->width;
        strip.frameHeight = pack->height;
        strip.pack = std::move (pack);
        return strip;
    }

    FilmStrip::Frame FilmStrip::getFrame (int index) const
    {
        if (! isValid())
            return {};

        index = juce::jlimit (0, numFrames - 1, index);

        if (pack != nullptr)
            return { pack->frame (index), { 0, 0, frameWidth, frameHeight } };

        return { stacked, { 0, index * frameHeight, frameWidth, frameHeight } };
    }

    int FilmStrip::getNumDecodedFrames() const
    {
        if (pack != nullptr)
            return pack->numDecoded();

        return numFrames;
    }

    bool FilmStrip::sharesFramesWith (const FilmStrip& other) const noexcept
    {
        if (pack != nullptr || other.pack != nullptr)
            return pack == other.pack;

        return stacked.isValid() && stacked.getPixelData() == other.stacked.getPixelData();
    }
}
