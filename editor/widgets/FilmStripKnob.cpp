#include "editor/widgets/FilmStripKnob.h"
#include "engine/Parameters.h"

namespace zelvora
{
    FilmStripKnob::KnobPopupDisplayComponent::KnobPopupDisplayComponent (FilmStripKnob& knob)
        : QV_PopupBubble (knob,
                          knob.getLookAndFeel().getSliderPopupFont (knob),
                          knob.getLookAndFeel().getSliderPopupPlacement (knob))
    {
    }

    FilmStripKnob::FilmStripKnob (const FilmStrip& strip, juce::AudioProcessorParameter& boundParameter)
        : numFrames (strip.getNumFrames()),
          filmStrip (strip),
          frameWidth (strip.getFrameWidth()),
          frameHeight (strip.getFrameHeight()),
          parameter (&dynamic_cast<QV_FloatParameterBase&> (boundParameter))
    {
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    FilmStripKnob::FilmStripKnob (const juce::Image& strip, int frameCount, juce::AudioProcessorParameter& boundParameter)
        : FilmStripKnob (FilmStrip (strip, frameCount), boundParameter)
    {
    }

    FilmStripKnob::~FilmStripKnob()
    {
        // An open lock menu closes first; its callback then sees a null knob.
        juce::PopupMenu::dismissAllActiveMenus();
        filmStrip = {};
        valueBubble.reset();
        stopTimer();
    }

    void FilmStripKnob::createValueBubble (juce::Component* parent)
    {
        bubbleParent = parent;
        valueBubble = std::make_unique<KnobPopupDisplayComponent> (*this);
        valueBubble->attachTo (parent);
        valueBubble->setVisible (false);
    }

    int FilmStripKnob::getFrameIndex()
    {
        const auto proportion = (float) valueToProportionOfLength (getValue());
        return (int) ((float) (numFrames - 1) * proportion);
    }

    void FilmStripKnob::paint (juce::Graphics& g)
    {
        if (frameWidth <= 0 || frameHeight <= 0)
            return;

        // A frame of a pack is decoded the first time any knob shows it, then kept with the pack.
        const auto frame = filmStrip.getFrame (getFrameIndex());

        if (frame.image.isValid())
            g.drawImage (frame.image, 0, 0, getWidth(), getHeight(),
                         frame.area.getX(), frame.area.getY(), frame.area.getWidth(), frame.area.getHeight());
    }

    juce::String FilmStripKnob::getTextFromValue (double value)
    {
        return parameter->getText ((float) value, 2);
    }

    double FilmStripKnob::getValueFromText (const juce::String& text)
    {
        return (double) parameter->getValueForText (text);
    }

    //==============================================================================
    void FilmStripKnob::refreshBubble()
    {
        valueBubble->place (getTextFromValue (getValue()));
    }

    void FilmStripKnob::showBubble (int periodMs)
    {
        if (valueBubble == nullptr || isTimerRunning())
            return;

        valueBubble->setVisible (true);
        startTimer (periodMs);
    }

    void FilmStripKnob::hideBubble()
    {
        if (valueBubble == nullptr)
            return;

        valueBubble->setVisible (false);
        stopTimer();
    }

    void FilmStripKnob::mouseEnter (const juce::MouseEvent&)
    {
        if (valueBubble != nullptr && ! isTimerRunning())
        {
            refreshBubble();
            valueBubble->setVisible (true);
            startTimer (bubbleRefreshMs);
        }
    }

    void FilmStripKnob::mouseExit (const juce::MouseEvent&)
    {
        hideBubble();
    }

    void FilmStripKnob::mouseDown (const juce::MouseEvent& e)
    {
        // The library's live modifier state, not the event's copy.
        const auto mods = juce::ModifierKeys::getCurrentModifiers();

        if (mods.isPopupMenu() && lockable)
        {
            if (valueBubble != nullptr)
                valueBubble->setVisible (false);

            showLockMenu();
            return;
        }

        if (mods.isLeftButtonDown())
            showBubble (bubbleRefreshMs);

        juce::Slider::mouseDown (e);
    }

    void FilmStripKnob::mouseDrag (const juce::MouseEvent& e)
    {
        showBubble (bubbleRefreshMs);

        if (isEnabled())
            juce::Slider::mouseDrag (e);
    }

    void FilmStripKnob::mouseUp (const juce::MouseEvent& e)
    {
        // Keeps refreshing a little after release; a knob without a bubble has nothing to refresh.
        if (valueBubble != nullptr && ! isTimerRunning())
            startTimer (bubbleAfterReleaseMs);

        juce::Slider::mouseUp (e);
    }

    void FilmStripKnob::mouseDoubleClick (const juce::MouseEvent& e)
    {
        if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
        {
            hideBubble();
            return;
        }

        if (isEnabled())
            juce::Slider::mouseDoubleClick (e);
    }

    void FilmStripKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        showBubble (bubbleRefreshMs);
        juce::Slider::mouseWheelMove (e, wheel);
    }

    void FilmStripKnob::timerCallback()
    {
        if (valueBubble != nullptr)
            refreshBubble();
    }

    //==============================================================================
    juce::PopupMenu FilmStripKnob::createLockMenu() const
    {
        juce::PopupMenu menu;
        menu.addItem (lockParameterItem, "Lock parameter", true, parameter->isLocked());
        menu.addItem (unlockAllItem, "Unlock All", true, false);
        return menu;
    }

    void FilmStripKnob::showLockMenu()
    {
        auto menu = createLockMenu();
        // Drawn by the knob's look-and-feel, which also opens it inside the panel.
        menu.setLookAndFeel (&getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                            juce::ModalCallbackFunction::forComponent (lockMenuCallback, this));
    }

    void lockMenuCallback (int result, FilmStripKnob* knob)
    {
        if (knob == nullptr)
            return;

        if (result == FilmStripKnob::lockParameterItem)
            knob->parameter->setLocked (! knob->parameter->isLocked());
        else if (result == FilmStripKnob::unlockAllItem)
            knob->unlockAllRequested = true;
    }
}
