/*
 * Draws a flat text button through its own look-and-feel and shows delayed hover help. The
 * constructor stores the text colours on that look-and-feel and installs it, so the drawing
 * methods find them there and take the font from buttonFont. With help enabled, entering the
 * button starts a one-shot timer whose callback builds a PopupBubble on bubbleParent showing
 * helpText; leaving destroys the bubble and cancels the timer.
 */
#include "editor/widgets/TextButton.h"

namespace orbiflux
{
namespace
{
    constexpr float helpFontHeight = 24.0f;
    // Text is laid out in a box this fraction of the button's size, anchored at the top-left: a
    // 100 x 40 button gives a 98 x 39 box centred at (49, 19.5) rather than (50, 20).
    constexpr float textAreaFraction = 0.98f;
}
}

using namespace orbiflux;

//==============================================================================
QV_TextButton::QV_TextButtonLAF::QV_TextButtonLAF()
{
    setColour (juce::TextButton::buttonColourId, juce::Colour());
    setColour (juce::TextButton::buttonOnColourId, juce::Colour());
}

QV_TextButton::QV_TextButtonLAF::~QV_TextButtonLAF() = default;

void QV_TextButton::QV_TextButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                            const juce::Colour& backgroundColour,
                                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto c = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                             .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    // Pressed outranks highlighted and moves twice as far towards the contrasting colour.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        c = c.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.1f);

    const auto w = (float) button.getWidth() - 1.0f;
    const auto h = (float) button.getHeight() - 1.0f;

    if (w > 0.0f && h > 0.0f)
    {
        // The inset t is a tenth of 45% of the shorter side, at most 1.5, split between both
        // edges: for a 40 x 24 button w = 39, h = 23, t = 1.035, so the fill starts near 1.02 and
        // is about 37.97 x 21.97.
        const auto t = juce::jmin (juce::jmin (w, h) * 0.45f, 15.0f) * 0.1f;
        g.setColour (c);
        g.fillRect (0.5f + t * 0.5f, 0.5f + t * 0.5f, w - t, h - t);
    }
}

juce::Font QV_TextButton::QV_TextButtonLAF::getTextButtonFont (juce::TextButton&, int)
{
    return buttonFont;
}

void QV_TextButton::QV_TextButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // The lookup skips parent components, so unless the button itself holds the id it ends at the
    // look-and-feel, where the constructor stored both colours.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId, false).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // A hair up and left of centre: the glyphs sit optically centred in their squares.
    const auto w = (int) ((float) button.getWidth() * textAreaFraction);
    const auto h = (int) ((float) button.getHeight() * textAreaFraction);
    g.drawText (button.getButtonText(), juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h),
                juce::Justification::centred, true);
}

void QV_TextButton::QV_TextButtonLAF::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                                             const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    orbiflux::PopupBubble::drawBody (g, bubble, body);
}

//==============================================================================
QV_TextButton::helpPopupDisplayComponent::helpPopupDisplayComponent (QV_TextButton& button)
    : PopupBubble (button, juce::Font (helpFontHeight, juce::Font::plain), juce::BubbleComponent::below)
{
}

QV_TextButton::QV_TextButton (juce::Colour textOffColour, juce::Colour textOnColour)
{
    buttonLookAndFeel.setColour (juce::TextButton::textColourOnId, textOnColour);
    buttonLookAndFeel.setColour (juce::TextButton::textColourOffId, textOffColour);
    setLookAndFeel (&buttonLookAndFeel);
}

// The bubble goes first, and the look-and-feel is detached here because the member it points to is
// destroyed after this body runs.
QV_TextButton::~QV_TextButton()
{
    helpBubble.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    setLookAndFeel (nullptr);
}

void QV_TextButton::mouseEnter (const juce::MouseEvent&)
{
    // Not passed on: the button looks highlighted only after a click, not on hover.
    if (helpEnabled)
        startTimer (helpDelayMs);
}

void QV_TextButton::mouseExit (const juce::MouseEvent& e)
{
    if (helpEnabled)
    {
        helpBubble.reset();
        stopTimer();
    }

    juce::TextButton::mouseExit (e);
}

// A bubble from an earlier hover is replaced, onExpired clears helpBubble when the bubble expires,
// and stopping the timer at the end makes each hover show help once.
void QV_TextButton::timerCallback()
{
    if (helpEnabled)
    {
        helpBubble = std::make_unique<helpPopupDisplayComponent> (*this);
        helpBubble->onExpired = [this] { helpBubble.reset(); };
        helpBubble->attachTo (bubbleParent);
        helpBubble->setVisible (true);
    }

    if (helpBubble != nullptr)
        helpBubble->place (helpText);

    stopTimer();
}
