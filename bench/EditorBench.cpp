// The editor's cost to the host.
//
// - EditorFirstOpen/960, /1440: a fresh process per sample (this program started again with
//   --editor-first-open=WIDTH): the time from createEditor to the first painted frame of the
//   editor at 960 x 385 or 1440 x 577, nothing of the editor made before (goal: under 250 ms on
//   a quiet machine). With an X display the editor is put in a window and the frame counts as
//   painted once the window has drawn it; without one a snapshot of the editor stands in.
//   Counters: median, min and max over the samples, the median of the editor's construction
//   alone, and the median CPU time of all threads of the sample process over the whole span.
// - EditorFirstOpenJuceReady/960, /1440: the same with what JUCE sets up once per process for
//   its first window and font (its desktop, its list of installed fonts) made before the clock
//   starts: the editor's own part of the first open.
// - EditorIdle/960, /1440: the editor open in a window for 10 s with nothing changing; the CPU
//   time of every thread of the process (/proc/self/task/*/stat) over wall time, in % of one
//   core (goal: under 1). Counters: process_percent, and the message thread's, JUCE's timer
//   thread's and all other threads' shares; redraw_timer_hz, the rate of JUCE's per-window
//   redraw timer, which WindowIdle shows the cost of.
// - EditorUnderAutomation/960, /1440: the same while an audio thread processes 256-sample
//   blocks at 48 kHz in real time and sets all parameters but HQ before every block, so every
//   knob shows a new frame on every refresh and the scope moves (goal: under 5). The knobs'
//   frames are decoded, and drawn at the window's scale, the first time each is shown, so the
//   figure includes that for most frames of every strip. audio_percent is the stand-in for
//   the host's audio thread; editor_percent is everything else.
// - EditorWhilePlaying/960, /1440: audio playing with both LFOs at full depth and no
//   automation: the scope moves, the knobs stay.
// - WindowIdle/960, /1440: an empty component in a window of the same size, for comparison:
//   what JUCE's window alone costs this process.
// - PictureDecode: the background, one frame of each knob strip (what showing a knob at a new
//   position can cost once), and all 128 frames of the large strip.
// - EditorResize: one window resize (the panel keeps its layout; only its transform changes).
//
// The window benchmarks need an X display (run under scripts/with-display.sh); without one
// they report an error instead of a figure.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "EditorSamples.h"
#include "editor/PanelLayout.h"
#include "editor/PluginEditor.h"
#include "editor/widgets/FilmStrip.h"
#include "engine/PluginProcessor.h"
#include "plugin/PluginInstance.h"
#include "OrbifluxBinaryData.h"

namespace juce
{
    // JUCE's own step of its message loop (juce_events): with false it blocks until a message
    // arrives, as a host's event loop does.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace orbiflux
{

namespace
{
    using Clock = std::chrono::steady_clock;
    namespace layout = orbiflux::layout;

    constexpr double benchSampleRate = 48000.0;
    constexpr int benchBlockSize = 256;
    constexpr int measureSeconds = 10;
    constexpr int firstOpenSamples = 10;
    const char* const firstOpenOption = "--editor-first-open=";
    const char* const juceReadySuffix = ",juce-ready";
    const char* const audioThreadName = "bench audio";

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    bool haveDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
            && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    // The window benchmarks' argument: the width of the default and of the big window.
    void atWindowWidths (benchmark::internal::Benchmark* family)
    {
        for (const auto size : { layout::defaultWindow, layout::bigWindow })
            family->Arg (size.width);
    }

    // The height of the window size that is `width` wide; the default's for any other width.
    int heightForWidth (int width)
    {
        for (const auto size : layout::windowSizes)
            if (size.width == width)
                return size.height;

        return layout::defaultWindow.height;
    }

    // Runs the message loop the way a host does, sleeping until something arrives. (JUCE's
    // runDispatchLoopUntil polls every millisecond instead, which alone costs several percent.)
    // A helper thread wakes the loop at the end, so no timer of ours has to run meanwhile.
    void runMessageLoopFor (int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);
        std::atomic<bool> done { false };

        std::thread waker ([&]
        {
            std::this_thread::sleep_until (end);
            done = true;
            juce::MessageManager::callAsync ([] {});
        });

        while (! done || Clock::now() < end)
            juce::dispatchNextMessageOnSystemQueue (false);

        waker.join();
    }

    //==========================================================================================
    // CPU time per thread of this process, from /proc/self/task/*: the scheduler's run time in
    // nanoseconds (schedstat) where the kernel keeps it, else user and system time in clock
    // ticks (stat), which resolve only 10 ms.
    struct ThreadTimes
    {
        struct Thread
        {
            juce::String name;
            double seconds = 0.0;
        };

        std::map<juce::String, Thread> byId;

        static double secondsOf (const juce::File& task)
        {
            const auto schedstat = juce::StringArray::fromTokens (task.getChildFile ("schedstat").loadFileAsString().trim(), " ", "");

            if (schedstat.size() >= 1 && schedstat[0].containsOnly ("0123456789") && schedstat[0].isNotEmpty())
                return schedstat[0].getDoubleValue() * 1.0e-9;

            // After the name: state is field 0, utime field 11, stime field 12.
            const auto stat = task.getChildFile ("stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
            return fields.size() < 13 ? 0.0 : (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) ::sysconf (_SC_CLK_TCK);
        }

        static ThreadTimes now()
        {
            ThreadTimes times;

            for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
                times.byId[task.getFileName()] = { task.getChildFile ("comm").loadFileAsString().trim(), secondsOf (task) };

            return times;
        }
    };

    struct CpuShares
    {
        double process = 0.0, messageThread = 0.0, timerThread = 0.0, audioThread = 0.0, others = 0.0;
    };

    CpuShares sharesBetween (const ThreadTimes& before, const ThreadTimes& after, double wallSeconds)
    {
        CpuShares shares;
        const auto messageThreadId = juce::String ((int) ::getpid());

        for (const auto& [id, thread] : after.byId)
        {
            const auto earlier = before.byId.find (id);
            const auto percent = 100.0 * (thread.seconds - (earlier != before.byId.end() ? earlier->second.seconds : 0.0)) / wallSeconds;
            shares.process += percent;

            if (id == messageThreadId)
                shares.messageThread += percent;
            else if (thread.name == "JUCE Timer")
                shares.timerThread += percent;
            else if (thread.name == audioThreadName)
                shares.audioThread += percent;
            else
                shares.others += percent;
        }

        return shares;
    }

    // A host's window around a plug-in editor: sized to it and following its size. It notes when
    // it has drawn the editor for the first time.
    struct HostWindow : juce::Component
    {
        explicit HostWindow (juce::Component& content)
        {
            setOpaque (true);
            addAndMakeVisible (content);
            setSize (content.getWidth(), content.getHeight());
        }

        void show()
        {
            addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override  { g.fillAll (juce::Colours::black); }
        void paintOverChildren (juce::Graphics&) override { painted = true; }

        bool painted = false;
    };

    // Shows `content` in a window, lets it settle and gives the process's CPU shares over
    // measureSeconds of nothing but the message loop.
    CpuShares cpuSharesWhileShown (juce::Component& content)
    {
        HostWindow window (content);
        window.show();

        // Let the window appear and paint fully before measuring.
        runMessageLoopFor (1000);

        const auto before = ThreadTimes::now();
        const auto start = Clock::now();
        runMessageLoopFor (measureSeconds * 1000);
        const auto wall = millisecondsSince (start) / 1000.0;
        return sharesBetween (before, ThreadTimes::now(), wall);
    }

    void report (benchmark::State& state, const CpuShares& shares)
    {
        // JUCE redraws a window's pending areas from a timer at the display's refresh rate, for
        // as long as the window exists; with no rate (Xvfb gives none) it takes 100 Hz.
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        {
            const auto hz = juce::roundToInt (display->verticalFrequencyHz.value_or (0.0));
            state.counters["redraw_timer_hz"] = hz != 0 ? hz : 100;
        }

        state.counters["process_percent"] = shares.process;
        state.counters["message_thread"] = shares.messageThread;
        state.counters["timer_thread"] = shares.timerThread;
        state.counters["other_threads"] = shares.others;
    }

    std::unique_ptr<OrbifluxAudioProcessor> instanceWithEditorWidth (int width)
    {
        auto processor = orbiflux::createPluginInstance();
        processor->editorWidth = width;
        processor->editorHeight = heightForWidth (width);
        return processor;
    }

    //==========================================================================================
    void EditorIdle (benchmark::State& state)
    {
        if (! haveDisplay())
            return state.SkipWithError ("needs an X display: run under scripts/with-display.sh");

        const auto processor = instanceWithEditorWidth ((int) state.range (0));
        CpuShares shares;

        for (auto _ : state)
        {
            const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
            shares = cpuSharesWhileShown (*editor);
        }

        report (state, shares);
    }

    // The editor open while an audio thread plays in real time. With `automated`, every
    // parameter but HQ takes a new random value before every block, so every knob jumps to a
    // new frame on every refresh; without, the parameters stay where they are set (both LFOs
    // running at full depth), so only the scope moves.
    void runEditorWithAudio (benchmark::State& state, bool automated)
    {
        if (! haveDisplay())
            return state.SkipWithError ("needs an X display: run under scripts/with-display.sh");

        const auto processor = instanceWithEditorWidth ((int) state.range (0));
        processor->prepareToPlay (benchSampleRate, benchBlockSize);

        for (auto* depth : { processor->tremoloDepthParam, processor->pannerDepthParam })
            depth->setValueNotifyingHost (1.0f);

        for (auto* rate : { processor->tremoloFreqParam, processor->pannerFreqParam })
            rate->setValueNotifyingHost (0.4f);

        std::atomic<bool> running { true };
        std::thread audio ([&]
        {
            pthread_setname_np (pthread_self(), audioThreadName);
            juce::AudioBuffer<float> buffer (2, benchBlockSize);
            juce::MidiBuffer midi;
            juce::Random random (3);
            const auto blockTime = std::chrono::duration<double> (benchBlockSize / benchSampleRate);
            auto next = Clock::now();

            while (running)
            {
                if (automated)
                    for (auto* parameter : processor->getParameters())
                        if (parameter != processor->hqParam)   // HQ switches re-prepare the oversampler
                            parameter->setValue (random.nextFloat());

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < benchBlockSize; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                processor->processBlock (buffer, midi);
                next += std::chrono::duration_cast<Clock::duration> (blockTime);
                std::this_thread::sleep_until (next);
            }
        });

        CpuShares shares;

        for (auto _ : state)
        {
            const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
            shares = cpuSharesWhileShown (*editor);
        }

        running = false;
        audio.join();
        report (state, shares);
        state.counters["audio_percent"] = shares.audioThread;
        state.counters["editor_percent"] = shares.process - shares.audioThread;
    }

    void EditorUnderAutomation (benchmark::State& state)   { runEditorWithAudio (state, true); }
    void EditorWhilePlaying (benchmark::State& state)      { runEditorWithAudio (state, false); }

    void WindowIdle (benchmark::State& state)
    {
        if (! haveDisplay())
            return state.SkipWithError ("needs an X display: run under scripts/with-display.sh");

        CpuShares shares;

        for (auto _ : state)
        {
            juce::Component empty;
            empty.setSize ((int) state.range (0), heightForWidth ((int) state.range (0)));
            shares = cpuSharesWhileShown (empty);
        }

        report (state, shares);
    }

    //==========================================================================================
    struct FirstOpenSample
    {
        double toFirstFrameMs = 0.0, constructionMs = 0.0, cpuMs = 0.0;
    };

    // CPU time of every thread of this process so far, ended ones included.
    double processCpuMilliseconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1.0e3 + (double) t.tv_nsec * 1.0e-6;
    }

    FirstOpenSample runFirstOpenChild (int width, bool juceReady)
    {
        juce::ChildProcess child;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        const auto option = firstOpenOption + juce::String (width) + (juceReady ? juceReadySuffix : "");

        if (! child.start (juce::StringArray { self, option }))
            return {};

        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (30000);
        const auto words = juce::StringArray::fromTokens (output.fromFirstOccurrenceOf ("first-open", false, false).trim(), " \n", "");

        if (words.size() < 3)
            return {};

        return { words[0].getDoubleValue(), words[1].getDoubleValue(), words[2].getDoubleValue() };
    }

    void runFirstOpens (benchmark::State& state, bool juceReady)
    {
        const auto width = (int) state.range (0);
        std::vector<FirstOpenSample> samples;

        for (auto _ : state)
        {
            for (int i = 0; i < firstOpenSamples; ++i)
                if (const auto sample = runFirstOpenChild (width, juceReady); sample.toFirstFrameMs > 0.0)
                    samples.push_back (sample);
        }

        if (samples.empty())
            return state.SkipWithError ("no sample process gave a figure");

        const auto median = [&samples] (double FirstOpenSample::* field)
        {
            std::vector<double> values;
            for (const auto& s : samples)
                values.push_back (s.*field);
            std::sort (values.begin(), values.end());
            return values[values.size() / 2];
        };

        const auto [fastest, slowest] = std::minmax_element (samples.begin(), samples.end(), [] (const auto& a, const auto& b)
                                                             { return a.toFirstFrameMs < b.toFirstFrameMs; });
        state.counters["median_ms"] = median (&FirstOpenSample::toFirstFrameMs);
        state.counters["min_ms"] = fastest->toFirstFrameMs;
        state.counters["max_ms"] = slowest->toFirstFrameMs;
        state.counters["construct_ms"] = median (&FirstOpenSample::constructionMs);
        state.counters["cpu_ms"] = median (&FirstOpenSample::cpuMs);
        state.counters["samples"] = (double) samples.size();
        state.SetLabel (haveDisplay() ? "in a window" : "snapshot, no display");
    }

    void EditorFirstOpen (benchmark::State& state)             { runFirstOpens (state, false); }
    void EditorFirstOpenJuceReady (benchmark::State& state)    { runFirstOpens (state, true); }

    //==========================================================================================
    void PictureDecode (benchmark::State& state)
    {
        using namespace OrbifluxBinaryData;
        const auto which = state.range (0);
        const std::pair<const char*, int> packs[] = {
            { knob_large_zip, knob_large_zipSize }, { knob_small_zip, knob_small_zipSize }, { knob_wave_zip, knob_wave_zipSize },
            { knob_tremolo_type_zip, knob_tremolo_type_zipSize }, { knob_panner_type_zip, knob_panner_type_zipSize },
        };
        const char* const labels[] = { "background", "large strip, one frame", "small strip, one frame", "wave strip, one frame",
                                       "tremolo type strip, one frame", "panner type strip, one frame", "large strip, all 128 frames" };
        state.SetLabel (labels[which]);

        for (auto _ : state)
        {
            if (which == 0)
            {
                auto image = juce::ImageFileFormat::loadFrom (background_png, (size_t) background_pngSize);
                benchmark::DoNotOptimize (image);
                continue;
            }

            // A new strip each time, so that nothing is decoded yet.
            const auto& pack = packs[which == 6 ? 0 : which - 1];
            const auto strip = orbiflux::FilmStrip::fromPack (pack.first, (size_t) pack.second);

            for (int k = 0; k < (which == 6 ? strip.getNumFrames() : 1); ++k)
            {
                auto frame = strip.getFrame (k == 0 ? strip.getNumFrames() / 2 : k);
                benchmark::DoNotOptimize (frame);
            }
        }
    }

    void EditorResize (benchmark::State& state)
    {
        const auto processor = orbiflux::createPluginInstance();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        bool big = false;

        for (auto _ : state)
        {
            big = ! big;
            const auto size = big ? layout::bigWindow : layout::smallWindow;
            editor->setSize (size.width, size.height);
        }
    }
}

namespace editorbench
{
    bool isEditorFirstOpenSample (const char* argument)
    {
        return juce::String (argument).startsWith (firstOpenOption);
    }

    int runEditorFirstOpenSample (const char* argument)
    {
        const auto settings = juce::String (argument).fromFirstOccurrenceOf (firstOpenOption, false, false);
        const auto width = settings.getIntValue();
        const auto processor = instanceWithEditorWidth (width);

        // What JUCE sets up once per process at its first window and first font (its desktop,
        // which asks the system for its theme, and its list of every installed font), made
        // ahead, untimed: what remains is the editor's own part.
        if (settings.endsWith (juceReadySuffix))
        {
            juce::Desktop::getInstance().getDisplays();
            juce::Font (12.0f).getTypefacePtr();
        }

        const auto start = Clock::now();
        const auto cpuAtStart = processCpuMilliseconds();
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        const auto constructionMs = millisecondsSince (start);

        if (haveDisplay())
        {
            HostWindow window (*editor);
            window.show();

            const auto giveUp = Clock::now() + std::chrono::seconds (20);

            while (! window.painted && Clock::now() < giveUp)
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    std::this_thread::sleep_for (std::chrono::microseconds (200));

            if (! window.painted)
                return 1;
        }
        else
        {
            auto picture = editor->createComponentSnapshot (editor->getLocalBounds());
            benchmark::DoNotOptimize (picture);
        }

        std::cout << "first-open " << millisecondsSince (start) << " " << constructionMs << " "
                  << processCpuMilliseconds() - cpuAtStart << std::endl;
        return editor->getWidth() == width ? 0 : 1;
    }
}

BENCHMARK (EditorFirstOpen)->Apply (atWindowWidths)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (EditorFirstOpenJuceReady)->Apply (atWindowWidths)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (EditorIdle)->Apply (atWindowWidths)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (EditorUnderAutomation)->Apply (atWindowWidths)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (EditorWhilePlaying)->Apply (atWindowWidths)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (WindowIdle)->Apply (atWindowWidths)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (PictureDecode)->Unit (benchmark::kMillisecond)->DenseRange (0, 6);
BENCHMARK (EditorResize)->Unit (benchmark::kMicrosecond);

} // namespace orbiflux
