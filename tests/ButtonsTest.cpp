/*
 * Tests the editor's custom widgets by calling their mouse, key and wheel handlers directly and by
 * rendering them into images to check pixels. A fixture puts two toggling glyph buttons with hover
 * help into a 1920 by 770 panel. The help tests pump the message loop so that each button's help
 * timer can fire and create its bubble, or be seen not to. Other tests set the custom image button
 * and combo box beside the library's own classes to show where they behave differently. The
 * scaled-image tests compare pixels painted with and without a copy prepared for the window's
 * scale.
 */
#include <gtest/gtest.h>
#include "GuiTestSupport.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/Typefaces.h"
#include "editor/widgets/TextButton.h"
#include "editor/widgets/ImageButton.h"
#include "editor/widgets/ComboBox.h"
#include "editor/widgets/ScaledImage.h"
#include "OrbifluxBinaryData.h"

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    const juce::Colour light (0xfff6f3ed);

    // Parent that counts the wheel and key events reaching it, so a test can tell whether a child
    // kept an event or passed it up.
    struct WheelCountingParent : juce::Component
    {
        int wheelEvents = 0, keyEvents = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
        bool keyPressed (const juce::KeyPress&) override { ++keyEvents; return true; }
    };

    // Glyph buttons as the panel sets them up: toggling, hover help, bubble in the panel.
    struct GlyphButtonFixture : ::testing::Test
    {
        // Declared before the panel and buttons, so it is built first and destroyed last, after
        // every component that might still point at it.
        pluginLookAndFeel lookAndFeel;
        juce::Component panel;
        QV_TextButton prev { light, light };
        QV_TextButton next { light, light };

        GlyphButtonFixture()
        {
            panel.setLookAndFeel (&lookAndFeel);
            panel.setBounds (0, 0, 1920, 770);

            // Places prev at x 681 and next at 681 + 504 = 1185, both 54 by 54 at y 8.
            int x = 681;
            for (auto* b : { &prev, &next })
            {
                panel.addAndMakeVisible (*b);
                b->setClickingTogglesState (true);
                b->helpEnabled = true;
                // The bubble is added to this panel rather than to the button; the help test
                // checks that the bubble's parent is the panel.
                b->bubbleParent = &panel;
                b->buttonLookAndFeel.buttonFont = fontOf (iconTypeface(), 36.0f);
                b->buttonLookAndFeel.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xd9313030));
                b->buttonLookAndFeel.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xd9f6f3ed));
                b->buttonLookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xd9f6f3ed));
                b->setBounds (x, 8, 54, 54);
                x += 504;
            }

            prev.setButtonText (juce::String::charToString ((juce::juce_wchar) 0xf0d9));
            prev.helpText = "Previous Preset";
            next.setButtonText (juce::String::charToString ((juce::juce_wchar) 0xf0da));
            next.helpText = "Next Preset";
        }

        // Detaches the look-and-feel before the members are destroyed, so the panel never refers
        // to it after it is gone.
        ~GlyphButtonFixture() override { panel.setLookAndFeel (nullptr); }
    };
}

TEST_F (GlyphButtonFixture, HelpShowsAfterItsDelayBelowTheButtonAndGoesOnLeaving)
{
    // A synthetic enter event at the button, sent straight to the handler so that no real mouse is
    // needed.
    prev.mouseEnter (mouseAt (prev));
    // The bubble waits for the help delay. That is checked on the timer, not on the clock: JUCE's
    // timer thread charges a new timer with the time since its own last wake-up, which on a
    // starved, sanitized build can be a large part of the delay, so the wall-clock wait varies.
    EXPECT_TRUE (prev.isHelpTimerRunning());
    EXPECT_EQ (prev.helpTimerIntervalMs(), QV_TextButton::helpDelayMs);
    EXPECT_EQ (prev.helpBubble, nullptr);

    // Pumps messages until the timer has made the bubble, with a generous limit so that a slow
    // build still passes.
    ASSERT_TRUE (runUntil ([this] { return prev.helpBubble != nullptr; }, 10000));
    EXPECT_FALSE (prev.isHelpTimerRunning()) << "shown once, by its timer";
    auto& bubble = *prev.helpBubble;
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.getParentComponent(), &panel);
    EXPECT_EQ (bubble.text, "Previous Preset");
    EXPECT_GT (bubble.getBounds().getCentreY(), prev.getBottom()) << "below the button";
    // Checked again after the bubble has been inspected, so one entry yields exactly one bubble
    // and no repeats.
    EXPECT_FALSE (prev.isHelpTimerRunning()) << "made once per entry";
    EXPECT_EQ (&bubble.getLookAndFeel(), &prev.buttonLookAndFeel);

    // Clicking leaves it; leaving removes it.
    prev.triggerClick();
    // Gives any asynchronous reaction to the click time to run; the bubble must survive it.
    pumpMessages (20);
    EXPECT_NE (prev.helpBubble, nullptr);
    prev.mouseExit (mouseAt (prev));
    // Removal happens inside mouseExit itself, since nothing is pumped between the exit and this
    // check.
    EXPECT_EQ (prev.helpBubble, nullptr);
    EXPECT_FALSE (prev.isHelpTimerRunning());
}

TEST_F (GlyphButtonFixture, LeavingEarlyShowsNothingAndMovingOnReplacesTheBubble)
{
    // Leaves before the help delay runs out; the 600 pumped afterwards show that the cancelled
    // timer does not fire late.
    prev.mouseEnter (mouseAt (prev));
    pumpMessages (200);
    prev.mouseExit (mouseAt (prev));
    pumpMessages (600);
    EXPECT_EQ (prev.helpBubble, nullptr);

    prev.mouseEnter (mouseAt (prev));
    ASSERT_TRUE (runUntil ([this] { return prev.helpBubble != nullptr; }, 10000));
    prev.mouseExit (mouseAt (prev));
    next.mouseEnter (mouseAt (next));
    EXPECT_EQ (prev.helpBubble, nullptr);
    ASSERT_TRUE (runUntil ([this] { return next.helpBubble != nullptr; }, 10000));
    EXPECT_EQ (next.helpBubble->text, "Next Preset");

    // Counting the bubbles among the panel's children shows that prev's bubble was really removed
    // from the panel, not only that its pointer was cleared.
    int bubblesInPanel = 0;
    for (auto* child : panel.getChildren())
        bubblesInPanel += dynamic_cast<orbiflux::PopupBubble*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (bubblesInPanel, 1);
}

TEST_F (GlyphButtonFixture, HelpOffMeansNoTimerAndNoBubble)
{
    // The flag is read on entry: with help off, no timer is started at all.
    prev.helpEnabled = false;
    prev.mouseEnter (mouseAt (prev));
    EXPECT_FALSE (prev.isHelpTimerRunning());
    pumpMessages (600);
    EXPECT_EQ (prev.helpBubble, nullptr);
}

TEST (PopupBubble, ContentSizeFollowsTextAndFont)
{
    juce::Component owner;
    // Starts with empty text, so the first size measured is the padding alone.
    orbiflux::PopupBubble bubble (owner, juce::Font (24.0f), juce::BubbleComponent::below);

    int w = 0, h = 0;
    bubble.getContentSize (w, h);
    // Empty text gives 18 wide and 38 tall. The next check shows that 18 is added to the
    // rounded-up text width, while the height stays 38 whatever the text.
    EXPECT_EQ (w, 18);
    EXPECT_EQ (h, 38);

    bubble.text = "Randomize";
    bubble.getContentSize (w, h);
    EXPECT_EQ (w, (int) std::ceil (juce::Font (24.0f).getStringWidthFloat ("Randomize")) + 18);
    EXPECT_EQ (h, 38);
}

TEST_F (GlyphButtonFixture, FaceShowsOnlyAfterClickOrWhileHeld)
{
    // faceAlpha is the expected alpha at the centre pixel (27, 27) of the 54 by 54 button: 26 and
    // 51 are about 10% and 20% of 255.
    struct Case { const char* what; juce::Button::ButtonState state; juce::uint8 faceAlpha; };
    const Case cases[] = {
        { "idle", juce::Button::buttonNormal, 0 },
        { "highlighted", juce::Button::buttonOver, 26 },
        { "held", juce::Button::buttonDown, 51 },
    };

    // Clears the glyph so that the centre pixel shows only the face.
    prev.setButtonText ({});

    for (const auto& c : cases)
    {
        prev.setState (c.state);
        const auto image = render (prev);
        EXPECT_NEAR (image.getPixelAt (27, 27).getAlpha(), c.faceAlpha, 1) << c.what;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << c.what << ": the face stays inside its margin";
    }

    // At 1 by 1 the margin leaves no room for a face, so even the held state draws nothing.
    prev.setSize (1, 1);
    prev.setState (juce::Button::buttonDown);
    EXPECT_EQ (render (prev).getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (GlyphButtonFixture, TextColourFollowsToggleStateAndEnablement)
{
    // The expected alphas show the first colour (0x80) drawn while off and the second (0xff) while
    // on; when disabled and off, the text comes out at 0x40.
    QV_TextButton hq (light.withAlpha ((juce::uint8) 0x80), light);
    panel.addAndMakeVisible (hq);
    hq.setBounds (519, 6, 54, 54);
    hq.setButtonText ("HQ");
    hq.buttonLookAndFeel.buttonFont = fontOf (boldTypeface(), 24.0f);

    struct Case { bool on, enabled; int alpha; };
    for (const auto c : { Case { false, true, 0x80 }, Case { true, true, 0xff }, Case { false, false, 0x40 } })
    {
        hq.setToggleState (c.on, juce::dontSendNotification);
        hq.setEnabled (c.enabled);
        const auto image = render (hq);
        // Tolerance of 2 allows for anti-aliased glyph edges.
        EXPECT_NEAR (maxAlpha (image, image.getBounds()), c.alpha, 2) << "on " << c.on << " enabled " << c.enabled;
        EXPECT_GT (countOpaquePixels (image, 8), 20) << "the text is drawn";
    }
}

// The plain library button passes the wheel up, so the parent's count becomes 1. The custom button
// keeps it, so the count stays 1, and the wheel does not flip its toggle.
TEST (ImageButton, SwallowsTheWheelWhereTheLibrarysButtonPassesItOn)
{
    WheelCountingParent parent;
    juce::ImageButton plain;
    zelvora::QV_ImageButton lever;
    parent.addAndMakeVisible (plain);
    parent.addAndMakeVisible (lever);
    lever.setClickingTogglesState (true);

    const juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
    plain.mouseWheelMove (mouseAt (plain), wheel);
    EXPECT_EQ (parent.wheelEvents, 1);

    lever.mouseWheelMove (mouseAt (lever), wheel);
    EXPECT_EQ (parent.wheelEvents, 1);
    EXPECT_FALSE (lever.getToggleState());
}

TEST (ImageButton, DrawsItsDownPictureWhileOn)
{
    pluginLookAndFeel lookAndFeel;
    zelvora::QV_ImageButton lever;
    lever.setLookAndFeel (&lookAndFeel);
    const auto off = makeStrip (74, 84, 1);
    juce::Image on (juce::Image::ARGB, 74, 84, true);
    on.clear (on.getBounds(), juce::Colours::red);

    // Sizes the button to the 74 by 84 picture; the off picture is the normal image, the over
    // image is empty and the red image is the down image.
    lever.setImages (true, true, true, off, 1.0f, {}, {}, 1.0f, {}, on, 1.0f, {});
    lever.setClickingTogglesState (true);
    EXPECT_EQ (lever.getWidth(), 74);
    EXPECT_EQ (lever.getHeight(), 84);
    EXPECT_EQ (render (lever).getPixelAt (37, 42), frameColour (0));

    lever.triggerClick();
    // triggerClick posts its click asynchronously, so the toggle only changes once messages are
    // pumped.
    runUntil ([&] { return lever.getToggleState(); });
    // While toggled on, the down picture is drawn even though the mouse is not pressed.
    EXPECT_EQ (render (lever).getPixelAt (37, 42), juce::Colour (juce::Colours::red));

    lever.setEnabled (false);
    // When disabled, the picture is drawn at about 0.3 opacity, roughly 77 of 255.
    EXPECT_NEAR (render (lever).getPixelAt (37, 42).getAlpha(), 0.3 * 255, 2);
    lever.setLookAndFeel (nullptr);
}

TEST (ComboBox, KeysGoOnToTheParentAndChangeNothing)
{
    WheelCountingParent parent;
    zelvora::QV_ComboBox box;
    parent.addAndMakeVisible (box);
    box.addItem ("Visit", 1);
    box.addItem ("Manual", 2);
    box.setSelectedId (1, juce::dontSendNotification);

    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::rightKey, juce::KeyPress::returnKey })
    {
        // Returning false passes the key on to the parent, and the selection stays at 1 for every
        // key tried.
        EXPECT_FALSE (box.keyPressed (juce::KeyPress (key)));
        EXPECT_EQ (box.getSelectedId(), 1);
    }

    juce::ComboBox library;
    library.addItem ("a", 1);
    library.addItem ("b", 2);
    library.setSelectedId (1, juce::dontSendNotification);
    // The library's combo box, given the same setup, consumes the down key.
    EXPECT_TRUE (library.keyPressed (juce::KeyPress (juce::KeyPress::downKey))) << "the library's box would step";
}

TEST (ScaledImage, PaintsAtItsScaleFromTheTopLeftAndNothingWithoutAPicture)
{
    zelvora::QV_ScaledImage background;
    background.setBounds (0, 0, 1920, 770);
    // With no picture set, nothing is painted at all.
    EXPECT_EQ (countOpaquePixels (render (background)), 0);

    background.image = makeStrip (1920, 770, 1);

    struct Case { float scale; juce::Point<int> inside, outside; };
    // At scale 0.5 the 1920 by 770 picture covers 960 by 385 from the top-left, so (955, 380) is
    // inside it and (965, 390) outside. An outside x of -1 marks the case with nothing to check
    // outside.
    for (const auto c : { Case { 1.0f, { 1919, 769 }, { -1, -1 } }, Case { 0.5f, { 955, 380 }, { 965, 390 } } })
    {
        background.scale = c.scale;
        const auto image = render (background);
        EXPECT_EQ (image.getPixelAt (c.inside.x, c.inside.y), frameColour (0)) << c.scale;
        EXPECT_EQ (image.getPixelAt (0, 0), frameColour (0)) << c.scale;

        if (c.outside.x >= 0)
        {
            EXPECT_EQ (image.getPixelAt (c.outside.x, c.outside.y).getAlpha(), 0) << c.scale;
        }
    }
}

namespace
{
    // Paints the component as a window scaled by `displayScale` would.
    juce::Image renderAtDisplayScale (juce::Component& c, float displayScale)
    {
        // Output size is the component size times the scale, rounded; 1920 by 770 at 0.6 gives
        // 1152 by 462.
        juce::Image out (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * displayScale),
                         juce::roundToInt ((float) c.getHeight() * displayScale), true);
        juce::Graphics g (out);
        // The transform lets the component paint in its own coordinates while the output receives
        // screen-sized pixels.
        g.addTransform (juce::AffineTransform::scale (displayScale));
        c.paintEntireComponent (g, false);
        return out;
    }

    struct ChannelDifference
    {
        int largest = 0;
        double mean = 0.0;
        juce::Point<int> size;
    };

    // Sums the absolute differences of all four channels over every pixel of a, keeping the
    // largest single difference. The mean divides by four times the pixel count, with a floor of 1
    // so that an empty image does not divide by zero.
    ChannelDifference channelDifference (const juce::Image& a, const juce::Image& b)
    {
        ChannelDifference result;
        result.size = { a.getWidth(), a.getHeight() };
        double sum = 0.0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(),
                                      p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha() })
                {
                    result.largest = std::max (result.largest, std::abs (d));
                    sum += std::abs (d);
                }
            }

        result.mean = sum / std::max (1.0, 4.0 * a.getWidth() * a.getHeight());
        return result;
    }
}

// The copy resampled for the window's scale must look like the picture resampled while
// painting, and must never be painted once it no longer fits the picture or the screen.
TEST (ScaledImage, CopyPreparedForTheWindowScaleLooksLikeThePictureAndIsDroppedWhenStale)
{
    // The editor's embedded background picture, so real detail is resampled rather than flat
    // colour.
    const auto picture = juce::ImageFileFormat::loadFrom (OrbifluxBinaryData::background_png,
                                                          (size_t) OrbifluxBinaryData::background_pngSize);
    ASSERT_TRUE (picture.isValid());

    zelvora::QV_ScaledImage plain, prepared;

    for (auto* c : { &plain, &prepared })
    {
        c->setBounds (0, 0, picture.getWidth(), picture.getHeight());
        c->image = picture;
    }

    for (const auto displayScale : { 0.5f, 0.6f, 0.75f })
    {
        prepared.prepareForDisplayScale (displayScale);
        // Preparing must leave a valid copy for the scale before its output is compared.
        ASSERT_TRUE (prepared.getDisplayCopy().pixels.isValid()) << displayScale;
        const auto difference = channelDifference (renderAtDisplayScale (prepared, displayScale),
                                                   renderAtDisplayScale (plain, displayScale));
        // Only resampling noise: thin edges land on other sub-pixel phases, nothing moves.
        EXPECT_LT (difference.mean, 1.5) << displayScale;
        // The size check shows the picture is 1920 by 770 and that the render covered the whole
        // scaled area.
        EXPECT_EQ (difference.size, juce::Point<int> (juce::roundToInt (1920.0f * displayScale),
                                                      juce::roundToInt (770.0f * displayScale))) << displayScale;
    }

    // Painted for other screen pixels than it was prepared for (a high-density screen): the
    // picture itself is resampled, exactly as without a copy.
    prepared.prepareForDisplayScale (0.5f);
    // Painted at scale 1 with a copy made for 0.5, the output must match the plain component
    // exactly, so the copy was ignored.
    EXPECT_EQ (channelDifference (renderAtDisplayScale (prepared, 1.0f), renderAtDisplayScale (plain, 1.0f)).largest, 0);

    // A new picture, or a new scale, is never hidden behind the old copy.
    const auto other = makeStrip (picture.getWidth(), picture.getHeight(), 1);
    // The image is swapped without preparing again; an exact match shows that the stale copy was
    // not used.
    prepared.image = other;
    plain.image = other;
    EXPECT_EQ (channelDifference (renderAtDisplayScale (prepared, 0.5f), renderAtDisplayScale (plain, 0.5f)).largest, 0);

    prepared.image = picture;
    plain.image = picture;
    // Changing the scale also makes the prepared copy stale, and an exact match shows that it was
    // dropped.
    prepared.scale = plain.scale = 0.5f;
    EXPECT_EQ (channelDifference (renderAtDisplayScale (prepared, 0.5f), renderAtDisplayScale (plain, 0.5f)).largest, 0);
}

} // namespace orbiflux
