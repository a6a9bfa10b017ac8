#include <gtest/gtest.h>
#include <limits>

#include "editor/widgets/XYScope.h"
#include "settings/PluginSettings.h"
#include "GuiTestSupport.h"
#include "editor/PluginLookAndFeel.h"

namespace orbiflux
{

using zelvora::QV_XYScope;
using orbiflux::test::ScopedBaseFolder;

namespace
{
    constexpr int scopeSize = 300;
    constexpr int litThreshold = 8;
    const juce::Colour panelColour (0xff313030);

    int maxAlphaAround (const juce::Image& image, juce::Point<double> p, int radius = 1)
    {
        int best = 0;
        const auto cx = juce::roundToInt (p.x), cy = juce::roundToInt (p.y);

        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (juce::isPositiveAndBelow (x, image.getWidth()) && juce::isPositiveAndBelow (y, image.getHeight()))
                    best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());

        return best;
    }

    bool litAt (const juce::Image& image, juce::Point<double> p)   { return maxAlphaAround (image, p) > litThreshold; }
    bool darkAt (const juce::Image& image, juce::Point<double> p)  { return maxAlphaAround (image, p, 2) == 0; }

    // Two ARGB pictures of one size compared as their pixels are stored, premultiplied: a faint
    // pixel's unpremultiplied hue means little. "lost" counts pixels empty in `actual` only.
    struct PixelDifference { int worst = 0, lost = 0; };

    PixelDifference compareStoredPixels (const juce::Image& expected, const juce::Image& actual)
    {
        const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
        PixelDifference difference;

        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
            {
                const auto pe = *reinterpret_cast<const juce::PixelARGB*> (e.getPixelPointer (x, y));
                const auto pa = *reinterpret_cast<const juce::PixelARGB*> (a.getPixelPointer (x, y));
                difference.worst = std::max ({ difference.worst, std::abs (pe.getAlpha() - pa.getAlpha()),
                                               std::abs (pe.getRed() - pa.getRed()), std::abs (pe.getGreen() - pa.getGreen()),
                                               std::abs (pe.getBlue() - pa.getBlue()) });
                difference.lost += (pe.getNativeARGB() != 0 && pa.getNativeARGB() == 0) ? 1 : 0;
            }

        return difference;
    }

    bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    juce::MemoryBlock pixelsOf (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return { data.data, (size_t) (data.lineStride * data.height) };
    }

    // A scope as the panel sets it up, without a settings holder.
    struct Scope
    {
        explicit Scope (int mode, PluginSettings* settings = nullptr)
            : scope (settings)
        {
            scope.stopTimer();
            scope.traceColour = juce::Colour (0xff90ee90);
            scope.setSize (scopeSize, scopeSize);
            scope.scopeMode = mode;
        }

        // Feeds points oldest first, as the refresh does tick by tick.
        void feed (const std::vector<juce::Point<double>>& oldestFirst)
        {
            for (const auto& p : oldestFirst)
                scope.addTrailPoint (p);
        }

        QV_XYScope scope;
    };

    // Sixteen points on a circle, 20 degrees apart; element i becomes trail point 15 - i.
    std::vector<juce::Point<double>> circleOldestFirst()
    {
        std::vector<juce::Point<double>> points;

        for (int i = 0; i < QV_XYScope::maxTrailPoints; ++i)
        {
            const auto angle = juce::degreesToRadians (20.0 * (QV_XYScope::maxTrailPoints - 1 - i));
            points.push_back ({ 150.0 + 100.0 * std::cos (angle), 150.0 + 100.0 * std::sin (angle) });
        }

        return points;
    }

    const char* modeName (int mode)
    {
        return mode == 0 ? "classic" : (mode == 1 ? "long-tail" : "points");
    }
}

// Two points: Classic needs three and stays empty; Long Tail and Points already draw, with the
// missing positions read as the top-left corner.
TEST (XYScope, TwoPointsDrawPerMode)
{
    const juce::Point<double> older (200.0, 100.0), newer (100.0, 200.0);
    const juce::Point<double> corner (0.0, 0.0), far (250.0, 250.0);

    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (modeName (mode));
        Scope s (mode);
        s.feed ({ older, newer });
        ASSERT_TRUE (s.scope.updateImage());
        const auto& image = s.scope.scopeImage;
        orbiflux::test::savePictureIfAsked (image, juce::String ("scope-two-points-") + modeName (mode), panelColour);

        if (mode == 0)
        {
            EXPECT_TRUE (isBlank (image));
            continue;
        }

        EXPECT_TRUE (darkAt (image, far));

        if (mode == 1)
        {
            // P0, then straight to (P0 + P1) / 2 ... no: the first segment ends at (P1 + P2) / 2,
            // half-way from the older point to the corner, then on to the corner itself.
            EXPECT_TRUE (litAt (image, { 100.0, 125.0 }));   // on P0 -> (100, 50)
            EXPECT_TRUE (litAt (image, { 50.0, 25.0 }));     // on (100, 50) -> corner
            EXPECT_TRUE (darkAt (image, older));             // the older point itself is cut off
        }
        else
        {
            EXPECT_TRUE (litAt (image, newer));
            EXPECT_TRUE (litAt (image, older));
            EXPECT_TRUE (litAt (image, corner));
            EXPECT_TRUE (darkAt (image, (newer + older) / 2.0));
        }
    }
}

// A full trail on a circle: Classic shows only the newest stretch, Long Tail reaches back to
// the midpoint of points 12 and 13, Points fades to nothing at the oldest point.
TEST (XYScope, FullTrailDrawsPerMode)
{
    const auto oldestFirst = circleOldestFirst();
    auto trailPoint = [&] (int i) { return oldestFirst[(size_t) (QV_XYScope::maxTrailPoints - 1 - i)]; };
    const juce::Point<double> centre (150.0, 150.0);

    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (modeName (mode));
        Scope s (mode);
        s.feed (oldestFirst);
        ASSERT_EQ (s.scope.trail.size(), QV_XYScope::maxTrailPoints);
        ASSERT_TRUE (s.scope.updateImage());
        const auto& image = s.scope.scopeImage;
        orbiflux::test::savePictureIfAsked (image, juce::String ("scope-full-trail-") + modeName (mode), panelColour);

        EXPECT_TRUE (darkAt (image, centre));

        if (mode == 0)
        {
            EXPECT_TRUE (litAt (image, trailPoint (0)));
            EXPECT_TRUE (litAt (image, (trailPoint (0) + trailPoint (2)) / 2.0 * 0.5 + trailPoint (1) * 0.5));
            EXPECT_TRUE (darkAt (image, trailPoint (6)));
        }
        else if (mode == 1)
        {
            EXPECT_TRUE (litAt (image, (trailPoint (1) + trailPoint (2)) / 2.0));
            EXPECT_TRUE (litAt (image, (trailPoint (9) + trailPoint (10)) / 2.0));
            EXPECT_TRUE (darkAt (image, trailPoint (15)));
        }
        else
        {
            for (int i = 0; i < QV_XYScope::maxTrailPoints - 1; ++i)
                EXPECT_GT (maxAlphaAround (image, trailPoint (i)), 0) << "point " << i;

            EXPECT_TRUE (darkAt (image, trailPoint (15)));
            EXPECT_GT (maxAlphaAround (image, trailPoint (0)), maxAlphaAround (image, trailPoint (12)));
        }
    }
}

TEST (XYScope, TrailKeepsTheSixteenNewestPointsNewestFirst)
{
    Scope s (0);

    for (int i = 0; i < 20; ++i)
        s.scope.addTrailPoint ({ (double) i, 0.0 });

    ASSERT_EQ (s.scope.trail.size(), 16);
    EXPECT_EQ (s.scope.trail.getFirst().x, 19.0);
    EXPECT_EQ (s.scope.trail.getLast().x, 4.0);

    // A point that is not a number is drawn at the centre, in every mode.
    s.scope.addTrailPoint ({ std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() });
    EXPECT_EQ (s.scope.trail.getFirst(), juce::Point<double> (150.0, 150.0));

    for (int mode : { 0, 1, 2 })
    {
        s.scope.scopeMode = mode;
        EXPECT_TRUE (s.scope.updateImage());
    }
}

// A tick that finds the trail as it was keeps the picture, pixel for pixel, and asks for no
// redraw; a new point, another mode or another colour redraws.
TEST (XYScope, UnchangedTrailKeepsThePicture)
{
    Scope s (1);
    const juce::Point<double> still (120.0, 180.0);
    s.feed (std::vector<juce::Point<double>> (QV_XYScope::maxTrailPoints, still));
    ASSERT_TRUE (s.scope.updateImage());
    const auto before = pixelsOf (s.scope.scopeImage);

    s.scope.addTrailPoint (still);  // the refresh adds a point on every tick, moving or not
    EXPECT_FALSE (s.scope.updateImage());
    EXPECT_EQ (pixelsOf (s.scope.scopeImage), before);

    s.scope.scopeMode = 2;
    EXPECT_TRUE (s.scope.updateImage());
    s.scope.traceColour = juce::Colours::red;
    EXPECT_TRUE (s.scope.updateImage());
    s.scope.addTrailPoint ({ 121.0, 180.0 });
    EXPECT_TRUE (s.scope.updateImage());
    EXPECT_FALSE (s.scope.updateImage());
}

// The stored mode is truncated to an integer; a value outside 0..2 draws as Classic and ticks
// no menu entry.
TEST (XYScope, StoredModeIsTruncated)
{
    const struct { double stored; int mode; const char* ticked; bool drawsClassic; } cases[] =
    {
        { 2.9, 2, "Points", false },
        { 1.0, 1, "Long Tail", false },
        { 7.0, 7, "", true },
        { -0.5, 0, "Classic", true },
        { 1.0e20, 0, "Classic", true },
        { std::numeric_limits<double>::quiet_NaN(), 0, "Classic", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        ScopedBaseFolder tree;
        PluginSettings settings;
        settings.loadSettings();
        settings.setCustomSetting ("scopeMode", c.stored);

        QV_XYScope scope (&settings);
        scope.stopTimer();
        EXPECT_EQ (scope.scopeMode, c.mode);

        juce::StringArray ticked;
        const auto menu = scope.createScopeModeMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);

        EXPECT_EQ (ticked.joinIntoString (","), juce::String (c.ticked));

        // Three points: only Classic draws the newest stretch as a curve, the others also
        // reach the corner for the missing positions.
        scope.setSize (scopeSize, scopeSize);
        for (const auto& p : { juce::Point<double> (200, 200), { 220, 200 }, { 240, 200 } })
            scope.addTrailPoint (p);
        scope.updateImage();
        EXPECT_EQ (darkAt (scope.scopeImage, { 0.0, 0.0 }), c.drawsClassic);
    }
}

TEST (XYScope, MissingSettingStartsInClassic)
{
    ScopedBaseFolder tree;
    PluginSettings settings;
    settings.loadSettings();
    QV_XYScope scope (&settings);
    EXPECT_EQ (scope.scopeMode, 0);
}

// Choosing a mode stores it at once and a new scope (a new editor) starts in it; dismissing
// the menu changes and writes nothing.
TEST (XYScope, MenuChoiceIsSavedAndDismissalIsNot)
{
    ScopedBaseFolder tree;
    PluginSettings settings;
    settings.loadSettings();
    QV_XYScope scope (&settings);
    scope.stopTimer();

    tree.settingsFile().deleteFile();
    QV_XYScope::scopeModeMenuCallback (0, &scope);
    EXPECT_EQ (scope.scopeMode, 0);
    EXPECT_FALSE (tree.settingsFile().exists());

    QV_XYScope::scopeModeMenuCallback (2, &scope);
    EXPECT_EQ (scope.scopeMode, 1);
    ASSERT_TRUE (tree.settingsFile().existsAsFile());
    EXPECT_TRUE (tree.settingsFile().loadFileAsString().contains ("scopeMode=\"1\""));

    QV_XYScope::scopeModeMenuCallback (3, &scope);
    EXPECT_EQ (settings.customSettings.size(), 1);

    PluginSettings reloaded;
    reloaded.loadSettings();
    QV_XYScope nextEditorsScope (&reloaded);
    EXPECT_EQ (nextEditorsScope.scopeMode, 2);
}

TEST (XYScope, MenuListsTheThreeModes)
{
    QV_XYScope scope (nullptr);
    scope.stopTimer();
    juce::StringArray entries;
    const auto menu = scope.createScopeModeMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.add (item.isSectionHeader ? "[" + item.text + "]"
                   : item.isSeparator ? juce::String ("-")
                   : item.text + "=" + juce::String (item.itemID));
    }

    EXPECT_EQ (entries.joinIntoString (","), "[SCOPE MODES],-,Classic=1,Long Tail=2,Points=3");
}

// The scope's own glow gives JUCE's GlowEffect picture: same kernel, computed in two passes
// over the drawn area only.
TEST (XYScope, GlowMatchesJuceGlowEffect)
{
    auto drawTrace = [] (juce::Image& image)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xcc90ee90));
        juce::Path path;
        path.startNewSubPath (40.0f, 250.0f);
        path.cubicTo (120.0f, 20.0f, 200.0f, 290.0f, 296.0f, 4.0f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        g.fillEllipse (0.0f, 0.0f, 3.0f, 3.0f);
    };

    juce::Image expected (juce::Image::ARGB, scopeSize, scopeSize, true);
    juce::Image actual (juce::Image::ARGB, scopeSize, scopeSize, true);
    drawTrace (expected);
    drawTrace (actual);

    {
        juce::GlowEffect reference;
        reference.setGlowProperties (3.0f, juce::Colour (0xff90ee90));
        juce::Graphics g (expected);
        reference.applyEffect (expected, g, 1.0f, 0.5f);
    }
    orbiflux::ScopeGlow glow;
    glow.setGlowProperties (3.0f, juce::Colour (0xff90ee90));
    glow.applyInPlace (actual, 0.5f);

    EXPECT_LE (compareStoredPixels (expected, actual).worst, 2);
    orbiflux::test::savePictureIfAsked (actual, "scope-glow", panelColour);
}

namespace
{
    juce::Component* openMenuIn (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == "menu" && child->isVisible())
                return child;

        return nullptr;
    }
}

// A right click opens the mode menu inside the panel; picking "Long Tail" with the keyboard
// switches and stores the mode, Escape changes nothing, a left click opens nothing.
TEST (XYScope, RightClickMenuInsideThePanel)
{
    using namespace orbiflux::test;
    ScopedVirtualDisplay display;
    ScopedBaseFolder tree;
    PluginSettings settings;
    settings.loadSettings();

    pluginLookAndFeel lookAndFeel;
    juce::Component panel;
    panel.setLookAndFeel (&lookAndFeel);
    panel.setBounds (0, 0, 1920, 770);
    QV_XYScope scope (&settings);
    panel.addAndMakeVisible (scope);
    scope.setBounds (812, 272, 300, 300);

    auto press = [&] (juce::ModifierKeys mods)
    {
        {
            ScopedModifiers held (mods);
            scope.mouseDown (mouseAt (scope, mods));
        }

        return openMenuIn (panel);
    };

    EXPECT_EQ (press (leftButton), nullptr);

    auto* menu = press (rightButton);
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runUntil ([&] { return openMenuIn (panel) == nullptr; }));
    pumpMessages (20);
    EXPECT_EQ (scope.scopeMode, 0);
    EXPECT_TRUE (settings.customSettings.isEmpty());

    menu = press (rightButton);
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runUntil ([&] { return scope.scopeMode == 1; }));
    EXPECT_TRUE (tree.settingsFile().loadFileAsString().contains ("scopeMode=\"1\""));

    juce::PopupMenu::dismissAllActiveMenus();
    runUntil ([&] { return openMenuIn (panel) == nullptr; });
    panel.setLookAndFeel (nullptr);
}

// Only the changed part of the scope is repainted: every pixel that differs between two
// pictures lies inside the changed region, in every mode, as the trace moves and as it empties.
TEST (XYScope, ChangedAreaHoldsEveryChangedPixel)
{
    const auto circle = circleOldestFirst();

    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (modeName (mode));
        Scope s (mode);
        ASSERT_TRUE (s.scope.updateImage());
        EXPECT_EQ (s.scope.getChangedArea(), s.scope.scopeImage.getBounds());  // the first picture

        std::vector<juce::Point<double>> feed (circle.begin(), circle.end());
        feed.insert (feed.end(), (size_t) QV_XYScope::maxTrailPoints, juce::Point<double> (60.0, 240.0));

        for (const auto& p : feed)
        {
            const auto before = s.scope.scopeImage.createCopy();
            s.scope.addTrailPoint (p);

            if (! s.scope.updateImage())
                continue;

            const auto& region = s.scope.getChangedRegion();
            int outside = 0;

            for (int y = 0; y < scopeSize; ++y)
                for (int x = 0; x < scopeSize; ++x)
                    if (before.getPixelAt (x, y) != s.scope.scopeImage.getPixelAt (x, y) && ! region.containsPoint (x, y))
                        ++outside;

            ASSERT_EQ (outside, 0);
        }

        EXPECT_LT (s.scope.getChangedArea().getWidth(), scopeSize / 2);  // the circle has gone
    }
}

namespace
{
    // Stands in for the component's image cache to see every repaint the scope asks for.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                            { areas.push_back ({ 0, 0, -1, -1 }); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
        void releaseResources() override {}

        std::vector<juce::Rectangle<int>> areas;
    };
}

// A tick asks for a repaint of the changed area only when the picture changed; a tick that
// finds the trail as it was repaints nothing.
TEST (XYScope, TickRepaintsOnlyWhenThePictureChanged)
{
    Scope s (2);
    s.scope.setVisible (true);
    auto* recorder = new RepaintRecorder();
    s.scope.setCachedComponentImage (recorder);
    recorder->areas.clear();  // setting it repaints once

    s.scope.addTrailPoint ({ 100.0, 100.0 });
    s.scope.timerCallback();
    ASSERT_EQ (recorder->areas.size(), 1u);
    EXPECT_EQ (recorder->areas.back(), s.scope.getLocalBounds());  // the first picture

    recorder->areas.clear();
    s.scope.addTrailPoint ({ 110.0, 100.0 });
    s.scope.timerCallback();
    juce::RectangleList<int> repainted;
    for (const auto& area : recorder->areas)
        repainted.add (area);

    auto expected = s.scope.getRepaintRegion();
    expected.subtract (repainted);
    EXPECT_TRUE (expected.isEmpty());
    EXPECT_TRUE (repainted.containsPoint (110, 100));
    EXPECT_TRUE (repainted.containsPoint (0, 0));
    EXPECT_FALSE (repainted.containsPoint (200, 200));
    EXPECT_FALSE (repainted.containsPoint (60, 60));

    for (int i = 0; i < 2 * QV_XYScope::maxTrailPoints; ++i)
    {
        s.scope.addTrailPoint ({ 110.0, 100.0 });
        s.scope.timerCallback();
    }

    const auto repaints = recorder->areas.size();
    s.scope.addTrailPoint ({ 110.0, 100.0 });
    s.scope.timerCallback();
    EXPECT_EQ (recorder->areas.size(), repaints);

    s.scope.setCachedComponentImage (nullptr);
}

// The scope leaves its empty tiles out when it paints: at the editor's scales the picture is
// the same as a plain draw of the whole image.
TEST (XYScope, PaintingOnlyTheDrawnTilesLosesNothing)
{
    for (float scale : { 0.5f, 0.75f, 1.0f })
    {
        SCOPED_TRACE (scale);
        Scope s (1);
        s.feed (circleOldestFirst());
        ASSERT_TRUE (s.scope.updateImage());
        const auto size = juce::roundToInt (scopeSize * scale);

        auto render = [&] (bool wholeImage)
        {
            juce::Image out (juce::Image::ARGB, size, size, true);
            juce::Graphics g (out);
            g.addTransform (juce::AffineTransform::scale (scale));

            if (wholeImage)
                g.drawImageAt (s.scope.scopeImage, 0, 0);
            else
                s.scope.paintEntireComponent (g, false);

            return out;
        };

        // The renderer rounds a span's samples a little differently when the clip splits it:
        // allow one step of premultiplied value, and no pixel may lose its content.
        const auto difference = compareStoredPixels (render (true), render (false));
        EXPECT_LE (difference.worst, 1);
        EXPECT_EQ (difference.lost, 0);
    }
}

} // namespace orbiflux
