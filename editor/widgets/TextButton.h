#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include "editor/widgets/PopupBubble.h"

// A flat push button showing one line of text or one icon glyph in a fixed font, with hover
// help. It draws through its own look-and-feel, whose `buttonFont` the owner sets.
class QV_TextButton : public juce::TextButton,
                      private juce::Timer
{
public:
    class QV_TextButtonLAF : public juce::LookAndFeel_V3
    {
    public:
        QV_TextButtonLAF();
        ~QV_TextButtonLAF() override;

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawBubble (juce::Graphics&, juce::BubbleComponent&,
                         const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

        juce::Font buttonFont;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_TextButtonLAF)
    };

    // The hover help: plain 24-unit text below the button.
    class helpPopupDisplayComponent : public orbiflux::PopupBubble
    {
    public:
        explicit helpPopupDisplayComponent (QV_TextButton& owner);
    };

    QV_TextButton (juce::Colour textOffColour, juce::Colour textOnColour);
    ~QV_TextButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool isHelpTimerRunning() const noexcept   { return isTimerRunning(); }
    int helpTimerIntervalMs() const noexcept   { return getTimerInterval(); }

    juce::String helpText;
    std::unique_ptr<helpPopupDisplayComponent> helpBubble;
    juce::Component* bubbleParent = nullptr;
    bool helpEnabled = false;
    QV_TextButtonLAF buttonLookAndFeel;

    static constexpr int helpDelayMs = 500;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_TextButton)
};
