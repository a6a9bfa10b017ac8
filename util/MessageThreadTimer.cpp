#include "util/MessageThreadTimer.h"

#include <mutex>

namespace orbiflux
{
    class MessageThreadTimer::Ticker : public juce::Timer
    {
    public:
        explicit Ticker (std::function<void()> f) : callback (std::move (f)) {}

        ~Ticker() override
        {
            juce::Timer::stopTimer();
        }

        void timerCallback() override
        {
            const std::lock_guard<std::mutex> lock (callbackLock);

            if (running.load() && callback)
                callback();
        }

        void halt()
        {
            running = false;
            juce::Timer::stopTimer();
        }

        // No callback of the owner runs once this has returned, none is running either.
        void detach()
        {
            {
                const std::lock_guard<std::mutex> lock (callbackLock);
                callback = nullptr;
            }

            halt();
        }

        std::atomic<bool> running { false };

    private:
        std::mutex callbackLock;
        std::function<void()> callback;
    };

    MessageThreadTimer::MessageThreadTimer (std::function<void()> callback)
        : ticker (std::make_shared<Ticker> (std::move (callback)))
    {
    }

    MessageThreadTimer::~MessageThreadTimer()
    {
        ticker->detach();

        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->isThisTheMessageThread())
            return;

        // JUCE's timer thread may have picked the timer for a callback that has not started
        // yet: deleting it here could pull it away under the message thread. Deleted there,
        // after any such callback, which finds nothing to call. (Should the message loop
        // never run again, it goes with the message queue when that is freed.)
        juce::MessageManager::callAsync ([doomed = std::move (ticker)]() mutable { doomed.reset(); });
    }

    void MessageThreadTimer::startTimer (int intervalMs)
    {
        ticker->running = true;
        ticker->startTimer (intervalMs);
    }

    void MessageThreadTimer::stopTimer()
    {
        ticker->halt();
    }

    bool MessageThreadTimer::isTimerRunning() const noexcept
    {
        return ticker->running.load();
    }
}
