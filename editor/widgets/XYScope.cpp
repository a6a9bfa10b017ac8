/*
 * Keeps a glowing XY trace in an offscreen ARGB image and repaints only what changed.
 * addTrailPoint pushes points newest first, and each timer tick calls updateImage. That call
 * compares mode, colour, size and trail with the DrawnState snapshot; on a difference it redraws
 * the image in the current mode, applies the glow and finds the 20-pixel tiles that hold anything.
 * The repaint covers the old and the new tiles, grown by the sampling margin, and paint clips to
 * the new ones. The mode comes from settings at construction and from a right-click menu that
 * stores it back.
 */
#include "editor/widgets/XYScope.h"
#include "editor/PanelLayout.h"
#include "settings/PluginSettings.h"

#include <cmath>
#include <limits>

namespace zelvora
{
    namespace
    {
        constexpr float glowRadius = 3.0f;
        constexpr float glowAlpha = 0.5f;
        // One fade step per trail point kept: equal to maxTrailPoints, so index 15, the oldest
        // point, gets alpha 0.
        constexpr int fadeSteps = 16;
        constexpr float classicStrokeWidth = 2.0f;
        constexpr float longTailStrokeWidth = 1.0f;
        constexpr float longTailCornerRadius = 10.0f;
        constexpr float dotSize = 2.0f;

        // The picture is tracked in tiles of this size: only tiles that hold anything are
        // drawn and only tiles that held or hold anything are repainted.
        constexpr int tileSize = 20;

        // How far beyond a tile a scaled draw of the picture can reach (the filter's footprint).
        constexpr int samplingMargin = 2;
        const char* const scopeModeKey = "scopeMode";
    }

    QV_XYScope::QV_XYScope (orbiflux::PluginSettings* settingsToUse)
        : settings (settingsToUse)
    {
        setOpaque (false);
        glow.setGlowProperties (glowRadius, orbiflux::layout::scopeTraceColour);

        // Without settings, or with nothing stored (read as 0), the scope starts in classic mode;
        // an in-range value that is no Mode, say 7, is kept and updateImage then draws it as
        // classic.
        if (settings != nullptr)
            scopeMode = modeFromSetting (settings->getCustomSetting (scopeModeKey, 0.0));

        // Creates the image, at least 1 x 1, before the first tick draws into it.
        resized();
        startTimer (refreshIntervalMs);
    }

    QV_XYScope::~QV_XYScope()
    {
        stopTimer();
    }

    void QV_XYScope::mouseDown (const juce::MouseEvent& event)
    {
        juce::ignoreUnused (event);

        if (juce::ModifierKeys::getCurrentModifiers().isRightButtonDown())
            showScopeModeMenu();
    }

    void QV_XYScope::paint (juce::Graphics& g)
    {
        // Scaled, every pixel drawn costs a filtered image sample: leave out the empty tiles.
        if (drawn.valid && drawn.width == scopeImage.getWidth() && drawn.height == scopeImage.getHeight())
            g.reduceClipRegion (withSamplingMargin (drawn.tiles));

        // When the tiles belong to an image of another size no clip is set and the whole picture
        // is drawn; with no tiles at all the clip is empty and nothing shows.
        g.drawImageAt (scopeImage, 0, 0);
    }

    juce::RectangleList<int> QV_XYScope::withSamplingMargin (const juce::RectangleList<int>& tiles) const
    {
        juce::RectangleList<int> grown;

        // Example: tile (20, 0, 20, 20) grows to (18, -2, 24, 24) and is cut to (18, 0, 24, 22) by
        // the bounds.
        for (const auto& tile : tiles)
            grown.add (tile.expanded (samplingMargin).getIntersection (getLocalBounds()));

        return grown;
    }

    juce::RectangleList<int> QV_XYScope::findDrawnTiles (juce::Rectangle<int> area) const
    {
        juce::RectangleList<int> tiles;
        area = area.getIntersection (scopeImage.getBounds());

        if (area.isEmpty())
            return tiles;

        const juce::Image::BitmapData pixels (scopeImage, juce::Image::BitmapData::readOnly);

        // The grid is anchored at the image origin: an area starting at x = 45 begins with the
        // tile at 40, cut to 45..59 by the intersection, so edge tiles may be partial.
        for (int tileY = area.getY() / tileSize * tileSize; tileY < area.getBottom(); tileY += tileSize)
        {
            for (int tileX = area.getX() / tileSize * tileSize; tileX < area.getRight(); tileX += tileSize)
            {
                const auto tile = juce::Rectangle<int> (tileX, tileY, tileSize, tileSize).getIntersection (area);
                bool holdsAnything = false;

                // The scan of a tile ends after the first row holding a non-zero pixel; any
                // non-zero channel counts.
                for (int y = tile.getY(); y < tile.getBottom() && ! holdsAnything; ++y)
                {
                    const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (tile.getX(), y));

                    for (int x = 0; x < tile.getWidth(); ++x)
                        holdsAnything = holdsAnything || pixel[x].getNativeARGB() != 0;
                }

                if (holdsAnything)
                    tiles.addWithoutMerging (tile);
            }
        }

        tiles.consolidate();
        return tiles;
    }

    void QV_XYScope::resized()
    {
        const auto width = juce::jmax (1, getWidth());
        const auto height = juce::jmax (1, getHeight());

        if (scopeImage.isValid())
        {
            // The stretched picture lasts only until the next tick: its size no longer matches
            // drawn, so updateImage redraws it all and marks the whole image changed.
            if (scopeImage.getWidth() != width || scopeImage.getHeight() != height)
                scopeImage = scopeImage.rescaled (width, height);
        }
        else
        {
            scopeImage = juce::Image (juce::Image::ARGB, width, height, true);
        }
    }

    void QV_XYScope::timerCallback()
    {
        // Only the part of the scope whose pixels changed is repainted: the panel below it is
        // drawn again for every repainted pixel, scaled, under a half-transparent layer.
        if (updateImage())
            for (const auto& area : getRepaintRegion())
                repaint (area);
    }

    juce::int32 QV_XYScope::modeFromSetting (double stored)
    {
        // Truncated towards zero; a value no int can hold (a hand-edited or damaged file) is
        // taken as missing rather than converted, which would be undefined.
        constexpr auto lowest = (double) std::numeric_limits<juce::int32>::min() - 1.0;
        constexpr auto highest = (double) std::numeric_limits<juce::int32>::max() + 1.0;
        // For example 2.9 reads as 2 (longTail), -0.5 as 0, and 3.0e9 or NaN (every comparison
        // false) as classic.
        return stored > lowest && stored < highest ? (juce::int32) stored : (juce::int32) classic;
    }

    void QV_XYScope::addTrailPoint (juce::Point<double> point)
    {
        // A value that is not a number would reach the renderer as a path of undefined size.
        if (! std::isfinite (point.x) || ! std::isfinite (point.y))
            point = { getWidth() * 0.5, getHeight() * 0.5 };

        trail.insert (0, point);

        if (trail.size() > maxTrailPoints)
            trail.removeRange (maxTrailPoints, trail.size() - maxTrailPoints);
    }

    bool QV_XYScope::updateImage()
    {
        // Nothing is drawn when every input of the picture matches the snapshot; the trails are
        // compared point by point.
        if (drawn.valid && drawn.mode == scopeMode && drawn.colour == traceColour
             && drawn.width == scopeImage.getWidth() && drawn.height == scopeImage.getHeight()
             && drawn.trail == trail)
            return false;

        const auto sameSize = drawn.valid && drawn.width == scopeImage.getWidth() && drawn.height == scopeImage.getHeight();
        // Any mode other than points and longTail, an unknown number included, draws the classic
        // trail; each returns the glow's reach, outside which no tile is searched.
        const auto area = scopeMode == points ? drawPoints()
                        : scopeMode == longTail ? drawLongTail()
                        : drawClassicTrail();

        auto tiles = findDrawnTiles (area);

        // The old tiles are added so that pixels drawn last time and cleared now are repainted
        // too; after a resize or on the first draw the tiles cannot be compared and the whole
        // image counts as changed.
        if (sameSize)
        {
            changedRegion = tiles;
            changedRegion.add (drawn.tiles);
        }
        else
        {
            changedRegion = scopeImage.getBounds();
        }

        drawn.tiles = std::move (tiles);
        drawn.trail = trail;
        drawn.mode = scopeMode;
        drawn.colour = traceColour;
        drawn.width = scopeImage.getWidth();
        drawn.height = scopeImage.getHeight();
        drawn.valid = true;
        return true;
    }

    juce::Point<float> QV_XYScope::trailPoint (int index) const
    {
        // Positions past the trail's end read as the top-left corner.
        return juce::isPositiveAndBelow (index, trail.size()) ? trail.getReference (index).toFloat()
                                                               : juce::Point<float>();
    }

    juce::Colour QV_XYScope::fadeColour (int index) const
    {
        // Alpha falls linearly from 1 at index 0 to 0 at index 15: index 5 gives 1 - 5/15, about
        // 0.667, and byte 170; indices outside the range clamp to 0 or 255.
        const auto alpha = 1.0f - (float) index / (float) (fadeSteps - 1);
        const auto alphaByte = alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f));
        return traceColour.withAlpha ((juce::uint8) alphaByte);
    }

    juce::Rectangle<int> QV_XYScope::drawClassicTrail()
    {
        scopeImage.clear (scopeImage.getBounds());

        // Fewer than three points leave the image empty; the glow is skipped and no tile is found,
        // so only the old tiles are repainted, which erases them.
        if (trail.size() < 3)
            return {};

        juce::Graphics g (scopeImage);
        const auto p0 = trailPoint (0), p1 = trailPoint (1), p2 = trailPoint (2);

        g.setGradientFill (juce::ColourGradient (traceColour.withAlpha ((juce::uint8) 0xcc), p0,
                                                 traceColour.withAlpha ((juce::uint8) 0x0d), p2, false));
        juce::Path path;
        path.startNewSubPath (p0);
        // The curve runs from p0 to p2 with its controls at the midpoints of the two legs, so it
        // bends towards p1.
        path.cubicTo ((p0 + p1) / 2.0f, (p1 + p2) / 2.0f, p2);
        g.strokePath (path, juce::PathStrokeType (classicStrokeWidth, juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
        return glow.applyInPlace (scopeImage, glowAlpha);
    }

    juce::Rectangle<int> QV_XYScope::drawLongTail()
    {
        scopeImage.clear (scopeImage.getBounds());
        juce::Graphics g (scopeImage);
        const juce::PathStrokeType stroke (longTailStrokeWidth, juce::PathStrokeType::mitered,
                                           juce::PathStrokeType::butt);
        juce::Path path;
        path.startNewSubPath (trailPoint (0));

        // The whole path so far is stroked again on every pass, each time fainter: the newest
        // stretch is drawn over most often and stands out the most.
        for (int i = 0; i < fadeSteps; ++i)
        {
            g.setColour (fadeColour (i));

            // Only passes 2 to 13 extend the path, each to the midpoint of points i - 1 and i, so
            // it ends at the midpoint of points 12 and 13; passes 0 and 1 stroke the bare starting
            // point, and passes 14 and 15 restroke the full path at the faintest alphas.
            if (i >= 2 && i <= fadeSteps - 3)
                path.lineTo ((trailPoint (i - 1) + trailPoint (i)) / 2.0f);

            g.strokePath (path.createPathWithRoundedCorners (longTailCornerRadius), stroke);
        }

        return glow.applyInPlace (scopeImage, glowAlpha);
    }

    juce::Rectangle<int> QV_XYScope::drawPoints()
    {
        scopeImage.clear (scopeImage.getBounds());
        juce::Graphics g (scopeImage);

        for (int i = 0; i < fadeSteps; ++i)
        {
            const auto p = trailPoint (i);
            g.setColour (fadeColour (i));
            g.fillEllipse (p.x - dotSize / 2.0f, p.y - dotSize / 2.0f, dotSize, dotSize);
        }

        return glow.applyInPlace (scopeImage, glowAlpha);
    }

    juce::PopupMenu QV_XYScope::createScopeModeMenu() const
    {
        juce::PopupMenu menu;
        menu.setLookAndFeel (&getLookAndFeel());
        menu.addSectionHeader ("SCOPE MODES");
        menu.addSeparator();
        // Item ids are the mode plus one, since a result of 0 means the menu was dismissed.
        menu.addItem (1, "Classic", true, scopeMode == classic);
        menu.addItem (2, "Long Tail", true, scopeMode == longTail);
        menu.addItem (3, "Points", true, scopeMode == points);
        return menu;
    }

    void QV_XYScope::showScopeModeMenu()
    {
        // forComponent hands the callback this scope through a safe pointer, so it arrives as null
        // when the scope was deleted while the menu was open.
        createScopeModeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                             juce::ModalCallbackFunction::forComponent (scopeModeMenuCallback, this));
    }

    void QV_XYScope::scopeModeMenuCallback (int result, QV_XYScope* scope)
    {
        if (result <= 0 || scope == nullptr)
            return;

        // Results 1, 2 and 3 map back to classic, longTail and points; the next tick sees the mode
        // differ from the snapshot and redraws.
        scope->scopeMode = result - 1;

        if (scope->settings != nullptr)
        {
            scope->settings->setCustomSetting (scopeModeKey, (double) scope->scopeMode);
            scope->settings->saveSettings();
        }
    }
}
