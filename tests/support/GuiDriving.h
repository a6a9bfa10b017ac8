#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "MessagePump.h"

// Driving the editor's components without a user or a screen: the message loop (from
// MessagePump.h), a stand-in display, and mouse events with the library's live modifier state.
// The tests and the tools that show the widgets at work (the widget gallery) share it.
namespace orbiflux::test
{
    // Headless, the library knows no display, and a popup menu cannot place itself without
    // one. Stands in a single 1920 x 1080 display while a test shows menus.
    struct ScopedVirtualDisplay
    {
        ScopedVirtualDisplay();
        ~ScopedVirtualDisplay();

        bool added = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedVirtualDisplay)
    };

    // Sets the library's current modifier state (which the widgets read) for one scope.
    struct ScopedModifiers
    {
        explicit ScopedModifiers (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods; }
        ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = {}; }
    };

    juce::MouseEvent mouseAt (juce::Component& c, juce::ModifierKeys mods = {}, int clicks = 1,
                              juce::Point<float> position = { 10.0f, 10.0f });

    inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
    inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
    inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
    inline const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
}
