#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace orbiflux
{
    // The one-line bubble shared by the kit's widgets: the glyph buttons' and the bell's hover
    // help, and the knobs' value bubble. Each widget nests its own subclass and chooses font and
    // placement there; the owner holds the bubble, writes `text` and places it with place().
    class PopupBubble : public juce::BubbleComponent,
                           public juce::Timer
    {
    public:
        // `allowedPlacement` is a juce::BubbleComponent::BubblePlacement flag set. The bubble takes
        // the owner's look-and-feel at this moment and is always on top; it is not yet attached.
        PopupBubble (juce::Component& owner, const juce::Font& font, int allowedPlacement);
        ~PopupBubble() override;

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;

        // Nothing starts this timer; should it ever fire, the owner deletes the bubble.
        void timerCallback() override;

        // Child of `parent` on top of its other children, or a desktop window of its own when
        // there is no parent.
        void attachTo (juce::Component* parent);

        // Sets the text, points the bubble at its owner (distance 15, arrow 10) and repaints.
        void place (const juce::String& newText);

        juce::Component& owner;
        const juce::Font font;
        juce::String text;

        // Called by timerCallback; the owner resets its pointer here (which deletes the bubble).
        std::function<void()> onExpired;

        // The kit's bubble body: a rounded box (corner 6) in the bubble's background colour with a
        // 2-unit outline, and no arrow. The look-and-feels' drawBubble overrides use it.
        static void drawBody (juce::Graphics&, juce::BubbleComponent&, const juce::Rectangle<float>& body);

        static constexpr int distanceFromOwner = 15;
        static constexpr int arrowLength = 10;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupBubble)
    };
}
