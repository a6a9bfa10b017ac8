#include "editor/widgets/FilmStripKnob.h"
#include "engine/Parameters.h"
#include <cmath>
#include <optional>

namespace zelvora
{
    FilmStripKnob::KnobPopupDisplayComponent::KnobPopupDisplayComponent (FilmStripKnob& knob)
        : PopupBubble (knob,
                       knob.getLookAndFeel().getSliderPopupFont (knob),
                       knob.getLookAndFeel().getSliderPopupPlacement (knob))
    {
    }

    FilmStripKnob::FilmStripKnob (const orbiflux::FilmStrip& strip, juce::AudioProcessorParameter& boundParameter)
        : numFrames (strip.getNumFrames()),
          filmStrip (strip),
          frameWidth (strip.getFrameWidth()),
          frameHeight (strip.getFrameHeight()),
          parameter (&dynamic_cast<QV_FloatParameterBase&> (boundParameter))
    {
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    FilmStripKnob::FilmStripKnob (const juce::Image& strip, int frameCount, juce::AudioProcessorParameter& boundParameter)
        : FilmStripKnob (orbiflux::FilmStrip (strip, frameCount), boundParameter)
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

        const auto index = getFrameIndex();

        // In the scaled panel, drawing a frame resamples it on every repaint; the frame as it was
        // drawn once at this scale and place within a device pixel is copied instead, pixel for
        // pixel the same.
        if (const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor(); scale != 1.0f)
        {
            if (const auto offset = offsetInDevicePixel (scale))
            {
                if (const auto scaled = filmStrip.getScaledFrame (index, scale, *offset); scaled.isValid())
                {
                    // Placed a hair past the whole pixel, so that rounding cannot put it a
                    // pixel short: the renderer then copies instead of resampling.
                    const auto corner = (juce::Point<float> (copyBias, copyBias) - *offset) / scale;
                    g.drawImageTransformed (scaled, juce::AffineTransform::scale (1.0f / scale).translated (corner));
                    return;
                }
            }
        }

        // A frame of a pack is decoded the first time any knob shows it, then kept with the pack.
        const auto frame = filmStrip.getFrame (index);

        if (frame.image.isValid())
            g.drawImage (frame.image, 0, 0, getWidth(), getHeight(),
                         frame.area.getX(), frame.area.getY(), frame.area.getWidth(), frame.area.getHeight());
    }

    std::optional<juce::Point<float>> FilmStripKnob::offsetInDevicePixel (float deviceScale) const
    {
        // Drawn at frame size, through no scale but the one to the device (no scale of the
        // screen of its own), from a corner at a fixed place within a device pixel.
        if (getWidth() != frameWidth || getHeight() != frameHeight
             || std::abs (getApproximateScaleFactorForComponent (this) - deviceScale) > 1.0e-6f)
            return std::nullopt;

        // The corner's place within its pixel, in 1/64 pixel steps; a place between those
        // is drawn directly.
        const auto corner = localPointToGlobal (juce::Point<float>());
        const auto fraction = [] (float v) -> std::optional<float>
        {
            const auto f = v - std::floor (v);
            const auto step = std::round (f * 64.0f) / 64.0f;
            return std::abs (f - step) < 1.0e-4f ? std::optional<float> (step < 1.0f ? step : 0.0f) : std::nullopt;
        };

        const auto x = fraction (corner.x), y = fraction (corner.y);

        if (! x || ! y)
            return std::nullopt;

        return juce::Point<float> (*x, *y);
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
