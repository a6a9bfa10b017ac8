// Tempo sync and the host position: note values in the host's tempo and metre, the LFO
// restarts at boundaries, song start and transport start, and hosts that send odd or no
// positions.

#include "EngineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    using orbiflux::pi;

    // Normalised rate value that selects note division index i with sync on.
    float divisionValue (int index) { return ((float) index + 0.5f) / 26.0f; }
}

namespace
{
    struct SyncFixture : ::testing::Test
    {
        Harness h { Layout::stereoStereo };
        FakePlayHead head;

        void SetUp() override
        {
            h.p().setPlayHead (&head);
            h.set (SYNC, 1.0f);
            h.set (TDEPTH, 0.5f);
        }

        void block (int n = 64) { h.processBlock (n, [] (int, int) { return 0.0f; }); }

        zelvora::QV_QuadratureOsc& tremoloLfo() { return h.p().dsp.tremoloLfo; }

        // Phase after n ticks from 0 at the current increment, accumulated as the LFO does.
        float phaseAfter (int n)
        {
            float phase = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                phase += tremoloLfo().phaseIncrement;
                if (phase >= 4096.0f)
                    phase -= 4096.0f;
            }
            return phase;
        }

        double rateOf (const zelvora::QV_QuadratureOsc& lfo) const
        {
            return (double) lfo.phaseIncrement * lfo.currentSampleRate / 4096.0;
        }
    };
}

TEST_F (SyncFixture, QuarterNoteAt120BpmRestartsTheTremoloEvery22050Samples)
{
    h.set (TFREQ, divisionValue (16)); // "1/4"
    h.prepare (44100.0, 64);
    head.playing = true;
    head.ppq = 3.0;

    head.timeInSamples = 500; // the transport start restarts the LFOs on its own
    block();

    struct Step { juce::int64 position; bool restarts; };
    const Step steps[] = { { 1000, false }, { 22050, true }, { 22114, false }, { 44100, true },
                           { 44101, false }, { 22050 * 7, true } };

    for (const auto& s : steps)
    {
        head.timeInSamples = s.position;
        const float before = tremoloLfo().phase;
        block();

        if (s.restarts)
            EXPECT_FLOAT_EQ (tremoloLfo().phase, phaseAfter (64)) << s.position;
        else
            EXPECT_NE (tremoloLfo().phase, phaseAfter (64)) << s.position << " (phase before " << before << ")";
    }

    EXPECT_NEAR (rateOf (tremoloLfo()), 2.0, 1.0e-4);
}

TEST_F (SyncFixture, UnderHqOnlyEverySecondBoundaryMatches)
{
    h.set (TFREQ, divisionValue (16));
    h.set (HQ, 1.0f);
    h.prepare (44100.0, 64);
    head.playing = true;
    head.ppq = 3.0;
    head.timeInSamples = 500;
    block();

    head.timeInSamples = 22050;
    block();
    EXPECT_NE (tremoloLfo().phase, phaseAfter (128));

    head.timeInSamples = 44100;
    block();
    EXPECT_FLOAT_EQ (tremoloLfo().phase, phaseAfter (128)); // 64 host samples are 128 DSP ticks
}

TEST_F (SyncFixture, SyncedRatesFollowTempoAndTimeSignatureInTheSameBlock)
{
    struct Case { double bpm; int numerator, denominator, division; double hz; };
    const Case cases[] = {
        { 120.0, 4, 4, 16, 2.0 },      // "1/4"
        { 120.0, 6, 8, 16, 1.5 },      // 6/8 scales by 0.75
        { 120.7, 4, 4, 16, 2.0 },      // the tempo is truncated
        { 90.0, 4, 4, 16, 1.5 },
        { 120.0, 4, 4, 19, 4.0 },      // "1/8"
        { 120.0, 3, 4, 10, 2.0 * 0.75 / 4.0 }, // "1/1" in 3/4
        { 120.0, 4, 4, 0, 2.0 / 128.0 },       // "32x"
        { 60.0, 4, 4, 26, 1.0 / 0.08333 },     // "1/32t", the truncated decimal
    };

    h.prepare (48000.0, 64);
    h.set (TFREQ, divisionValue (16));
    block();

    for (const auto& c : cases)
    {
        h.set (TFREQ, divisionValue (c.division));
        block();

        head.bpm = c.bpm;
        head.numerator = c.numerator;
        head.denominator = c.denominator;
        block();

        EXPECT_NEAR (rateOf (tremoloLfo()), c.hz, c.hz * 1.0e-5) << c.bpm << " bpm " << c.numerator << "/" << c.denominator;
        EXPECT_EQ (h.p().tempo, (int) c.bpm);
    }
}

TEST_F (SyncFixture, TempoWithinTheSameWholeBeatChangesNothing)
{
    h.prepare (48000.0, 64);
    h.set (TFREQ, divisionValue (16));
    block();

    const float increment = tremoloLfo().phaseIncrement;
    head.bpm = 120.7;
    block();
    EXPECT_EQ (tremoloLfo().phaseIncrement, increment);
    EXPECT_FALSE (h.p().parametersChanged.load());

    head.bpm = 90.0;
    block();
    EXPECT_NE (tremoloLfo().phaseIncrement, increment);
}

TEST_F (SyncFixture, LinkGivesThePannerTheTremoloDivisionAndTheLowRotorRuns009HzSlower)
{
    h.set (LINK, 1.0f);
    h.set (TFREQ, divisionValue (19)); // "1/8": 4 Hz at 120 bpm
    h.set (PFREQ, divisionValue (3));
    h.prepare (48000.0, 64);
    block();

    auto& p = h.p();
    EXPECT_EQ (p.pannerSyncIndex.load(), 19);
    EXPECT_NEAR (rateOf (p.dsp.pannerLfo), 4.0, 1.0e-4);
    EXPECT_NEAR (rateOf (p.dsp.pannerLfo2), 4.0 - 0.09, 1.0e-4);

    // Link without sync: the panner takes the tremolo's free rate.
    h.set (SYNC, 0.0f);
    h.setPlain (TFREQ, 3.0f);
    block();
    EXPECT_NEAR (rateOf (p.dsp.pannerLfo), 3.0, 1.0e-4);
    EXPECT_NEAR (rateOf (p.dsp.pannerLfo2), 2.91, 1.0e-4);
}

TEST_F (SyncFixture, ArrivingAtSongStartRestartsOnceAndTransportStartAlwaysRestarts)
{
    h.set (TFREQ, divisionValue (16));
    h.prepare (48000.0, 64);

    head.ppq = 3.0;
    block();

    // Arriving at the start restarts the synced LFOs; waiting there lets them run on.
    head.ppq = 0.0;
    head.playing = false;
    block();
    EXPECT_FLOAT_EQ (tremoloLfo().phase, phaseAfter (64));
    block();
    EXPECT_FLOAT_EQ (tremoloLfo().phase, phaseAfter (128));

    // Without sync only the transport start restarts the LFOs.
    h.set (SYNC, 0.0f);
    head.ppq = 2.0;
    block();
    head.ppq = 0.0;
    block();
    EXPECT_NE (tremoloLfo().phase, phaseAfter (64));

    head.ppq = 5.0;
    head.playing = true;
    head.timeInSamples = 12345;
    block();
    EXPECT_FLOAT_EQ (tremoloLfo().phase, phaseAfter (64));
    block();
    EXPECT_NE (tremoloLfo().phase, phaseAfter (64)); // still playing: no new start
}

TEST_F (SyncFixture, StoppedAtSongStartTheSyncedTremoloModulatesWithoutABlockRateBuzz)
{
    // 48 kHz in blocks of 256: a restart in every block would put sidebands 187.5 Hz either
    // side of the tone.
    constexpr double fs = 48000.0, tone = 1000.0, buzz = fs / 256.0;
    h.setPlain (TTYPE, 0.0f);
    h.set (TFREQ, divisionValue (16)); // 2 Hz at 120 bpm
    h.prepare (fs, 256);
    head.ppq = 0.0;
    head.playing = false;

    h.render ((int) fs, 256, [&] (int, int i) { return sine (tone, fs, i, 0.25f); });
    const auto out = h.render (2 * (int) fs, 256, [&] (int, int i) { return sine (tone, fs, i + (int) fs, 0.25f); })[0];

    // Blackman-Harris weighted Goertzel level of one frequency.
    const auto level = [&out] (double hz)
    {
        const double n = (double) out.size();
        double re = 0.0, im = 0.0;

        for (size_t i = 0; i < out.size(); ++i)
        {
            const double x = 2.0 * pi * (double) i / n;
            const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
            re += w * out[i] * std::cos (2.0 * pi * hz * (double) i / fs);
            im += w * out[i] * std::sin (2.0 * pi * hz * (double) i / fs);
        }

        return std::hypot (re, im);
    };

    const double carrier = level (tone);
    const double below = 20.0 * std::log10 (level (tone - buzz) / carrier);
    const double above = 20.0 * std::log10 (level (tone + buzz) / carrier);
    const double modulation = 20.0 * std::log10 (level (tone + 2.0) / carrier);
    std::printf ("[ sideband ] block rate %.1f / %.1f dBc, tremolo %.1f dBc\n", below, above, modulation);

    EXPECT_LT (below, -90.0);
    EXPECT_LT (above, -90.0);
    EXPECT_GT (modulation, -40.0) << "the tremolo does not modulate";
}

TEST_F (SyncFixture, BoundariesInOtherMetresFallWhereTheCycleStartsAnyway)
{
    // 120 bpm: "1/4" in 3/4 and 6/8 runs at 1.5 Hz, a cycle of 32000 samples at 48 kHz; "1/8"
    // in 6/8 at 3 Hz, 16000 samples. The boundary period matches the LFO's cycle to a sample,
    // so a restart moves the phase only by the rounding its running sum gathers over the
    // division (a few samples' steps), where a period without the metre cut a quarter of it.
    struct Case { int numerator, denominator, division; double hz; juce::int64 period; };
    const Case cases[] = { { 3, 4, 16, 1.5, 32000 }, { 6, 8, 16, 1.5, 32000 }, { 6, 8, 19, 3.0, 16000 },
                           { 4, 4, 16, 2.0, 24000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.numerator) + "/" + std::to_string (c.denominator));
        Harness fresh (Layout::stereoStereo);
        FakePlayHead clock;
        clock.numerator = c.numerator;
        clock.denominator = c.denominator;
        clock.playing = true;
        clock.ppq = 1.0;
        fresh.p().setPlayHead (&clock);
        fresh.set (SYNC, 1.0f);
        fresh.set (TFREQ, divisionValue (c.division));
        fresh.prepare (48000.0, 64);

        auto& lfo = fresh.p().dsp.tremoloLfo;
        int restarts = 0;

        for (juce::int64 position = 0; position <= 4 * c.period; position += 64)
        {
            clock.timeInSamples = position;
            const float before = lfo.phase;
            fresh.processBlock (64, [] (int, int) { return 0.0f; });

            if (position > 0 && position % c.period == 0)
            {
                ++restarts;
                const float jump = std::min (before, 4096.0f - before);
                EXPECT_LE (jump, 8.0f * lfo.phaseIncrement) << "at " << position;
            }
        }

        EXPECT_EQ (restarts, 4);
        EXPECT_NEAR ((double) lfo.phaseIncrement * 48000.0 / 4096.0, c.hz, c.hz * 1.0e-5);
        EXPECT_NEAR (4096.0 / (double) lfo.phaseIncrement, (double) c.period, 1.0);
    }
}

TEST_F (SyncFixture, SyncSwitchedOffWithATempoChangeStopsTheBoundaryRestartsAtOnce)
{
    h.set (TFREQ, divisionValue (16));
    h.prepare (48000.0, 64);
    head.playing = true;
    head.ppq = 1.0;
    head.timeInSamples = 640;
    block();
    block();

    // 90 bpm: a beat is 32000 samples, and 64000 is a boundary.
    h.set (SYNC, 0.0f);
    head.bpm = 90.0;
    head.timeInSamples = 64000;
    const float before = tremoloLfo().phase;
    block();

    EXPECT_FALSE (h.p().syncEnabled.load());
    EXPECT_NE (tremoloLfo().phase, phaseAfter (64)) << "restarted from " << before;
}

TEST_F (SyncFixture, APositionSentOnlyOnChangesCarriesOn)
{
    h.set (TFREQ, divisionValue (16));
    h.prepare (48000.0, 64);
    head.bpm = 90.0;
    head.numerator = 6;
    head.denominator = 8;
    head.playing = true;
    head.ppq = 4.0;
    head.timeInSamples = 32000;
    block();

    // From here on the host sends nothing: tempo, metre and transport hold, the position
    // moves on with the samples played.
    head.hasPosition = false;
    const float phase = tremoloLfo().phase;

    for (int b = 0; b < 10; ++b)
        block();

    auto& p = h.p();
    EXPECT_EQ (p.tempo, 90);
    EXPECT_EQ (p.timeSigNumerator, 6);
    EXPECT_EQ (p.timeSigDenominator, 8);
    EXPECT_TRUE (p.positionInfo.isPlaying);
    EXPECT_EQ (p.positionInfo.timeInSamples, 32000 + 10 * 64);
    EXPECT_NEAR (p.positionInfo.ppqPosition, 4.0 + 640.0 * 1.5 / 48000.0, 1.0e-9);
    EXPECT_NEAR (rateOf (tremoloLfo()), 1.5 * 0.75, 1.0e-4);
    EXPECT_NE (tremoloLfo().phase, phase);

    // Stopped, the position stands still.
    head.hasPosition = true;
    head.playing = false;
    head.timeInSamples = 50000;
    block();
    head.hasPosition = false;
    block();
    block();
    EXPECT_EQ (p.positionInfo.timeInSamples, 50000);
}

TEST (BlockProcessing, WithoutAnyPositionTheDefaultsApplyAndTheSongStartDoesNotReset)
{
    Harness h (Layout::stereoStereo);
    FakePlayHead head;
    head.hasPosition = false;
    h.p().setPlayHead (&head);
    h.set (SYNC, 1.0f);
    h.set (TDEPTH, 0.5f);
    h.set (TFREQ, divisionValue (16));
    h.prepare (48000.0, 64);

    auto& p = h.p();
    h.processBlock (64, [] (int, int) { return 0.0f; });
    const float phase = p.dsp.tremoloLfo.phase;
    h.processBlock (64, [] (int, int) { return 0.0f; });

    EXPECT_EQ (p.tempo, 120);
    EXPECT_EQ (p.timeSigNumerator, 4);
    EXPECT_EQ (p.timeSigDenominator, 4);
    EXPECT_FALSE (p.positionInfo.isPlaying);
    EXPECT_NE (p.dsp.tremoloLfo.phase, phase); // running on: position 0 of the defaults is no song start
    EXPECT_NEAR ((double) p.dsp.tremoloLfo.phaseIncrement * 48000.0 / 4096.0, 2.0, 1.0e-4);
}

TEST_F (SyncFixture, AbsurdHostTimingNeverDividesByZeroOrStops)
{
    struct Case { double bpm; int numerator, denominator; juce::int64 position; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { 0.5, 4, 4, 0 }, { 0.0, 4, 4, 22050 }, { -120.0, 4, 4, 100 }, { nan, 4, 4, 0 }, { inf, 4, 4, 0 },
        { 1.0e12, 4, 4, 0 }, { 120.0, 4, 0, 0 }, { 120.0, 0, 4, 0 }, { 120.0, -3, 4, -22050 },
        { 1.0, 4, 4, std::numeric_limits<juce::int64>::min() },
    };

    h.set (TFREQ, divisionValue (0));
    h.setPlain (PTYPE, 1.0f);
    h.set (PDEPTH, 1.0f);
    h.prepare (192000.0, 64);
    head.playing = true;

    for (const auto& c : cases)
    {
        head.bpm = c.bpm;
        head.numerator = c.numerator;
        head.denominator = c.denominator;
        head.timeInSamples = c.position;

        for (int b = 0; b < 4; ++b)
        {
            h.processBlock (64, [] (int, int i) { return sine (1000.0, 192000.0, i); });

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    ASSERT_TRUE (std::isfinite (h.buffer.getSample (ch, i))) << c.bpm << " " << c.numerator << "/" << c.denominator;
        }

        EXPECT_TRUE (std::isfinite (tremoloLfo().phaseIncrement));
    }
}

} // namespace orbiflux
