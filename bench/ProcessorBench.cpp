// Whole-processor cost: processBlock at 48 kHz, stereo, 256-sample blocks, for every tremolo
// and panner type with HQ off and on. The "realtime" counter is seconds of audio processed per
// CPU second (higher is better).

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>
#include <random>
#include "engine/PluginProcessor.h"
#include "engine/dsp/Pi.h"

namespace orbiflux
{

namespace
{
    // Used both to prepare the processor and to convert iterations into seconds of audio. Each
    // iteration covers 256 / 48000 ≈ 5.33 ms of audio.
    constexpr double benchSampleRate = 48000.0;
    constexpr int benchBlockSize = 256;

    // Indexed by the tremolo argument, 0..6, so the seven names must match the dense range
    // registered below. They are used only for the run's label.
    const char* const tremoloNames[] = { "Tube Tremolo", "Harmonic Tremolo", "Vibrato", "Chorus Vibe",
                                         "Harmonic Vibe", "68 Vibe", "68 Chorus Vibe" };
    const char* const pannerNames[] = { "Panner", "Leslie", "Wow/Flutter" };

    // Maps a plain value, such as a type index, Hz or percent, through the parameter's own range
    // into 0..1 before setting it. The parameter is cast to QV_NewFloatParameter to reach that
    // range.
    void setPlain (juce::AudioProcessorParameter* p, float plain)
    {
        auto* f = dynamic_cast<QV_NewFloatParameter*> (p);
        f->setValue (f->range.convertTo0to1 (plain));
    }

    void processBlockBench (benchmark::State& state)
    {
        // The arguments come from ArgsProduct below: tremolo 0..6, panner 0..2 and HQ 0/1, giving
        // 42 runs in all.
        const int tremoloType = (int) state.range (0);
        const int pannerType = (int) state.range (1);
        const bool hq = state.range (2) != 0;

        OrbifluxAudioProcessor processor;
        const auto& params = processor.getParameters();
        setPlain (params[orbiflux::TTYPE], (float) tremoloType);
        setPlain (params[orbiflux::TWAVE], 0.0f);   // sine
        setPlain (params[orbiflux::TFREQ], 4.0f);   // 4 Hz
        setPlain (params[orbiflux::TDEPTH], 70.0f);  // depth %
        setPlain (params[orbiflux::PTYPE], (float) pannerType);
        setPlain (params[orbiflux::PWAVE], 2.0f);   // triangle
        setPlain (params[orbiflux::PFREQ], 0.8f);
        setPlain (params[orbiflux::PDEPTH], 60.0f);
        setPlain (params[orbiflux::MIX], 100.0f); // fully wet
        // HQ is set directly in normalised form: 1 for on, 0 for off.
        params[orbiflux::HQ]->setValue (hq ? 1.0f : 0.0f);

        // Called after every parameter is set, so preparation sees the chosen types and HQ
        // setting. It runs outside the timed loop.
        processor.prepareToPlay (benchSampleRate, benchBlockSize);

        // A few seconds of programme-like input, cycled.
        constexpr int sourceLength = 1 << 16;
        // 65536 samples per channel, about 1.37 s at 48 kHz. The left channel is a 220 Hz sine and
        // the right a 330 Hz sine, each at 0.3 with Gaussian noise of deviation 0.05. The fixed
        // seed gives every run the same input.
        juce::AudioBuffer<float> source (2, sourceLength);
        std::mt19937 rng (7);
        std::normal_distribution<float> noise (0.0f, 0.05f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < sourceLength; ++i)
                source.setSample (ch, i, 0.3f * (float) std::sin (2.0 * orbiflux::pi * (220.0 + 110.0 * ch) * i / benchSampleRate)
                                             + noise (rng));

        // Refilled from the source on every iteration, because processBlock works on it in place.
        juce::AudioBuffer<float> buffer (2, benchBlockSize);
        juce::MidiBuffer midi;
        int position = 0;

        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, source, ch, position, benchBlockSize);

            processor.processBlock (buffer, midi);
            // These keep the compiler from discarding the processed block as unused work.
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();

            // 65536 is exactly 256 blocks of 256, so position wraps to 0 and copyFrom never reads
            // past the source's end.
            position = (position + benchBlockSize) % sourceLength;
        }

        // For example, 10000 iterations give 53.3 s of audio. kIsRate divides this by the measured
        // time, so 0.5 s of CPU time would read as about 107.
        const double audioSeconds = (double) state.iterations() * benchBlockSize / benchSampleRate;
        state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
        // For example, arguments 2, 1, 1 give "Vibrato + Leslie, HQ".
        state.SetLabel (std::string (tremoloNames[tremoloType]) + " + " + pannerNames[pannerType] + (hq ? ", HQ" : ""));
    }
}

BENCHMARK (processBlockBench)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 6, 1), benchmark::CreateDenseRange (0, 2, 1), { 0, 1 } })
    ->ArgNames ({ "tremolo", "panner", "hq" })
    ->Unit (benchmark::kMicrosecond);

} // namespace orbiflux
