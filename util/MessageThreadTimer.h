#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

namespace orbiflux
{
    // A message-thread timer for objects that hosts may destroy on any thread.
    //
    // A juce::Timer can be stopped and deleted safely from another thread only while that
    // thread holds the message-manager lock, and taking the lock waits for the message thread:
    // for ever when the message thread is itself waiting for the thread doing the destroying.
    // Here the callback runs under a lock of this object's own, which destruction takes as
    // well, so destroying it from any thread waits at most for a callback that is running at
    // that moment, never for the message thread to come round. The JUCE timer inside is handed
    // to the message thread and deleted there, where none of its callbacks can be under way.
    class MessageThreadTimer
    {
    public:
        explicit MessageThreadTimer (std::function<void()> callback);

        // From any thread, except from inside the callback.
        ~MessageThreadTimer();

        // From any thread. Once stopTimer has returned, no callback starts before the next
        // startTimer; one that is running at that moment finishes.
        void startTimer (int intervalMs);
        void stopTimer();
        bool isTimerRunning() const noexcept;

    private:
        class Ticker;
        std::shared_ptr<Ticker> ticker;

        JUCE_DECLARE_NON_COPYABLE (MessageThreadTimer)
    };
}
