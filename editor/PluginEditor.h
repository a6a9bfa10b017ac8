#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

#include "editor/PanelLayout.h"

class OrbifluxAudioProcessor;

namespace zelvora
{
    class QV_Orbiflux_Window;

    // The editor's own corner handle: invisible until the pointer is over it, and a
    // double-click puts the editor back to its default size.
    class QV_ResizableCornerComponent : public juce::ResizableCornerComponent
    {
    public:
        QV_ResizableCornerComponent (juce::Component* componentToResize,
                                     juce::ComponentBoundsConstrainer* sizeLimits);
        ~QV_ResizableCornerComponent() override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        int resetWidth = 400;
        int resetHeight = 300;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_ResizableCornerComponent)
    };
}

// The plug-in window: the 1920 x 770 panel scaled by one transform to whatever size the
// window has, a corner handle, and the panel's 50 ms refresh.
class OrbifluxAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer
{
public:
    explicit OrbifluxAudioProcessorEditor (OrbifluxAudioProcessor&);
    ~OrbifluxAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    OrbifluxAudioProcessor& audioProcessor;
    std::unique_ptr<zelvora::QV_Orbiflux_Window> mainPanel;
    std::unique_ptr<zelvora::QV_ResizableCornerComponent> cornerResizer;
    juce::ComponentBoundsConstrainer sizeConstrainer;

    // JUCE's LV2 and VST3 wrappers give the editor whatever size the host's window has, and
    // hosts such as Ardour impose sizes of any shape without asking the constrainer. There the
    // panel fits inside at its own ratio and limits, centred on the panel's colour; the corner
    // handle and the size items keep the fixed ratio. The Standalone's window keeps the ratio
    // itself, and the panel fills it.
    bool panelFitsHostWindow = false;
    juce::ComponentBoundsConstrainer hostWindowConstrainer;
    juce::int32 cornerSize = 20;
    juce::int32 defaultWidth = orbiflux::layout::defaultWindow.width, defaultHeight = orbiflux::layout::defaultWindow.height;
    juce::int32 minWidth = orbiflux::layout::smallWindow.width, minHeight = orbiflux::layout::smallWindow.height;
    juce::int32 maxWidth = orbiflux::layout::bigWindow.width, maxHeight = orbiflux::layout::bigWindow.height;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbifluxAudioProcessorEditor)
};
