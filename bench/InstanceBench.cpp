// What one more effect instance costs a session: the heap it holds once constructed (and once
// prepared for 48 kHz, 512-sample blocks, also with HQ on), and the time to construct 100.
// Read-only tables are shared by the process, so only the first instance pays for them; the
// figures are taken over instances made after a first one. Also how long destroying an
// instance takes a host's worker thread while its news request is still unanswered and the
// message thread waits for that worker.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>
#include "engine/PluginProcessor.h"
#include "tests/LocalHttpServer.h"

namespace orbiflux
{

namespace
{
    constexpr int measuredInstances = 8;
    constexpr double preparedSampleRate = 48000.0;
    constexpr int preparedBlockSize = 512;

    double heapBytesInUse()
    {
        const auto info = mallinfo2();
        return (double) info.uordblks + (double) info.hblkhd;
    }

    // mode 0: constructed; 1: prepared; 2: prepared with HQ on.
    void instanceHeapBench (benchmark::State& state)
    {
        const int mode = (int) state.range (0);
        const OrbifluxAudioProcessor first; // pays for anything made once per process
        double perInstance = 0.0;

        for (auto _ : state)
        {
            std::vector<std::unique_ptr<OrbifluxAudioProcessor>> instances;
            instances.reserve (measuredInstances);
            const double before = heapBytesInUse();

            for (int i = 0; i < measuredInstances; ++i)
            {
                auto p = std::make_unique<OrbifluxAudioProcessor>();
                if (mode == 2)
                    p->hqParam->setValue (1.0f);
                if (mode > 0)
                    p->prepareToPlay (preparedSampleRate, preparedBlockSize);
                instances.push_back (std::move (p));
            }

            perInstance = (heapBytesInUse() - before) / measuredInstances;
        }

        state.counters["heapKB"] = perInstance / 1024.0;
        state.SetLabel (mode == 0 ? "constructed" : (mode == 1 ? "prepared" : "prepared, HQ"));
    }

    void construct100Bench (benchmark::State& state)
    {
        constexpr int count = 100;
        const OrbifluxAudioProcessor first;

        for (auto _ : state)
        {
            std::vector<std::unique_ptr<OrbifluxAudioProcessor>> instances;
            instances.reserve (count);
            for (int i = 0; i < count; ++i)
                instances.push_back (std::make_unique<OrbifluxAudioProcessor>());
            benchmark::DoNotOptimize (instances.data());

            state.PauseTiming(); // destruction is not part of the figure
            instances.clear();
            state.ResumeTiming();
        }
    }

    void destroyDuringNewsRequestBench (benchmark::State& state)
    {
        // Accepts the request and never answers (on 127.0.0.1 only).
        orbiflux::test::LocalHttpServer silent ({ 200, "[]", true });
        PluginSettings::setNewsServiceOverride (silent.baseAddress());
        double slowestMs = 0.0;
        int requests = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto processor = std::make_unique<OrbifluxAudioProcessor>();
            silent.waitForRequests ((size_t) ++requests, 5000);
            state.ResumeTiming();

            // This thread, the message thread, blocks on the worker as a host's would.
            std::thread worker ([&]
            {
                const auto start = std::chrono::steady_clock::now();
                processor.reset();
                const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
                slowestMs = std::max (slowestMs, took.count());
            });

            worker.join();

            state.PauseTiming();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            state.ResumeTiming();
        }

        PluginSettings::setNewsServiceOverride ({});
        state.counters["slowestMs"] = slowestMs;
    }
}

BENCHMARK (instanceHeapBench)->DenseRange (0, 2)->ArgName ("mode")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (construct100Bench)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (destroyDuringNewsRequestBench)->Iterations (20)->Unit (benchmark::kMillisecond);

} // namespace orbiflux
