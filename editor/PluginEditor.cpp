#include "editor/PluginEditor.h"
#include "editor/OrbifluxWindow.h"
#include "engine/PluginProcessor.h"

namespace zelvora
{
    QV_ResizableCornerComponent::QV_ResizableCornerComponent (juce::Component* componentToResize,
                                                              juce::ComponentBoundsConstrainer* sizeLimits)
        : juce::ResizableCornerComponent (componentToResize, sizeLimits)
    {
    }

    QV_ResizableCornerComponent::~QV_ResizableCornerComponent() = default;

    void QV_ResizableCornerComponent::mouseEnter (const juce::MouseEvent&) { setAlpha (1.0f); }
    void QV_ResizableCornerComponent::mouseExit (const juce::MouseEvent&)  { setAlpha (0.0f); }

    void QV_ResizableCornerComponent::mouseDoubleClick (const juce::MouseEvent&)
    {
        if (auto* parent = getParentComponent())
            parent->setBounds (parent->getX(), parent->getY(), resetWidth, resetHeight);
    }
}

OrbifluxAudioProcessorEditor::OrbifluxAudioProcessorEditor (OrbifluxAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    mainPanel = std::make_unique<zelvora::QV_Orbiflux_Window> (audioProcessor);
    addAndMakeVisible (*mainPanel);
    mainPanel->setBounds (0, 0, mainPanel->baseWidth, mainPanel->baseHeight);

    cornerResizer = std::make_unique<zelvora::QV_ResizableCornerComponent> (this, &sizeConstrainer);
    addAndMakeVisible (*cornerResizer);
    cornerResizer->resetWidth = defaultWidth;
    cornerResizer->resetHeight = defaultHeight;
    cornerResizer->setAlpha (0.0f);

    // The size is applied before the limits exist, so a size stored by hand in the settings
    // file is taken as it stands.
    const auto& settings = *audioProcessor.pluginSettings;

    if (settings.guiSizeSaved)
        setSize (settings.savedWidth, settings.savedHeight);
    else
        setSize (audioProcessor.editorWidth.load(), audioProcessor.editorHeight.load());

    sizeConstrainer.setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    // The ratio is taken in single precision, as the stored window sizes were made with it.
    const float ratio = (float) defaultWidth / (float) defaultHeight;
    sizeConstrainer.setFixedAspectRatio ((double) ratio);

    // Lets the host resize the window too; JUCE's own corner is never created.
    const auto wrapper = audioProcessor.wrapperType;
    panelFitsHostWindow = wrapper == juce::AudioProcessor::wrapperType_LV2
                       || wrapper == juce::AudioProcessor::wrapperType_VST3;

    // JUCE's LV2 wrapper passes every size the host gives through the constrainer, which would
    // shrink the editor below the host's window, so there it holds only the smallest size. The
    // VST3 wrapper consults it only for hosts that ask the plug-in (checkSizeConstraint): those
    // keep getting the fixed ratio.
    if (wrapper == juce::AudioProcessor::wrapperType_LV2)
    {
        hostWindowConstrainer.setMinimumSize (minWidth, minHeight);
        setConstrainer (&hostWindowConstrainer);
    }
    else
    {
        setConstrainer (&sizeConstrainer);
    }

    startTimer (50);

    // The scope's own 50 ms timer is started again at the same moment, so both fall due in
    // the same pass of JUCE's timer thread: one wake-up of the timer and message threads per
    // tick instead of two.
    mainPanel->xyScope->startTimer (zelvora::QV_XYScope::refreshIntervalMs);
}

OrbifluxAudioProcessorEditor::~OrbifluxAudioProcessorEditor()
{
    auto& settings = *audioProcessor.pluginSettings;

    if (settings.guiSizeSaved)
    {
        settings.savedWidth = getWidth();
        settings.savedHeight = getHeight();
        settings.saveSettings();
    }

    stopTimer();
    setLookAndFeel (nullptr);
    cornerResizer.reset();
    mainPanel.reset();
}

void OrbifluxAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Only seen around a panel that fits a host's window of another shape.
    if (panelFitsHostWindow && mainPanel != nullptr)
        g.fillAll (mainPanel->darkPanelColour);
}

void OrbifluxAudioProcessorEditor::resized()
{
    const auto w = getWidth(), h = getHeight();

    // The panel's shown size: the window's own, or the largest that fits the host's window.
    int panelWidth = w, panelHeight = h;

    if (mainPanel != nullptr)
    {
        const auto baseWidth = (float) mainPanel->baseWidth, baseHeight = (float) mainPanel->baseHeight;
        float scale = (float) w / baseWidth;
        float x = 0.0f, y = 0.0f;

        // A window of the panel's ratio (to within the pixel its height was rounded to) and
        // limits, as every size of the constrainer and the size items is, is filled: its scale
        // and the size the state records stay the window's own.
        const bool windowHasPanelShape = std::abs (scale * baseHeight - (float) h) < 1.0f
                                      && w >= minWidth && w <= maxWidth;

        if (panelFitsHostWindow && ! windowHasPanelShape)
        {
            scale = juce::jlimit ((float) minWidth / baseWidth, (float) maxWidth / baseWidth,
                                  juce::jmin (scale, (float) h / baseHeight));
            panelWidth = juce::roundToInt (scale * baseWidth);
            panelHeight = juce::roundToInt (scale * baseHeight);
            x = (float) juce::jmax (0, (w - panelWidth) / 2);
            y = (float) juce::jmax (0, (h - panelHeight) / 2);
        }

        mainPanel->setTransform (juce::AffineTransform::scale (scale).translated (x, y));
        mainPanel->background.prepareForDisplayScale (scale);
    }

    if (cornerResizer != nullptr)
        cornerResizer->setBounds (w - cornerSize, h - cornerSize, cornerSize, cornerSize);

    audioProcessor.editorWidth = panelWidth;
    audioProcessor.editorHeight = panelHeight;
}

void OrbifluxAudioProcessorEditor::timerCallback()
{
    mainPanel->refreshGUI();
}
