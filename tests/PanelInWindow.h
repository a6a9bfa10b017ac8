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

    // `shown` is a window of a host's size, `filled` one of the panel's own shape at the same
    // scale. The panel must show in `shown` from `origin` as in `filled`, compared around the
    // given points of the bottom row (canvas coordinates), and the middle of each band beside
    // it must be `bandColour`.
    inline void expectPanelShownWhole (const juce::Image& shown, juce::Point<int> origin, const juce::Image& filled,
                                       const std::vector<juce::Point<float>>& bottomRow, juce::Colour bandColour)
    {
        const auto scale = (float) filled.getWidth() / 1920.0f;

        for (const auto centre : bottomRow)
        {
            const auto inPanel = (centre * scale).roundToInt();
            EXPECT_LT (blockDifference (shown, origin + inPanel, filled, inPanel), 4.0)
                << "the bottom row's control at " << centre.toString() << " of the panel is not at "
                << (origin + inPanel).toString() << " of the window";
        }

        const auto w = shown.getWidth(), h = shown.getHeight();
        std::vector<juce::Point<int>> bands;

        if (origin.x > 0)
            bands.insert (bands.end(), { { origin.x / 2, h / 2 }, { w - 1 - origin.x / 2, h / 2 } });

        if (origin.y > 0)
            bands.insert (bands.end(), { { w / 2, origin.y / 2 }, { w / 2, h - 1 - origin.y / 2 } });

        EXPECT_FALSE (bands.empty()) << "the window has the panel's shape";

        for (const auto point : bands)
            EXPECT_EQ (shown.getPixelAt (point.x, point.y).withAlpha ((juce::uint8) 0xff), bandColour)
                << "beside the panel, at " << point.toString();
    }
}
