// Editor widget costs: scanning a preset tree of 10 000 presets into the preset box's lists and
// menu (the work of every click on the box), and painting one film-strip knob from the real
// embedded strips at the scales of the editor's three window sizes and at full size.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "OrbifluxBinaryData.h"
#include "editor/widgets/FilmStripKnob.h"
#include "editor/widgets/PresetMenu.h"
#include "engine/PluginProcessor.h"

namespace orbiflux
{

namespace
{
    // 10 000 presets: 100 folders of 100, as a large user library would sort them.
    struct PresetTree
    {
        PresetTree()
        {
            root.createDirectory();

            for (int f = 0; f < 100; ++f)
            {
                const auto folder = root.getChildFile ("Folder " + juce::String (f));
                folder.createDirectory();

                for (int p = 0; p < 100; ++p)
                    folder.getChildFile ("Preset " + juce::String (p) + ".zvp").create();
            }
        }

        ~PresetTree() { root.deleteRecursively(); }

        const juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("orbiflux-preset-bench", "", false) };
    };

    void presetMenuRefresh (benchmark::State& state)
    {
        PresetTree tree;
        zelvora::QV_PresetMenu box;

        for (auto _ : state)
        {
            box.refreshPresetList (tree.root.getFullPathName());
            benchmark::DoNotOptimize (box.presetNames.size());
        }

        state.counters["presets"] = (double) box.presetNames.size();
    }

    void presetMenuBuild (benchmark::State& state)
    {
        PresetTree tree;
        zelvora::QV_PresetMenu box;
        box.refreshPresetList (tree.root.getFullPathName());

        for (auto _ : state)
        {
            auto menu = box.buildMenu();
            benchmark::DoNotOptimize (menu.getNumItems());
        }
    }

    void knobPaint (benchmark::State& state)
    {
        const auto scale = (float) state.range (0) / 100.0f;
        OrbifluxAudioProcessor processor;
        const auto strip = orbiflux::FilmStrip::fromPack (OrbifluxBinaryData::knob_large_zip,
                                                         (size_t) OrbifluxBinaryData::knob_large_zipSize);
        zelvora::FilmStripKnob knob (strip, *processor.getParameters()[2]);
        knob.setRange (0.0, 1.0, 0.0);
        knob.setSize (186, 170);

        juce::Image target (juce::Image::ARGB, (int) (186 * scale) + 1, (int) (170 * scale) + 1, true);
        double value = 0.0;

        for (auto _ : state)
        {
            value = value >= 1.0 ? 0.0 : value + 0.01;
            knob.setValue (value, juce::dontSendNotification);
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (scale));
            knob.paint (g);
        }
    }
}

BENCHMARK (presetMenuRefresh)->Unit (benchmark::kMillisecond);
BENCHMARK (presetMenuBuild)->Unit (benchmark::kMillisecond);
BENCHMARK (knobPaint)->Arg (33)->Arg (50)->Arg (75)->Arg (100)->Unit (benchmark::kMicrosecond);

} // namespace orbiflux
