/*
 * Checks the about overlay as the panel shows it: the AboutBox fixture gives it the panel's
 * look-and-feel and product texts at the full 1920 x 770 panel size, and each test reads
 * children's names, bounds, texts and fonts or compares rendered pixels, with sameColour allowing
 * small per-channel rounding.
 */
#include <gtest/gtest.h>

#include "editor/NewAboutComponent.h"
#include "editor/PluginLookAndFeel.h"
#include "OrbifluxBinaryData.h"
#include "GuiTestSupport.h"

#include <regex>

namespace orbiflux
{

using zelvora::QV_AboutGUI;
using zelvora::QV_NewAboutComponent;

namespace
{
    // The about box as the panel holds it: full panel size, the panel's look-and-feel, the
    // product's texts, shown.
    struct AboutBox
    {
        AboutBox()
        {
            about.setLookAndFeel (&lookAndFeel);
            about.setProductTexts();
            about.setBounds (0, 0, 1920, 770);
            about.setVisible (true);
        }

        ~AboutBox()
        {
            // Detaches before the members are destroyed, so the component never holds a pointer to
            // a destroyed look-and-feel.
            about.setLookAndFeel (nullptr);
        }

        pluginLookAndFeel lookAndFeel;
        QV_NewAboutComponent about;
    };

    // True when every ARGB channel differs by at most tolerance; for example 0x39 against 0x3a
    // with tolerance 1 matches.
    bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }
}

TEST (AboutBox, GeometryAtFullPanelSize)
{
    AboutBox box;
    const auto& content = box.about.aboutContent;
    // The content box is centred: (1920 - 570) / 2 = 675 across and (770 - 680) / 2 = 45 down.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (675, 45, 570, 680));

    const struct { const juce::Component& child; const char* name; juce::Rectangle<int> bounds; } children[] =
    {
        { content.titleLabel,    "about_title",        { 0, 100, 570, 30 } },
        { content.versionLabel,  "about_versionLabel", { 0, 136, 570, 60 } },
        { content.contentBox,    "about_contentBox",   { 10, 200, 560, 320 } },
        { content.footerLabel,   "about_footerLabel",  { 0, 640, 570, 30 } },
        { *content.closeButton,  "about_closeButton",  { 520, 0, 48, 48 } },
    };

    for (const auto& c : children)
    {
        EXPECT_EQ (c.child.getName(), c.name);
        EXPECT_EQ (c.child.getBounds(), c.bounds) << c.name;
        EXPECT_TRUE (c.child.isVisible()) << c.name;
    }

    // The dimming layer outside the panel, the panel's own colour inside it.
    const auto picture = box.about.createComponentSnapshot (box.about.getLocalBounds(), true, 1.0f);
    orbiflux::test::savePictureIfAsked (picture, "about-box", juce::Colour (0xff808080));
    // (100, 100) lies outside the content box and sees the translucent black dimming layer; (705,
    // 625) lies 30 and 580 pixels inside it and sees the panel colour; (960, 46) is the box's top
    // row at its middle, where the outline is drawn.
    EXPECT_EQ (picture.getPixelAt (100, 100).getARGB(), 0x33000000u);
    EXPECT_EQ (picture.getPixelAt (675 + 30, 45 + 580).getARGB(), 0xff393a3cu);
    EXPECT_EQ (picture.getPixelAt (675 + 285, 45 + 1).getARGB(), 0xffffffffu);  // the outline
}

// The 165 x 32 logo is drawn at its own size, centred at the top of the panel: at (203, 20).
TEST (AboutBox, LogoIsDrawnAtItsPlace)
{
    AboutBox box;
    auto& content = box.about.aboutContent;
    // Stops the test if the logo size changes, since the pixel loop and the (203, 20) offset
    // assume 165 x 32; half of 570 - 165 is 202.5.
    const auto logo = QV_AboutGUI::getLogoImage();
    ASSERT_EQ (logo.getWidth(), 165);
    ASSERT_EQ (logo.getHeight(), 32);

    const auto picture = content.createComponentSnapshot (content.getLocalBounds(), false, 1.0f);
    // The reference is the logo drawn over the panel colour, so its transparent pixels compare
    // against the background the component paints.
    juce::Image expected (juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colour (0xff393a3c));
        g.drawImageAt (logo, 0, 0);
    }

    int mismatches = 0;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
            if (! sameColour (picture.getPixelAt (203 + x, 20 + y), expected.getPixelAt (x, y), 1))
                ++mismatches;

    EXPECT_EQ (mismatches, 0);
}

TEST (AboutBox, CloseButtonHidesTheWholeOverlay)
{
    AboutBox box;
    // Clicking must hide the outer overlay while the content keeps its own visible flag.
    orbiflux::test::click (*box.about.aboutContent.closeButton);
    EXPECT_FALSE (box.about.isVisible());
    EXPECT_TRUE (box.about.aboutContent.isVisible());
}

TEST (AboutBox, Texts)
{
    AboutBox box;
    const auto& content = box.about.aboutContent;
    EXPECT_EQ (content.titleLabel.getText(), "Orbiflux");
    EXPECT_EQ (content.closeButton->getButtonText(), "x");
    EXPECT_FALSE (content.closeButton->getClickingTogglesState());

    // Three lines: the version, the plug-in's build in parentheses, the framework's build.
    const auto lines = juce::StringArray::fromTokens (content.versionLabel.getText(), "\n", {});
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "v1.4.1\r");
    // The build line: "b", four or more digits, a dot and seven lowercase hex digits, in
    // parentheses.
    EXPECT_TRUE (std::regex_match (lines[1].toStdString(), std::regex (R"(\(b[0-9]{4,}\.[0-9a-f]{7}\)\r)"))) << lines[1];
    EXPECT_EQ (lines[2], "Framework version: " + juce::SystemStats::getJUCEVersion());

    // Description, credit and support sentence; a 51-character rights notice.
    const auto paragraphs = juce::StringArray::fromTokens (content.contentBox.getText().replace ("\r\n\r\n", "|"), "|", {});
    ASSERT_EQ (paragraphs.size(), 3);
    EXPECT_EQ (paragraphs[0].length(), 25);
    EXPECT_TRUE (paragraphs[2].contains ("website"));
    EXPECT_EQ (content.footerLabel.getText().length(), 51);
    EXPECT_TRUE (content.footerLabel.getText().contains ("Zelvora"));
}

// The labels take their fonts from the panel's look-and-feel by name: the title bold 24, the
// others regular 20.
TEST (AboutBox, LabelFontsComeFromTheirNames)
{
    AboutBox box;
    auto& content = box.about.aboutContent;
    const struct { juce::Label& label; float height; bool bold; } cases[] =
    {
        { content.titleLabel, 24.0f, true }, { content.versionLabel, 20.0f, false },
        { content.contentBox, 20.0f, false }, { content.footerLabel, 20.0f, false },
    };

    for (const auto& c : cases)
    {
        // The font is asked of the look-and-feel directly, so the check does not rely on painting.
        const auto font = content.getLookAndFeel().getLabelFont (c.label);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.label.getName();
        EXPECT_EQ (font.getTypefaceStyle().containsIgnoreCase ("bold"), c.bold) << c.label.getName();
    }
}

} // namespace orbiflux
