/*
 * Implements the shared one-line bubble. It sizes itself from its font and current text, and
 * paints that text centred in the owner's tooltip text colour. place() positions it beside the
 * owner. The owner attaches it with attachTo and writes its text through place(). When the timer
 * fires, timerCallback stops the timer and then hands over to onExpired. The destructor drops the
 * look-and-feel borrowed in the constructor.
 */
#include "editor/widgets/PopupBubble.h"
#include <cmath>

namespace orbiflux
{
    PopupBubble::PopupBubble (juce::Component& ownerToUse, const juce::Font& fontToUse, int allowedPlacement)
        : owner (ownerToUse), font (fontToUse)
    {
        setAlwaysOnTop (true);
        setAllowedPlacement (allowedPlacement);
        // The bubble borrows the owner's look-and-feel, so it draws with the same bubble shape and
        // colours as the widget it belongs to.
        setLookAndFeel (&owner.getLookAndFeel());
    }

    PopupBubble::~PopupBubble()
    {
        // This clears the look-and-feel taken in the constructor before the component is
        // destroyed.
        setLookAndFeel (nullptr);
    }

    void PopupBubble::getContentSize (int& width, int& height)
    {
        // The text width is rounded up and 18 units of padding are added, and the height is 1.6
        // times the font height. For example, 40.3-wide text in a 15-high font gives 59 by 24.
        width = (int) std::ceil (font.getStringWidthFloat (text)) + 18;
        height = (int) (font.getHeight() * 1.6f);
    }

    void PopupBubble::paintContent (juce::Graphics& g, int width, int height)
    {
        g.setFont (font);
        // The owner's colour (its own look-and-feel or the panel's palette) decides the text colour.
        g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
        g.drawFittedText (text, juce::Rectangle<int> (0, 0, width, height), juce::Justification::centred, 1, 0.0f);
    }

    void PopupBubble::timerCallback()
    {
        // The timer is stopped first so it fires only once. onExpired comes last because the owner
        // may delete this bubble inside it, so no member can be touched afterwards.
        stopTimer();

        if (onExpired != nullptr)
            onExpired();
    }

    void PopupBubble::attachTo (juce::Component* parent)
    {
        // An index of -1 puts the bubble above the parent's other children.
        if (parent != nullptr)
            parent->addChildComponent (this, -1);
        else
            addToDesktop (0);
    }

    void PopupBubble::place (const juce::String& newText)
    {
        text = newText;
        // The text is set before positioning because setPosition sizes the bubble through
        // getContentSize, which measures the new text.
        setPosition (&owner, distanceFromOwner, arrowLength);
        repaint();
    }

    void PopupBubble::drawBody (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Rectangle<float>& body)
    {
        juce::Path box;
        box.addRoundedRectangle (body, 6.0f);
        g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId, false));
        g.fillPath (box);
        g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId, false));
        // Mitered joins and butt caps keep the outline's corners sharp.
        g.strokePath (box, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
