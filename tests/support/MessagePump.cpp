/*
 * Runs the message loop in short slices on the calling thread, which must be the message thread.
 */
#include "MessagePump.h"

namespace orbiflux::test
{
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool runUntil (const std::function<bool()>& done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            // Slices of 5 ms let `done` be checked often, so a return can come up to one slice
            // after the timeout.
            pumpMessages (5);
        }

        return true;
    }
}
