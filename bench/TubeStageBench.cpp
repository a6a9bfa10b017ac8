// Cost of the tube stage, the per-sample heart of every tremolo type: one stage; a left/right
// pair called one after the other; and the same pair through processPair. "time_per_sample" is
// the time per channel and sample.

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>
#include "engine/TubeStage.h"

namespace
{
    constexpr int benchRate = 48000;
    constexpr int benchBlock = 4096;
    constexpr double controlStep = 0.007000000000000006;

    std::vector<float> testSignal()
    {
        std::vector<float> x (benchBlock);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
        for (int i = 0; i < benchBlock; ++i)
            x[(size_t) i] = 0.25f * (float) std::sin (2.0 * 3.14159265358979 * 440.0 * i / benchRate) + noise (rng);
        return x;
    }

    void prepareStage (TubeStage& t)
    {
        t.prepare (benchRate);
        t.controlInput[0] = 0.0;
        t.controlInput[1] = controlStep;
        t.controlInput[2] = controlStep;
        t.controlInput[3] = controlStep * 0.066;
    }

    void tubeStageMono (benchmark::State& state)
    {
        const auto x = testSignal();
        TubeStage t;
        prepareStage (t);
        float sink = 0.0f;
        for (auto _ : state)
        {
            for (int i = 0; i < benchBlock; ++i)
            {
                // A moving drive, as under the tube tremolo.
                t.controlInput[3] = controlStep * 0.066 * (0.5 + 0.5 * (double) (i & 1023) / 1024.0);
                sink += t.processSample (x[(size_t) i]);
            }
            benchmark::DoNotOptimize (sink);
        }
        const double calls = (double) state.iterations() * benchBlock;
        state.SetItemsProcessed ((int64_t) calls);
        state.counters["time_per_sample"] = benchmark::Counter (calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    template <bool together>
    void tubeStageStereo (benchmark::State& state)
    {
        const auto x = testSignal();
        TubeStage left, right;
        prepareStage (left);
        prepareStage (right);
        float sink = 0.0f;
        for (auto _ : state)
        {
            for (int i = 0; i < benchBlock; ++i)
            {
                // Harmonic controls swinging in opposite phase.
                const double lfo = std::sin (0.001 * i);
                for (auto* t : { &left, &right })
                {
                    t->controlInput[0] = controlStep * 0.618 * std::max (-lfo, 0.0);
                    t->controlInput[2] = controlStep * 0.618 * std::max (lfo, 0.0);
                }
                float l = x[(size_t) i], r = -x[(size_t) i];
                if constexpr (together)
                {
                    TubeStage::processPair (left, right, l, r);
                }
                else
                {
                    l = left.processSample (l);
                    r = right.processSample (r);
                }
                sink += l + r;
            }
            benchmark::DoNotOptimize (sink);
        }
        const double calls = (double) state.iterations() * benchBlock * 2;
        state.SetItemsProcessed ((int64_t) calls);
        state.counters["time_per_sample"] = benchmark::Counter (calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (tubeStageMono);
BENCHMARK (tubeStageStereo<false>)->Name ("tubeStageStereoOneByOne");
BENCHMARK (tubeStageStereo<true>)->Name ("tubeStageStereoProcessPair");
