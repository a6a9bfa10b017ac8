/*
 * Adds a single 1920 x 1080 display at scale 1 and 96 dpi only when the desktop lists none, and
 * the destructor clears the list only if this object added it. mouseAt builds an event whose
 * source is the main mouse source and whose component and origin are both the given component.
 */
#include "GuiDriving.h"

namespace orbiflux::test
{
    ScopedVirtualDisplay::ScopedVirtualDisplay()
    {
        // The desktop hands out its displays only as const, so the list is edited in place through
        // a cast.
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

        // Only an empty list is filled, so a real screen is left alone.
        if (displays.displays.isEmpty())
        {
            juce::Displays::Display display;
            display.isMain = true;
            display.totalArea = display.userArea = { 0, 0, 1920, 1080 };
            display.scale = 1.0;
            display.dpi = 96.0;
            displays.displays.add (display);
            added = true;
        }
    }

    ScopedVirtualDisplay::~ScopedVirtualDisplay()
    {
        if (added)
            const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays.clear();
    }

    juce::MouseEvent mouseAt (juce::Component& c, juce::ModifierKeys mods, int clicks, juce::Point<float> position)
    {
        // One timestamp and one position serve as both the event and the mouse-down values, so the
        // event reports no drag distance or hold time.
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, position, now, clicks, false);
    }
}
