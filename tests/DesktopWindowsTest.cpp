// The editor on a real X display, as the X server sees it: when the editor opens, the only
// window of this process on the screen is the host's; the settings window appears when the
// user picks "Settings", whole (its content drawn, at its size), and is gone again when it is
// closed or the editor goes. These need a display: CTest runs them under
// scripts/with-display.sh (with a window manager) and under xvfb-run (without one); without a
// display they skip, unless ORBIFLUX_REQUIRE_DISPLAY is set.

#include "GuiTestSupport.h"
#include "X11Windows.h"
#include <functional>

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    const char* const hostWindowName = "Test Host";

    bool realDisplay()
    {
        const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        return name.isNotEmpty() && name != "unix:59000"
            && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    // A host's plug-in window: a titled top-level window holding the editor.
    struct HostWindow : juce::Component
    {
        explicit HostWindow (juce::Component& editor)
        {
            setName (hostWindowName);
            setOpaque (true);
            addAndMakeVisible (editor);
            setSize (editor.getWidth(), editor.getHeight());
            addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    juce::StringArray namesOf (const std::vector<x11test::ShownWindow>& windows)
    {
        juce::StringArray names;
        for (const auto& w : windows)
            names.add (w.name);
        return names;
    }

    // Lets the message loop run until the windows the server shows satisfy `done`, or for at
    // most ten seconds; then gives what the server shows.
    std::vector<x11test::ShownWindow> waitForWindows (x11test::Connection& x,
                                                      const std::function<bool (const juce::StringArray&)>& done)
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
        auto shown = x.windowsShownByThisProcess();

        while (! done (namesOf (shown)) && juce::Time::getMillisecondCounter() < giveUp)
        {
            pumpMessages (50);
            shown = x.windowsShownByThisProcess();
        }

        return shown;
    }

    const x11test::ShownWindow* find (const std::vector<x11test::ShownWindow>& windows, const juce::String& name)
    {
        for (const auto& w : windows)
            if (w.name == name)
                return &w;

        return nullptr;
    }

    struct DesktopWindows : ::testing::Test
    {
        void SetUp() override
        {
            if (! realDisplay())
            {
                if (juce::SystemStats::getEnvironmentVariable ("ORBIFLUX_REQUIRE_DISPLAY", {}).isNotEmpty())
                    FAIL() << "no X display, though this run asks for one";

                GTEST_SKIP() << "needs an X display: run under scripts/with-display.sh";
            }

            ASSERT_TRUE (x.isOpen());
        }

        x11test::Connection x;
    };
}

TEST_F (DesktopWindows, OpeningTheEditorShowsNoWindowButTheHosts)
{
    for (const auto width : { 960, 1440 })
    {
        SCOPED_TRACE (width);
        EditorFixture f;
        f.editor->setSize (width, width == 960 ? 385 : 577);
        HostWindow host (*f.editor);

        const auto shown = waitForWindows (x, [] (const auto& names) { return names.contains (hostWindowName); });
        ASSERT_NE (find (shown, hostWindowName), nullptr) << "the host's window never showed";

        // Long enough for any other window made with the editor to reach the screen.
        pumpMessages (500);
        EXPECT_EQ (namesOf (x.windowsShownByThisProcess()), juce::StringArray (hostWindowName));
    }
}

TEST_F (DesktopWindows, SettingsAppearsWholeWhenPickedAndGoesWhenClosed)
{
    EditorFixture f;
    HostWindow host (*f.editor);
    waitForWindows (x, [] (const auto& names) { return names.contains (hostWindowName); });

    const auto hasSettings = [] (const auto& names) { return names.contains ("Settings"); };
    const auto lacksSettings = [] (const auto& names) { return ! names.contains ("Settings"); };

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        f.panel().logoMenu.setSelectedId (5, juce::sendNotificationSync);
        const auto shown = waitForWindows (x, hasSettings);
        const auto* settings = find (shown, "Settings");
        ASSERT_NE (settings, nullptr) << "picking Settings shows no window";
        EXPECT_EQ (settings->width, 400);
        EXPECT_EQ (settings->height, 300);

        // Drawn: the content's own dark grey, not the window's bare grey background.
        juce::uint32 centre = 0;
        for (int i = 0; i < 100 && centre != 0x393a3c; ++i, pumpMessages (20))
            centre = x.pixelOf (settings->id, 200, 150);
        EXPECT_EQ (centre, 0x393a3cu) << "the settings window shows no content";

        // Round 0 closes it with "Cancel", round 1 with the window's close button.
        auto& window = *f.panel().settingsWindow;
        if (round == 0)
            click (window.settingsGUI.cancelButton);
        else
            window.documentWindow.closeButtonPressed();

        EXPECT_EQ (namesOf (waitForWindows (x, lacksSettings)), juce::StringArray (hostWindowName));
    }

    // Closing the editor with the settings window open takes it away too.
    f.panel().logoMenu.setSelectedId (5, juce::sendNotificationSync);
    waitForWindows (x, hasSettings);
    f.editor.reset();
    EXPECT_EQ (namesOf (waitForWindows (x, lacksSettings)), juce::StringArray (hostWindowName));
}

TEST_F (DesktopWindows, AVst3HostsWindowOfAnotherShapeShowsTheWholePanelCentred)
{
    // Ardour 7.3 sizes its plug-in window without asking the plug-in, and JUCE's VST3 wrapper
    // hands that size to the editor as it is: dragged shorter, 1300 x 446; taller, 1300 x 600.
    if (const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        screen == nullptr || screen->totalArea.getWidth() < widestHostWindow || screen->totalArea.getHeight() < tallestHostWindow)
        GTEST_SKIP() << "the screen is too small to read a 1300 x 600 window back whole";

    WrappedEditor vst3 (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_NE (vst3.editor, nullptr);
    auto& editor = *vst3.editor;
    HostWindow host (editor);
    const auto opened = waitForWindows (x, [] (const auto& names) { return names.contains (hostWindowName); });
    ASSERT_NE (find (opened, hostWindowName), nullptr) << "the host's window never showed";

    // The window as the server shows it, once it has the given size and `ready` holds for
    // it (at most ten seconds); an invalid picture when it never had that size.
    const auto showAt = [&] (int width, int height, const std::function<bool (const juce::Image&)>& ready)
    {
        host.setSize (width, height);
        editor.setBounds (host.getLocalBounds());
        juce::Image picture, previous;
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;

        do
        {
            pumpMessages (50);
            previous = picture;
            const auto windows = x.windowsShownByThisProcess();
            const auto* shown = find (windows, hostWindowName);

            if (shown != nullptr && shown->width == width && shown->height == height)
                picture = x.imageOf (shown->id, { width, height });
        }
        while ((! picture.isValid() || ! samePicture (previous, picture) || ! ready (picture))
               && juce::Time::getMillisecondCounter() < giveUp);

        return picture;
    };

    struct Imposed
    {
        int width, height;
        juce::Point<int> panelOrigin;
        int filledWidth, filledHeight;   // a window of the panel's own shape at the same scale
    };

    for (const auto& imposed : { Imposed { 1300, 446, { 94, 0 }, 1112, 446 }, Imposed { 1300, 600, { 0, 39 }, 1300, 521 } })
    {
        const auto size = juce::String (imposed.width) + "x" + juce::String (imposed.height);
        SCOPED_TRACE (size);

        const auto filled = showAt (imposed.filledWidth, imposed.filledHeight, panelFillsPicture);
        ASSERT_TRUE (filled.isValid()) << "the host's window never took the panel's shape";

        // Read back until the panel is drawn whole at its new place (ten seconds at most: a
        // loaded machine can take a few frames), then checked.
        const auto shown = showAt (imposed.width, imposed.height, [&] (const juce::Image& p)
                                   { return panelShownWhole (p, imposed.panelOrigin, filled, bottomRowCentres(), orbiflux::layout::darkPanelColour); });
        ASSERT_TRUE (shown.isValid()) << "the host's window never took the host's size";

        savePictureIfAsked (shown, "vst3-window-" + size);
        expectPanelShownWhole (shown, imposed.panelOrigin, filled, bottomRowCentres(), orbiflux::layout::darkPanelColour);
    }
}

} // namespace orbiflux
