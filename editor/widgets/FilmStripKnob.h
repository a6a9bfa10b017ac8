#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <optional>
#include "editor/widgets/FilmStrip.h"
#include "editor/widgets/PopupBubble.h"

class QV_FloatParameterBase;

namespace zelvora
{
    // A rotary slider drawn as one frame of a pre-rendered film strip (frame 0 for the lowest
    // value). Bound to one parameter for its value text and its lock; it never writes the
    // parameter's value itself (the panel turns its gestures into host edits).
    class FilmStripKnob : public juce::Slider,
                          private juce::Timer
    {
    public:
        // Shows the knob's value text above it while the pointer is over the knob.
        class KnobPopupDisplayComponent : public orbiflux::PopupBubble
        {
        public:
            explicit KnobPopupDisplayComponent (FilmStripKnob& owner);
        };

        // Throws std::bad_cast when the parameter is not one of the plug-in's own.
        FilmStripKnob (const orbiflux::FilmStrip& strip, juce::AudioProcessorParameter& parameter);

        // From one picture with `frameCount` frames stacked top to bottom, frame 0 at the top.
        FilmStripKnob (const juce::Image& strip, int frameCount, juce::AudioProcessorParameter& parameter);
        ~FilmStripKnob() override;

        // Makes the (hidden) value bubble, as a child of `parent`, or on the desktop without one.
        // Call it after the knob has its look-and-feel (or is a child of the panel).
        void createValueBubble (juce::Component* parent);

        // Builds the right-click lock menu and shows it asynchronously; the result goes to
        // lockMenuCallback, bound to this knob.
        void showLockMenu();
        juce::PopupMenu createLockMenu() const;

        // The frame painted for the current value.
        int getFrameIndex();

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        double getValueFromText (const juce::String&) override;
        juce::String getTextFromValue (double value) override;

        // Observers for the panel and tests: the bubble's timer state and period (0 when stopped).
        bool isBubbleTimerRunning() const noexcept   { return isTimerRunning(); }
        int getBubbleTimerInterval() const noexcept  { return getTimerInterval(); }

        std::unique_ptr<KnobPopupDisplayComponent> valueBubble;
        juce::Component* bubbleParent = nullptr;
        bool lockable = false;
        bool unlockAllRequested = false;
        const int numFrames;
        orbiflux::FilmStrip filmStrip;
        int frameWidth = 0;
        int frameHeight = 0;
        QV_FloatParameterBase* parameter = nullptr;

        enum LockMenuItem { lockParameterItem = 1, unlockAllItem = 2 };

        static constexpr int bubbleRefreshMs = 100;
        static constexpr int bubbleAfterReleaseMs = 300;

    private:
        std::optional<juce::Point<float>> offsetInDevicePixel (float deviceScale) const;
        static constexpr float copyBias = 1.0f / 512.0f;
        void timerCallback() override;
        void showBubble (int periodMs);
        void refreshBubble();
        void hideBubble();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnob)
    };

    // Applies a lock-menu choice; a null knob (destroyed while its menu was open) does nothing.
    void lockMenuCallback (int result, FilmStripKnob* knob);
}
