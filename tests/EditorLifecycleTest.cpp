// Opening and closing the editor many times, also while audio runs on another thread: every
// child, timer and look-and-feel goes with the editor, and the processor carries on.

#include "GuiTestSupport.h"
#include <atomic>
#include <thread>

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    // Opens and closes the editor `times` times, letting a few refresh ticks run in each.
    void openAndClose (OrbifluxAudioProcessor& processor, int times)
    {
        for (int i = 0; i < times; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            ASSERT_NE (editor, nullptr);
            editor->setSize (i % 2 == 0 ? 640 : 1440, i % 2 == 0 ? 256 : 577);
            pumpMessages (i % 10 == 0 ? 120 : 5);
        }
    }
}

TEST (EditorLifecycle, OpenedAndClosedFiftyTimesLeavesNothingBehind)
{
    orbiflux::test::ScopedBaseFolder tree;
    writePreset (tree.presetsFolder().getChildFile ("Factory/00 - INIT.zvp"));
    OrbifluxAudioProcessor processor;
    orbiflux::attachEditor (processor);

    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    openAndClose (processor, 50);
    pumpMessages();

    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

TEST (EditorLifecycle, OpenedAndClosedFiftyTimesWhileAudioRuns)
{
    orbiflux::test::ScopedBaseFolder tree;
    OrbifluxAudioProcessor processor;
    orbiflux::attachEditor (processor);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random noise (7);

        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, noise.nextFloat() * 0.5f - 0.25f);

            // Automation from the host's side at the same time.
            processor.getParameters()[blocks % numParams]->setValue (noise.nextFloat());
            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;

            ++blocks;
            std::this_thread::yield();
        }
    });

    openAndClose (processor, 50);
    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_TRUE (finite.load());
    processor.releaseResources();
}

} // namespace orbiflux
