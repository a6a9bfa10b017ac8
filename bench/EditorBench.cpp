// The editor's cost on the host's message thread.
//
// - Idle: the editor open at 960 x 385 in a real window for 10 s with nothing changing.
//   Counter cpu_percent: the message thread's CPU time over wall time, in % of one core
//   (goal: under 1).
// - Automated: the same while an audio thread processes 256-sample blocks at 48 kHz in real
//   time and sets all fourteen parameters before every block (goal: under 5).
// - OpenToFirstPaint: building the editor and rendering all of it once (goal: under 150 ms).
//   The editor decodes its pictures the first time it opens in a process (PictureDecode gives
//   each one's cost).
// - Resize: one window resize (the panel keeps its layout; only its transform changes).
//
// The first two need an X display (run under scripts/with-display.sh); without one they
// report an error instead of a figure.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

#include "editor/OrbifluxWindow.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "plugin/PluginInstance.h"
#include "OrbifluxBinaryData.h"

namespace juce
{
    // JUCE's own step of its message loop (juce_events): with false it blocks until a message
    // arrives, as a host's event loop does.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    constexpr double benchSampleRate = 48000.0;
    constexpr int benchBlockSize = 256;
    constexpr int measureSeconds = 10;

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    bool haveDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }

    // Runs the message loop the way a host does, sleeping until something arrives. (JUCE's
    // runDispatchLoopUntil polls every millisecond instead, which alone costs several percent.)
    void runMessageLoopFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    // Runs the message loop with the editor in a window and gives the message thread's CPU
    // share over that time.
    double messageThreadCpuPercent (OrbifluxAudioProcessor& processor)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);

        // Let the window appear and paint fully before measuring.
        runMessageLoopFor (1000);

        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        runMessageLoopFor (measureSeconds * 1000);
        const auto cpu = threadCpuSeconds() - cpuStart;
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();

        editor.reset();
        return 100.0 * cpu / wall;
    }

    void EditorIdle (benchmark::State& state)
    {
        if (! haveDisplay())
        {
            state.SkipWithError ("needs an X display: run under scripts/with-display.sh");
            return;
        }

        OrbifluxAudioProcessor processor;
        orbiflux::attachEditor (processor);
        double percent = 0.0;

        for (auto _ : state)
            percent = messageThreadCpuPercent (processor);

        state.counters["cpu_percent"] = percent;
    }

    void EditorUnderAutomation (benchmark::State& state)
    {
        if (! haveDisplay())
        {
            state.SkipWithError ("needs an X display: run under scripts/with-display.sh");
            return;
        }

        OrbifluxAudioProcessor processor;
        orbiflux::attachEditor (processor);
        processor.prepareToPlay (benchSampleRate, benchBlockSize);

        std::atomic<bool> running { true };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, benchBlockSize);
            juce::MidiBuffer midi;
            juce::Random random (3);
            const auto blockTime = std::chrono::duration<double> (benchBlockSize / benchSampleRate);
            auto next = std::chrono::steady_clock::now();

            while (running)
            {
                for (auto* parameter : processor.getParameters())
                    if (parameter != processor.hqParam)   // HQ switches re-prepare the oversampler
                        parameter->setValue (random.nextFloat());

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < benchBlockSize; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                processor.processBlock (buffer, midi);
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
                std::this_thread::sleep_until (next);
            }
        });

        double percent = 0.0;

        for (auto _ : state)
            percent = messageThreadCpuPercent (processor);

        running = false;
        audio.join();
        state.counters["cpu_percent"] = percent;
    }

    void EditorOpenToFirstPaint (benchmark::State& state)
    {
        OrbifluxAudioProcessor processor;
        orbiflux::attachEditor (processor);

        for (auto _ : state)
        {

            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            auto picture = editor->createComponentSnapshot (editor->getLocalBounds());
            benchmark::DoNotOptimize (picture);

            state.PauseTiming();
            editor.reset();
            state.ResumeTiming();
        }
    }

    // Decoding one embedded picture, as the first editor of a process does for each.
    void PictureDecode (benchmark::State& state)
    {
        using namespace OrbifluxBinaryData;
        const std::pair<const char*, int> pictures[] = {
            { background_png, background_pngSize }, { knob_large_png, knob_large_pngSize },
            { knob_small_png, knob_small_pngSize }, { knob_wave_png, knob_wave_pngSize },
            { knob_tremolo_type_png, knob_tremolo_type_pngSize }, { knob_panner_type_png, knob_panner_type_pngSize },
        };
        const auto& picture = pictures[state.range (0)];

        for (auto _ : state)
        {
            auto image = juce::ImageFileFormat::loadFrom (picture.first, (size_t) picture.second);
            benchmark::DoNotOptimize (image);
        }
    }

    void EditorResize (benchmark::State& state)
    {
        OrbifluxAudioProcessor processor;
        orbiflux::attachEditor (processor);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        bool big = false;

        for (auto _ : state)
        {
            big = ! big;
            editor->setSize (big ? 1440 : 640, big ? 577 : 256);
        }
    }
}

BENCHMARK (EditorIdle)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (EditorUnderAutomation)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (EditorOpenToFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (PictureDecode)->Unit (benchmark::kMillisecond)->DenseRange (0, 5);
BENCHMARK (EditorResize)->Unit (benchmark::kMicrosecond);
