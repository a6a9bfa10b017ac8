// The embedded pictures: sizes and frame geometry the panel relies on, knob pointers at the
// angles the faceplate's legends are printed at, and a word mark the SVG reader accepts.
//
// Angle convention (degrees clockwise from 12 o'clock): rotary strips sweep -135..+135 over
// their frames; the tremolo type selector steps 45 degrees from -135, the wave selector 27
// degrees from -135, the panner type selector sits at -45, 0, +45. Every knob is drawn with
// its centre 93 pixels from the frame's left edge and 85 from its top (33, 33 for the small
// knob), so the knobs of one column share an axis on the panel.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "OrbifluxBinaryData.h"
#include "editor/AsyncCachedPicture.h"
#include "editor/widgets/FilmStrip.h"
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

namespace orbiflux
{

namespace
{
    struct PictureCase
    {
        const char* name;
        const char* data;
        int size;
        int width, height, frames;
        bool clearBorder;   // a knob or switch on transparent ground: nothing cut off at a frame's edge
    };

    const PictureCase pictureCases[] = {
        { "background", OrbifluxBinaryData::background_png, OrbifluxBinaryData::background_pngSize, 1920, 770, 1, false },
        { "tremolo type", OrbifluxBinaryData::knob_tremolo_type_zip, OrbifluxBinaryData::knob_tremolo_type_zipSize, 170, 1190, 7, true },
        { "panner type", OrbifluxBinaryData::knob_panner_type_zip, OrbifluxBinaryData::knob_panner_type_zipSize, 186, 504, 3, true },
        { "wave", OrbifluxBinaryData::knob_wave_zip, OrbifluxBinaryData::knob_wave_zipSize, 187, 1870, 11, true },
        { "large", OrbifluxBinaryData::knob_large_zip, OrbifluxBinaryData::knob_large_zipSize, 186, 21760, 128, true },
        { "small", OrbifluxBinaryData::knob_small_zip, OrbifluxBinaryData::knob_small_zipSize, 66, 8448, 128, true },
        { "toggle off", OrbifluxBinaryData::toggle_off_png, OrbifluxBinaryData::toggle_off_pngSize, 74, 84, 1, true },
        { "toggle on", OrbifluxBinaryData::toggle_on_png, OrbifluxBinaryData::toggle_on_pngSize, 74, 84, 1, true },
        { "about logo", OrbifluxBinaryData::about_logo_png, OrbifluxBinaryData::about_logo_pngSize, 165, 32, 1, false },
    };

    // A picture, or a knob strip's frame pack with its frames stacked top to bottom, pixel for
    // pixel as the knob draws them.
    juce::Image decode (const char* data, int size)
    {
        if (size < 4 || std::memcmp (data, "PK\x03\x04", 4) != 0)
            return juce::ImageFileFormat::loadFrom (data, (size_t) size);

        const auto strip = orbiflux::FilmStrip::fromPack (data, (size_t) size);

        if (! strip.isValid())
            return {};

        const auto w = strip.getFrameWidth(), h = strip.getFrameHeight();
        juce::Image stacked (juce::Image::ARGB, w, h * strip.getNumFrames(), true);
        const juce::Image::BitmapData out (stacked, juce::Image::BitmapData::writeOnly);

        for (int k = 0; k < strip.getNumFrames(); ++k)
        {
            const auto frame = strip.getFrame (k).image.convertedToFormat (juce::Image::ARGB);
            const juce::Image::BitmapData in (frame, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < h; ++y)
                std::memcpy (out.getLinePointer (k * h + y), in.getLinePointer (y), (size_t) w * sizeof (juce::PixelARGB));
        }

        return stacked;
    }

    juce::Image frameOf (const juce::Image& strip, int frames, int k)
    {
        const auto h = strip.getHeight() / frames;
        return strip.getClippedImage ({ 0, k * h, strip.getWidth(), h });
    }

    float coverage (const juce::Image& image)
    {
        int covered = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                covered += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return (float) covered / (float) (image.getWidth() * image.getHeight());
    }

    int borderAlpha (const juce::Image& image)
    {
        int most = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            most = juce::jmax (most, (int) image.getPixelAt (x, 0).getAlpha(), (int) image.getPixelAt (x, image.getHeight() - 1).getAlpha());
        for (int y = 0; y < image.getHeight(); ++y)
            most = juce::jmax (most, (int) image.getPixelAt (0, y).getAlpha(), (int) image.getPixelAt (image.getWidth() - 1, y).getAlpha());
        return most;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // The angle of the brightest opaque pixel on a circle around the knob's centre: the cream
    // pointer line is the brightest thing on a knob.
    float pointerAngle (const juce::Image& frame, juce::Point<float> centre, float radius)
    {
        float bestAngle = 0.0f, bestBrightness = -1.0f;
        for (float degrees = -180.0f; degrees < 180.0f; degrees += 0.5f)
        {
            const auto a = juce::degreesToRadians (degrees);
            const auto colour = frame.getPixelAt (juce::roundToInt (centre.x + radius * std::sin (a)),
                                                  juce::roundToInt (centre.y - radius * std::cos (a)));
            const auto brightness = colour.getAlpha() == 255 ? colour.getPerceivedBrightness() : 0.0f;
            if (brightness > bestBrightness)
                std::tie (bestAngle, bestBrightness) = std::tuple (degrees, brightness);
        }
        return bestAngle;
    }
}

TEST (Pictures, DecodeAtTheirSizesWithWholeFramesThatAreNeverEmpty)
{
    for (const auto& picture : pictureCases)
    {
        SCOPED_TRACE (picture.name);
        const auto image = decode (picture.data, picture.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        ASSERT_EQ (image.getHeight() % picture.frames, 0);

        for (int k = 0; k < picture.frames; ++k)
        {
            const auto frame = frameOf (image, picture.frames, k);
            EXPECT_GT (coverage (frame), 0.15f) << "frame " << k;
            if (picture.clearBorder)
            {
                EXPECT_LE (borderAlpha (frame), 16) << "frame " << k << " is cut at its edge";
            }
        }
    }

    // The faceplate is opaque to its corners: nothing of the host shows through.
    const auto background = decode (OrbifluxBinaryData::background_png, OrbifluxBinaryData::background_pngSize);
    for (const auto& corner : { juce::Point<int> (0, 0), { 1919, 0 }, { 0, 769 }, { 1919, 769 } })
        EXPECT_EQ (background.getPixelAt (corner.x, corner.y).getAlpha(), 255);
}

TEST (Pictures, KnobPointersSitAtTheAnglesOfTheirLegends)
{
    struct StripCase
    {
        const char* name;
        const char* data;
        int size;
        int frames;
        juce::Point<float> centre;
        float radius;                    // a circle that crosses the pointer line only
        std::function<float (int)> angle;
        float tolerance = 4.0f;          // degrees; one pixel on the circle is about 3 on the small knob
    };

    const auto rotary = [] (int k) { return -135.0f + 270.0f * (float) k / 127.0f; };
    const StripCase strips[] = {
        { "tremolo type", OrbifluxBinaryData::knob_tremolo_type_zip, OrbifluxBinaryData::knob_tremolo_type_zipSize, 7,
          { 93.0f, 85.0f }, 32.0f, [] (int k) { return -135.0f + 45.0f * (float) k; } },
        { "panner type", OrbifluxBinaryData::knob_panner_type_zip, OrbifluxBinaryData::knob_panner_type_zipSize, 3,
          { 93.0f, 85.0f }, 32.0f, [] (int k) { return -45.0f + 45.0f * (float) k; } },
        { "wave", OrbifluxBinaryData::knob_wave_zip, OrbifluxBinaryData::knob_wave_zipSize, 11,
          { 93.0f, 85.0f }, 32.0f, [] (int k) { return -135.0f + 27.0f * (float) k; } },
        { "large", OrbifluxBinaryData::knob_large_zip, OrbifluxBinaryData::knob_large_zipSize, 128, { 93.0f, 85.0f }, 42.0f, rotary },
        { "small", OrbifluxBinaryData::knob_small_zip, OrbifluxBinaryData::knob_small_zipSize, 128, { 33.0f, 33.0f }, 18.5f, rotary, 6.0f },
    };

    for (const auto& strip : strips)
    {
        SCOPED_TRACE (strip.name);
        const auto image = decode (strip.data, strip.size);
        ASSERT_TRUE (image.isValid());
        for (int k = 0; k < strip.frames; k += strip.frames > 11 ? 9 : 1)
        {
            const auto frame = frameOf (image, strip.frames, k);
            EXPECT_EQ (frame.getPixelAt ((int) strip.centre.x, (int) strip.centre.y).getAlpha(), 255) << "frame " << k;
            EXPECT_NEAR (pointerAngle (frame, strip.centre, strip.radius), strip.angle (k), strip.tolerance) << "frame " << k;
        }
        EXPECT_NEAR (pointerAngle (frameOf (image, strip.frames, strip.frames - 1), strip.centre, strip.radius),
                     strip.angle (strip.frames - 1), strip.tolerance);

        // Neighbouring frames of every strip differ, so each step of a knob shows.
        for (int k = 0; k + 1 < strip.frames; k += strip.frames > 11 ? 17 : 1)
            EXPECT_FALSE (samePixels (frameOf (image, strip.frames, k), frameOf (image, strip.frames, k + 1))) << "frame " << k;
    }
}

TEST (Pictures, ToggleOnHasItsLeverUpAndOffDown)
{
    const auto off = decode (OrbifluxBinaryData::toggle_off_png, OrbifluxBinaryData::toggle_off_pngSize);
    const auto on = decode (OrbifluxBinaryData::toggle_on_png, OrbifluxBinaryData::toggle_on_pngSize);
    const auto top = [] (const juce::Image& image) { return coverage (image.getClippedImage ({ 0, 0, 74, 20 })); };
    const auto bottom = [] (const juce::Image& image) { return coverage (image.getClippedImage ({ 0, 64, 74, 20 })); };
    EXPECT_GT (top (on), top (off) + 0.03f);
    EXPECT_GT (bottom (off), bottom (on) + 0.03f);
}

TEST (Pictures, WordMarkIsOneBlackPathWithTheDeclaredSizeAndViewBox)
{
    const auto svgText = juce::String::fromUTF8 (OrbifluxBinaryData::logo_svg, OrbifluxBinaryData::logo_svgSize);
    const auto svg = juce::parseXML (svgText);
    ASSERT_NE (svg, nullptr);
    EXPECT_TRUE (svg->hasTagName ("svg"));
    EXPECT_EQ (svg->getStringAttribute ("width"), "203.85075mm");
    EXPECT_EQ (svg->getStringAttribute ("height"), "37.85392mm");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 722.30582 134.12806");
    ASSERT_EQ (svg->getNumChildElements(), 1);
    EXPECT_TRUE (svg->getChildElement (0)->hasTagName ("path"));

    const auto logo = juce::Drawable::createFromImageData (OrbifluxBinaryData::logo_svg, (size_t) OrbifluxBinaryData::logo_svgSize);
    ASSERT_NE (logo, nullptr);

    std::vector<const juce::DrawableShape*> shapes;
    std::function<void (const juce::Component&)> collect = [&] (const juce::Component& c)
    {
        if (auto* shape = dynamic_cast<const juce::DrawableShape*> (&c))
            shapes.push_back (shape);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (*logo);
    ASSERT_EQ (shapes.size(), 1u);
    EXPECT_EQ (shapes.front()->getFill().colour, juce::Colours::black);

    // A wide word mark, not an empty or square box.
    const auto content = logo->getDrawableBounds();
    ASSERT_GT (content.getHeight(), 0.0f);
    EXPECT_GT (content.getWidth() / content.getHeight(), 3.0f);
}

TEST (Pictures, FaceplateScalesSurroundTheRotaryKnobsWhereThePanelPutsThem)
{
    const auto background = decode (OrbifluxBinaryData::background_png, OrbifluxBinaryData::background_pngSize);
    ASSERT_TRUE (background.isValid());

    // The brightest pixel within one pixel of the point: a mark drawn there shows, whatever
    // the rounding.
    const auto brightness = [&background] (juce::Point<float> centre, float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        const auto x = juce::roundToInt (centre.x + radius * std::sin (a));
        const auto y = juce::roundToInt (centre.y - radius * std::cos (a));
        float most = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                most = juce::jmax (most, background.getPixelAt (x + dx, y + dy).getPerceivedBrightness());
        return most;
    };

    struct KnobCase
    {
        juce::Point<int> topLeft;   // the panel's layout
        juce::Point<float> centreInFrame;
        float scaleRadius;          // ticks of the large knobs, dots of the small ones
        int marks;
    };

    const KnobCase knobs[] = {
        { { 156, 472 }, { 93.0f, 85.0f }, 65.0f, 21 }, { { 458, 472 }, { 93.0f, 85.0f }, 65.0f, 21 },
        { { 1290, 472 }, { 93.0f, 85.0f }, 65.0f, 21 }, { { 1602, 472 }, { 93.0f, 85.0f }, 65.0f, 21 },
        { { 724, 684 }, { 33.0f, 33.0f }, 33.5f, 11 }, { { 926, 684 }, { 33.0f, 33.0f }, 33.5f, 11 },
        { { 1120, 684 }, { 33.0f, 33.0f }, 33.5f, 11 },
    };

    for (const auto& knob : knobs)
    {
        const auto centre = knob.topLeft.toFloat() + knob.centreInFrame;
        SCOPED_TRACE (centre.toString().toStdString());

        // The amount scale's marks are evenly spaced over the sweep; the rate scale's ends are
        // marked as well, so the two ends are checked on every knob.
        for (const auto degrees : { -135.0f, 135.0f })
            EXPECT_GT (brightness (centre, knob.scaleRadius, degrees), 0.7f) << degrees;
        if (knob.topLeft.x == 458 || knob.topLeft.x == 1602 || knob.marks == 11)
        {
            for (int k = 0; k < knob.marks; ++k)
                EXPECT_GT (brightness (centre, knob.scaleRadius, -135.0f + 270.0f * (float) k / (float) (knob.marks - 1)), 0.7f) << k;
        }

        // Under the knob itself the plate is plain: no legend there for the knob to hide.
        for (float degrees = 0.0f; degrees < 360.0f; degrees += 15.0f)
            EXPECT_LT (brightness (centre, knob.scaleRadius * 0.6f, degrees), 0.3f) << degrees;
    }
}

// The background is decoded on a worker while the editor is built, and handed over through
// JUCE's image cache under the key juce::ImageCache::getFromMemory uses: a later editor, or a
// later getFromMemory, finds it decoded and decodes nothing.
TEST (Pictures, BackgroundDecodedBesideTheBuildLandsInTheImageCache)
{
    const auto* data = OrbifluxBinaryData::background_png;
    const auto size = OrbifluxBinaryData::background_pngSize;
    juce::ImageCache::releaseUnusedImages();
    ASSERT_TRUE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data).isNull());

    {
        const auto picture = orbiflux::AsyncCachedPicture (data, size).get();
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 1920, 770));
        EXPECT_EQ (juce::ImageCache::getFromMemory (data, size).getPixelData(), picture.getPixelData());
        EXPECT_EQ (orbiflux::AsyncCachedPicture (data, size).get().getPixelData(), picture.getPixelData());
    }

    // An editor gone before it needed the picture: the worker is waited for, and its picture
    // is not left in the cache.
    juce::ImageCache::releaseUnusedImages();
    { orbiflux::AsyncCachedPicture unused (data, size); }
    EXPECT_TRUE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data).isNull());
}

} // namespace orbiflux
