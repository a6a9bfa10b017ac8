#pragma once

// Whether a window of a host's size shows the panel whole: the editor's tests and the VST3
// validator compare it with a window of the panel's own shape, which the panel fills.

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <cstdlib>
#include <vector>

namespace orbiflux::test
{
    // The mean difference of the colour channels (0 to 255) between the 9 x 9 pixels around
    // `inFirst` in one picture and those around `inSecond` in another.
    inline double blockDifference (const juce::Image& first, juce::Point<int> inFirst,
                                   const juce::Image& second, juce::Point<int> inSecond)
    {
        int sum = 0;

        for (int dy = -4; dy <= 4; ++dy)
        {
            for (int dx = -4; dx <= 4; ++dx)
            {
                const auto a = first.getPixelAt (inFirst.x + dx, inFirst.y + dy);
                const auto b = second.getPixelAt (inSecond.x + dx, inSecond.y + dy);
                sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                     + std::abs (a.getBlue() - b.getBlue());
            }
        }

        return sum / (3.0 * 81.0);
    }

    // Whether two read-backs of a window are the same to the pixel: a picture is taken as
    // drawn once two reads in a row agree, so a frame caught half repainted is not compared.
    inline bool samePicture (const juce::Image& first, const juce::Image& second)
    {
        if (! first.isValid() || ! second.isValid() || first.getBounds() != second.getBounds())
            return false;

        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                if (first.getPixelAt (x, y) != second.getPixelAt (x, y))
                    return false;

        return true;
    }

    // The server gives back only what lies on its screen: the windows these checks read
    // must fit it (scripts/with-display.sh's 1920 x 1080 does; xvfb-run's 1280 x 1024 does not).
    constexpr int widestHostWindow = 1300, tallestHostWindow = 600;

    // Whether a picture of a window of the panel's own shape shows the panel drawn to its
    // bottom-right corner: neither the host's black nor the white of a window not drawn yet.
    inline bool panelFillsPicture (const juce::Image& picture)
    {
        const auto corner = picture.getPixelAt (picture.getWidth() - 30, picture.getHeight() - 30);
        const auto edge = picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() - 2);

        for (const auto pixel : { corner, edge })
            if (pixel.withAlpha ((juce::uint8) 0xff) == juce::Colours::black || pixel.withAlpha ((juce::uint8) 0xff) == juce::Colours::white)
                return false;

        return true;
    }

    // The largest mean difference allowed between a control in `shown` and in `filled`.
    constexpr double sameControl = 4.0;

    // A control of the bottom row at `centre` (canvas coordinates) in a picture of a window of
    // the panel's own shape, `filled`, and where it must be in a window of a host's size.
    inline juce::Point<int> inPanel (const juce::Image& filled, juce::Point<float> centre)
    {
        return (centre * ((float) filled.getWidth() / 1920.0f)).roundToInt();
    }

    // The middle of each band beside a panel drawn from `origin` in a window of `size`.
    inline std::vector<juce::Point<int>> bandPoints (juce::Point<int> size, juce::Point<int> origin)
    {
        std::vector<juce::Point<int>> bands;

        if (origin.x > 0)
            bands.insert (bands.end(), { { origin.x / 2, size.y / 2 }, { size.x - 1 - origin.x / 2, size.y / 2 } });

        if (origin.y > 0)
            bands.insert (bands.end(), { { size.x / 2, origin.y / 2 }, { size.x / 2, size.y - 1 - origin.y / 2 } });

        return bands;
    }

    // Whether `shown` already shows what expectPanelShownWhole asks of it: a window read back
    // from the server while the panel is still being drawn at a new size is waited for with this.
    inline bool panelShownWhole (const juce::Image& shown, juce::Point<int> origin, const juce::Image& filled,
                                 const std::vector<juce::Point<float>>& bottomRow, juce::Colour bandColour)
    {
        for (const auto centre : bottomRow)
            if (blockDifference (shown, origin + inPanel (filled, centre), filled, inPanel (filled, centre)) >= sameControl)
                return false;

        for (const auto point : bandPoints ({ shown.getWidth(), shown.getHeight() }, origin))
            if (shown.getPixelAt (point.x, point.y).withAlpha ((juce::uint8) 0xff) != bandColour)
                return false;

        return true;
    }

    // `shown` is a window of a host's size, `filled` one of the panel's own shape at the same
    // scale. The panel must show in `shown` from `origin` as in `filled`, compared around the
    // given points of the bottom row (canvas coordinates), and the middle of each band beside
    // it must be `bandColour`.
    inline void expectPanelShownWhole (const juce::Image& shown, juce::Point<int> origin, const juce::Image& filled,
                                       const std::vector<juce::Point<float>>& bottomRow, juce::Colour bandColour)
    {
        for (const auto centre : bottomRow)
        {
            const auto place = inPanel (filled, centre);
            EXPECT_LT (blockDifference (shown, origin + place, filled, place), sameControl)
                << "the bottom row's control at " << centre.toString() << " of the panel is not at "
                << (origin + place).toString() << " of the window";
        }

        const auto bands = bandPoints ({ shown.getWidth(), shown.getHeight() }, origin);
        EXPECT_FALSE (bands.empty()) << "the window has the panel's shape";

        for (const auto point : bands)
            EXPECT_EQ (shown.getPixelAt (point.x, point.y).withAlpha ((juce::uint8) 0xff), bandColour)
                << "beside the panel, at " << point.toString();
    }
}
