// Cost of the tube stage, the per-sample heart of every tremolo type: one stage; a left/right
// pair called one after the other; and the same pair side by side (TubeStagePair::process). "time_per_sample" is
// the time per channel and sample.
//
// Each runs under the three ways the effect core drives the controls: all four held ("held":
// Vibrato, the vibe types), the drive c3 moving with the LFO ("drive": Tube Tremolo), and c0
// and c2 swinging in opposite phase ("harmonic": Harmonic Tremolo and Harmonic Vibe). The
// control inputs are worked out before timing, as the effect core has them ready per sample.

#include <benchmark/benchmark.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>
#include "engine/dsp/TubeStage.h"
#include "engine/dsp/Pi.h"

namespace orbiflux
{

namespace
{
    constexpr int benchRate = 48000;
    constexpr int benchBlock = 4096;
    constexpr double controlStep = 0.007000000000000006;
    constexpr double nominalDrive = 0.066;
    using orbiflux::pi;

    enum Pattern { held, drive, harmonic };
    const char* const patternNames[] = { "held", "drive", "harmonic" };

    using ControlInputs = std::array<double, 4>;

    std::vector<float> testSignal (unsigned seed)
    {
        std::vector<float> x (benchBlock);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
        for (int i = 0; i < benchBlock; ++i)
            x[(size_t) i] = 0.25f * (float) std::sin (2.0 * pi * 440.0 * i / benchRate) + noise (rng);
        return x;
    }

    // One block of control inputs; the LFO runs at about 4 Hz and its cycle fits the block a
    // whole number of times, so that the block can be repeated without a jump.
    std::vector<ControlInputs> controlInputs (Pattern pattern)
    {
        std::vector<ControlInputs> c ((size_t) benchBlock);
        for (int i = 0; i < benchBlock; ++i)
        {
            const double lfo = std::sin (2.0 * pi * 4.0 * i / benchBlock);
            ControlInputs in { 0.0, controlStep, controlStep, controlStep * nominalDrive };
            if (pattern == drive)
                in[3] = controlStep * nominalDrive * (0.5 + 0.5 * lfo);
            else if (pattern == harmonic)
            {
                in[0] = controlStep * 0.618 * std::max (-lfo, 0.0);
                in[2] = controlStep * 0.618 * std::max (lfo, 0.0);
            }
            c[(size_t) i] = in;
        }
        return c;
    }

    void setInputs (TubeStage& t, const ControlInputs& in)
    {
        for (size_t k = 0; k < in.size(); ++k)
            t.controlInput[k] = in[k];
    }

    // Prepared, with the controls and the feedback ramp settled on the pattern.
    void prepareStage (TubeStage& t, const std::vector<ControlInputs>& c)
    {
        t.prepare (benchRate);
        for (int i = 0; i < 4 * benchBlock; ++i)
        {
            setInputs (t, c[(size_t) (i % benchBlock)]);
            t.processSample (0.0f);
        }
    }

    void reportPerSample (benchmark::State& state, double channels, Pattern pattern)
    {
        const double calls = (double) state.iterations() * benchBlock * channels;
        state.SetItemsProcessed ((int64_t) calls);
        state.counters["time_per_sample"] = benchmark::Counter (calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.SetLabel (patternNames[pattern]);
    }

    void tubeStageMono (benchmark::State& state)
    {
        const auto pattern = (Pattern) state.range (0);
        const auto x = testSignal (3);
        const auto c = controlInputs (pattern);
        TubeStage t;
        prepareStage (t, c);
        float sink = 0.0f;
        for (auto _ : state)
        {
            for (int i = 0; i < benchBlock; ++i)
            {
                setInputs (t, c[(size_t) i]);
                sink += t.processSample (x[(size_t) i]);
            }
            benchmark::DoNotOptimize (sink);
        }
        reportPerSample (state, 1.0, pattern);
    }

    // Both channels through `play (controls, l, r)`, settled on the pattern first.
    template <typename Play>
    void runStereo (benchmark::State& state, Play&& play)
    {
        const auto pattern = (Pattern) state.range (0);
        const auto xl = testSignal (3), xr = testSignal (4);
        const auto c = controlInputs (pattern);
        for (int i = 0; i < 4 * benchBlock; ++i)
        {
            float l = 0.0f, r = 0.0f;
            play (c[(size_t) (i % benchBlock)], l, r);
        }
        float sink = 0.0f;
        for (auto _ : state)
        {
            for (int i = 0; i < benchBlock; ++i)
            {
                float l = xl[(size_t) i], r = xr[(size_t) i];
                play (c[(size_t) i], l, r);
                sink += l + r;
            }
            benchmark::DoNotOptimize (sink);
        }
        reportPerSample (state, 2.0, pattern);
    }

    void tubeStageStereoOneByOne (benchmark::State& state)
    {
        TubeStage left, right;
        left.prepare (benchRate);
        right.prepare (benchRate);
        runStereo (state, [&] (const ControlInputs& in, float& l, float& r)
        {
            setInputs (left, in);
            setInputs (right, in);
            l = left.processSample (l);
            r = right.processSample (r);
        });
    }

    // The pair as the effect core drives it: the same control inputs for both channels.
    void tubeStageStereoPair (benchmark::State& state)
    {
        TubeStagePair pair;
        pair.prepare (benchRate);
        runStereo (state, [&] (const ControlInputs& in, float& l, float& r)
        {
            for (size_t k = 0; k < in.size(); ++k)
                pair.setControlInput ((int) k, in[k]);
            pair.process (l, r);
        });
    }
}

BENCHMARK (tubeStageMono)->DenseRange (held, harmonic)->ArgName ("controls");
BENCHMARK (tubeStageStereoOneByOne)->DenseRange (held, harmonic)->ArgName ("controls");
BENCHMARK (tubeStageStereoPair)->DenseRange (held, harmonic)->ArgName ("controls");

} // namespace orbiflux
