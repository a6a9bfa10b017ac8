#pragma once

#include <juce_events/juce_events.h>
#include <functional>

// The message loop run on the test's own thread, which is the message thread: for tests of
// timers, asynchronous calls and threads that hand work to the message thread, with or
// without any GUI.
namespace orbiflux::test
{
    // Lets queued messages (asynchronous notifications, clicks, timers) run for a while.
    void pumpMessages (int milliseconds = 20);

    // Runs the message loop until `done` holds or `timeoutMs` pass; returns `done`'s last answer.
    bool runUntil (const std::function<bool()>& done, int timeoutMs = 10000);
}
