/*
 * Checks that each DSP block, after it has played noise and then been reset, gives output
 * bit-for-bit equal to a twin that was prepared the same way but never played. Each ResetCase
 * holds three lambdas that capture the used and fresh instances declared in the test. The loop
 * calls them in a fixed order: prepare both, run the used one on 9000 samples, reset it, then run
 * both on the same 4000 samples and compare.
 */
#include <gtest/gtest.h>
#include "engine/dsp/ModDelayLine.h"
#include "engine/dsp/PhotocellNetwork.h"
#include "engine/dsp/QuadratureOsc.h"
#include "engine/dsp/StateVariableFilter.h"
#include "engine/dsp/TubeStage.h"

#include <cmath>
#include <functional>
#include <vector>

namespace orbiflux
{

namespace
{
    // Each nextFloat value in [0, 1) is scaled by 1.6 and shifted by -0.8, so samples lie in
    // [-0.8, 0.8); for example, 0.5 becomes 0.0. A given seed always gives the same sequence.
    std::vector<float> noise (int length, int seed)
    {
        juce::Random rng (seed);
        std::vector<float> v ((size_t) length);
        for (auto& x : v)
            x = rng.nextFloat() * 1.6f - 0.8f;
        return v;
    }

    // A block that has played, then been reset, must give exactly what a freshly prepared
    // one gives: nothing of the earlier signal may leak through.
    struct ResetCase
    {
        const char* name;
        // Both instances must get identical settings here, because any difference other than their
        // history would show up as a mismatch.
        std::function<void()> prepareBoth;
        // Processes the vector in place, on the fresh instance when the flag is true and on the
        // used one otherwise.
        std::function<void (bool fresh, std::vector<float>&)> run;
        std::function<void()> resetUsed;
    };
}

TEST (BlockReset, ResetBlockPlaysLikeAFreshlyPreparedOne)
{
    constexpr double fs = 48000.0;

    TubeStage tubeUsed, tubeFresh;
    TubeStagePair pairUsed, pairFresh;
    ModDelayLine lineUsed, lineFresh;
    StateVariableFilter filterUsed, filterFresh;
    PhotocellNetwork cellUsed, cellFresh;
    // Each side has two lamp oscillators, and they carry phase state, so resetUsed also resets the
    // used pair.
    zelvora::QV_QuadratureOsc lampUsed[2], lampFresh[2];

    const auto setTube = [] (TubeStage& t)
    {
        for (double& c : t.controlInput)
            c = 0.007 * 0.5;
    };

    const ResetCase cases[] = {
        { "tube stage",
          [&] { tubeUsed.prepare ((int) fs); tubeFresh.prepare ((int) fs); setTube (tubeUsed); setTube (tubeFresh); },
          [&] (bool fresh, std::vector<float>& x) { for (auto& v : x) v = (fresh ? tubeFresh : tubeUsed).processSample (v); },
          [&] { tubeUsed.reset(); } },
        { "tube stage pair",
          [&] {
              // Each entry gets two different control values, so the two sides of the pair do not
              // run identically.
              for (auto* p : { &pairUsed, &pairFresh })
              {
                  p->prepare ((int) fs);
                  for (auto& c : p->controlInput)
                      c = { { 0.007 * 0.5, 0.007 * 0.25 } };
              }
          },
          [&] (bool fresh, std::vector<float>& x) {
              auto& p = fresh ? pairFresh : pairUsed;
              for (auto& v : x)
              {
                  // The right input is the left one inverted at half level. Folding r back into v
                  // with weight 0.37 lets the comparison see both outputs.
                  float l = v, r = -0.5f * v;
                  p.process (l, r);
                  v = l + 0.37f * r;
              }
          },
          [&] { pairUsed.reset(); } },
        { "delay line",
          [&] { lineUsed.prepare (fs, 20.0); lineFresh.prepare (fs, 20.0); },
          [&] (bool fresh, std::vector<float>& x) {
              auto& l = fresh ? lineFresh : lineUsed;
              // The delay request is set inside each run, so both lines get the same request
              // before any sample is processed.
              l.setDelayMs (7.3f);
              for (auto& v : x) v = l.processSample (v);
          },
          [&] { lineUsed.reset(); } },
        { "crossover",
          [&] { for (auto* f : { &filterUsed, &filterFresh }) { f->prepare (fs); f->setType (StateVariableFilter::highPass); } },
          [&] (bool fresh, std::vector<float>& x) { for (auto& v : x) v = (float) (fresh ? filterFresh : filterUsed).processSample (v); },
          [&] { filterUsed.reset(); } },
        { "photocell",
          [&] {
              for (auto* n : { &cellUsed, &cellFresh }) { n->depth = 0.9f; n->prepare (fs); }
              for (auto* l : { &lampUsed[0], &lampUsed[1], &lampFresh[0], &lampFresh[1] }) { l->setSampleRate (fs); l->setFrequency (3.0f); }
          },
          [&] (bool fresh, std::vector<float>& x) {
              auto& n = fresh ? cellFresh : cellUsed;
              auto* lamps = fresh ? lampFresh : lampUsed;
              n.process (x.data(), x.data(), (int) x.size(), PhotocellNetwork::vibeType, lamps[0], lamps[1], 0);
          },
          [&] { cellUsed.reset(); lampUsed[0].reset(); lampUsed[1].reset(); } },
    };

    for (const auto& c : cases)
    {
        c.prepareBoth();
        auto played = noise (9000, 3);
        c.run (false, played);
        c.resetUsed();

        // fresh is a copy of afterReset, so both instances get exactly the same input. Seed 5 also
        // keeps this input distinct from the seed-3 history.
        auto afterReset = noise (4000, 5), fresh = afterReset;
        c.run (false, afterReset);
        c.run (true, fresh);

        // The comparison uses exact float equality, and the first mismatch ends the test with the
        // case name and sample index.
        for (size_t n = 0; n < fresh.size(); ++n)
            ASSERT_EQ (afterReset[n], fresh[n]) << c.name << ", sample " << n;
    }
}

} // namespace orbiflux
