// The panel's canvas: where every child sits at 1920 x 770, how the knobs step, and the
// stacking order that keeps the about box over everything.

#include "GuiTestSupport.h"

namespace orbiflux
{

using namespace orbiflux::test;

// Each child's bounds are compared with its fixed rectangle on the 1920 x 770 canvas, and a
// failure names the child.
TEST (PanelLayout, ChildrenSitWhereTheCanvasPutsThem)
{
    EditorFixture f;
    auto& p = f.panel();

    const std::pair<juce::Component*, juce::Rectangle<int>> places[] = {
        { p.hqButton.get(),    { 519, 6, 54, 54 } },
        { p.randButton.get(),  { 573, 8, 54, 54 } },
        { p.resetButton.get(), { 627, 8, 54, 54 } },
        { p.prevButton.get(),  { 681, 8, 54, 54 } },
        { &p.presetMenu,       { 735, 8, 450, 54 } },
        { p.nextButton.get(),  { 1185, 8, 54, 54 } },
        { p.saveButton.get(),  { 1239, 8, 54, 54 } },
        { p.delButton.get(),   { 1293, 8, 54, 54 } },
        { &p.pluginVersion,    { 1387, 8, 496, 54 } },
        { &p.logoMenu,         { 20, 16, 206, 58 } },
        { &p.aboutBox,         { 0, 0, 1920, 770 } },
        { &p.background,       { 0, 0, 1920, 770 } },
        { p.xyScope.get(),     { 812, 272, 300, 300 } },
        { &p.syncButton,       { 814, 672, 74, 84 } },
        { &p.linkButton,       { 1022, 672, 74, 84 } },
        { p.tremModeSlider.get(),   { 156, 236, 170, 170 } },
        { p.tremLfoSlider.get(),    { 458, 236, 187, 170 } },
        { p.tremRateSlider.get(),   { 156, 472, 186, 170 } },
        { p.tremAmountSlider.get(), { 458, 472, 186, 170 } },
        { p.panModeSlider.get(),    { 1290, 236, 186, 168 } },
        { p.panLfoSlider.get(),     { 1602, 236, 187, 170 } },
        { p.panRateSlider.get(),    { 1290, 472, 186, 170 } },
        { p.panAmountSlider.get(),  { 1602, 472, 186, 170 } },
        { p.inGainSlider.get(),     { 724, 684, 66, 66 } },
        { p.mixSlider.get(),        { 926, 684, 66, 66 } },
        { p.outGainSlider.get(),    { 1120, 684, 66, 66 } },
    };

    for (const auto& [child, bounds] : places)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    // An alpha of 0.5 stored in a byte comes back within one step of 1/255 of 0.5.
    EXPECT_NEAR (p.xyScope->getAlpha(), 0.5f, 1.0f / 255.0f);   // JUCE keeps alpha in a byte

    // The logo keeps its proportions inside 0.24 of its own size at (20, 16).
    const auto logoArea = p.logo->getDrawableBounds().transformedBy (p.logo->getTransform());
    EXPECT_GE (logoArea.getX(), 19.99f);
    EXPECT_GE (logoArea.getY(), 15.99f);
    EXPECT_LE (logoArea.getRight(), 20.0f + 0.24f * (float) p.logo->getWidth() + 0.01f);
    EXPECT_LE (logoArea.getBottom(), 16.0f + 0.24f * (float) p.logo->getHeight() + 0.01f);
}

TEST (PanelLayout, SelectorsStepOntoTheirFramesAndTheOtherKnobsAreContinuous)
{
    EditorFixture f;
    auto& p = f.panel();

    // The strip each knob shows is found by its file name among the embedded files.
    struct KnobCase { zelvora::FilmStripKnob* knob; double interval; bool bubble; int frames; };
    // The intervals are computed in float and then widened, so they equal the knob's interval
    // exactly and the check can use EXPECT_EQ.
    const KnobCase knobs[] = {
        { p.tremModeSlider.get(), (double) (1.0f / 6.0f), false, 7 },
        { p.panModeSlider.get(),  0.5,                    false, 3 },
        { p.tremLfoSlider.get(),  (double) (1.0f / 10.0f), true, 11 },
        { p.panLfoSlider.get(),   (double) (1.0f / 10.0f), true, 11 },
        { p.tremRateSlider.get(), 0.0, true, 128 }, { p.tremAmountSlider.get(), 0.0, true, 128 },
        { p.panRateSlider.get(),  0.0, true, 128 }, { p.panAmountSlider.get(),  0.0, true, 128 },
        { p.mixSlider.get(),      0.0, true, 128 }, { p.inGainSlider.get(),     0.0, true, 128 },
        { p.outGainSlider.get(),  0.0, true, 128 },
    };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.knob->getName());
        EXPECT_EQ (k.knob->numFrames, k.frames);
        // Each knob is exactly one frame of its strip in size.
        EXPECT_EQ (juce::Rectangle<int> (k.knob->frameWidth, k.knob->frameHeight), k.knob->getLocalBounds());
        EXPECT_EQ (k.knob->getInterval(), k.interval);
        // Only the two mode selectors have no value bubble.
        EXPECT_EQ (k.knob->valueBubble != nullptr, k.bubble);
        EXPECT_TRUE (k.knob->lockable);
        EXPECT_EQ (k.knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (k.knob->getMinimum(), 0.0);
        EXPECT_EQ (k.knob->getMaximum(), 1.0);
        // A double-click brings the knob back to its parameter's default value.
        EXPECT_EQ (k.knob->getDoubleClickReturnValue(), (double) k.knob->parameter->getDefaultValue());
        EXPECT_TRUE (p.knobs.contains (k.knob));
    }
}

TEST (PanelLayout, StackingPutsTheBackgroundBelowAndTheAboutBoxAboveEveryControl)
{
    EditorFixture f;
    auto& p = f.panel();
    // order gives a child's index among the panel's children; a higher index is drawn above a
    // lower one.
    const auto order = [&p] (juce::Component* c) { return p.getIndexOfChildComponent (c); };

    // The list runs from bottom to top: the background first, then the header controls, the news
    // bell, the scope, the knobs and the switches, and the about box last.
    const juce::Component* bottomToTop[] = {
        &p.background, p.logo.get(), &p.logoMenu, &p.presetMenu,
        p.prevButton.get(), p.nextButton.get(), p.saveButton.get(), p.delButton.get(),
        p.randButton.get(), p.resetButton.get(), p.hqButton.get(), &p.pluginVersion,
        p.newsButton.get(), p.xyScope.get(),
        p.tremModeSlider.get(), p.tremLfoSlider.get(), p.tremRateSlider.get(), p.tremAmountSlider.get(),
        p.panModeSlider.get(), p.panLfoSlider.get(), p.panRateSlider.get(), p.panAmountSlider.get(),
        p.mixSlider.get(), p.inGainSlider.get(), p.outGainSlider.get(),
        &p.syncButton, &p.linkButton, &p.aboutBox,
    };

    // Checking each neighbouring pair proves the whole order. The cast is there because order
    // takes a non-const pointer.
    for (size_t i = 1; i < std::size (bottomToTop); ++i)
        EXPECT_LT (order (const_cast<juce::Component*> (bottomToTop[i - 1])), order (const_cast<juce::Component*> (bottomToTop[i])))
            << bottomToTop[i]->getName();

    // The about box starts hidden, even though it lies over every control.
    EXPECT_FALSE (p.aboutBox.isVisible());
    EXPECT_EQ (p.background.getName(), "Plugin BG");
    // The panel's look and feel sets its own popup menu background colour, not the default one.
    EXPECT_TRUE (p.getLookAndFeel().isColourSpecified (juce::PopupMenu::backgroundColourId));
    EXPECT_EQ (p.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xd9313030));
    EXPECT_EQ (p.hqButton->buttonLookAndFeel.findColour (juce::TextButton::textColourOffId), juce::Colour (0x80f6f3ed));
}

} // namespace orbiflux
