/*
 * Test helpers for widgets without a visible window. The only process-wide state they touch is the
 * library's modifier keys and display list, which ScopedModifiers and ScopedVirtualDisplay change
 * for their own lifetime. A test typically sets those up, sends mouseAt events to a component,
 * pumps the message loop with runUntil or runFor, and then checks pixels through render,
 * countOpaquePixels and maxAlpha, or paints through a RecordingContext to count what was asked
 * for. makeStrip and frameColour pair up so that a sampled colour identifies its frame.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

// Headless driving of the editor's widgets: synthetic mouse events with the library's live
// modifier state, the message loop for timers and async callbacks, pictures with known frames,
// and a graphics context that records what a paint call asks for.
namespace widgettest
{
    // Sets the library's current modifier state (which the widgets read) for one scope.
    struct ScopedModifiers
    {
        explicit ScopedModifiers (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods; }
        // Clears to no modifiers on exit rather than restoring earlier ones, so later events in
        // the test see no buttons held.
        ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = {}; }
    };

    // Builds a press on the main mouse source with position and press position equal, event and
    // press time both now, and not dragged. `clicks` sets the click count, so 2 gives a double
    // click.
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::ModifierKeys mods = {}, int clicks = 1,
                                     juce::Point<float> position = { 10.0f, 10.0f })
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, position, now, clicks, false);
    }

    // Ready-made values for mouseAt's mods; the last two add a held key to the left button.
    inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
    inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
    inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
    inline const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

    // Headless, the library knows no display, and a popup menu cannot place itself without
    // one. Stands in a single 1920 x 1080 display while a test shows menus.
    struct ScopedVirtualDisplay
    {
        ScopedVirtualDisplay()
        {
            // The desktop exposes its displays read-only; the cast lets this change the
            // process-wide list in place.
            auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

            // Adds a display only when none exists, so with a real display present nothing changes
            // and the destructor does nothing.
            if (displays.displays.isEmpty())
            {
                juce::Displays::Display display;
                display.isMain = true;
                // Total and user area are equal, so no part of the screen is held back from menus.
                display.totalArea = display.userArea = { 0, 0, 1920, 1080 };
                display.scale = 1.0;
                display.dpi = 96.0;
                displays.displays.add (display);
                added = true;
            }
        }

        ~ScopedVirtualDisplay()
        {
            // Clears the list only if this object filled it.
            if (added)
                const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays.clear();
        }

        bool added = false;
    };

    // Runs the message loop until `done` holds or `timeoutMs` pass; returns `done`'s last answer.
    inline bool runUntil (std::function<bool()> done, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // done is tested before the deadline, so a condition already true returns true even with a
        // zero timeout; the wait can overrun by up to one 5 ms slice.
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    // Pumps messages for the full time with no early exit.
    inline void runFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // A colour per frame index, so a rendered pixel names the frame it came from.
    inline juce::Colour frameColour (int frame)
    {
        // Red is the low byte of the frame and green its complement, while blue rises by 17 every
        // 256 frames: frame 3 gives (3, 252, 40), frame 300 gives (44, 211, 57).
        return juce::Colour::fromRGB ((juce::uint8) (frame & 0xff), (juce::uint8) (255 - (frame & 0xff)), (juce::uint8) (17 * (frame >> 8) + 40));
    }

    inline juce::Image makeStrip (int frameWidth, int frameHeight, int frames)
    {
        // Frames are stacked vertically on a cleared, transparent image.
        juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * frames, true);
        juce::Graphics g (strip);

        for (int k = 0; k < frames; ++k)
        {
            g.setColour (frameColour (k));
            // Frame k fills rows k * frameHeight up to the next frame: with height 20, frame 3
            // covers rows 60 to 79.
            g.fillRect (0, k * frameHeight, frameWidth, frameHeight);
        }

        return strip;
    }

    inline juce::Image render (juce::Component& c)
    {
        // Takes at least one pixel per side, so a zero-sized component still yields a 1 x 1
        // transparent picture.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    // With the default of 1, any pixel not fully transparent counts; 0 would count every pixel.
    inline int countOpaquePixels (const juce::Image& image, juce::uint8 minAlpha = 1)
    {
        int count = 0;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getAlpha() >= minAlpha)
                    ++count;

        return count;
    }

    inline juce::uint8 maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::uint8 result = 0;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        // Clipping to the image means an area partly or wholly outside is read only where it
        // overlaps; with no overlap the result is 0.
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                result = juce::jmax (result, data.getPixelColour (x, y).getAlpha());

        return result;
    }

    // Forwards everything to a software renderer and records images drawn, fonts set and
    // transparency layers (which would allocate an image).
    class RecordingContext : public juce::LowLevelGraphicsContext
    {
    public:
        // Every call is passed on to a software renderer drawing into `target`, so the picture is
        // real while the calls are counted.
        explicit RecordingContext (const juce::Image& target) : inner (target) {}

        struct DrawnImage
        {
            // The address of the image's pixel data, so a test can tell which image (or shared
            // pixel store) was drawn.
            const void* firstPixel;
            int width, height;
            juce::AffineTransform transform;
        };

        std::vector<DrawnImage> imagesDrawn;
        std::vector<juce::Font> fontsSet;
        // Counts beginnings only; ends are passed through uncounted.
        int transparencyLayers = 0;
        // Counts fillPath calls only.
        int pathFills = 0;

        bool isVectorDevice() const override { return false; }
        void setOrigin (juce::Point<int> o) override { inner.setOrigin (o); }
        void addTransform (const juce::AffineTransform& t) override { inner.addTransform (t); }
        float getPhysicalPixelScaleFactor() override { return inner.getPhysicalPixelScaleFactor(); }
        bool clipToRectangle (const juce::Rectangle<int>& r) override { return inner.clipToRectangle (r); }
        bool clipToRectangleList (const juce::RectangleList<int>& r) override { return inner.clipToRectangleList (r); }
        void excludeClipRectangle (const juce::Rectangle<int>& r) override { inner.excludeClipRectangle (r); }
        void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.clipToPath (p, t); }
        void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { inner.clipToImageAlpha (i, t); }
        bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return inner.clipRegionIntersects (r); }
        juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
        bool isClipEmpty() const override { return inner.isClipEmpty(); }
        void saveState() override { inner.saveState(); }
        void restoreState() override { inner.restoreState(); }
        void beginTransparencyLayer (float opacity) override { ++transparencyLayers; inner.beginTransparencyLayer (opacity); }
        void endTransparencyLayer() override { inner.endTransparencyLayer(); }
        void setFill (const juce::FillType& f) override { inner.setFill (f); }
        void setOpacity (float o) override { inner.setOpacity (o); }
        void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality (q); }
        void fillRect (const juce::Rectangle<int>& r, bool replace) override { inner.fillRect (r, replace); }
        void fillRect (const juce::Rectangle<float>& r) override { inner.fillRect (r); }
        void fillRectList (const juce::RectangleList<float>& r) override { inner.fillRectList (r); }
        void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { ++pathFills; inner.fillPath (p, t); }
        void drawLine (const juce::Line<float>& l) override { inner.drawLine (l); }
        // Each call is recorded in order, repeats included.
        void setFont (const juce::Font& f) override { fontsSet.push_back (f); inner.setFont (f); }
        const juce::Font& getFont() override { return inner.getFont(); }
        void drawGlyph (int glyph, const juce::AffineTransform& t) override { inner.drawGlyph (glyph, t); }

        void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
        {
            // A read-only view gives the address of the pixel data without changing the image.
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            imagesDrawn.push_back ({ data.data, image.getWidth(), image.getHeight(), t });
            inner.drawImage (image, t);
        }

    private:
        juce::LowLevelGraphicsSoftwareRenderer inner;
    };
}
