// The host-side checks of the built plug-in, the same for every format: instance life
// cycle, channel layouts, sample rates and block sizes, parameter changes from the audio
// thread and from others, state round trips, bypass and reported latency. Every block's
// output is watched: finite always, and within +24 dBFS whenever the input is at most
// 0 dBFS and both gains are at 0 dB.

#include "HostedPlugin.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <limits>
#include <thread>

namespace orbiflux
{

using namespace orbiflux::checks;

namespace
{
    // A format with its own reader reports the values its own way; otherwise the host queries each
    // index in order, giving numPluginParameters values.
    std::vector<float> readBack (HostedPlugin& plugin)
    {
        if (currentFormat().readBackParameters)
            return currentFormat().readBackParameters (plugin);

        std::vector<float> values;

        for (int i = 0; i < numPluginParameters; ++i)
            values.push_back (plugin.getParameter (i));

        return values;
    }

    // Effect settings under which the wet path is a plain signal path: no modulation depth,
    // the plain panner, gains at 0 dB.
    void setStillSettings (HostedPlugin& plugin, float mix, float hq)
    {
        // Every parameter is zeroed first, so any not set below sits at the bottom of its range.
        for (int i = 0; i < numPluginParameters; ++i)
            plugin.setParameter (i, 0.0f);

        plugin.setParameter (IGAIN, gainAtZeroDb);
        plugin.setParameter (OGAIN, gainAtZeroDb);
        plugin.setParameter (MIX, mix);
        plugin.setParameter (HQ, hq);
    }

    // A bound on waiting for another thread, far above what any run needs.
    bool waitedTooLong (std::chrono::steady_clock::time_point start)
    {
        // Sixty seconds, measured on the steady clock so that wall-clock changes do not matter.
        return std::chrono::steady_clock::now() - start > std::chrono::seconds (60);
    }

    // Audio on its own thread, as in a host: blocks until finished() says so. Meanwhile the
    // calling thread, the host's message thread, runs messageWork over and over.
    Health runWithAudioThread (Session& session, int blockSize,
                               const std::function<void (int)>& beforeBlock,
                               const std::function<bool (std::int64_t)>& finished,
                               const std::function<void()>& messageWork)
    {
        // Set by the audio thread after its last block; the message loop polls it. health is
        // written only by the audio thread and read after join, which orders the access.
        std::atomic<bool> done { false };
        Health health;

        std::thread audio ([&]
        {
            std::int64_t samples = 0;

            // finished is asked before each block with the samples run so far, so the block that
            // crosses the threshold still runs in full.
            for (int index = 0; ! finished (samples); ++index)
            {
                if (beforeBlock)
                    beforeBlock (index);

                health.merge (session.block (blockSize));
                samples += blockSize;
            }

            done = true;
        });

        // The message thread alternates messageWork and idle() until the audio thread is done, so
        // the number of message rounds depends on scheduling.
        while (! done)
        {
            if (messageWork)
                messageWork();

            idle();
        }

        // The join makes the audio thread's last merge visible before health is returned.
        audio.join();
        return health;
    }

    constexpr double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    // Odd sizes such as 1, 2 and 17 check that processing does not depend on even or power-of-two
    // blocks.
    constexpr int blockSizes[] = { 1, 2, 17, 64, 256, 1024, 4096 };
}

//==============================================================================
TEST (Identity, FourteenParametersInHostOrder)
{
    auto plugin = freshInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->numParameters(), numPluginParameters);

    // Names are compared by index, so the host order matters as well as the set of names.
    for (int i = 0; i < numPluginParameters; ++i)
        EXPECT_EQ (plugin->parameterName (i), parameterNames[i]) << "parameter " << i;
}

//==============================================================================
TEST (Lifecycle, TwentyInstancesOpenedAndClosedInARow)
{
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE ("instance " + std::to_string (i));
        auto plugin = freshInstance();
        ASSERT_NE (plugin, nullptr);

        plugin->prepare (48000.0, 512);
        // Each instance gets its own seed, so no two runs feed the same signal.
        Session session (*plugin, 48000.0, SignalKind::sine, (unsigned) i);
        const auto health = session.run (4 * 512, 512);
        EXPECT_TRUE (health.bounded()) << health.describe();
    }
}

TEST (Lifecycle, FourInstancesAtOnceOnTheirOwnThreads)
{
    const double instanceRates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };
    std::vector<std::unique_ptr<HostedPlugin>> plugins;

    for (int i = 0; i < 4; ++i)
    {
        plugins.push_back (freshInstance());
        ASSERT_NE (plugins.back(), nullptr);
        // Depths of 0.1, 0.35, 0.6 and 0.85, with HQ on for instances 0 and 2, so the threads run
        // different settings.
        plugins.back()->setParameter (TDEPTH, 0.25f * (float) i + 0.1f);
        plugins.back()->setParameter (HQ, i % 2 == 0 ? 1.0f : 0.0f);
        plugins.back()->prepare (instanceRates[i], 256);
    }

    // Each thread writes only its own element, so no lock is needed; the joins below publish the
    // results.
    std::vector<Health> results (4);
    std::vector<std::thread> threads;
    std::atomic<int> finished { 0 };

    for (int i = 0; i < 4; ++i)
        threads.emplace_back ([&, i]
        {
            Session session (*plugins[(size_t) i], instanceRates[i], SignalKind::sine, (unsigned) i);
            // Half a second at the instance's own rate: 22050 samples at 44100 Hz.
            results[(size_t) i] = session.run ((std::int64_t) (instanceRates[i] * 0.5), 256);
            ++finished;
        });

    // The main thread idles like a host's message thread until all four workers have counted
    // themselves finished.
    while (finished < 4)
        idle();

    for (auto& t : threads)
        t.join();

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (results[(size_t) i].bounded()) << "instance " << i << ": " << results[(size_t) i].describe();

    // Closed in another order than opened.
    for (int i : { 2, 0, 3, 1 })
        plugins[(size_t) i].reset();
}

//==============================================================================
struct LayoutCase
{
    int inputs, outputs;
    const char* name;
};

TEST (Layouts, AcceptedLayoutsPassAudio)
{
    const LayoutCase accepted[] = { { 1, 1, "mono/mono" }, { 1, 2, "mono/stereo" }, { 2, 2, "stereo/stereo" } };

    for (const auto& layout : accepted)
    {
        SCOPED_TRACE (layout.name);
        auto plugin = freshInstance();
        ASSERT_NE (plugin, nullptr);

        // A format whose ports fix the layout still runs the stereo case; the mono cases are
        // skipped after checking the fixed counts.
        if (! currentFormat().negotiatesLayouts)
        {
            // The ports fix the layout: it must be the full one, stereo in and out.
            EXPECT_EQ (plugin->numInputs(), 2);
            EXPECT_EQ (plugin->numOutputs(), 2);

            if (layout.inputs != 2 || layout.outputs != 2)
                continue;
        }
        else
        {
            ASSERT_TRUE (plugin->setLayout (layout.inputs, layout.outputs));
        }

        ASSERT_EQ (plugin->numInputs(), layout.inputs);
        ASSERT_EQ (plugin->numOutputs(), layout.outputs);

        plugin->prepare (48000.0, 256);
        Session session (*plugin, 48000.0, SignalKind::sine, 7);
        // The first run lets the plug-in settle; only the second run's health and output are
        // judged.
        session.run (4800, 256);
        const auto health = session.run (4800, 256);
        EXPECT_TRUE (health.bounded()) << health.describe();

        // The default settings pass the signal on every output channel.
        for (size_t ch = 0; ch < session.output.size(); ++ch)
        {
            double energy = 0.0;

            for (float x : session.output[ch])
                energy += (double) x * x;

            // The RMS of each output channel must exceed 0.05, so a silent channel fails on its
            // own.
            EXPECT_GT (std::sqrt (energy / (double) session.output[ch].size()), 0.05)
                << "output channel " << ch << " is silent";
        }
    }
}

TEST (Layouts, OtherLayoutsAreRefused)
{
    if (! currentFormat().negotiatesLayouts)
        GTEST_SKIP() << currentFormat().name << " ports fix the layout; there is nothing to refuse";

    const LayoutCase refused[] = {
        { 2, 1, "stereo/mono" }, { 6, 6, "5.1/5.1" }, { 2, 6, "stereo/5.1" }, { 6, 2, "5.1/stereo" },
        { 1, 6, "mono/5.1" }, { 3, 3, "three channels" }, { 8, 8, "7.1/7.1" }
    };

    for (const auto& layout : refused)
    {
        SCOPED_TRACE (layout.name);
        auto plugin = freshInstance();
        ASSERT_NE (plugin, nullptr);

        EXPECT_FALSE (plugin->setLayout (layout.inputs, layout.outputs));

        // Refusal leaves a working instance with an accepted layout.
        const bool accepted = (plugin->numInputs() == 1 && plugin->numOutputs() <= 2)
                           || (plugin->numInputs() == 2 && plugin->numOutputs() == 2);
        EXPECT_TRUE (accepted) << plugin->numInputs() << " in, " << plugin->numOutputs() << " out";

        plugin->prepare (44100.0, 128);
        Session session (*plugin, 44100.0, SignalKind::sine, 3);
        const auto health = session.run (1024, 128);
        EXPECT_TRUE (health.bounded()) << health.describe();
    }
}

//==============================================================================
TEST (Rates, EverySampleRateAndBlockSize)
{
    for (const float hq : { 0.0f, 1.0f })
    {
        for (const double rate : rates)
        {
            SCOPED_TRACE ("rate " + std::to_string ((int) rate) + (hq > 0 ? ", HQ on" : ", HQ off"));
            auto plugin = freshInstance();
            ASSERT_NE (plugin, nullptr);
            plugin->setParameter (TDEPTH, 0.6f);
            plugin->setParameter (PDEPTH, 0.6f);
            plugin->setParameter (HQ, hq);

            // Prepared for exactly the block size it then gets.
            for (const int blockSize : blockSizes)
            {
                plugin->prepare (rate, blockSize);
                Session session (*plugin, rate, SignalKind::sine, (unsigned) blockSize);
                // At least 30 ms or three blocks: at 22050 Hz with 4096-sample blocks, 661 samples
                // loses to 12288.
                const auto samples = std::max<std::int64_t> ((std::int64_t) (rate * 0.03), 3 * blockSize);
                const auto health = session.run (samples, blockSize);
                EXPECT_TRUE (health.bounded()) << "block size " << blockSize << ": " << health.describe();
            }

            // Prepared once for the largest block, then every size in turn, as hosts with
            // varying buffers do.
            plugin->prepare (rate, 4096);
            Session session (*plugin, rate, SignalKind::noise, 11);
            Health health;

            // Three passes over all seven sizes make 21 blocks and 3 * 5460 = 16380 samples, with
            // sizes up to the prepared 4096.
            for (int round = 0; round < 3; ++round)
                for (const int blockSize : blockSizes)
                    health.merge (session.block (blockSize));

            EXPECT_TRUE (health.bounded()) << "mixed block sizes: " << health.describe();
        }
    }
}

TEST (Rates, BlockLargerThanPrepared)
{
    // A format that refuses oversized blocks gives its reason as the skip message.
    if (! currentFormat().oversizedBlocksRefusal.empty())
        GTEST_SKIP() << currentFormat().oversizedBlocksRefusal;

    for (const float hq : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (hq > 0 ? "HQ on" : "HQ off");
        auto plugin = freshInstance();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter (HQ, hq);
        plugin->setParameter (TDEPTH, 0.5f);
        plugin->prepare (48000.0, 64);

        Session session (*plugin, 48000.0, SignalKind::sine, 5);
        Health health;

        // Prepared for 64, the plug-in then gets one sample more, far larger blocks, the prepared
        // size again, and an uneven 3000.
        for (const int blockSize : { 64, 65, 1024, 4096, 64, 3000 })
            health.merge (session.block (blockSize));

        EXPECT_TRUE (health.bounded()) << health.describe();
    }
}

//==============================================================================
TEST (Parameters, EachParameterTakesRandomValuesWhileAudioRuns)
{
    for (const bool withGains : { false, true })
    {
        SCOPED_TRACE (withGains ? "gains random too" : "gains at 0 dB");
        auto plugin = freshInstance();
        ASSERT_NE (plugin, nullptr);
        plugin->prepare (48000.0, 256);

        Session session (*plugin, 48000.0, SignalKind::sine, 21);
        // Different seeds for the two passes, so they do not replay the same value sequence.
        std::mt19937 random (withGains ? 2u : 1u);

        for (int index = 0; index < numPluginParameters; ++index)
        {
            // The first pass leaves the gains at 0 dB so that the output bound stays meaningful.
            if (! withGains && (index == IGAIN || index == OGAIN))
                continue;

            Health health;

            // Both ends of the range first, then values at random.
            for (int step = 0; step < 16; ++step)
            {
                // Step 0 sets 0, step 1 sets 1 and steps 2 to 15 pick random values, giving 16
                // blocks per parameter.
                plugin->setParameter (index, step < 2 ? (float) step : randomValue (random, index));
                // With random gains, 0 is passed instead of outputLimit, and only finiteness is
                // judged below.
                health.merge (session.block (256, withGains ? 0.0f : outputLimit));
            }

            EXPECT_TRUE (withGains ? health.finite() : health.bounded())
                << "while " << parameterNames[index] << " changed: " << health.describe();
        }
    }
}

TEST (Parameters, ChangesFromTheMessageThreadWhileAudioRuns)
{
    auto plugin = freshInstance();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 128);

    Session session (*plugin, 44100.0, SignalKind::noise, 8);
    std::mt19937 audioRandom (78), messageRandom (77);
    std::atomic<int> changes { 0 };
    const auto start = std::chrono::steady_clock::now();

    auto setOne = [&] (std::mt19937& random)
    {
        // A pick that lands on a gain is dropped without a retry, so the gains stay at their
        // defaults.
        const int index = (int) (random() % numPluginParameters);

        if (index != IGAIN && index != OGAIN)
            plugin->setParameter (index, randomValue (random, index));
    };

    // Both threads change parameters: the audio thread between its blocks (automation), the
    // message thread whenever it gets to run (a user at the controls). At least two seconds
    // of audio, and on until the message thread has made its changes.
    const auto health = runWithAudioThread (session, 128,
        [&] (int) { setOne (audioRandom); },
        [&] (std::int64_t samples) { return samples >= 44100 * 2 && (changes >= 500 || waitedTooLong (start)); },
        [&] { setOne (messageRandom); ++changes; });

    EXPECT_GE (changes.load(), 500);
    EXPECT_TRUE (health.bounded()) << health.describe();
}

TEST (Parameters, RandomAutomationEveryBlockForTenSeconds)
{
    auto plugin = freshInstance();
    ASSERT_NE (plugin, nullptr);
    const double rate = 48000.0;
    plugin->prepare (rate, 256);

    Session session (*plugin, rate, SignalKind::noise, 99);
    std::mt19937 random (100);
    std::uniform_real_distribution<double> tempo (40.0, 240.0);

    // Ten seconds at 48 kHz is 480000 samples, or 1875 blocks of 256.
    const auto health = session.run ((std::int64_t) (rate * 10.0), 256, [&] (int block)
    {
        randomiseParameters (*plugin, random, false);

        // The transport moves on and now and then jumps in tempo, or stops and starts.
        if (block % 50 == 0)
        {
            session.transport.bpm = tempo (random);
            session.transport.playing = (random() % 4) != 0;
        }
    });

    EXPECT_TRUE (health.bounded()) << health.describe();
    std::printf ("[ output   ] random automation, gains at 0 dB: %s\n", health.describe().c_str());

    // The gains as well, for two more seconds: the output has to stay finite.
    const auto withGains = session.run ((std::int64_t) (rate * 2.0), 256, [&] (int)
    {
        randomiseParameters (*plugin, random, true);
    }, 0.0f);

    EXPECT_TRUE (withGains.finite()) << withGains.describe();
    std::printf ("[ output   ] random automation with the gains: %s\n", withGains.describe().c_str());
}

//==============================================================================
TEST (State, RoundTripGivesIdenticalBytesAndRestoresEveryParameter)
{
    std::mt19937 random (2024);

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto original = freshInstance();
        ASSERT_NE (original, nullptr);
        original->prepare (48000.0, 256);

        std::vector<float> values;
        randomiseParameters (*original, random, true, &values);

        // Both HQ states travel in the state.
        values[HQ] = round % 2 == 0 ? 1.0f : 0.0f;
        original->setParameter (HQ, values[HQ]);

        Session session (*original, 48000.0, SignalKind::sine, (unsigned) round);
        // Two blocks are processed first, so the state is taken from an instance that has run.
        session.run (512, 256, {}, 0.0f);

        const auto state = original->getState();
        ASSERT_FALSE (state.empty());

        auto restored = freshInstance();
        ASSERT_NE (restored, nullptr);
        restored->setState (state);
        // Bytes must match exactly, so a restore followed by a save has to reproduce the saved
        // state.
        EXPECT_EQ (restored->getState(), state) << "a restored state reads back differently";

        const auto restoredValues = readBack (*restored);
        ASSERT_EQ (restoredValues.size(), (size_t) numPluginParameters);

        // EXPECT_FLOAT_EQ allows only a few units in the last place, so the values must survive
        // almost bit-exact.
        for (int i = 0; i < numPluginParameters; ++i)
            EXPECT_FLOAT_EQ (restoredValues[(size_t) i], values[(size_t) i]) << parameterNames[i];

        // And the restored instance plays.
        restored->prepare (48000.0, 256);
        Session after (*restored, 48000.0, SignalKind::sine, 1);
        const auto health = after.run (2048, 256, {}, 0.0f);
        EXPECT_TRUE (health.finite()) << health.describe();
    }
}

TEST (State, RestoredOnTheMessageThreadWhileAudioRuns)
{
    std::vector<std::vector<std::uint8_t>> states;
    std::mt19937 random (31);

    for (int i = 0; i < 4; ++i)
    {
        auto source = freshInstance();
        ASSERT_NE (source, nullptr);
        source->prepare (44100.0, 256);
        randomiseParameters (*source, random, false);
        Session warmUp (*source, 44100.0, SignalKind::silence, 0);
        // One block of silence per source before its state is taken.
        warmUp.run (256, 256);
        states.push_back (source->getState());
    }

    auto plugin = freshInstance();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, 256);

    Session session (*plugin, 44100.0, SignalKind::sine, 4);
    std::atomic<int> restores { 0 };
    const auto start = std::chrono::steady_clock::now();

    const auto health = runWithAudioThread (session, 256, {},
        [&] (std::int64_t samples) { return samples >= 44100 && (restores >= 100 || waitedTooLong (start)); },
        [&]
        {
            // The states are used round-robin: restore n loads states[n % 4]. Reading the state
            // back, with the result discarded, also runs alongside the audio.
            plugin->setState (states[(size_t) restores.load() % states.size()]);
            plugin->getState();
            ++restores;
        });

    EXPECT_GE (restores.load(), 100);
    EXPECT_TRUE (health.bounded()) << health.describe();
}

//==============================================================================
TEST (Bypass, OnAndOffWhileRunning)
{
    std::vector<LayoutCase> layouts = { { 2, 2, "stereo/stereo" } };

    if (currentFormat().negotiatesLayouts)
        layouts.insert (layouts.begin(), { { 1, 1, "mono/mono" }, { 1, 2, "mono/stereo" } });

    for (const auto& layout : layouts)
    {
        for (const float hq : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (std::string (layout.name) + (hq > 0 ? ", HQ on" : ", HQ off"));
            auto plugin = freshInstance();
            ASSERT_NE (plugin, nullptr);

            if (currentFormat().negotiatesLayouts)
            {
                ASSERT_TRUE (plugin->setLayout (layout.inputs, layout.outputs));
            }

            plugin->setParameter (TDEPTH, 0.8f);
            plugin->setParameter (PDEPTH, 0.8f);
            plugin->setParameter (HQ, hq);
            plugin->prepare (48000.0, 256);

            Session session (*plugin, 48000.0, SignalKind::noise, 12);
            Health health;
            int bypassedBlocks = 0, mismatchedBlocks = 0;

            for (int block = 0; block < 96; ++block)
            {
                // Eight blocks processed, then eight bypassed, in turn: 96 blocks give 48 bypassed
                // blocks in six runs.
                const bool bypassed = (block / 8) % 2 == 1;
                plugin->setBypass (bypassed);
                health.merge (session.block (256));

                if (! bypassed)
                    continue;

                // Bypassed, the input comes out as it went in; a mono input feeds both outputs.
                ++bypassedBlocks;
                bool same = true;

                for (size_t ch = 0; ch < session.output.size(); ++ch)
                    same = same && session.output[ch] == session.input[std::min (ch, session.input.size() - 1)];

                if (! same)
                    ++mismatchedBlocks;
            }

            EXPECT_GT (bypassedBlocks, 0);
            EXPECT_EQ (mismatchedBlocks, 0) << "bypassed blocks whose output differs from their input";
            EXPECT_TRUE (health.bounded()) << health.describe();
        }
    }
}

//==============================================================================
// The delay of the plug-in's signal path, measured on an impulse: two instances with the same
// settings get the same input, one of them with an impulse added; the difference of their
// outputs is the impulse response, free of anything the plug-in adds on its own.
TEST (Latency, ReportedLatencyMatchesTheMeasuredDelay)
{
    const double rate = 48000.0;
    const int blockSize = 512;
    const int impulseAt = 100;

    for (const float hq : { 0.0f, 1.0f })
    {
        for (const float mix : { 1.0f, 0.0f })
        {
            SCOPED_TRACE (std::string (hq > 0 ? "HQ on" : "HQ off") + (mix > 0 ? ", wet" : ", dry"));
            auto probe = freshInstance();
            auto reference = freshInstance();
            ASSERT_NE (probe, nullptr);
            ASSERT_NE (reference, nullptr);

            for (auto* plugin : { probe.get(), reference.get() })
            {
                setStillSettings (*plugin, mix, hq);
                plugin->prepare (rate, blockSize);
            }

            // Both instances get seed 0. Only the probe receives the impulse, placed 100 samples
            // into the first measured block.
            Session probeSession (*probe, rate, SignalKind::impulse, 0);
            Session referenceSession (*reference, rate, SignalKind::silence, 0);

            // The smoothers settle for half a second before the impulse.
            const auto settle = (std::int64_t) (rate * 0.5);
            probeSession.impulseFrame = settle + impulseAt;
            probeSession.run (settle, blockSize);
            referenceSession.run (settle, blockSize);

            std::vector<float> response;

            // Three blocks give 1536 samples of response, so the measurement can see delays of up
            // to 1435 samples after the impulse.
            for (int block = 0; block < 3; ++block)
            {
                probeSession.block (blockSize);
                referenceSession.block (blockSize);

                for (int i = 0; i < blockSize; ++i)
                    response.push_back (probeSession.output[0][(size_t) i] - referenceSession.output[0][(size_t) i]);
            }

            // The largest magnitude wins whatever its sign, so an inverted impulse is still found.
            const auto peak = std::max_element (response.begin(), response.end(),
                                                [] (float a, float b) { return std::abs (a) < std::abs (b); });
            ASSERT_GT (std::abs (*peak), 0.01f) << "no response to the impulse";

            // A peak at index 103 measures 3 samples of delay.
            const int measured = (int) (peak - response.begin()) - impulseAt;
            const int reported = probe->latencySamples();

            // Without HQ the plug-in must report no latency at all.
            if (hq == 0.0f)
            {
                EXPECT_EQ (reported, 0);
            }

            // Measured and reported delay may differ by at most one sample.
            EXPECT_LE (std::abs (measured - reported), 1) << "measured " << measured << ", reported " << reported;
            std::printf ("[ latency  ] HQ %s, %s: reported %d, measured %d samples\n",
                         hq > 0 ? "on" : "off", mix > 0 ? "wet" : "dry", reported, measured);
        }
    }
}

} // namespace orbiflux
