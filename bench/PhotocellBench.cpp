// Cost of the photocell network's pass (the "68" vibe types) on its own: 48 kHz, 256-sample
// blocks, the lamp LFOs at 4 Hz as the effect core starts them. "ns_per_frame" is the time per
// sample frame (both sides of a stereo block, or the one channel of a mono block).
//
// Inputs: a programme-like signal (a sine and a little noise, as the processor benchmark
// feeds), and full-scale noise, which drives the transistor stages into their clamps on most
// samples. The lamps run at the processor benchmark's depth of 70 % or, with depth 0, stay dark.

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>
#include "engine/PhotocellNetwork.h"
#include "engine/QuadratureOsc.h"

namespace
{
    constexpr double photocellBenchRate = 48000.0;
    constexpr int photocellBenchBlock = 256;
    constexpr int photocellSourceLength = 1 << 15;

    enum Input { programme, fullScaleNoise };

    std::vector<float> photocellSource (Input input, unsigned seed)
    {
        std::vector<float> x ((size_t) photocellSourceLength);
        std::mt19937 rng (seed);
        std::normal_distribution<float> noise (0.0f, 0.05f);
        std::uniform_real_distribution<float> fullScale (-1.0f, 1.0f);

        for (int i = 0; i < photocellSourceLength; ++i)
            x[(size_t) i] = input == programme
                              ? 0.3f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * (seed + 1) * i / photocellBenchRate) + noise (rng)
                              : fullScale (rng);
        return x;
    }

    void photocellPass (benchmark::State& state)
    {
        const auto input = (Input) state.range (0);
        const bool stereo = state.range (1) != 0;
        const float depth = (float) state.range (2) * 0.01f;
        const int type = (int) state.range (3);

        PhotocellNetwork net;
        net.depth = depth;
        net.prepare (photocellBenchRate);

        zelvora::QV_QuadratureOsc lampLeft, lampRight;
        lampLeft.setSampleRate (photocellBenchRate);
        lampRight.setSampleRate (photocellBenchRate);
        lampLeft.setFrequency (4.0f);
        lampRight.setFrequency (4.11f);

        const auto sourceLeft = photocellSource (input, 1);
        const auto sourceRight = photocellSource (input, 2);
        std::vector<float> left ((size_t) photocellBenchBlock), right ((size_t) photocellBenchBlock);
        int position = 0;

        for (auto _ : state)
        {
            std::copy_n (sourceLeft.begin() + position, photocellBenchBlock, left.begin());
            std::copy_n (sourceRight.begin() + position, photocellBenchBlock, right.begin());

            net.process (left.data(), stereo ? right.data() : left.data(), photocellBenchBlock, type, lampLeft, lampRight, 0);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
            benchmark::ClobberMemory();

            position = (position + photocellBenchBlock) % photocellSourceLength;
        }

        const double frames = (double) state.iterations() * photocellBenchBlock;
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.SetLabel (std::string (input == programme ? "programme" : "full-scale noise")
                        + (stereo ? ", stereo" : ", mono") + (depth > 0.0f ? ", lamps lit" : ", dark")
                        + (type == PhotocellNetwork::chorusVibeType ? ", 68 Chorus Vibe" : ", 68 Vibe"));
    }
}

BENCHMARK (photocellPass)
    ->ArgNames ({ "input", "stereo", "depth", "type" })
    ->Args ({ programme, 1, 70, PhotocellNetwork::vibeType })
    ->Args ({ programme, 1, 70, PhotocellNetwork::chorusVibeType })
    ->Args ({ programme, 0, 70, PhotocellNetwork::vibeType })
    ->Args ({ programme, 1, 0, PhotocellNetwork::vibeType })
    ->Args ({ fullScaleNoise, 1, 70, PhotocellNetwork::vibeType })
    ->Unit (benchmark::kMicrosecond);
