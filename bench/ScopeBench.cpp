// The XY scope's message-thread cost per 50 ms tick. "core_percent" is the share of one core
// that one tick every 50 ms takes (process CPU time per tick / 50 ms x 100).
//   scopeTick/<mode>          a moving trail: the new point and the redraw into the image only
//   scopeTickIdle             an unchanged trail: the check that keeps the picture
//   scopeFrame/<width>/<mode> a moving trail in the open editor: the new point, the redraw and
//                             the repaint it asks for as the host draws it (the changed part of
//                             the panel: background below, the scope at alpha 0.5) at the
//                             editor's scale for a window <width> wide
//   glowOnly/<juce>           the glow alone: 1 = JUCE's GlowEffect, 0 = the scope's own

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <cmath>
#include <ctime>
#include "editor/PanelLayout.h"
#include "editor/widgets/XYScope.h"
#include "OrbifluxBinaryData.h"

namespace orbiflux
{

namespace
{
    constexpr double tickSeconds = 0.05;
    namespace layout = orbiflux::layout;

    const int scopeSize = layout::scopeBounds.getWidth();

    // Process CPU time over a benchmark's loop, reported as the share of one core it takes
    // at one iteration per 50 ms tick.
    struct ShareOfTick
    {
        explicit ShareOfTick (benchmark::State& s) : state (s) {}

        ~ShareOfTick()
        {
            const auto seconds = (double) (std::clock() - start) / CLOCKS_PER_SEC;

            if (state.iterations() > 0)
                state.counters["core_percent"] = seconds / ((double) state.iterations() * tickSeconds) * 100.0;
        }

        benchmark::State& state;
        const std::clock_t start = std::clock();
    };

    // The modulation point of a tremolo and a panner running at different rates, as the
    // panel's refresh maps it into the scope.
    juce::Point<double> modulationPoint (int tick)
    {
        const auto t = tick * tickSeconds;
        const auto x = std::sin (juce::MathConstants<double>::twoPi * 1.3 * t);
        const auto y = std::sin (juce::MathConstants<double>::twoPi * 2.1 * t + 0.4);
        const auto half = scopeSize * 0.5;
        return { half + half * x, half + half * y };
    }

    struct BenchScope
    {
        explicit BenchScope (int mode)
        {
            scope.stopTimer();
            scope.traceColour = layout::scopeTraceColour;
            scope.setSize (layout::scopeBounds.getWidth(), layout::scopeBounds.getHeight());
            scope.scopeMode = mode;

            for (int i = 0; i < zelvora::QV_XYScope::maxTrailPoints; ++i)
                scope.addTrailPoint (modulationPoint (i));
        }

        zelvora::QV_XYScope scope { nullptr };
    };

    void scopeTick (benchmark::State& state)
    {
        BenchScope s ((int) state.range (0));
        int tick = zelvora::QV_XYScope::maxTrailPoints;

        const ShareOfTick share (state);

        for (auto _ : state)
        {
            s.scope.addTrailPoint (modulationPoint (tick++));
            benchmark::DoNotOptimize (s.scope.updateImage());
        }

    }

    void scopeTickIdle (benchmark::State& state)
    {
        BenchScope s (1);
        const auto still = layout::scopeBounds.withZeroOrigin().getCentre().toDouble();

        for (int i = 0; i < zelvora::QV_XYScope::maxTrailPoints; ++i)
            s.scope.addTrailPoint (still);

        s.scope.updateImage();

        const ShareOfTick share (state);

        for (auto _ : state)
        {
            s.scope.addTrailPoint (still);
            benchmark::DoNotOptimize (s.scope.updateImage());
        }

    }

    struct Background : juce::Component
    {
        void paint (juce::Graphics& g) override { g.drawImageAt (image, 0, 0); }
        juce::Image image = juce::ImageCache::getFromMemory (OrbifluxBinaryData::background_png,
                                                            OrbifluxBinaryData::background_pngSize);
    };

    // A moving trail as the open editor shows it: the new point, the redraw, and the repaint
    // it asks for as the host draws it (the panel's background below, the scope at alpha 0.5,
    // all at the editor's scale, clipped to the changed area).
    void scopeFrame (benchmark::State& state)
    {
        const auto windowWidth = (int) state.range (0);
        const auto scale = (float) windowWidth / (float) layout::canvasWidth;
        const auto windowHeight = juce::roundToInt ((float) layout::canvasHeight * scale);

        juce::Component panel;
        Background background;
        BenchScope s ((int) state.range (1));
        panel.setBounds (0, 0, layout::canvasWidth, layout::canvasHeight);
        panel.addAndMakeVisible (background);
        background.setBounds (panel.getLocalBounds());
        panel.addAndMakeVisible (s.scope);
        s.scope.setBounds (layout::scopeBounds);
        s.scope.setAlpha (layout::scopeAlpha);
        s.scope.updateImage();

        juce::Image window (juce::Image::ARGB, windowWidth, windowHeight, true);
        const auto toWindow = juce::AffineTransform::scale (scale);
        int tick = zelvora::QV_XYScope::maxTrailPoints;
        const ShareOfTick share (state);

        for (auto _ : state)
        {
            s.scope.addTrailPoint (modulationPoint (tick++));

            if (! s.scope.updateImage())
                continue;

            juce::RectangleList<int> dirty;

            for (const auto& area : s.scope.getRepaintRegion())
                dirty.add ((area + s.scope.getPosition()).toFloat().transformedBy (toWindow).getSmallestIntegerContainer());

            juce::Graphics g (window);
            g.reduceClipRegion (dirty);
            g.addTransform (toWindow);
            panel.paintEntireComponent (g, true);
        }

    }

    void glowOnly (benchmark::State& state)
    {
        const bool useJuce = state.range (0) != 0;
        BenchScope s (1);
        s.scope.updateImage();
        const auto trace = s.scope.scopeImage.createCopy();
        juce::Image image (juce::Image::ARGB, scopeSize, scopeSize, true);
        juce::GlowEffect juceGlow;
        juceGlow.setGlowProperties (3.0f, layout::scopeTraceColour);
        orbiflux::ScopeGlow ownGlow;
        ownGlow.setGlowProperties (3.0f, layout::scopeTraceColour);

        for (auto _ : state)
        {
            state.PauseTiming();
            image.clear (image.getBounds());
            { juce::Graphics copy (image); copy.drawImageAt (trace, 0, 0); }
            state.ResumeTiming();

            if (useJuce)
            {
                juce::Graphics g (image);
                juceGlow.applyEffect (image, g, 1.0f, 0.5f);
            }
            else
            {
                ownGlow.applyInPlace (image, 0.5f);
            }
        }

    }
}

BENCHMARK (scopeTick)->ArgName ("mode")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (scopeTickIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (scopeFrame)->ArgNames ({ "width", "mode" })->ArgsProduct ({ { layout::defaultWindow.width, layout::bigWindow.width }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (glowOnly)->ArgName ("juce")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

} // namespace orbiflux
