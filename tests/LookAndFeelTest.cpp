/*
 * Checks the plugin look-and-feel and its typefaces, both by asking for the fonts and colours it
 * returns and by drawing into transparent images and reading pixels back. Face and expectFont
 * compare a font by its typeface object and its height. ItemRender draws one popup-menu item
 * through a recording context, so a test can inspect both the fonts set and the pixels drawn.
 * Components given the look-and-feel are reset to nullptr before the test ends, so none outlives
 * the look-and-feel object. One test opens a real menu and pumps messages after dismissing it.
 */
#include <gtest/gtest.h>
#include <thread>
#include "GuiTestSupport.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/Typefaces.h"

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    // Holds the typeface getter itself, so each comparison reads the shared typeface when the
    // check runs.
    struct Face
    {
        const juce::Typeface::Ptr& (*typeface)();
        float height;
    };

    // Passes only when the font uses the very same typeface object, not merely one with the same
    // name, and the heights are equal as floats; what labels any failure.
    void expectFont (const juce::Font& font, Face expected, const std::string& what)
    {
        EXPECT_EQ (font.getTypefacePtr(), expected.typeface()) << what;
        EXPECT_FLOAT_EQ (font.getHeight(), expected.height) << what;
    }

    // Draws one popup-menu item 300 wide through the look-and-feel and records it.
    struct ItemRender
    {
        // Draws a non-separator item with the text "Lock parameter", no shortcut text and no text
        // colour override; the image starts transparent, so every pixel with alpha comes from the
        // draw.
        ItemRender (pluginLookAndFeel& lf, int height, bool active, bool highlighted, bool ticked,
                    bool subMenu, const juce::Drawable* icon = nullptr)
            : image (juce::Image::ARGB, 300, height, true), context (image)
        {
            juce::Graphics g (context);
            lf.drawPopupMenuItem (g, { 0, 0, 300, height }, false, active, highlighted, ticked, subMenu,
                                  "Lock parameter", {}, icon, nullptr);
        }

        // image must be declared before context: members are initialised in declaration order, and
        // context is built from image.
        juce::Image image;
        RecordingContext context;
    };
}

// Eight threads ask for the bold typeface at once; each must get the same object, which shows it
// is made once and shared.
TEST (Typefaces, MadeOnceFromTheEmbeddedFontsAndSharedAcrossThreads)
{
    std::vector<const juce::Typeface*> seen (8);
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = boldTypeface().get(); });

    for (auto& t : threads)
        t.join();

    for (auto* p : seen)
        EXPECT_EQ (p, boldTypeface().get());

    // Each getter must return a non-null object, and the same one on every call.
    for (auto* face : { &regularTypeface, &boldTypeface, &iconTypeface })
    {
        ASSERT_NE (face().get(), nullptr);
        EXPECT_EQ (face().get(), face().get());
    }

    // Regular and bold must share a family name but differ in style, while the icon font is a
    // different family.
    EXPECT_EQ (regularTypeface()->getName(), boldTypeface()->getName()) << "one family";
    EXPECT_NE (regularTypeface()->getStyle(), boldTypeface()->getStyle());
    EXPECT_NE (iconTypeface()->getName(), regularTypeface()->getName());

    // The icon font draws the panel's glyphs: a caret has ink, in a narrow box.
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (fontOf (iconTypeface(), 36.0f));
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0xf0d9), image.getBounds(), juce::Justification::centred);
    }
    // Drawn white at height 36 into a 60 by 60 image; more than 50 pixels above alpha 128 count as
    // ink.
    EXPECT_GT (countOpaquePixels (image, 128), 50);
}

TEST (LookAndFeel, LabelFontComesFromTheComponentNameAlone)
{
    pluginLookAndFeel lf;
    const Face regular28 { &regularTypeface, 28 }, regular18 { &regularTypeface, 18 }, regular20 { &regularTypeface, 20 },
               bold20 { &boldTypeface, 20 }, bold24 { &boldTypeface, 24 };

    // Only exact names get their own fonts: an empty name, a different case, a trailing space and
    // an unlisted name all give bold 24. The label's own italic 71 font is ignored in every case.
    const std::pair<const char*, Face> cases[] = {
        { "presetMenu", regular28 }, { "pluginVersion", regular18 }, { "circuitMenu", bold20 },
        { "about_title", bold24 }, { "about_contentBox", regular20 }, { "about_versionLabel", regular20 },
        { "about_footerLabel", regular20 }, { "", bold24 }, { "PresetMenu", bold24 }, { "presetMenu ", bold24 },
        { "tremRateSlider", bold24 },
    };

    for (const auto& [name, face] : cases)
    {
        juce::Label label (name);
        label.setFont (juce::Font (71.0f, juce::Font::italic));
        expectFont (lf.getLabelFont (label), face, std::string ("label '") + name + "'");
    }
}

TEST (LookAndFeel, ComboBoxTextIsALabelNamedAfterItsBox)
{
    pluginLookAndFeel lf;
    juce::ComboBox preset ("presetMenu"), logo ("logoMenu");
    // The size feeds the text label's bounds checked below.
    preset.setSize (450, 54);

    expectFont (lf.getComboBoxFont (preset), { &regularTypeface, 24 }, "preset box");
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (logo).getHeight(), 28.0f);
    // The logo box gets height 28, but not from the regular typeface.
    EXPECT_NE (lf.getComboBoxFont (logo).getTypefacePtr(), regularTypeface());

    std::unique_ptr<juce::Label> label (lf.createComboBoxTextBox (preset));
    EXPECT_EQ (label->getName(), "presetMenu");
    EXPECT_TRUE (label->getText().isEmpty());
    // The label is placed at x 1 and is one pixel smaller each way: 450 - 1 = 449 wide and 54 - 1
    // = 53 high.
    lf.positionComboBoxText (preset, *label);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 0, 449, 53));
    // The label keeps regular 24 as its own font, yet getLabelFont goes by its name "presetMenu"
    // and gives regular 28 for drawing.
    expectFont (label->getFont(), { &regularTypeface, 24 }, "the label's own font");
    expectFont (lf.getLabelFont (*label), { &regularTypeface, 28 }, "the font it is drawn in");
}

TEST (LookAndFeel, SliderPopupsAreBoldAndAbove)
{
    pluginLookAndFeel lf;
    juce::Slider knob;
    expectFont (lf.getSliderPopupFont (knob), { &boldTypeface, 24 }, "slider popup");
    EXPECT_EQ (lf.getSliderPopupPlacement (knob), (int) juce::BubbleComponent::above);
}

TEST (LookAndFeel, DefaultColoursAndBaseColours)
{
    pluginLookAndFeel lf;
    const std::pair<int, juce::uint32> colours[] = {
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffe8e0cb }, { juce::PopupMenu::highlightedTextColourId, 0xe62b302c },
        { juce::PopupMenu::backgroundColourId, 0xe62b302c }, { juce::PopupMenu::textColourId, 0xffe8e0cb },
        { juce::BubbleComponent::backgroundColourId, 0xd525251d }, { juce::BubbleComponent::outlineColourId, 0xd5eeece7 },
        { juce::TooltipWindow::textColourId, 0xd5eeece7 }, { juce::TextEditor::highlightColourId, 0xffdedddd },
        { juce::TextEditor::outlineColourId, 0xff313030 },
    };

    // Each id must give exactly the listed ARGB; a failure prints the id in hex.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << std::hex << id;

    EXPECT_EQ (lf.baseLightColour.getARGB(), 0xffe8e0cbu);
    EXPECT_EQ (lf.baseDarkColour.getARGB(), 0xff2b302cu);
}

TEST (LookAndFeel, MenusOpenInTheTargetsParentElseTheOptionsParent)
{
    pluginLookAndFeel lf;
    juce::Component panel, knob, orphan, fallback;
    panel.addChildComponent (knob);

    using Options = juce::PopupMenu::Options;
    // A target that has a parent wins over the options' parent; an orphan target falls back to the
    // options' parent, and with neither the result is nullptr.
    EXPECT_EQ (lf.getParentComponentForMenuOptions (Options().withTargetComponent (&knob).withParentComponent (&fallback)), &panel);
    EXPECT_EQ (lf.getParentComponentForMenuOptions (Options().withTargetComponent (&orphan).withParentComponent (&fallback)), &fallback);
    EXPECT_EQ (lf.getParentComponentForMenuOptions (Options().withTargetComponent (&orphan)), nullptr);
    EXPECT_EQ (lf.getParentComponentForMenuOptions (Options()), nullptr);
}

TEST (LookAndFeel, PopupMenuItemFontShrinksToFitItsRow)
{
    pluginLookAndFeel lf;
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 34.0f);

    // The item font height is the smaller of 34 and the row height / 1.3: 40 gives about 30.77, 20
    // about 15.38, and 50 (38.46) keeps 34.
    for (const auto& [height, expected] : { std::pair { 40, 40.0f / 1.3f }, std::pair { 50, 34.0f }, std::pair { 20, 20.0f / 1.3f } })
    {
        ItemRender item (lf, height, true, false, false, false);
        ASSERT_FALSE (item.context.fontsSet.empty());
        // The first font set is the one the item text is drawn in.
        EXPECT_NEAR (item.context.fontsSet.front().getHeight(), expected, 1e-4) << height;
        EXPECT_GT (countOpaquePixels (item.image, 128), 50) << "the text is drawn";
    }
}

TEST (LookAndFeel, PopupMenuItemStates)
{
    pluginLookAndFeel lf;
    const auto dotArea = juce::Rectangle<int> (8, 12, 28, 18);

    // A ticked item shows a dot in the icon column; an unticked one none.
    EXPECT_GT (maxAlpha (ItemRender (lf, 40, true, false, true, false).image, dotArea), 200);
    EXPECT_EQ (maxAlpha (ItemRender (lf, 40, true, false, false, false).image, dotArea), 0);

    // A ticked item with an icon shows the icon only.
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 4, 4)));
    icon.setFill (juce::Colours::red);
    const ItemRender withIcon (lf, 40, true, false, true, false, &icon);
    // (24, 20) must show the icon's red, while (28, 24), inside the dot area, stays transparent.
    EXPECT_EQ (withIcon.image.getPixelAt (24, 20), juce::Colour (juce::Colours::red));
    EXPECT_EQ (withIcon.image.getPixelAt (28, 24).getAlpha(), 0) << "no dot beside the icon";

    // Inactive: 30 % of the text colour's opacity.
    EXPECT_NEAR (maxAlpha (ItemRender (lf, 40, false, false, false, false).image, { 0, 0, 300, 40 }), 0.3 * 255, 3);

    // Highlighted: the rounded highlight in its colour behind the text.
    const ItemRender highlighted (lf, 40, true, true, false, false);
    // (280, 20) near the right end is fully covered by the highlight, while the top-left pixel
    // stays clear because of the rounded corner.
    EXPECT_EQ (highlighted.image.getPixelAt (280, 20), lf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
    EXPECT_EQ (highlighted.image.getPixelAt (1, 1).getAlpha(), 0);

    // A submenu arrow at the right edge.
    EXPECT_EQ (maxAlpha (ItemRender (lf, 40, true, false, false, false).image, { 270, 10, 28, 20 }), 0);
    // The same area is empty without a submenu and shows the arrow with one.
    EXPECT_GT (maxAlpha (ItemRender (lf, 40, true, false, false, true).image, { 270, 10, 28, 20 }), 200);
}

TEST (LookAndFeel, SeparatorIsADarkAndALightLine)
{
    pluginLookAndFeel lf;
    juce::Image image (juce::Image::ARGB, 100, 10, true);
    {
        juce::Graphics g (image);
        // The third argument marks the item as a separator.
        lf.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    EXPECT_EQ (image.getPixelAt (50, 4).getARGB(), 0x33000000u);
    EXPECT_EQ (image.getPixelAt (50, 5).getARGB(), 0x66ffffffu);
    EXPECT_EQ (image.getPixelAt (2, 4).getAlpha(), 0) << "inset 5 on each side";
    // Two lines, each 100 - 2 * 5 = 90 pixels long, and nothing else drawn.
    EXPECT_EQ (countOpaquePixels (image), 2 * 90);
}

TEST (LookAndFeel, ShownMenuRendersInsideThePanel)
{
    ScopedVirtualDisplay display;
    pluginLookAndFeel lf;
    juce::Component panel, target;
    panel.setLookAndFeel (&lf);
    panel.setBounds (0, 0, 1920, 770);
    panel.addAndMakeVisible (target);
    target.setBounds (400, 300, 66, 66);

    juce::PopupMenu sub;
    sub.addItem (10, "Inside");
    juce::PopupMenu menu;
    menu.addItem (1, "Lock parameter", true, true);
    menu.addSeparator();
    menu.addItem (2, "Unlock All", false, false);
    menu.addSubMenu ("More", sub);
    menu.setLookAndFeel (&lf);
    // The window is searched for right after showMenuAsync, so the test expects it to be added to
    // the panel before that call returns.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));

    juce::Component* window = nullptr;
    // The menu window is found by its component name among the panel's children, where the
    // target's parent puts it.
    for (auto* child : panel.getChildren())
        if (child->getName() == "menu")
            window = child;

    ASSERT_NE (window, nullptr);
    EXPECT_GT (window->getWidth(), 100);
    EXPECT_GT (window->getHeight(), 60);
    // Translucent over the panel, whatever the window system offers.
    EXPECT_FALSE (window->isOpaque());
    const auto backdrop = juce::Colours::transparentBlack;
    const auto image = window->createComponentSnapshot (window->getLocalBounds());
    // The snapshot lies over transparent black, so the expected background is the menu colour laid
    // over it. Alpha must match exactly, while red and green may differ by 2 through rounding.
    const auto expected = backdrop.overlaidWith (lf.findColour (juce::PopupMenu::backgroundColourId));
    const auto seen = image.getPixelAt (window->getWidth() / 2, window->getHeight() - 4);
    EXPECT_EQ (seen.getAlpha(), expected.getAlpha()) << "menu background";
    EXPECT_NEAR (seen.getRed(), expected.getRed(), 2) << "menu background";
    EXPECT_NEAR (seen.getGreen(), expected.getGreen(), 2) << "menu background";
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (backdrop)) << "rounded corner";
    EXPECT_GT (countOpaquePixels (image, 200), 100) << "item text";

    // Menus are dismissed and messages pumped so the window is gone before the look-and-feel and
    // panel are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (20);
    panel.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ComboBoxIsAFlatBoxWithOutline)
{
    pluginLookAndFeel lf;
    juce::ComboBox box ("logoMenu");
    box.setLookAndFeel (&lf);
    box.setBounds (0, 0, 206, 58);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::blue);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::buttonColourId, juce::Colours::green);

    juce::Image image (juce::Image::ARGB, 206, 58, true);
    {
        juce::Graphics g (image);
        // Arguments after the size: button up, and a button area at x 170 width 36 over the full
        // height.
        lf.drawComboBox (g, 206, 58, false, 170, 0, 36, 58, box);
    }
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (juce::Colours::red));
    EXPECT_EQ (image.getPixelAt (205, 57), juce::Colour (juce::Colours::red));
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (juce::Colours::blue));
    // (190, 29) lies inside that button area, yet shows only the background.
    EXPECT_EQ (image.getPixelAt (190, 29), juce::Colour (juce::Colours::blue)) << "no arrow or button";
    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, TextWhenNothingSelectedIsTheBoxsOwnTextColourDimmed)
{
    // The look-and-feel's own combo-box text colour is dark; a box with a light one of its own
    // must show its placeholder light.
    pluginLookAndFeel lf;
    juce::ComboBox box ("presetMenu");
    box.setLookAndFeel (&lf);
    box.setBounds (0, 0, 450, 54);
    // Background and outline are cleared so that only the placeholder text leaves alpha.
    for (const auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId })
        box.setColour (id, juce::Colours::transparentBlack);
    box.setTextWhenNothingSelected ("Default");

    // Two different text colours, so the placeholder must follow the box's own colour, not a fixed
    // one.
    for (const auto colour : { juce::Colour (0xfff6f3ed), juce::Colour (0xff20c040) })
    {
        box.setColour (juce::ComboBox::textColourId, colour);
        const auto image = render (box);

        // The text's most opaque pixel: the colour at half alpha.
        juce::Colour strongest;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);

        // Half alpha is about 128 of 255; each channel must stay within 3 of the box's text
        // colour.
        EXPECT_NEAR (strongest.getAlpha(), 128, 2);
        EXPECT_NEAR (strongest.getRed(), colour.getRed(), 3);
        EXPECT_NEAR (strongest.getGreen(), colour.getGreen(), 3);
        EXPECT_NEAR (strongest.getBlue(), colour.getBlue(), 3);
        EXPECT_GT (countOpaquePixels (image, 100), 100) << "the word";
    }

    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, TextBoxesAndBubblesAreRoundedBoxes)
{
    pluginLookAndFeel lf;
    // Set on the look-and-feel, not on the editor, so the text editor draws with these slider
    // text-box colours.
    lf.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff313030));
    lf.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xfff6f3ed));

    juce::TextEditor editor;
    editor.setLookAndFeel (&lf);
    juce::Image image (juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g (image);
        lf.fillTextEditorBackground (g, 100, 30, editor);
        lf.drawTextEditorOutline (g, 100, 30, editor);
    }
    // The centre shows the background, row 1 the outline, and (0, 0) lies outside the rounded
    // corner.
    EXPECT_EQ (image.getPixelAt (50, 15), juce::Colour (0xff313030));
    EXPECT_EQ (image.getPixelAt (50, 1), juce::Colour (0xfff6f3ed));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    editor.setLookAndFeel (nullptr);

    juce::BubbleComponent* bubble = nullptr;
    // A BubbleComponent needs these two overrides; the content size is fixed and nothing is
    // painted.
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = 60; h = 38; }
        void paintContent (juce::Graphics&, int, int) override {}
    } b;
    bubble = &b;
    b.setLookAndFeel (&lf);
    juce::Image bubbleImage (juce::Image::ARGB, 120, 80, true);
    {
        juce::Graphics g (bubbleImage);
        // Tip at (60, 79) below a body spanning y 10 to 60.
        lf.drawBubble (g, *bubble, { 60, 79 }, { 10, 10, 100, 50 });
    }
    const auto body = bubbleImage.getPixelAt (60, 35);
    // Alpha and channels match the bubble background colour checked in
    // DefaultColoursAndBaseColours.
    EXPECT_EQ (body.getAlpha(), 0xd5);
    EXPECT_NEAR (body.getRed(), 0x25, 1);
    EXPECT_NEAR (body.getBlue(), 0x1d, 1);
    // (60, 70) lies between the body and the tip, so it stays clear when no arrow is drawn.
    EXPECT_EQ (bubbleImage.getPixelAt (60, 70).getAlpha(), 0) << "no arrow towards the tip";
    b.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, CornerResizerDrawsAndTheResizableFrameStaysInvisible)
{
    pluginLookAndFeel lf;
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        lf.drawCornerResizer (g, 40, 40, false, false);
    }
    EXPECT_GT (countOpaquePixels (image), 100);
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "only the lower-right corner";

    juce::Image frame (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (frame);
        lf.drawResizableFrame (g, 100, 100, juce::BorderSize<int> (4));
        // Drawn with a border of 4 and of 0; neither may set a single pixel.
        lf.drawResizableFrame (g, 100, 100, juce::BorderSize<int> (0));
    }
    EXPECT_EQ (countOpaquePixels (frame), 0);
}

} // namespace orbiflux
