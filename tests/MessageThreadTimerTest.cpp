// Objects with a message-thread timer that a host destroys on one of its own threads: the
// destruction neither waits for the message thread nor leaves a callback to run into the
// destroyed object.

#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "util/MessageThreadTimer.h"
#include "LocalHttpServer.h"
#include "EngineTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace orbiflux
{

using orbiflux::test::LocalHttpServer;
using orbiflux::test::ScopedBaseFolder;
using orbiflux::test::runUntil;

namespace
{
    // Runs work on a thread of its own while this thread, the message thread, waits for it
    // without handling messages, as a host's message thread joining a worker does. False when
    // the work has not finished after a long while; the message loop is then run until it has,
    // so that the test can end.
    bool finishesWhileTheMessageThreadWaits (std::function<void()> work)
    {
        std::promise<void> done;
        auto finished = done.get_future();
        std::thread worker ([&] { work(); done.set_value(); });

        const bool inTime = finished.wait_for (std::chrono::seconds (10)) == std::future_status::ready;

        if (! inTime)
            runUntil ([&] { return finished.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 60000);

        worker.join();
        return inTime;
    }

    // An owner of a timer whose callback uses the owner and counts into a counter that
    // outlives it.
    struct Owner
    {
        explicit Owner (std::shared_ptr<std::atomic<int>> callsToCount) : calls (std::move (callsToCount)) {}

        std::shared_ptr<std::atomic<int>> calls;
        orbiflux::MessageThreadTimer timer { [this] { ++*calls; } };
    };
}

TEST (MessageThreadTimer, CallsBackOnTheMessageThreadUntilStopped)
{
    std::atomic<int> calls { 0 };
    std::atomic<bool> offTheMessageThread { false };

    orbiflux::MessageThreadTimer timer ([&]
    {
        ++calls;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offTheMessageThread = true;
    });

    EXPECT_FALSE (timer.isTimerRunning());

    // Started from another thread, as a host's thread constructing an instance does.
    std::thread ([&] { timer.startTimer (5); }).join();
    EXPECT_TRUE (timer.isTimerRunning());
    ASSERT_TRUE (runUntil ([&] { return calls >= 3; }, 10000));
    EXPECT_FALSE (offTheMessageThread);

    std::thread ([&] { timer.stopTimer(); }).join();
    EXPECT_FALSE (timer.isTimerRunning());
    const int afterStop = calls;
    orbiflux::test::pumpMessages (50);
    EXPECT_EQ (calls, afterStop);
}

TEST (MessageThreadTimer, DestroyedOnAnotherThreadWithoutTheMessageThread)
{
    // The message thread waits for the thread that destroys the owner.
    auto calls = std::make_shared<std::atomic<int>> (0);
    auto owner = std::make_unique<Owner> (calls);
    owner->timer.startTimer (1);
    ASSERT_TRUE (runUntil ([&] { return *calls > 0; }, 10000));

    EXPECT_TRUE (finishesWhileTheMessageThreadWaits ([&] { owner.reset(); }));

    // Whatever JUCE's timer thread had queued meanwhile runs into nothing.
    const int afterDestruction = *calls;
    orbiflux::test::pumpMessages (50);
    EXPECT_EQ (*calls, afterDestruction);
}

TEST (MessageThreadTimer, DestroyedOnAnotherThreadWhileCallbacksRun)
{
    // Owners die on other threads while the message thread is busy with their callbacks: no
    // callback may run once the destruction has returned (the sanitizer builds also see any
    // use of freed memory).
    int callsAfterDestruction = 0, calls = 0;

    for (int round = 0; round < 50; ++round)
    {
        auto counter = std::make_shared<std::atomic<int>> (0);
        auto owner = std::make_unique<Owner> (counter);
        owner->timer.startTimer (1);

        std::atomic<int> atDestruction { -1 };
        std::thread worker ([&]
        {
            // Once the callbacks have begun, a little later each round.
            for (int waited = 0; counter->load() == 0 && waited < 10000; ++waited)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            std::this_thread::sleep_for (std::chrono::milliseconds (round % 5));
            owner.reset();
            atDestruction = counter->load();
        });

        runUntil ([&] { return atDestruction >= 0; }, 10000);
        worker.join();
        orbiflux::test::pumpMessages (3);

        calls += counter->load();
        callsAfterDestruction += counter->load() - atDestruction;
    }

    EXPECT_GT (calls, 0);
    EXPECT_EQ (callsAfterDestruction, 0);
}

//==============================================================================
TEST (NewsProcessor, DestroyedOnAWorkerWhileTheMessageThreadWaitsForIt)
{
    // A request that is still unanswered: the news timer is running and the thread waits.
    LocalHttpServer silent ({ 200, "[]", true });
    ASSERT_TRUE (silent.isRunning());
    ScopedBaseFolder tree;
    PluginSettings::setNewsServiceOverride (silent.baseAddress());
    auto processor = std::make_unique<OrbifluxAudioProcessor>();
    PluginSettings::setNewsServiceOverride ({});

    ASSERT_TRUE (silent.waitForRequests (1, 5000));
    ASSERT_TRUE (processor->newsfeedProcessor.isTimerRunning());
    ASSERT_FALSE (processor->newsfeedProcessor.ready);

    EXPECT_TRUE (finishesWhileTheMessageThreadWaits ([&] { processor.reset(); }));
}

} // namespace orbiflux
