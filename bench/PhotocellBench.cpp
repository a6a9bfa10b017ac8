// Cost of the photocell network's pass (the "68" vibe types) on its own: 48 kHz, 256-sample
// blocks, or with HQ 96 kHz and 512-sample blocks (what the effect core sees with HQ on), the
// lamp LFOs at 4 Hz. "ns_per_frame" is the time per sample frame (both sides of a stereo block,
// or the one channel of a mono block).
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
#include "engine/dsp/PhotocellNetwork.h"
#include "engine/dsp/QuadratureOsc.h"
#include "engine/dsp/Pi.h"

namespace orbiflux
{

namespace
{
    constexpr double photocellBenchRate = 48000.0;
    constexpr int photocellBenchBlock = 256;
    constexpr int photocellOversampling = 2; // HQ
    constexpr int photocellSourceLength = 1 << 15;

    enum Input { programme, fullScaleNoise };

    std::vector<float> photocellSource (Input input, unsigned seed, double rate)
    {
        std::vector<float> x ((size_t) photocellSourceLength);
        std::mt19937 rng (seed);
        std::normal_distribution<float> noise (0.0f, 0.05f);
        std::uniform_real_distribution<float> fullScale (-1.0f, 1.0f);

        for (int i = 0; i < photocellSourceLength; ++i)
            x[(size_t) i] = input == programme
                              ? 0.3f * (float) std::sin (2.0 * orbiflux::pi * 220.0 * (seed + 1) * i / rate) + noise (rng)
                              : fullScale (rng);
        return x;
    }

    void photocellPass (benchmark::State& state)
    {
        const auto input = (Input) state.range (0);
        const bool stereo = state.range (1) != 0;
        const float depth = (float) state.range (2) * 0.01f;
        const int type = (int) state.range (3);
        const bool hq = state.range (4) != 0;
        const double rate = hq ? photocellBenchRate * photocellOversampling : photocellBenchRate;
        const int block = hq ? photocellBenchBlock * photocellOversampling : photocellBenchBlock;

        PhotocellNetwork net;
        net.depth = depth;
        net.prepare (rate);

        zelvora::QV_QuadratureOsc lampLeft, lampRight;
        lampLeft.setSampleRate (rate);
        lampRight.setSampleRate (rate);
        lampLeft.setFrequency (4.0f);
        lampRight.setFrequency (4.11f);

        const auto sourceLeft = photocellSource (input, 1, rate);
        const auto sourceRight = photocellSource (input, 2, rate);
        std::vector<float> left ((size_t) block), right ((size_t) block);
        int position = 0;

        for (auto _ : state)
        {
            std::copy_n (sourceLeft.begin() + position, block, left.begin());
            std::copy_n (sourceRight.begin() + position, block, right.begin());

            net.process (left.data(), stereo ? right.data() : left.data(), block, type, lampLeft, lampRight, 0);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
            benchmark::ClobberMemory();

            position = (position + block) % photocellSourceLength;
        }

        const double frames = (double) state.iterations() * block;
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.SetLabel (std::string (input == programme ? "programme" : "full-scale noise")
                        + (stereo ? ", stereo" : ", mono") + (depth > 0.0f ? ", lamps lit" : ", dark")
                        + (type == PhotocellNetwork::chorusVibeType ? ", 68 Chorus Vibe" : ", 68 Vibe") + (hq ? ", HQ" : ""));
    }
}

BENCHMARK (photocellPass)
    ->ArgNames ({ "input", "stereo", "depth", "type", "hq" })
    ->Args ({ programme, 1, 70, PhotocellNetwork::vibeType, 0 })
    ->Args ({ programme, 1, 70, PhotocellNetwork::chorusVibeType, 0 })
    ->Args ({ programme, 0, 70, PhotocellNetwork::vibeType, 0 })
    ->Args ({ programme, 1, 0, PhotocellNetwork::vibeType, 0 })
    ->Args ({ fullScaleNoise, 1, 70, PhotocellNetwork::vibeType, 0 })
    ->Args ({ programme, 1, 70, PhotocellNetwork::vibeType, 1 })
    ->Unit (benchmark::kMicrosecond);

} // namespace orbiflux
