// The panel's controls against the processor: knob drags as host gestures, LINK routing,
// the switches, and the 50 ms refresh that pulls every value back into the controls.

#include "GuiTestSupport.h"

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    // What the host hears from the processor.
    struct HostLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.add (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.add (index); }

        juce::Array<int> changed, begins, ends;
    };

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt, bool dragged)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, dragged);
    }

    // A left-button drag upwards over a knob, as the mouse delivers it.
    void dragUpwards (juce::Slider& knob, int steps)
    {
        const juce::Point<float> start (40.0f, 60.0f);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown (mouseAt (knob, start, start, false));

        for (int i = 1; i <= steps; ++i)
            knob.mouseDrag (mouseAt (knob, start.translated (0.0f, -4.0f * (float) i), start, true));

        knob.mouseUp (mouseAt (knob, start.translated (0.0f, -4.0f * (float) steps), start, true));
        juce::ModifierKeys::currentModifiers = {};
    }
}

// One upward drag of ten steps must bring exactly one begin and one end, both for TDEPTH. It must
// also raise TDEPTH's value and report changes for no other index.
TEST (PanelControls, AKnobDragIsOneGestureAndMarksThePresetModified)
{
    EditorFixture f;
    HostLog host;
    f.processor->addListener (&host);
    // The normalized value is taken before the drag, so the increase can be checked without
    // knowing the parameter's default.
    const float before = f.parameter (TDEPTH).getValue();

    dragUpwards (*f.panel().tremAmountSlider, 10);

    // Begins and ends are compared as whole arrays, so a second gesture, or a gesture on another
    // index, fails the test.
    EXPECT_EQ (host.begins, juce::Array<int> ({ TDEPTH }));
    EXPECT_EQ (host.ends, juce::Array<int> ({ TDEPTH }));
    EXPECT_GT (f.parameter (TDEPTH).getValue(), before);
    EXPECT_FALSE (host.changed.isEmpty());
    for (auto index : host.changed)
        EXPECT_EQ (index, TDEPTH);

    // The drag sets presetModified directly, but the box's trailing "*" only shows after
    // pumpMessages. The label therefore changes through the message loop, not during the drag.
    EXPECT_TRUE (f.processor->pluginSettings->presetModified);
    pumpMessages();
    EXPECT_TRUE (f.presetBox().getText().endsWith ("*"));

    // A knob that the refresh moves tells the host nothing.
    host.changed.clear();
    // setValue does not go through setValueNotifyingHost, so the parameter alone tells the host
    // nothing. Any entry in host.changed after the refresh would then come from the knob being
    // moved.
    f.parameter (TFREQ).setValue (0.8f);
    f.panel().refreshGUI();
    // The expected value is the float 0.8f widened to double, not the literal 0.8. The knob must
    // show exactly what the parameter holds.
    EXPECT_EQ (f.panel().tremRateSlider->getValue(), (double) 0.8f);
    EXPECT_TRUE (host.changed.isEmpty());

    // host is declared after f, so it is destroyed first; it has to leave the processor's
    // listeners before then.
    f.processor->removeListener (&host);
}

// With zero steps only a press and a release reach the knob, and the value stays put. Pressing the
// knob alone is enough to mark the preset modified.
TEST (PanelControls, AKnobDragStartMarksThePresetModifiedEvenWithoutAChange)
{
    EditorFixture f;
    dragUpwards (*f.panel().mixSlider, 0);
    EXPECT_TRUE (f.processor->pluginSettings->presetModified);
}

TEST (PanelControls, LinkRoutesThePannerRateAndAmountKnobsToTheTremolo)
{
    // knob is a function rather than a pointer because each pass builds a new fixture and panel.
    // driven is the index the knob must set; untouched is the index it must leave alone.
    struct Route { bool linked; juce::Slider* (*knob) (zelvora::QV_Orbiflux_Window&); int driven; int untouched; };
    // Without LINK the pan knobs set PFREQ and PDEPTH. With LINK the same two knobs set TFREQ and
    // TDEPTH, and the pan parameters keep their values.
    const Route routes[] = {
        { false, [] (zelvora::QV_Orbiflux_Window& p) -> juce::Slider* { return p.panRateSlider.get(); },   PFREQ,  TFREQ },
        { false, [] (zelvora::QV_Orbiflux_Window& p) -> juce::Slider* { return p.panAmountSlider.get(); }, PDEPTH, TDEPTH },
        { true,  [] (zelvora::QV_Orbiflux_Window& p) -> juce::Slider* { return p.panRateSlider.get(); },   TFREQ,  PFREQ },
        { true,  [] (zelvora::QV_Orbiflux_Window& p) -> juce::Slider* { return p.panAmountSlider.get(); }, TDEPTH, PDEPTH },
    };

    for (const auto& r : routes)
    {
        // Each route gets a fresh fixture, so no value set by an earlier route carries over.
        EditorFixture f;
        // LINK is switched by writing linkEnabled on the processor, not through the LINK parameter
        // or its button.
        f.processor->linkEnabled = r.linked;
        const float untouchedBefore = f.parameter (r.untouched).getValue();

        // sendNotificationSync runs the knob's listeners before setValue returns, so the parameter
        // can be read on the next line without pumping messages. The double 0.7 narrows to exactly
        // 0.7f.
        r.knob (f.panel())->setValue (0.7, juce::sendNotificationSync);
        EXPECT_EQ (f.parameter (r.driven).getValue(), 0.7f);
        EXPECT_EQ (f.parameter (r.untouched).getValue(), untouchedBefore);

        // The refresh shows on the knob what it drives.
        f.parameter (r.driven).setValue (0.3f);
        // When linked, the pan knob shows the tremolo parameter it drives. After TFREQ is set to
        // 0.3, for example, panRateSlider reads 0.3f.
        f.panel().refreshGUI();
        EXPECT_EQ (r.knob (f.panel())->getValue(), (double) 0.3f);
    }
}

// Each click on SYNC and LINK opens and closes a gesture of its own. The HQ click changes its
// parameter with none, so both logs hold SYNC then LINK and nothing else.
TEST (PanelControls, SwitchesSetTheirParametersWithAGestureAndHqWithout)
{
    EditorFixture f;
    HostLog host;
    f.processor->addListener (&host);

    click (f.panel().syncButton);
    click (f.panel().linkButton);
    click (*f.panel().hqButton);
    EXPECT_EQ (f.parameter (SYNC).getValue(), 1.0f);
    EXPECT_EQ (f.parameter (LINK).getValue(), 1.0f);
    EXPECT_EQ (f.parameter (HQ).getValue(), 1.0f);
    EXPECT_EQ (host.begins, juce::Array<int> ({ SYNC, LINK }));
    EXPECT_EQ (host.ends, juce::Array<int> ({ SYNC, LINK }));

    // A second click on a switch brings its parameter back from 1 to 0.
    click (*f.panel().hqButton);
    click (f.panel().syncButton);
    EXPECT_EQ (f.parameter (HQ).getValue(), 0.0f);
    EXPECT_EQ (f.parameter (SYNC).getValue(), 0.0f);

    // The HQ button shows on from one half up.
    for (auto [value, on] : { std::pair<float, bool> { 0.5f, true }, { 0.49f, false }, { 1.0f, true }, { 0.0f, false } })
    {
        // The pairs straddle the threshold from both sides: 0.5 shows on and 0.49 shows off, so
        // the test is "at least one half".
        f.parameter (HQ).setValue (value);
        f.panel().refreshGUI();
        EXPECT_EQ (f.panel().hqButton->getToggleState(), on) << value;
    }

    f.processor->removeListener (&host);
}

// Every parameter is set through setValueNotifyingHost to 1, then 0, then 0.5. After each set, a
// single refresh must carry the value onto its control.
TEST (PanelControls, HostAutomationOfEveryParameterShowsAfterTheNextRefresh)
{
    EditorFixture f;
    auto& p = f.panel();

    // shown reads the control back as a double. Switches read 1.0 when on and 0.0 when off, so
    // they compare like knobs.
    struct Shown { int parameter; std::function<double()> shown; };
    const Shown controls[] = {
        { TTYPE,  [&] { return p.tremModeSlider->getValue(); } },
        { TWAVE,  [&] { return p.tremLfoSlider->getValue(); } },
        { TFREQ,  [&] { return p.tremRateSlider->getValue(); } },
        { TDEPTH, [&] { return p.tremAmountSlider->getValue(); } },
        { PTYPE,  [&] { return p.panModeSlider->getValue(); } },
        { PWAVE,  [&] { return p.panLfoSlider->getValue(); } },
        { PFREQ,  [&] { return p.panRateSlider->getValue(); } },
        { PDEPTH, [&] { return p.panAmountSlider->getValue(); } },
        { SYNC,   [&] { return p.syncButton.getToggleState() ? 1.0 : 0.0; } },
        { LINK,   [&] { return p.linkButton.getToggleState() ? 1.0 : 0.0; } },
        { MIX,    [&] { return p.mixSlider->getValue(); } },
        { HQ,     [&] { return p.hqButton->getToggleState() ? 1.0 : 0.0; } },
        { IGAIN,  [&] { return p.inGainSlider->getValue(); } },
        { OGAIN,  [&] { return p.outGainSlider->getValue(); } },
    };

    // Each target differs from the one before it, so every pass really moves every control.
    for (const float target : { 1.0f, 0.0f, 0.5f })
    {
        for (const auto& c : controls)
        {
            // The parameter's name, cut to 32 characters, labels any failure inside this pass.
            SCOPED_TRACE (f.parameter (c.parameter).getName (32));
            f.parameter (c.parameter).setValueNotifyingHost (target);
            p.refreshGUI();

            const bool isSwitch = c.parameter == SYNC || c.parameter == LINK || c.parameter == HQ;
            // The four stepped controls are the mode and LFO selectors. They snap the value onto
            // their interval, hence the tolerance instead of an exact match.
            const bool isStepped = c.parameter == TTYPE || c.parameter == TWAVE || c.parameter == PTYPE || c.parameter == PWAVE;

            // Any nonzero target must show a switch as on. For example, 0.5 reads 1.0, which
            // agrees with HQ's threshold of one half.
            if (isSwitch)
                EXPECT_EQ (c.shown(), target == 0.0f ? 0.0 : 1.0);
            else if (isStepped)
                EXPECT_NEAR (c.shown(), (double) target, 0.06);   // snapped onto the knob's steps
            else
                EXPECT_EQ (c.shown(), (double) target);
        }
    }
}

// Every knob's parameter is locked. Then one knob's unlockAllRequested is set, and the next
// refresh must clear every lock and every knob's flag.
TEST (PanelControls, UnlockAllOnAnyKnobUnlocksEveryKnobParameterAtTheNextRefresh)
{
    EditorFixture f;
    auto& knobs = f.panel().knobs;
    // Asserting the count also keeps knobs[7] in range.
    ASSERT_EQ (knobs.size(), 11);

    for (auto* knob : knobs)
        knob->parameter->setLocked (true);

    // Setting the flag alone unlocks nothing; it only takes effect in refreshGUI.
    knobs[7]->unlockAllRequested = true;
    f.panel().refreshGUI();

    for (auto* knob : knobs)
    {
        EXPECT_FALSE (knob->parameter->isLocked()) << knob->getName();
        EXPECT_FALSE (knob->unlockAllRequested);
    }
}

TEST (PanelControls, ScopeTrailKeepsTheSixteenNewestPointsAndShowsOnTheFirstTick)
{
    EditorFixture f;
    // The editor is built again, so the test starts from a panel whose scope is hidden.
    f.editor.reset();
    f.openEditor (false);
    auto& scope = *f.panel().xyScope;
    EXPECT_FALSE (scope.isVisible());

    // Twenty ticks move x from 0 to 0.95 in steps of 0.05, with y held at -1. A trail of 16 keeps
    // ticks 19 down to 4, newest first, and ticks 0 to 3 are dropped.
    for (int tick = 0; tick < 20; ++tick)
    {
        f.processor->dsp.scopeX = (float) tick / 20.0f;
        f.processor->dsp.scopeY = -1.0f;
        f.panel().refreshGUI();
        EXPECT_TRUE (scope.isVisible());
    }

    ASSERT_EQ (scope.trail.size(), 16);
    // Worked out in single precision, kept in double.
    EXPECT_EQ (scope.trail[0], juce::Point<double> ((double) ((19.0f / 20.0f) * 150.0f + 150.0f), 0.0));
    // The oldest point kept is tick 4: 0.2 * 150 + 150 = 180.
    EXPECT_EQ (scope.trail[15].x, (double) ((4.0f / 20.0f) * 150.0f + 150.0f));

    // While the about box is open the scope is not brought up.
    f.editor.reset();
    f.openEditor (false);
    // The about box is shown before the first refresh. That refresh must then leave the scope
    // hidden.
    f.panel().aboutBox.setVisible (true);
    f.panel().refreshGUI();
    EXPECT_FALSE (f.panel().xyScope->isVisible());
}

// refreshPresetOnFirstTick is set only when the processor was created less than 500 before the
// panel. Ages 0 and 420 give true; 500 and 5000 give false.
TEST (PanelControls, FirstTickSyncsThePresetOnlyForAPanelBuiltRightAfterTheProcessor)
{
    EditorFixture f;

    struct Age { juce::uint32 ms; bool expected; };
    // Building the editor itself takes a few milliseconds: the ages stay clear of 500 by that.
    for (auto age : { Age { 0, true }, Age { 420, true }, Age { 500, false }, Age { 5000, false } })
    {
        SCOPED_TRACE ((int) age.ms);
        f.editor.reset();
        // Unsigned arithmetic keeps this right across a wrap of the counter.
        f.processor->creationTimeMs = juce::Time::getMillisecondCounter() - age.ms;
        f.openEditor (false);
        EXPECT_EQ (f.panel().refreshPresetOnFirstTick, age.expected);
    }

    // The first tick labels the box anew: the host restored a session meanwhile.
    f.editor.reset();
    // The creation time is now, so this panel falls inside the window and its flag is set.
    f.processor->creationTimeMs = juce::Time::getMillisecondCounter();
    f.openEditor (false);
    // The name is set after the panel exists, as a session restore would set it. The first refresh
    // must then select "Deep" at index 2, write 2 into currentPresetIndex and clear the flag.
    f.processor->setCurrentPresetName ("Deep");
    f.panel().refreshGUI();
    // The box's text only changes once the message loop runs.
    pumpMessages();
    EXPECT_FALSE (f.panel().refreshPresetOnFirstTick);
    EXPECT_EQ (f.presetBox().currentIndex, 2);
    EXPECT_EQ (f.presetBox().getText(), "Deep");
    EXPECT_EQ (f.processor->currentPresetIndex.load(), 2.0f);
}

// syncPresetDisplay only labels. A listed name selects its index and stores that index on the
// processor. An empty or unknown name gives index -1 and an empty box, or "Default*" once
// modified.
TEST (PanelControls, PresetDisplayNamesOnlyAListedPresetOfTheProcessorsName)
{
    // What the processor holds after a host restored a state, and what the editor then shows.
    struct Case
    {
        const char* name;
        bool modified;
        int index;
        const char* shown;
    };

    const Case cases[] = {
        { "Deep", false, 2, "Deep" },
        { "Deep", true, 2, "Deep*" },
        { "", false, -1, "" },                            // saved without a preset: "Default"
        { "", true, -1, "Default*" },
        { "From another machine", false, -1, "" },         // no preset of that name here
        { "From another machine", true, -1, "Default*" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.modified ? " modified" : ""));
        EditorFixture f;
        // Starting at 0 makes it visible when the sync writes -1 or 2.
        f.processor->currentPresetIndex = 0.0f;
        f.processor->setCurrentPresetName (c.name);
        f.processor->pluginSettings->presetModified = c.modified;
        f.panel().syncPresetDisplay();
        pumpMessages();

        EXPECT_EQ (f.presetBox().currentIndex, c.index);
        EXPECT_EQ (f.processor->currentPresetIndex.load(), (float) c.index);
        EXPECT_EQ (f.presetBox().getText(), juce::String (c.shown));
        // The processor's preset name must stay unchanged, so labelling loads no preset.
        EXPECT_EQ (f.processor->getCurrentPresetName(), c.name) << "labelling loads nothing";
    }
}

// The logo menu as the user sees it: each item's id and text, the lines between its groups and
// its two submenus, in order.
TEST (PanelControls, LogoMenuShowsItsItemsInOrder)
{
    EditorFixture f;

    // The std::function lets the lambda call itself for submenus. A separator becomes "-", a
    // submenu becomes its text with its entries in brackets, and any other item becomes its id and
    // text.
    std::function<juce::String (const juce::PopupMenu&)> describe = [&describe] (const juce::PopupMenu& menu)
    {
        juce::StringArray entries;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                entries.add ("-");
            else if (item.subMenu != nullptr)
                entries.add (item.text + " [" + describe (*item.subMenu) + "]");
            else
                entries.add (juce::String (item.itemID) + " " + item.text);
        }

        return entries.joinIntoString (", ");
    };

    // The whole menu is compared as one string, so any change of order, id, text, separator or
    // nesting fails.
    EXPECT_EQ (describe (*f.panel().logoMenu.getRootMenu()),
               "1 Visit Zelvora Website, 2 Open Online Manual, -, "
               "Zelvora Online [100 Zelvora YouTube, 101 Facebook Page, 102 Facebook User Group, 103 Zelvora User Area], -, "
               "4 About, -, 5 Settings, -, Size [203 Small, 204 Default, 205 Big]");
}

TEST (PanelControls, LogoMenuLinksLeadToTheMakersOwnSite)
{
    // linkAddressFor is static and needs no panel. Each link id gives an https address on one
    // fixed domain.
    for (int id : { 1, 2, 100, 101, 102, 103 })
    {
        const juce::URL url (zelvora::QV_Orbiflux_Window::linkAddressFor (id));
        EXPECT_EQ (url.getScheme(), "https") << id;
        EXPECT_EQ (url.getDomain(), "www.zelvora.com") << id;
    }

    // Non-link ids give an empty address. These include 4 (About), 5 (Settings), the size item 203
    // and ids the menu does not have.
    for (int id : { 0, 3, 4, 5, 203, 999 })
        EXPECT_TRUE (zelvora::QV_Orbiflux_Window::linkAddressFor (id).isEmpty()) << id;

    EditorFixture f;
    // After the choice is handled, the selection goes back to 0, so picking the same item again
    // still counts as a change.
    f.panel().logoMenu.setSelectedId (4, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_TRUE (f.panel().aboutBox.isVisible());
    EXPECT_EQ (f.panel().logoMenu.getSelectedId(), 0);

    // A link item hands its address to the desktop, once per choice.
    LaunchRecorder desktop;
    f.panel().logoMenu.setSelectedId (100, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (desktop.opened, juce::StringArray { zelvora::QV_Orbiflux_Window::linkAddressFor (100) });
}

// The settings window exists only once the user has picked "Settings": made then, with the
// settings as they are at that moment, and the same window (with what it holds) every later time.
TEST (PanelControls, SettingsWindowIsMadeWhenFirstPickedAndKept)
{
    EditorFixture f;
    auto& panel = f.panel();
    // No settings window exists until Settings (id 5) is chosen.
    EXPECT_EQ (panel.settingsWindow, nullptr);

    // guiSizeSaved is set before the first pick, so the new window must read it as on.
    f.processor->pluginSettings->guiSizeSaved = true;
    panel.logoMenu.setSelectedId (5, juce::sendNotificationSync);
    pumpMessages();

    ASSERT_NE (panel.settingsWindow, nullptr);
    auto* window = panel.settingsWindow.get();
    EXPECT_TRUE (window->documentWindow.isVisible());
    EXPECT_EQ (window->documentWindow.getContentComponent(), &window->settingsGUI);
    EXPECT_TRUE (window->settingsGUI.guiSizeToggle.getToggleState());
    // The settings content shows the presets row and hides the samples row.
    EXPECT_TRUE (window->settingsGUI.presetsRow.isVisible());
    EXPECT_FALSE (window->settingsGUI.samplesRow.isVisible());
    EXPECT_EQ (panel.logoMenu.getSelectedId(), 0);

    // Cancel hides the window but keeps it in settingsWindow.
    click (window->settingsGUI.cancelButton);
    EXPECT_FALSE (window->documentWindow.isVisible());
    // guiSizeSaved is cleared before the second pick. The toggle still reads on, which shows the
    // window is reused and not filled in anew.
    f.processor->pluginSettings->guiSizeSaved = false;
    panel.logoMenu.setSelectedId (5, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (panel.settingsWindow.get(), window);
    EXPECT_TRUE (window->documentWindow.isVisible());
    EXPECT_TRUE (window->settingsGUI.guiSizeToggle.getToggleState()) << "it shows what it held";
}

TEST (PanelControls, BellSitsAboveTheCanvasAndTakesTheNewsOncePerPanel)
{
    EditorFixture f;
    auto& news = f.processor->newsfeedProcessor;

    // Up to 100 rounds of pumpMessages (20) give the news object time to become ready.
    for (int i = 0; i < 100 && ! news.ready; ++i)
        pumpMessages (20);

    ASSERT_TRUE (news.ready) << "the news timer finishes even without a news service";

    // A fresh panel, with news waiting for it.
    f.editor.reset();
    NewsItem first, second;
    first.id = 7;
    first.title = "First";
    second.id = 8;
    second.title = "Second";
    news.items = { first, second };
    news.unreadCount = 2;
    news.hasUnread = false;
    f.openEditor (false);

    auto& panel = f.panel();
    auto& bell = *panel.newsButton;
    EXPECT_TRUE (bell.isVisible());
    // A y of -6 puts the bell partly above the canvas's top edge.
    EXPECT_EQ (bell.getBounds(), juce::Rectangle<int> (1327, -6, 80, 80));
    EXPECT_EQ (bell.helpText, "News");
    EXPECT_TRUE (bell.helpEnabled);
    EXPECT_EQ (bell.bubbleParent, &panel);
    EXPECT_EQ (bell.iconSize, 24);

    // The first refresh hands the items and the count to the bell and sets newsHandedOver.
    panel.refreshGUI();
    EXPECT_TRUE (panel.newsHandedOver);
    ASSERT_EQ (bell.items.size(), 2);
    EXPECT_EQ (bell.items[1].title, "Second");
    EXPECT_EQ (bell.notification.unreadCount, 2);

    // Handed over once: later changes wait for the next editor.
    news.unreadCount = 5;
    // After the handover a new count stays on the news object; the badge keeps 2.
    panel.refreshGUI();
    EXPECT_EQ (bell.notification.unreadCount, 2);

    // Once the menu has been seen, the badge follows the news object's count.
    EXPECT_FALSE (panel.newsSaved);
    // readFlag set to true stands for the menu having been opened. The next refresh sets
    // newsSaved, and from then on the badge follows the count, here 5.
    bell.readFlag = true;
    panel.refreshGUI();
    EXPECT_TRUE (panel.newsSaved);
    EXPECT_EQ (bell.notification.unreadCount, 5);
}

} // namespace orbiflux
