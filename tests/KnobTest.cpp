/*
 * Tests FilmStripKnob, a rotary slider that shows one frame of a film strip for its value. The
 * tests cover how a value picks a frame, how that frame is drawn, the value text, the value bubble
 * and its timer, double-click, the lock menu, shared frame packs and scaled drawing. KnobFixture
 * is a plain parent component that carries the plug-in's look-and-feel, and addKnob sets each knob
 * up as the panel does. Mouse events are sent straight to the knob under ScopedModifiers, so the
 * knob reads the same modifier keys a real event would carry. Popup menus open as visible children
 * of the parent, where openMenuIn finds them and the keyboard picks items.
 */
#include <gtest/gtest.h>
#include "GuiTestSupport.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/widgets/FilmStripKnob.h"
#include "engine/PluginProcessor.h"
#include "OrbifluxBinaryData.h"

namespace orbiflux
{

using zelvora::FilmStripKnob;
using namespace orbiflux::test;

namespace
{
    // A panel-like parent with the plug-in's look-and-feel, and knobs set up as the panel does.
    struct KnobFixture : ::testing::Test
    {
        // Declared first, so it is built before every component and destroyed after them.
        ScopedVirtualDisplay display;
        // Each knob holds a reference to one of this processor's parameters, so the processor must
        // outlive the knobs.
        OrbifluxAudioProcessor processor;
        pluginLookAndFeel lookAndFeel;
        // Full canvas size, so a knob at (400, 300) lies inside it. The scaled test puts this
        // panel into a 1440 by 577 window, about three quarters of the canvas.
        juce::Component panel;
        std::vector<std::unique_ptr<FilmStripKnob>> knobs;

        KnobFixture()
        {
            panel.setLookAndFeel (&lookAndFeel);
            panel.setBounds (0, 0, 1920, 770);
        }

        // Knobs and their bubbles are destroyed while the look-and-feel is still attached, and
        // only then does the panel drop it.
        ~KnobFixture() override
        {
            knobs.clear();
            panel.setLookAndFeel (nullptr);
        }

        // Searches the processor's parameters in order, skipping any that is not a
        // QV_FloatParameterBase. An unknown ID throws, which gtest reports as a failure of the
        // running test.
        QV_FloatParameterBase& parameter (const juce::String& id)
        {
            for (auto* p : processor.getParameters())
                if (auto* f = dynamic_cast<QV_FloatParameterBase*> (p); f != nullptr && f->getParameterID() == id)
                    return *f;

            throw std::runtime_error ("no parameter " + id.toStdString());
        }

        // The frame count goes into the FilmStrip as given, even when it does not divide the image
        // height evenly, as the thin-strip test relies on.
        FilmStripKnob& addKnob (const juce::Image& strip, int frames, const juce::String& id, bool withBubble)
        {
            return addKnob (orbiflux::FilmStrip (strip, frames), id, withBubble);
        }

        FilmStripKnob& addKnob (const orbiflux::FilmStrip& strip, const juce::String& id, bool withBubble)
        {
            const auto frames = strip.getNumFrames();
            knobs.push_back (std::make_unique<FilmStripKnob> (strip, parameter (id)));
            auto& knob = *knobs.back();
            panel.addAndMakeVisible (knob);
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);

            if (withBubble)
                knob.createValueBubble (&panel);

            // Knobs with at most 11 frames step one frame at a time: 7 frames give an interval of
            // 1/6, 11 give 0.1. Larger strips move smoothly. The step is worked out in float and
            // then widened to double.
            const auto interval = frames <= 11 ? (double) (1.0f / (float) (frames - 1)) : 0.0;
            knob.setRange (0.0, 1.0, interval);
            knob.setDoubleClickReturnValue (true, parameter (id).getDefaultValue());
            // Sized to exactly one frame, so render() of the knob returns just that frame.
            knob.setBounds (400, 300, strip.getFrameWidth(), strip.getFrameHeight());
            knob.lockable = true;
            return knob;
        }

        // The lock menu opens inside the panel as a child named "menu". Once it is dismissed it is
        // no longer found, so a null result means no menu is open.
        static juce::Component* openMenuIn (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
                if (child->getName() == "menu" && child->isVisible())
                    return child;

            return nullptr;
        }

        // Picks the n-th item (1-based) of the menu open in the panel with the keyboard, as a
        // user would, then lets the asynchronous callback run.
        void chooseMenuItem (int n)
        {
            // Fails the test, and leaves this helper, when no menu is open.
            auto* menu = openMenuIn (panel);
            ASSERT_NE (menu, nullptr);

            // With nothing highlighted, n presses of the Down key land on item n.
            for (int i = 0; i < n; ++i)
                menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            // The menu closes first, and the chosen item's callback only runs on a later message,
            // hence the extra pump.
            runUntil ([this] { return openMenuIn (panel) == nullptr; });
            pumpMessages (20);
        }

        // Sends only the press, with no release, which leaves the lock menu open.
        void rightClick (FilmStripKnob& knob)
        {
            ScopedModifiers mods (rightButton);
            knob.mouseDown (mouseAt (knob, rightButton));
        }
    };

    // Counts drag starts and value changes, to show that a popup-menu press neither moves the knob
    // nor reports a change.
    struct CountingListener : juce::Slider::Listener
    {
        int dragStarts = 0, valueChanges = 0;
        void sliderValueChanged (juce::Slider*) override { ++valueChanges; }
        void sliderDragStarted (juce::Slider*) override { ++dragStarts; }
    };
}

TEST_F (KnobFixture, FrameFollowsValueAtEndsAndMiddleAndIsTheOneDrawn)
{
    // The cases show that the frame is value × (frames − 1) rounded down: 0.5 on 128 frames gives
    // 63.5, so frame 63, and 0.999 gives 126. With 7 frames, 0.99 shows frame 6 because the 1/6
    // interval snaps it to 1.0.
    struct Case { int frames; double value; int frame; };
    const Case cases[] = {
        { 128, 0.0, 0 }, { 128, 0.5, 63 }, { 128, 0.999, 126 }, { 128, 1.0, 127 },
        { 7, 5.0 / 6.0, 5 }, { 7, 0.99, 6 }, { 7, 1.0, 6 }, { 7, 1.0 / 6.0, 1 },
        { 11, 0.3, 3 }, { 11, 0.7, 7 }, { 11, 1.0, 10 },
        { 3, 0.0, 0 }, { 3, 0.5, 1 }, { 3, 1.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("frames " + std::to_string (c.frames) + " value " + std::to_string (c.value));
        // Each frame is a single flat colour, so the centre and both corners must match the
        // expected frame. A neighbouring frame's rows would show another colour.
        const auto strip = makeStrip (20, 16, c.frames);
        auto& knob = addKnob (strip, c.frames, "TFREQ", false);
        // No notification, so the parameter stays where it was and only the knob's own value
        // changes.
        knob.setValue (c.value, juce::dontSendNotification);

        EXPECT_EQ (knob.getFrameIndex(), c.frame);
        EXPECT_EQ (knob.frameWidth, 20);
        EXPECT_EQ (knob.frameHeight, 16);

        const auto image = render (knob);
        EXPECT_EQ (image.getPixelAt (10, 8), frameColour (c.frame));
        EXPECT_EQ (image.getPixelAt (0, 0), frameColour (c.frame));
        EXPECT_EQ (image.getPixelAt (19, 15), frameColour (c.frame));
    }
}

TEST_F (KnobFixture, PaintDrawsOneSubRectangleOfTheDecodedStripWithoutCopying)
{
    // A value of 0.5 on 128 frames selects frame 63, as the table above worked out.
    const auto strip = makeStrip (66, 66, 128);
    auto& knob = addKnob (strip, 128, "MIX", true);

    // Drawn at its frame size and scaled up, as the editor's window sizes do.
    for (const auto scale : { 1.0f, 1.5f })
    {
        knob.setValue (0.5, juce::dontSendNotification);
        juce::Image target (juce::Image::ARGB, 200, 200, true);
        // The knob is painted on its own, with no parent or transform from the component tree, so
        // only its paint call is recorded.
        RecordingContext context (target);
        {
            juce::Graphics g (context);
            g.addTransform (juce::AffineTransform::scale (scale));
            knob.paint (g);
        }

        ASSERT_EQ (context.imagesDrawn.size(), 1u);
        // Frame 63 begins at row 63 × 66 = 4158 of the strip. The recorded pointer must equal the
        // address of that row, so the drawn image shares the strip's pixels.
        const juce::Image::BitmapData frame63 (strip, 0, 63 * 66, 66, 66);
        EXPECT_EQ (context.imagesDrawn[0].firstPixel, (const void*) frame63.data) << "the strip's own pixels, not a copy";
        EXPECT_EQ (context.imagesDrawn[0].width, 66);
        EXPECT_EQ (context.imagesDrawn[0].height, 66);
        // No transparency layer and no path fill: the paint is a single image draw.
        EXPECT_EQ (context.transparencyLayers, 0);
        EXPECT_EQ (context.pathFills, 0);
        // The frame centre (33, 33) maps to (49, 49) at scale 1.5.
        EXPECT_EQ (target.getPixelAt ((int) (33 * scale), (int) (33 * scale)), frameColour (63));
    }
}

TEST_F (KnobFixture, NullStripOrTooManyFramesDrawNothing)
{
    // A null image yields frame sizes of zero, and the knob then draws nothing, whatever its own
    // size.
    auto& nullKnob = addKnob ({}, 128, "MIX", false);
    nullKnob.setSize (66, 66);
    EXPECT_EQ (nullKnob.frameWidth, 0);
    EXPECT_EQ (nullKnob.frameHeight, 0);
    EXPECT_EQ (countOpaquePixels (render (nullKnob)), 0);

    // A 10 × 4 strip declared as 8 frames gives a frame height of 4 / 8, which is 0 in integer
    // division, so nothing is drawn.
    auto& thinKnob = addKnob (makeStrip (10, 1, 4), 8, "MIX", false);
    thinKnob.setSize (10, 10);
    EXPECT_EQ (thinKnob.frameHeight, 0);
    EXPECT_EQ (countOpaquePixels (render (thinKnob)), 0);
}

TEST_F (KnobFixture, ParameterOfAnotherClassIsRefused)
{
    juce::AudioParameterFloat foreign ("X", "X", 0.0f, 1.0f, 0.5f);
    // A knob accepts only the plug-in's own float parameter class. The check throws std::bad_cast,
    // the error a reference dynamic_cast gives on a mismatch.
    EXPECT_THROW (FilmStripKnob (makeStrip (4, 4, 2), 2, foreign), std::bad_cast);
}

TEST_F (KnobFixture, ValueTextIsTheParametersOwnText)
{
    auto& wave = addKnob (makeStrip (8, 8, 11), 11, "TWAVE", true);
    auto& type = addKnob (makeStrip (8, 8, 7), 7, "TTYPE", false);

    for (const auto v : { 0.0, 0.3, 1.0 })
    {
        // Text comes from the parameter's getText with a maximum length of 2, for stepped and
        // continuous knobs alike.
        EXPECT_EQ (wave.getTextFromValue (v), parameter ("TWAVE").getText ((float) v, 2));
        EXPECT_EQ (type.getTextFromValue (v), parameter ("TTYPE").getText ((float) v, 2));
    }

    const auto text = type.getTextFromValue (1.0);
    // The text for the top value parses back to 1.0.
    EXPECT_NEAR (type.getValueFromText (text), 1.0, 1e-6);
}

TEST_F (KnobFixture, ValueBubbleAndTimerFollowTheMouse)
{
    auto& knob = addKnob (makeStrip (66, 66, 128), 128, "MIX", true);
    // The bubble is parented to the panel, not to the knob, so it can sit outside the knob's
    // bounds. It starts hidden.
    ASSERT_NE (knob.valueBubble, nullptr);
    EXPECT_EQ (knob.valueBubble->getParentComponent(), &panel);
    EXPECT_FALSE (knob.valueBubble->isVisible());

    using Event = std::function<void()>;
    const auto none = juce::ModifierKeys();
    // Builds a step that holds the given modifiers while the handler runs, so the knob sees the
    // same modifier keys the event carries.
    auto send = [&knob] (juce::ModifierKeys mods, std::function<void (const juce::MouseEvent&)> handler, int clicks = 1)
    {
        return [&knob, mods, handler, clicks]
        {
            ScopedModifiers scoped (mods);
            handler (mouseAt (knob, mods, clicks));
        };
    };

    struct Step { const char* what; Event event; bool visible; int timerMs; };
    // Read in order, the table expects this: entering shows the bubble and runs a 100 ms timer,
    // and leaving hides it and stops the timer. Releasing after leaving keeps it hidden on a 300
    // ms period. A shift double-click hides it and stops the timer. A right-click hides it but
    // leaves the timer running, and entering while the timer runs keeps it hidden until the mouse
    // has left once.
    const Step steps[] = {
        { "enter",                send (none, [&] (auto& e) { knob.mouseEnter (e); }),         true,  100 },
        { "exit",                 send (none, [&] (auto& e) { knob.mouseExit (e); }),          false, 0 },
        { "left press",           send (leftButton, [&] (auto& e) { knob.mouseDown (e); }),    true,  100 },
        { "drag",                 send (leftButton, [&] (auto& e) { knob.mouseDrag (e); }),    true,  100 },
        { "release keeps period", send (none, [&] (auto& e) { knob.mouseUp (e); }),            true,  100 },
        { "exit again",           send (none, [&] (auto& e) { knob.mouseExit (e); }),          false, 0 },
        { "release outside",      send (none, [&] (auto& e) { knob.mouseUp (e); }),            false, 300 },
        { "drag while running",   send (leftButton, [&] (auto& e) { knob.mouseDrag (e); }),    false, 300 },
        { "exit stops",           send (none, [&] (auto& e) { knob.mouseExit (e); }),          false, 0 },
        { "wheel",                [&] { knob.mouseWheelMove (mouseAt (knob), juce::MouseWheelDetails { 0.0f, 0.1f, false, false, false }); },
                                                                                                true,  100 },
        { "shift double-click",   send (shiftLeft, [&] (auto& e) { knob.mouseDoubleClick (e); }, 2), false, 0 },
        { "press shows again",    send (leftButton, [&] (auto& e) { knob.mouseDown (e); }),    true,  100 },
        { "right-click hides",    [&] { rightClick (knob); },                                  false, 100 },
        { "enter while running",  send (none, [&] (auto& e) { knob.mouseEnter (e); }),         false, 100 },
        { "exit",                 send (none, [&] (auto& e) { knob.mouseExit (e); }),          false, 0 },
        { "enter after leaving",  send (none, [&] (auto& e) { knob.mouseEnter (e); }),         true,  100 },
    };

    for (const auto& step : steps)
    {
        step.event();
        EXPECT_EQ (knob.valueBubble->isVisible(), step.visible) << step.what;
        EXPECT_EQ (knob.getBubbleTimerInterval(), step.timerMs) << step.what;
    }

    // Closes the lock menu that the right-click step left open.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (KnobFixture, HoverBubbleSitsAboveTheKnobAndTracksOutsideChanges)
{
    auto& knob = addKnob (makeStrip (186, 170, 128), 128, "TDEPTH", true);
    knob.setValue (0.25, juce::dontSendNotification);
    knob.mouseEnter (mouseAt (knob));

    auto& bubble = *knob.valueBubble;
    // Matches the text the parameter gives for 0.25 with a maximum length of 2.
    EXPECT_EQ (bubble.text, parameter ("TDEPTH").getText (0.25f, 2));
    // Centre above the knob's top edge, and horizontally within 2 px of the knob's centre.
    EXPECT_LT (bubble.getBounds().getCentreY(), knob.getY());
    EXPECT_NEAR (bubble.getBounds().getCentreX(), knob.getBounds().getCentreX(), 2);
    // The font comes from the look-and-feel's slider popup font, at a height of 24.
    EXPECT_EQ (bubble.font.getTypefacePtr(), lookAndFeel.getSliderPopupFont (knob).getTypefacePtr());
    EXPECT_EQ (bubble.font.getHeight(), 24.0f);

    // As the panel's refresh would set it from host automation: no notification, no event.
    knob.setValue (0.75, juce::dontSendNotification);
    const auto expected = parameter ("TDEPTH").getText (0.75f, 2);
    // Only the bubble's timer can notice a change made without notification, so this waits up to
    // 10 s for the text to follow.
    EXPECT_TRUE (runUntil ([&] { return bubble.text == expected; }, 10000));
    EXPECT_TRUE (bubble.isVisible());
}

TEST_F (KnobFixture, KnobWithoutBubblePassesEverythingOnAndNeverRunsItsTimer)
{
    // Without a bubble, every mouse event must still reach the slider, and none may start the
    // timer.
    auto& knob = addKnob (makeStrip (170, 170, 7), 7, "TTYPE", false);
    knob.mouseEnter (mouseAt (knob));
    {
        ScopedModifiers mods (leftButton);
        knob.mouseDown (mouseAt (knob, leftButton));
        knob.mouseDrag (mouseAt (knob, leftButton));
    }
    knob.mouseUp (mouseAt (knob));
    knob.mouseWheelMove (mouseAt (knob), juce::MouseWheelDetails { 0.0f, 0.1f, false, false, false });
    EXPECT_FALSE (knob.isBubbleTimerRunning());
}

TEST_F (KnobFixture, DoubleClickReturnsToDefaultUnlessShiftIsHeld)
{
    auto& knob = addKnob (makeStrip (66, 66, 128), 128, "OGAIN", true);
    const auto defaultValue = (double) parameter ("OGAIN").getDefaultValue();
    knob.setValue (0.9, juce::dontSendNotification);

    {
        ScopedModifiers mods (shiftLeft);
        // A shift double-click leaves the value untouched.
        knob.mouseDoubleClick (mouseAt (knob, shiftLeft, 2));
    }
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.9);

    {
        ScopedModifiers mods (leftButton);
        // A plain double-click returns the knob to the default that addKnob passed to
        // setDoubleClickReturnValue.
        knob.mouseDoubleClick (mouseAt (knob, leftButton, 2));
    }
    EXPECT_NEAR (knob.getValue(), defaultValue, 1e-9);
}

TEST_F (KnobFixture, PopupClickOpensLockMenuWithoutMovingTheKnob)
{
    auto& knob = addKnob (makeStrip (66, 66, 128), 128, "MIX", true);
    CountingListener listener;
    knob.addListener (&listener);
    knob.setValue (0.4, juce::dontSendNotification);

    // A right press is always a popup-menu click. A ctrl-left press is one only where the platform
    // treats it so.
    for (const auto mods : { rightButton, ctrlLeft })
    {
        {
            ScopedModifiers scoped (mods);
            knob.mouseDown (mouseAt (knob, mods));
        }
        // Ctrl-click counts as a popup-menu click where the platform says so (macOS).
        EXPECT_EQ (openMenuIn (panel) != nullptr, mods.isPopupMenu()) << "the menu opens inside the panel";
        juce::PopupMenu::dismissAllActiveMenus();
        runUntil ([this] { return openMenuIn (panel) == nullptr; });
    }

    // Where ctrl-click is not a popup click, it starts an ordinary drag, giving one drag start.
    // With no movement there is still no value change.
    EXPECT_EQ (listener.dragStarts, juce::ModifierKeys (ctrlLeft).isPopupMenu() ? 0 : 1);
    EXPECT_EQ (listener.valueChanges, 0);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.4);
    knob.removeListener (&listener);
}

TEST_F (KnobFixture, LockMenuLocksTogglesAndRequestsUnlockAll)
{
    auto& knob = addKnob (makeStrip (66, 66, 128), 128, "IGAIN", true);
    auto& other = addKnob (makeStrip (66, 66, 128), 128, "OGAIN", true);
    auto& param = parameter ("IGAIN");
    param.setLocked (false);

    // Finds the lock item by its ID. When the item is missing, it returns a default Item with
    // empty text and no tick, so the checks below fail.
    auto lockItem = [] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == FilmStripKnob::lockParameterItem)
                return it.getItem();

        return juce::PopupMenu::Item();
    };

    EXPECT_EQ (lockItem (knob.createLockMenu()).text, "Lock parameter");
    EXPECT_FALSE (lockItem (knob.createLockMenu()).isTicked);

    rightClick (knob);
    // Item 1 toggles the lock: the first choice locks the parameter and ticks the item, the second
    // unlocks it.
    chooseMenuItem (1);
    EXPECT_TRUE (param.isLocked());
    EXPECT_TRUE (lockItem (knob.createLockMenu()).isTicked);

    rightClick (knob);
    chooseMenuItem (1);
    EXPECT_FALSE (param.isLocked());

    param.setLocked (true);
    parameter ("OGAIN").setLocked (true);
    rightClick (other);
    // Item 2 only sets a request flag on the knob it was chosen from. The parameter's lock stays
    // as it is.
    chooseMenuItem (2);
    EXPECT_TRUE (other.unlockAllRequested);
    EXPECT_FALSE (knob.unlockAllRequested);
    EXPECT_TRUE (param.isLocked()) << "the panel's refresh applies the request";

    // Escape dismisses without any effect.
    rightClick (knob);
    auto* menu = openMenuIn (panel);
    ASSERT_NE (menu, nullptr);
    // Escape closes the menu with neither a lock change nor an unlock request.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runUntil ([this] { return openMenuIn (panel) == nullptr; });
    pumpMessages (20);
    EXPECT_TRUE (param.isLocked());
    EXPECT_FALSE (knob.unlockAllRequested);
}

TEST_F (KnobFixture, DestroyingTheKnobWithItsMenuOpenClosesItWithoutEffect)
{
    auto& knob = addKnob (makeStrip (66, 66, 128), 128, "MIX", true);
    auto& param = parameter ("MIX");
    param.setLocked (false);
    rightClick (knob);
    ASSERT_NE (openMenuIn (panel), nullptr);

    // Destroying the knob while its menu is open must close the menu, and no lock may be applied
    // afterwards.
    knobs.clear();
    pumpMessages (50);
    EXPECT_EQ (openMenuIn (panel), nullptr);
    EXPECT_FALSE (param.isLocked());

    // The menu callback with a null knob and the lock item does nothing and throws nothing.
    EXPECT_NO_THROW (zelvora::lockMenuCallback (FilmStripKnob::lockParameterItem, nullptr));
    EXPECT_FALSE (param.isLocked());
}

// The embedded strips are frame packs: knobs made from the same pack share its frames, and a
// frame is decoded only once a knob shows it, whichever knob that is.
TEST_F (KnobFixture, EmbeddedStripsGiveTheTablesFrameSizesAndDecodeOnlyShownFrames)
{
    struct Case { const char* data; int size; int frames; int width, height; };
    // Each embedded pack with its frame count and frame size.
    const Case cases[] = {
        { OrbifluxBinaryData::knob_tremolo_type_zip, OrbifluxBinaryData::knob_tremolo_type_zipSize, 7, 170, 170 },
        { OrbifluxBinaryData::knob_wave_zip, OrbifluxBinaryData::knob_wave_zipSize, 11, 187, 170 },
        { OrbifluxBinaryData::knob_large_zip, OrbifluxBinaryData::knob_large_zipSize, 128, 186, 170 },
        { OrbifluxBinaryData::knob_panner_type_zip, OrbifluxBinaryData::knob_panner_type_zipSize, 3, 186, 168 },
        { OrbifluxBinaryData::knob_small_zip, OrbifluxBinaryData::knob_small_zipSize, 128, 66, 66 },
    };

    for (const auto& c : cases)
    {
        // Two separate fromPack calls on the same data, to show that the frames are shared even
        // so.
        const auto pack = [&c] { return orbiflux::FilmStrip::fromPack (c.data, (size_t) c.size); };
        auto& first = addKnob (pack(), "MIX", false);
        auto& second = addKnob (pack(), "IGAIN", false);
        EXPECT_EQ (first.numFrames, c.frames);
        EXPECT_EQ (first.frameWidth, c.width);
        EXPECT_EQ (first.frameHeight, c.height);
        EXPECT_TRUE (first.filmStrip.sharesFramesWith (second.filmStrip)) << "one set of frames, shared";
        EXPECT_EQ (first.filmStrip.getNumDecodedFrames(), 0) << "nothing decoded before it is shown";

        first.setValue (1.0, juce::dontSendNotification);
        second.setValue (1.0, juce::dontSendNotification);
        // At least a tenth of the frame's pixels must be opaque, so a blank frame does not pass.
        EXPECT_GT (countOpaquePixels (render (first)), c.width * c.height / 10) << "the last frame is drawn";
        render (second);
        EXPECT_EQ (first.filmStrip.getNumDecodedFrames(), 1) << "only the frame shown, once for both knobs";

        first.setValue (0.0, juce::dontSendNotification);
        render (first);
        // The count is read through the second knob's strip and includes the frame first decoded
        // for the first knob, as the frames are shared.
        EXPECT_EQ (second.filmStrip.getNumDecodedFrames(), 2);
        // Removes this case's knobs, so the next case starts with an empty panel.
        knobs.clear();
    }

    // Not a pack: no strip, and a knob on it draws nothing.
    const char notAPack[] = "PK but not an archive";
    EXPECT_FALSE (orbiflux::FilmStrip::fromPack (notAPack, sizeof (notAPack)).isValid());
    // A valid PNG that is not a pack is refused as well.
    EXPECT_FALSE (orbiflux::FilmStrip::fromPack (OrbifluxBinaryData::background_png, (size_t) OrbifluxBinaryData::background_pngSize).isValid());
}

// In the scaled panel a knob copies its frame as drawn once at that scale instead of
// resampling it on every repaint: the pixels must be exactly those of drawing the frame through
// the panel's scale, at the editor's three window widths.
TEST_F (KnobFixture, ScaledKnobShowsThePixelsOfItsFrameDrawnThroughTheScale)
{
    // A pack with 128 frames, so the knob moves smoothly and 0.37 selects an interior frame.
    const auto strip = orbiflux::FilmStrip::fromPack (OrbifluxBinaryData::knob_large_zip, (size_t) OrbifluxBinaryData::knob_large_zipSize);
    auto& knob = addKnob (strip, "TDEPTH", false);
    juce::Component window;
    window.setSize (1440, 577);
    // The transform set below is applied to the panel inside this window, as the editor scales its
    // canvas.
    window.addAndMakeVisible (panel);

    // Corners on whole device pixels, and between them: at 0.75 the knob at x 458 starts
    // half-way into a pixel, at a third of the size a third of the way.
    for (const auto scale : { 640.0f / 1920.0f, 0.5f, 0.75f })
    for (const auto left : { 400, 458 })
    for (const auto value : { 0.0, 0.37, 1.0, 0.37 })
    {
        {
            panel.setTransform (juce::AffineTransform::scale (scale));
            knob.setTopLeftPosition (left, 472);
            SCOPED_TRACE (juce::String (scale) + " " + juce::String (left) + " " + juce::String (value));
            knob.setValue (value, juce::dontSendNotification);
            // Takes a snapshot of the whole window, so the comparison covers any pixel the knob
            // touches, not only its bounds.
            const auto shown = window.createComponentSnapshot (window.getLocalBounds());

            juce::Image expected (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::scale (scale));
                const auto frame = strip.getFrame (knob.getFrameIndex());
                // The reference draws the frame's source area straight through the same scale, at
                // the knob's position on the canvas.
                g.drawImage (frame.image, knob.getX(), knob.getY(), strip.getFrameWidth(), strip.getFrameHeight(),
                             frame.area.getX(), frame.area.getY(), frame.area.getWidth(), frame.area.getHeight());
            }

            int differing = 0;
            for (int y = 0; y < shown.getHeight(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                    differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

            // Every pixel must match exactly, with no tolerance.
            EXPECT_EQ (differing, 0);
            // Keeps two empty images from passing as equal.
            EXPECT_GT (countOpaquePixels (shown), 1000);
        }
    }

    // Detaches the fixture's panel from this local window before the window goes out of scope.
    window.removeChildComponent (&panel);
}

TEST_F (KnobFixture, ValueBubbleDrawsItsTextInARoundedBox)
{
    // The body, outline and text colours share an alpha of 0xd9, which the checks below use as
    // their threshold.
    lookAndFeel.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xd9313030));
    lookAndFeel.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xd9f6f3ed));
    lookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xd9f6f3ed));
    auto& knob = addKnob (makeStrip (186, 170, 128), 128, "TDEPTH", true);
    knob.setValue (0.7, juce::dontSendNotification);
    knob.mouseEnter (mouseAt (knob));

    auto& bubble = *knob.valueBubble;
    int contentW = 0, contentH = 0;
    bubble.getContentSize (contentW, contentH);
    // A content height of 38 for the 24-point text.
    EXPECT_EQ (contentH, 38);

    const auto image = render (bubble);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "room around the body, no arrow";
    const auto centre = image.getBounds().getCentre();
    // The translucent body (over the library's soft shadow).
    EXPECT_GE (image.getPixelAt (centre.x - contentW / 2 + 6, centre.y).getAlpha(), 0xd9) << "body beside the text";

    // Light text on the dark body: some pixels well above the body's brightness.
    int light = 0;
    // Scans the centre row: the text crosses it, and its light pixels stand well above the dark
    // body's brightness.
    for (int x = 0; x < image.getWidth(); ++x)
        light += image.getPixelAt (x, centre.y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (light, 4);
}

} // namespace orbiflux
