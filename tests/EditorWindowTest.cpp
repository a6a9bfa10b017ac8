// The plug-in window: its sizes, the one transform that scales the panel, the corner handle,
// the size items of the logo menu, and the size kept in the settings.

#include "GuiTestSupport.h"

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    // Where the panel's 1920 x 770 canvas shows inside the editor.
    juce::Rectangle<float> shownPanelArea (OrbifluxAudioProcessorEditor& editor)
    {
        return juce::Rectangle<float> (0.0f, 0.0f, 1920.0f, 770.0f).transformedBy (editor.mainPanel->getTransform());
    }

    float panelScale (OrbifluxAudioProcessorEditor& editor)
    {
        const auto t = editor.mainPanel->getTransform();
        EXPECT_EQ (t.mat01, 0.0f);
        EXPECT_EQ (t.mat10, 0.0f);
        EXPECT_EQ (t.mat02, 0.0f);
        EXPECT_EQ (t.mat12, 0.0f);
        EXPECT_EQ (t.mat00, t.mat11);
        return t.mat00;
    }

    struct SizeCase
    {
        int width, height;
        float scale;
        int logoMenuItem;
    };

    const SizeCase sizeCases[] = {
        { 640, 256, 0.33333334f, 203 },
        { 960, 385, 0.5f, 204 },
        { 1440, 577, 0.75f, 205 },
    };
}

TEST (EditorWindow, CreateEditorBuildsTheScaledPanelAtTheDefaultSize)
{
    EditorFixture f;

    EXPECT_TRUE (f.processor->hasEditor());
    ASSERT_NE (f.editor, nullptr);
    EXPECT_EQ (f.editor->getWidth(), 960);
    EXPECT_EQ (f.editor->getHeight(), 385);
    EXPECT_EQ (f.panel().getBounds(), juce::Rectangle<int> (0, 0, 1920, 770));
    EXPECT_EQ (panelScale (*f.editor), 0.5f);
    EXPECT_TRUE (f.editor->isTimerRunning());
    EXPECT_EQ (f.editor->getTimerInterval(), 50);

    // Host resizing is on; JUCE's own corner is never made.
    EXPECT_TRUE (f.editor->isResizable());
    EXPECT_EQ (f.editor->resizableCorner, nullptr);

    auto* constrainer = f.editor->getConstrainer();
    ASSERT_EQ (constrainer, &f.editor->sizeConstrainer);
    EXPECT_EQ (constrainer->getMinimumWidth(), 640);
    EXPECT_EQ (constrainer->getMinimumHeight(), 256);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1440);
    EXPECT_EQ (constrainer->getMaximumHeight(), 577);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 2.49350643157959);
}

TEST (EditorWindow, EverySizeScalesThePanelByOneTransformAndIsKeptInTheProcessor)
{
    EditorFixture f;
    const auto panelBounds = f.panel().getBounds();

    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE (c.width);
        f.editor->setSize (c.width, c.height);

        EXPECT_EQ (panelScale (*f.editor), c.scale);
        EXPECT_EQ (f.panel().getBounds(), panelBounds) << "the panel is never laid out again";
        EXPECT_EQ (f.editor->cornerResizer->getBounds(), juce::Rectangle<int> (c.width - 20, c.height - 20, 20, 20));
        EXPECT_EQ (f.processor->editorWidth.load(), c.width);
        EXPECT_EQ (f.processor->editorHeight.load(), c.height);
    }
}

TEST (EditorWindow, SizeItemsOfTheLogoMenuResizeTheEditorAndLeaveNothingSelected)
{
    EditorFixture f;

    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE (c.logoMenuItem);
        f.editor->setSize (c.width == 960 ? 640 : 960, c.width == 960 ? 256 : 385);
        f.panel().logoMenu.setSelectedId (c.logoMenuItem, juce::sendNotificationSync);
        pumpMessages();

        EXPECT_EQ (f.editor->getWidth(), c.width);
        EXPECT_EQ (f.editor->getHeight(), c.height);
        EXPECT_EQ (panelScale (*f.editor), c.scale);
        EXPECT_EQ (f.panel().logoMenu.getSelectedId(), 0);
    }
}

TEST (EditorWindow, CornerHandleShowsOnlyUnderThePointerAndDoubleClickRestoresTheDefaultSize)
{
    EditorFixture f;
    auto& corner = *f.editor->cornerResizer;
    EXPECT_EQ (corner.getAlpha(), 0.0f);
    EXPECT_TRUE (corner.isVisible());
    EXPECT_EQ (corner.resetWidth, 960);
    EXPECT_EQ (corner.resetHeight, 385);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &corner, &corner,
                                  juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);

    corner.mouseEnter (event);
    EXPECT_EQ (corner.getAlpha(), 1.0f);
    corner.mouseExit (event);
    EXPECT_EQ (corner.getAlpha(), 0.0f);

    for (const auto& c : sizeCases)
    {
        f.editor->setBounds (30, 40, c.width, c.height);
        corner.mouseDoubleClick (event);
        EXPECT_EQ (f.editor->getBounds(), juce::Rectangle<int> (30, 40, 960, 385));
        EXPECT_EQ (panelScale (*f.editor), 0.5f);
    }
}

TEST (EditorWindow, NewEditorTakesTheProcessorsLastSizeUnlessTheSettingsKeepOne)
{
    EditorFixture f;
    f.editor->setSize (1440, 577);
    f.editor.reset();

    f.openEditor();
    EXPECT_EQ (f.editor->getBounds().getWidth(), 1440) << "the last editor's size";
    EXPECT_EQ (f.editor->getHeight(), 577);
    f.editor.reset();

    // A kept size is taken as it stands, even outside the limits.
    auto& settings = *f.processor->pluginSettings;
    settings.guiSizeSaved = true;
    settings.savedWidth = 2000;
    settings.savedHeight = 802;
    f.openEditor();
    EXPECT_EQ (f.editor->getWidth(), 2000);
    EXPECT_EQ (f.editor->getHeight(), 802);

    // Closing keeps the size and rewrites the settings file, every time.
    f.editor->setSize (640, 256);
    f.tree.settingsFile().deleteFile();
    f.editor.reset();
    EXPECT_EQ (settings.savedWidth, 640);
    EXPECT_EQ (settings.savedHeight, 256);
    ASSERT_TRUE (f.tree.settingsFile().existsAsFile());
    EXPECT_TRUE (f.tree.settingsFile().loadFileAsString().contains ("640"));
}

TEST (EditorWindow, WithoutAKeptSizeClosingTheEditorWritesNoSettings)
{
    EditorFixture f;
    f.tree.settingsFile().deleteFile();
    f.editor->setSize (1440, 577);
    f.editor.reset();

    EXPECT_FALSE (f.tree.settingsFile().exists());
}

TEST (EditorWindow, UnderTheLv2WrapperThePanelFitsWhateverWindowTheHostGives)
{
    // JUCE's LV2 wrapper sizes the editor to the host's window and paints black around a
    // smaller one: the editor takes the window's size, and the panel the largest size of its
    // ratio and limits that fits, centred on the panel's colour.
    WrappedEditor lv2 (juce::AudioProcessor::wrapperType_LV2);
    auto& editor = lv2.editor;
    auto& processor = lv2.processor;
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isResizable());

    struct Offer
    {
        int width, height;
        juce::Rectangle<int> editorBounds;
        juce::Rectangle<float> panelArea;
    };

    const Offer offers[] = {
        { 960, 385, { 0, 0, 960, 385 }, { 0.0f, 0.0f, 960.0f, 385.0f } },
        { 1300, 650, { 0, 0, 1300, 650 }, { 0.0f, 64.0f, 1300.0f, 521.4583f } },     // taller than the ratio
        { 1400, 420, { 0, 0, 1400, 420 }, { 176.0f, 0.0f, 1047.2727f, 420.0f } },    // wider
        { 2400, 1200, { 0, 0, 2400, 1200 }, { 480.0f, 311.0f, 1440.0f, 577.5f } },   // beyond the largest size
        { 500, 200, { 0, 0, 640, 256 }, { 0.0f, 0.0f, 640.0f, 256.66666f } },        // below the smallest
    };

    for (const auto& offer : offers)
    {
        SCOPED_TRACE (juce::String (offer.width) + " x " + juce::String (offer.height));
        editor->setBoundsConstrained ({ offer.width, offer.height });

        EXPECT_EQ (editor->getBounds(), offer.editorBounds);
        const auto area = editor->mainPanel->getBoundsInParent().toFloat();
        const auto shown = shownPanelArea (*editor);
        EXPECT_NEAR (shown.getX(), offer.panelArea.getX(), 1.0f) << area.toString();
        EXPECT_NEAR (shown.getY(), offer.panelArea.getY(), 1.0f);
        EXPECT_NEAR (shown.getWidth(), offer.panelArea.getWidth(), 1.0f);
        EXPECT_NEAR (shown.getHeight(), offer.panelArea.getHeight(), 1.0f);

        // The state keeps the panel's size, which a reopened window takes as it stands.
        EXPECT_NEAR (processor->editorWidth.load(), offer.panelArea.getWidth(), 1.0f);
        EXPECT_NEAR (processor->editorHeight.load(), offer.panelArea.getHeight(), 1.0f);
    }

    // The corner handle keeps the fixed ratio.
    EXPECT_EQ (editor->cornerResizer->getBounds().getBottomRight(), editor->getLocalBounds().getBottomRight());
}

TEST (EditorWindow, UnderTheVst3WrapperThePanelFitsAWindowTheHostImposes)
{
    // JUCE's VST3 wrapper gives the editor the host's window size as it is (setBounds); only
    // hosts that ask the plug-in first get the fixed ratio, so Ardour's window, dragged
    // shorter or taller, reaches the editor in any shape.
    WrappedEditor vst3 (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_NE (vst3.editor, nullptr);
    auto& editor = *vst3.editor;
    auto& processor = *vst3.processor;

    // Hosts that ask get the fixed ratio, as before.
    EXPECT_TRUE (editor.isResizable());
    EXPECT_EQ (editor.getConstrainer(), &editor.sizeConstrainer);

    struct Offer
    {
        int width, height;
        juce::Rectangle<float> panelArea;
        juce::Point<int> stateSize;
    };

    const Offer offers[] = {
        { 1300, 446, { 94.0f, 0.0f, 1112.1039f, 446.0f }, { 1112, 446 } },      // dragged shorter (Ardour 7.3)
        { 1300, 600, { 0.0f, 39.0f, 1300.0f, 521.3542f }, { 1300, 521 } },      // dragged taller
        { 2400, 1200, { 480.0f, 311.0f, 1440.0f, 577.5f }, { 1440, 578 } },     // beyond the largest size
        // Sizes of the panel's ratio fill the window as they always did.
        { 640, 256, { 0.0f, 0.0f, 640.0f, 256.66666f }, { 640, 256 } },
        { 960, 385, { 0.0f, 0.0f, 960.0f, 385.0f }, { 960, 385 } },
        { 1440, 577, { 0.0f, 0.0f, 1440.0f, 577.5f }, { 1440, 577 } },
        { 1439, 577, { 0.0f, 0.0f, 1439.0f, 577.1f }, { 1439, 577 } },          // the ratio as a host's request lands on it
    };

    for (const auto& offer : offers)
    {
        SCOPED_TRACE (juce::String (offer.width) + " x " + juce::String (offer.height));
        editor.setBounds (0, 0, offer.width, offer.height);

        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (offer.width, offer.height)) << "the host's size, as it is";
        const auto shown = shownPanelArea (editor);
        EXPECT_NEAR (shown.getX(), offer.panelArea.getX(), 0.01f);
        EXPECT_NEAR (shown.getY(), offer.panelArea.getY(), 0.01f);
        EXPECT_NEAR (shown.getWidth(), offer.panelArea.getWidth(), 0.01f);
        EXPECT_NEAR (shown.getHeight(), offer.panelArea.getHeight(), 0.01f);
        EXPECT_EQ (editor.cornerResizer->getBounds(), juce::Rectangle<int> (offer.width - 20, offer.height - 20, 20, 20));

        // The state keeps the panel's size, which a reopened window asks the host for.
        EXPECT_EQ (processor.editorWidth.load(), offer.stateSize.x);
        EXPECT_EQ (processor.editorHeight.load(), offer.stateSize.y);
    }

    // What the window shows: the panel as a window of its own shape at that scale shows it,
    // bottom row included, centred on the panel's colour.
    pumpMessages (200);

    struct Shot
    {
        int width, height;
        juce::Point<int> panelOrigin;
        int filledWidth, filledHeight;
    };

    for (const auto& shot : { Shot { 1300, 446, { 94, 0 }, 1112, 446 }, Shot { 1300, 600, { 0, 39 }, 1300, 521 } })
    {
        const auto size = juce::String (shot.width) + "x" + juce::String (shot.height);
        SCOPED_TRACE (size);
        editor.setBounds (0, 0, shot.filledWidth, shot.filledHeight);
        const auto filled = editor.createComponentSnapshot (editor.getLocalBounds());
        editor.setBounds (0, 0, shot.width, shot.height);
        const auto shown = editor.createComponentSnapshot (editor.getLocalBounds());
        savePictureIfAsked (shown, "vst3-editor-" + size);
        expectPanelShownWhole (shown, shot.panelOrigin, filled, bottomRowCentres(), orbiflux::layout::darkPanelColour);
    }
}

} // namespace orbiflux
