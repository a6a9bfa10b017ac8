#include "EngineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

// Switching a section to another circuit type while audio runs: the type switched in must
// sound as if it had been running on the recent input all along. Old audio left in its delay
// lines, or a photocell network that starts dark, is heard as a burst or a gap.

using namespace orbiflux::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    constexpr double toneHz = 440.0;
    const float toneLevel = std::pow (10.0f, -12.0f / 20.0f);
    const float loudLevel = 1.0f; // the history a type last ran on, so that old audio stands out

    constexpr int windowSamples = (int) (rate * 0.005);
    constexpr int afterSwitchSamples = (int) (rate * 0.100);

    struct Level
    {
        float peak = 0.0f;
        float quietestWindow = 0.0f; // lowest RMS of any 5 ms window
    };

    Level measure (const std::vector<float>& x)
    {
        Level level;
        double sum = 0.0;
        float quietest = std::numeric_limits<float>::max();

        for (size_t i = 0; i < x.size(); ++i)
        {
            level.peak = std::max (level.peak, std::abs (x[i]));
            sum += (double) x[i] * x[i];

            if (i >= (size_t) windowSamples)
                sum -= (double) x[i - windowSamples] * x[i - windowSamples];

            if (i + 1 >= (size_t) windowSamples)
                quietest = std::min (quietest, (float) std::sqrt (std::max (0.0, sum) / windowSamples));
        }

        level.quietestWindow = quietest;
        return level;
    }

    struct Section
    {
        const char* name;
        int typeParam;
        int numTypes;
    };

    // A processor in which the other section sits still, the section under test modulates.
    struct SwitchRig
    {
        Harness h { Layout::stereoStereo };
        int position = 0;

        SwitchRig (const Section& section, int type, bool hq)
        {
            h.setPlain (TFREQ, 3.0f);
            h.setPlain (PFREQ, 0.8f);
            h.set (TWAVE, 0.0f);
            h.set (PWAVE, 0.0f);
            h.set (TDEPTH, section.typeParam == TTYPE ? 0.6f : 0.0f);
            h.set (PDEPTH, section.typeParam == PTYPE ? 0.6f : 0.0f);
            h.set (HQ, hq ? 1.0f : 0.0f);
            setType (section, type);
            h.prepare (rate, blockSize);
        }

        void setType (const Section& section, int type) { h.setPlain (section.typeParam, (float) type); }

        std::vector<std::vector<float>> run (double seconds, float level)
        {
            const int n = (int) (seconds * rate);
            const int start = position;
            position += n;
            return h.render (n, blockSize, [start, level] (int c, int i)
            {
                return level * (float) std::sin (2.0 * orbiflux::pi * toneHz * (start + i) / rate + (c == 0 ? 0.0 : 0.7));
            });
        }
    };

    struct Worst
    {
        float peakOverDb = -100.0f, windowUnderDb = -100.0f;
        std::string peakAt, windowAt;
    };

    void checkEveryPair (const Section& section, bool hq, float peakAllowanceDb, Worst& worst)
    {
        // Steady state of every type: over a second, after a second to settle.
        std::vector<Level> steady[2];

        for (int type = 0; type < section.numTypes; ++type)
        {
            SwitchRig rig (section, type, hq);
            rig.run (1.0, toneLevel);
            const auto out = rig.run (1.0, toneLevel);

            for (int c = 0; c < 2; ++c)
                steady[c].push_back (measure (out[(size_t) c]));
        }

        for (int from = 0; from < section.numTypes; ++from)
            for (int to = 0; to < section.numTypes; ++to)
            {
                if (from == to)
                    continue;

              for (bool ranBefore : { false, true })
              {
                // The type switched to never ran, or ran before on a louder input and then
                // sat idle.
                SwitchRig rig (section, ranBefore ? to : from, hq);

                if (ranBefore)
                {
                    rig.run (0.3, loudLevel);
                    rig.setType (section, from);
                }

                rig.run (0.6, toneLevel);
                rig.setType (section, to);
                const auto out = rig.run (afterSwitchSamples / rate, toneLevel);

                for (int c = 0; c < 2; ++c)
                {
                    const auto after = measure (out[(size_t) c]);
                    const float peakLimit = std::max (steady[c][(size_t) from].peak, steady[c][(size_t) to].peak);
                    const float windowLimit = std::min (steady[c][(size_t) from].quietestWindow, steady[c][(size_t) to].quietestWindow);
                    const float overDb = 20.0f * std::log10 (after.peak / peakLimit);
                    const float underDb = 20.0f * std::log10 (windowLimit / std::max (after.quietestWindow, 1.0e-9f));

                    const auto where = std::string (section.name) + " " + std::to_string (from) + " -> " + std::to_string (to)
                                       + (hq ? " HQ" : "") + (c == 0 ? " left" : " right") + (ranBefore ? ", ran before" : "");

                    EXPECT_LE (overDb, peakAllowanceDb) << where;
                    EXPECT_LE (underDb, 6.0f) << where;

                    if (overDb > worst.peakOverDb) { worst.peakOverDb = overDb; worst.peakAt = where; }
                    if (underDb > worst.windowUnderDb) { worst.windowUnderDb = underDb; worst.windowAt = where; }
                }
              }
            }
    }
}

TEST (TypeSwitch, EveryPairOfTypesSwitchesWithoutBurstOrGap)
{
    // In the 100 ms after a switch, no sample rises more than 1 dB above the louder type's
    // steady peak (1.5 dB under HQ, where the oversampling filters ring on the step), and no
    // window falls more than 6 dB below the quieter type's quietest steady window. The
    // windows are 5 ms: in 10 ms ones a 7 ms gap still stays within 6 dB.
    const Section sections[] = { { "tremolo", TTYPE, orbiflux::numTremoloTypes },
                                 { "panner", PTYPE, orbiflux::numPannerTypes } };

    for (const auto& section : sections)
        for (bool hq : { false, true })
        {
            Worst worst;
            checkEveryPair (section, hq, hq ? 1.5f : 1.0f, worst);
            std::printf ("[ switches ] %s%s: worst peak %+.2f dB over (%s), worst 5 ms window %+.2f dB under (%s)\n",
                         section.name, hq ? " HQ" : "", worst.peakOverDb, worst.peakAt.c_str(),
                         worst.windowUnderDb, worst.windowAt.c_str());
        }
}

} // namespace orbiflux
