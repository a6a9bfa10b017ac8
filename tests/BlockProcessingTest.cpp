#include "EngineTestSupport.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

using namespace orbiflux::test;

namespace
{
    using orbiflux::pi;
    const float plus3dB = std::pow (10.0f, 0.15f);
    const float centrePan = (float) std::cos (pi / 4.0);

    // A single-precision one-pole smoother comes to rest within about one rounding step
    // divided by its input weight of the target: some 5e-5 of it for the 100 ms post-gain.
    constexpr float settledTolerance = 1.0e-4f;

    // 1 - a^k of a one-pole smoother with time constant T, after k steps from 0.
    double approach (int k, double sampleRate, double seconds)
    {
        return 1.0 - std::exp (-2.0 * pi * k / (sampleRate * seconds));
    }

    struct CountingListener : juce::AudioProcessorParameter::Listener
    {
        int changes = 0;
        std::vector<float> values;
        void parameterValueChanged (int, float v) override { ++changes; values.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
    };
}

//==============================================================================
// Mix law and the depth-0 path.

TEST (BlockProcessing, MixAtZeroGivesTheInputExactlyFromTheFirstSample)
{
    for (auto layout : { Layout::monoMono, Layout::stereoStereo })
    {
        Harness h (layout);
        h.set (MIX, 0.0f);
        h.set (TDEPTH, 0.7f);
        h.setPlain (PTYPE, 1.0f);
        h.set (PDEPTH, 1.0f);
        h.prepare (44100.0, 256);

        const auto input = [] (int c, int i) { return sine (c == 0 ? 440.0 : 613.0, 44100.0, i); };
        const auto out = h.render (4096, 256, input);

        for (int c = 0; c < numOutputs (layout); ++c)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (out[(size_t) c][(size_t) i], input (c, i)) << layoutName (layout) << " ch " << c << " at " << i;
    }
}

TEST (BlockProcessing, FreshProcessorFadesFromDryToWetWithTheTenMillisecondSmoother)
{
    // Depth 0 and a panner at depth 0: the wet signal is the input times the ramps of the
    // input gain (10 ms), the centred pan law, the +3 dB post-gain (100 ms) and the output
    // gain (10 ms); the mix moves from dry to wet with its own 10 ms ramp.
    const double fs = 44100.0;
    Harness h (Layout::monoMono);
    h.prepare (fs, 128);

    const float x = 0.5f;
    const auto out = h.render (4410, 128, [x] (int, int) { return x; });

    for (int i = 0; i < 4410; ++i)
    {
        const int k = i + 1;
        const double gain10 = approach (k, fs, 0.01);
        const double wet = x * gain10 * centrePan * plus3dB * approach (k, fs, 0.1) * gain10;
        const double theta = gain10 * pi / 2.0;
        const double expected = wet * std::sin (theta) + x * std::cos (theta);
        ASSERT_NEAR (out[0][(size_t) i], expected, 2.0e-5) << "sample " << i;
    }

    // After 10 ms the dry weight is down to cos((1 - e^-2pi) pi/2), about 0.003.
    const double dryWeightAt10ms = std::cos (approach (441, fs, 0.01) * pi / 2.0);
    EXPECT_NEAR (dryWeightAt10ms, 0.00293, 1.0e-4);
}

TEST (BlockProcessing, SettledPannerSectionAtDepthZero)
{
    // Depth 0 on both sections, mix 100 %: after the 100 ms smoothers have settled the
    // tremolo section passes the dry copy and the post-gain is +3 dB. The equal-power panner
    // sits in the middle; the rotary and wow/flutter types pass the input unchanged.
    struct Case { int pannerType; float expectedGain; };
    const Case cases[] = { { 0, centrePan * plus3dB }, { 1, plus3dB }, { 2, plus3dB } };

    for (const auto& c : cases)
    {
        Harness h (Layout::stereoStereo);
        h.setPlain (PTYPE, (float) c.pannerType);
        h.prepare (48000.0, 512);

        const auto input = [] (int ch, int i) { return sine (ch == 0 ? 300.0 : 1700.0, 48000.0, i); };
        const auto out = h.render (48000 + 2048, 512, input);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 48000; i < 48000 + 2048; ++i)
                ASSERT_NEAR (out[(size_t) ch][(size_t) i], input (ch, i) * c.expectedGain, settledTolerance)
                    << "panner type " << c.pannerType << " ch " << ch << " at " << i;
    }
}

TEST (BlockProcessing, WowFlutterAtFullMixSendsTheMonoSumLeft)
{
    // From a panner depth of 0.01 up the wow/flutter is fully mixed in: the left output is the
    // undelayed mono sum (L + R) * 0.3548, the right output its modulated delay.
    Harness h (Layout::stereoStereo);
    h.setPlain (PTYPE, 2.0f);
    h.set (PDEPTH, 0.5f);
    h.prepare (44100.0, 256);

    const auto input = [] (int ch, int i) { return sine (ch == 0 ? 220.0 : 990.0, 44100.0, i, 0.3f); };
    const auto out = h.render (44100 + 1024, 256, input);

    double rightVersusMono = 0.0;
    for (int i = 44100; i < 44100 + 1024; ++i)
    {
        const float mono = (input (0, i) + input (1, i)) * 0.3548f;
        ASSERT_NEAR (out[0][(size_t) i], mono * plus3dB, settledTolerance) << i;
        rightVersusMono = std::max (rightVersusMono, (double) std::abs (out[1][(size_t) i] - mono * plus3dB));
    }

    EXPECT_GT (rightVersusMono, 0.05); // delayed by 7 ms or more, so clearly not the same
}

//==============================================================================
// HQ.

TEST (BlockProcessing, HqSwitchesOnlyAtOneAndReportsTheOversamplerLatency)
{
    struct Case { float value; bool on; };
    for (const auto& c : { Case { 0.0f, false }, Case { 0.99f, false }, Case { 0.999999f, false }, Case { 1.0f, true } })
    {
        Harness h (Layout::stereoStereo);
        h.set (HQ, c.value);
        h.prepare (48000.0, 256);
        h.render (256, 256, [] (int, int) { return 0.0f; });

        auto& p = h.p();
        EXPECT_EQ (p.hqActive, c.on) << c.value;
        EXPECT_DOUBLE_EQ (p.dsp.dspSampleRate, c.on ? 96000.0 : 48000.0) << c.value;

        const int expectedLatency = c.on ? (int) std::nearbyint (p.oversampler->getLatencyInSamples()) : 0;
        EXPECT_EQ (p.getLatencySamples(), expectedLatency) << c.value;

        if (c.on)
        {
            EXPECT_GT (p.getLatencySamples(), 0);
        }
    }
}

namespace
{
    // Every latency change the host hears of, with whether it heard on the message thread.
    struct LatencyListener : juce::AudioProcessorListener
    {
        struct Change { int latency; bool onMessageThread; };

        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (! details.latencyChanged)
                return;

            const std::lock_guard<std::mutex> guard (lock);
            changes.push_back ({ p->getLatencySamples(), juce::MessageManager::getInstance()->isThisTheMessageThread() });
        }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        std::vector<Change> taken()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return std::exchange (changes, {});
        }

        std::mutex lock;
        std::vector<Change> changes;
    };
}

TEST (BlockProcessing, HqSwitchedWhileAudioRunsReachesTheHostFromTheMessageThread)
{
    Harness h (Layout::stereoStereo);
    h.prepare (48000.0, 256);
    const int hqLatency = (int) std::nearbyint (h.p().oversampler->getLatencyInSamples());
    ASSERT_GT (hqLatency, 0);

    LatencyListener host;
    h.p().addListener (&host);

    for (const auto hq : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (hq);
        const int expected = hq > 0.0f ? hqLatency : 0;
        h.set (HQ, hq);

        // The audio thread switches HQ while this thread, the message thread, waits for it.
        std::thread audio ([&] { h.render (1024, 256, [] (int, int) { return 0.0f; }); });
        audio.join();

        EXPECT_EQ (h.p().hqActive, hq > 0.0f);
        EXPECT_TRUE (host.taken().empty()) << "reported on the audio thread";
        EXPECT_NE (h.p().getLatencySamples(), expected);

        ASSERT_TRUE (orbiflux::test::runUntil ([&] { return h.p().getLatencySamples() == expected; }, 10000));
        const auto changes = host.taken();
        ASSERT_EQ (changes.size(), 1u);
        EXPECT_EQ (changes[0].latency, expected);
        EXPECT_TRUE (changes[0].onMessageThread);
    }

    // Without a message loop (an offline render), preparing reports it.
    h.set (HQ, 1.0f);
    h.render (256, 256, [] (int, int) { return 0.0f; });
    h.prepare (44100.0, 256);
    EXPECT_EQ (h.p().getLatencySamples(), hqLatency);

    h.p().removeListener (&host);
}

TEST (BlockProcessing, Lv2HostsReadTheLatencyAfterTheBlockThatSwitchedHq)
{
    // JUCE's LV2 client writes the latency port from the audio thread after each block.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    Harness h (Layout::stereoStereo);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (h.p().wrapperType, juce::AudioProcessor::wrapperType_LV2);

    h.prepare (48000.0, 256);
    EXPECT_EQ (h.p().getLatencySamples(), 0);

    h.set (HQ, 1.0f);
    h.render (256, 256, [] (int, int) { return 0.0f; });
    EXPECT_EQ (h.p().getLatencySamples(), (int) std::nearbyint (h.p().oversampler->getLatencyInSamples()));

    h.set (HQ, 0.0f);
    h.render (256, 256, [] (int, int) { return 0.0f; });
    EXPECT_EQ (h.p().getLatencySamples(), 0);
}

TEST (BlockProcessing, HqDelaysDryAndWetAlikeByTheReportedLatency)
{
    // An impulse through the dry path (mix 0) and through the wet path (mix 100, depth 0,
    // rotary at depth 0, which passes the input) arrives within a sample of the reported
    // latency; the dry path is the oversampler latency plus the one sample of its ring buffer.
    for (float mix : { 0.0f, 1.0f })
    {
        Harness h (Layout::stereoStereo);
        h.set (HQ, 1.0f);
        h.set (MIX, mix);
        h.setPlain (PTYPE, 1.0f);
        h.prepare (44100.0, 512);

        const int impulseAt = 44100; // after every smoother has settled
        const auto out = h.render (impulseAt + 512, 512, [=] (int, int i) { return i == impulseAt ? 1.0f : 0.0f; });

        const float latency = h.p().oversampler->getLatencyInSamples();
        const int reported = h.p().getLatencySamples();

        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<float> response (out[(size_t) ch].begin() + impulseAt, out[(size_t) ch].end());
            int peak = 0;
            for (int i = 1; i < (int) response.size(); ++i)
                if (std::abs (response[(size_t) i]) > std::abs (response[(size_t) peak]))
                    peak = i;

            EXPECT_LE (std::abs (peak - reported), 1) << "mix " << mix << " ch " << ch;

            if (mix == 0.0f)
            {
                EXPECT_NEAR (centroid (response), latency + 1.0, 1.0e-3) << "ch " << ch;
            }
        }
    }
}

//==============================================================================
// Preparing.

TEST (BlockProcessing, PrepareRebuildsOnlyForANewRateAndKeepsEveryValueUnreported)
{
    Harness h (Layout::stereoStereo);
    auto& p = h.p();
    h.set (TDEPTH, 0.4f);
    h.prepare (44100.0, 256);
    EXPECT_FALSE (p.firstPreparePending);
    h.render (1024, 256, [] (int, int i) { return sine (440.0, 44100.0, i); });

    const float gainState = p.inputGainSmoother.state;
    ASSERT_GT (gainState, 0.0f);

    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (auto* param : p.getParameters())
    {
        listeners.push_back (std::make_unique<CountingListener>());
        param->addListener (listeners.back().get());
    }

    // Same rate, larger block: only the oversampler is set up again.
    h.prepare (44100.0, 1024);
    EXPECT_EQ (p.blockSize, 1024);
    EXPECT_EQ (p.inputGainSmoother.state, gainState);
    EXPECT_FALSE (p.parametersChanged.load());
    for (auto& l : listeners)
        EXPECT_EQ (l->changes, 0);

    // New rate: the DSP state is rebuilt, every value stays and the next block copies them
    // all; the host hears of nothing, since nothing changed that it did not set.
    h.prepare (96000.0, 1024);
    EXPECT_DOUBLE_EQ (p.sampleRate, 96000.0);
    EXPECT_DOUBLE_EQ (p.dsp.dspSampleRate, 96000.0);
    EXPECT_EQ (p.inputGainSmoother.state, 0.0f);
    EXPECT_TRUE (p.parametersChanged.load());

    for (auto& l : listeners)
        EXPECT_EQ (l->changes, 0);

    EXPECT_FLOAT_EQ (p.getParameters()[TDEPTH]->getValue(), 0.4f);

    for (int i = 0; i < numParams; ++i)
        p.getParameters()[i]->removeListener (listeners[(size_t) i].get());
}

TEST (BlockProcessing, FirstPrepareReportsTheValuesToLv2HostsOnly)
{
    // An LV2 host knows a value only once the plug-in reports it; any other host takes a
    // report from the plug-in as an edit of the user's and would write it over what it set
    // or restored after preparing.
    const std::pair<juce::AudioProcessor::WrapperType, int> cases[] = {
        { juce::AudioProcessor::wrapperType_LV2, 1 },
        { juce::AudioProcessor::wrapperType_VST3, 0 },
        { juce::AudioProcessor::wrapperType_AAX, 0 },
        { juce::AudioProcessor::wrapperType_Standalone, 0 },
        { juce::AudioProcessor::wrapperType_Undefined, 0 },
    };

    for (const auto& [wrapper, expectedReports] : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        OrbifluxAudioProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (p.wrapperType, wrapper);

        std::vector<std::unique_ptr<CountingListener>> listeners;
        for (auto* param : p.getParameters())
        {
            listeners.push_back (std::make_unique<CountingListener>());
            param->addListener (listeners.back().get());
        }

        p.getParameters()[MIX]->setValue (0.25f);
        p.setRateAndBufferSizeDetails (48000.0, 256);
        p.prepareToPlay (48000.0, 256);
        p.prepareToPlay (96000.0, 256);

        for (int i = 0; i < numParams; ++i)
        {
            ASSERT_EQ (listeners[(size_t) i]->changes, expectedReports) << i;

            if (expectedReports > 0)
            {
                EXPECT_EQ (listeners[(size_t) i]->values[0], p.getParameters()[i]->getValue()) << i;
            }

            p.getParameters()[i]->removeListener (listeners[(size_t) i].get());
        }

        EXPECT_FLOAT_EQ (p.getParameters()[MIX]->getValue(), 0.25f);
    }
}

TEST (BlockProcessing, HqStoredBeforeTheFirstPrepareRunsAtTwiceTheNewRate)
{
    // The HQ switch inside the first prepare must use the rate being prepared, not the rate
    // the processor was constructed with.
    for (double rate : { 48000.0, 96000.0, 22050.0 })
    {
        Harness h (Layout::stereoStereo);
        h.set (HQ, 1.0f);
        h.prepare (rate, 128);

        EXPECT_TRUE (h.p().hqActive);
        EXPECT_DOUBLE_EQ (h.p().dsp.dspSampleRate, 2.0 * rate);
        EXPECT_EQ (h.p().dryDelayLeft.length, (int) (10.0 * 2.0 * rate * 0.001));
    }
}

TEST (BlockProcessing, BlocksBeforePrepareOrLargerThanAnnouncedArePreparedFirst)
{
    Harness h (Layout::stereoStereo);
    h.set (HQ, 1.0f);
    h.buffer.setSize (2, 300);
    h.processBlock (300, [] (int, int i) { return sine (440.0, 44100.0, i); });
    EXPECT_FALSE (h.p().firstPreparePending);
    EXPECT_GE (h.p().blockSize, 300);

    h.prepare (44100.0, 64);
    h.processBlock (1000, [] (int, int i) { return sine (440.0, 44100.0, i); });
    EXPECT_GE (h.p().blockSize, 1000);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE (std::isfinite (h.buffer.getSample (ch, i)));
}

//==============================================================================
// Channel layouts and bypass.

TEST (BlockProcessing, MonoInStereoOutProcessesTheCopiedInputOnBothSides)
{
    Harness h (Layout::monoStereo);
    h.prepare (44100.0, 512);
    const auto out = h.render (44100 + 512, 512, [] (int, int i) { return sine (500.0, 44100.0, i); });

    for (int i = 44100; i < 44100 + 512; ++i)
    {
        const float expected = sine (500.0, 44100.0, i) * centrePan * plus3dB;
        ASSERT_NEAR (out[0][(size_t) i], expected, settledTolerance);
        ASSERT_NEAR (out[1][(size_t) i], expected, settledTolerance);
    }
}

TEST (BlockProcessing, BypassCopiesMonoToStereoUndelayedAndLeavesTheRestAlone)
{
    for (auto layout : { Layout::monoMono, Layout::monoStereo, Layout::stereoStereo })
    {
        Harness h (layout);
        h.set (HQ, 1.0f);
        h.prepare (44100.0, 128);
        h.render (128, 128, [] (int, int) { return 0.0f; });

        h.buffer.setSize (numBufferChannels (layout), 128);
        for (int c = 0; c < h.buffer.getNumChannels(); ++c)
            for (int i = 0; i < 128; ++i)
                h.buffer.setSample (c, i, c < numInputs (layout) ? sine (300.0 * (c + 1), 44100.0, i) : 0.25f);

        h.p().processBlockBypassed (h.buffer, h.midi);

        for (int c = 0; c < h.buffer.getNumChannels(); ++c)
            for (int i = 0; i < 128; ++i)
            {
                const float expected = layout == Layout::monoStereo ? sine (300.0, 44100.0, i)
                                                                    : sine (300.0 * (c + 1), 44100.0, i);
                ASSERT_EQ (h.buffer.getSample (c, i), expected) << layoutName (layout) << " ch " << c;
            }
    }
}

//==============================================================================
// Stored values outside 0..1 (state files and hosts pass anything through).

TEST (BlockProcessing, OutOfRangeStoredValuesStayWithinTheEngineRanges)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float badValues[] = { 1.5f, -3.0f, nan, inf, -inf };

    for (int param = 0; param < numParams; ++param)
    {
        for (float bad : badValues)
        {
            Harness h (Layout::stereoStereo);
            h.set (TDEPTH, 0.8f);
            h.set (PDEPTH, 0.8f);
            h.set (SYNC, param == TFREQ || param == PFREQ ? 1.0f : 0.0f);
            h.set (param, bad);
            h.prepare (44100.0, 256);

            const auto out = h.render (8192, 256, [] (int c, int i) { return sine (c == 0 ? 200.0 : 3000.0, 44100.0, i, 1.0f); });

            auto& p = h.p();
            const auto context = ::testing::Message() << "parameter " << param << " value " << bad;

            for (int ch = 0; ch < 2; ++ch)
                for (float v : out[(size_t) ch])
                    ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 1000.0f) << context << " gave " << v;

            EXPECT_TRUE (juce::isPositiveAndBelow (p.tremoloSyncIndex.load(), 27)) << context;
            EXPECT_TRUE (juce::isPositiveAndBelow (p.pannerSyncIndex.load(), 27)) << context;
            EXPECT_TRUE (juce::isPositiveAndBelow (p.dsp.tremoloType, 7)) << context;
            EXPECT_TRUE (juce::isPositiveAndBelow (p.dsp.pannerType, 3)) << context;
            EXPECT_TRUE (juce::isPositiveAndBelow (p.dsp.tremoloWave, 11)) << context;
            EXPECT_TRUE (juce::isPositiveAndBelow (p.dsp.pannerWave, 11)) << context;
            EXPECT_TRUE (p.dsp.tremoloDepthSmoother.target >= 0.0f && p.dsp.tremoloDepthSmoother.target <= 1.0f) << context;
            EXPECT_TRUE (p.dsp.pannerDepthSmoother.target >= 0.0f && p.dsp.pannerDepthSmoother.target <= 1.0f) << context;
            EXPECT_TRUE (p.mixSmoother.target >= 0.0f && p.mixSmoother.target <= 1.0f) << context;
            EXPECT_TRUE (p.dsp.photocell.depth >= 0.0f && p.dsp.photocell.depth <= 1.0f) << context;

            // The value itself is kept as stored.
            const float stored = p.getParameters()[param]->getValue();
            EXPECT_TRUE (std::isnan (bad) ? std::isnan (stored) : stored == bad) << context;
        }
    }
}

TEST (BlockProcessing, OutOfRangeValuesCountAsTheNearestEndAndNanAsTheDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    Harness h (Layout::stereoStereo);
    h.prepare (44100.0, 64);
    auto& p = h.p();
    const auto run = [&] { h.processBlock (64, [] (int, int) { return 0.0f; }); };

    h.set (SYNC, 1.0f);
    h.set (TFREQ, 1.5f); // would be division 39 taken literally
    h.set (PFREQ, -3.0f);
    h.set (TTYPE, 1.5f);
    h.set (PWAVE, -3.0f);
    h.set (MIX, nan);    // default: fully wet
    h.set (IGAIN, 7.0f); // +24 dB at most
    run();

    EXPECT_EQ (p.tremoloSyncIndex.load(), 26);
    EXPECT_EQ (p.pannerSyncIndex.load(), 0);
    EXPECT_EQ (p.dsp.tremoloType, 6);
    EXPECT_EQ (p.dsp.pannerWave, 0);
    EXPECT_EQ (p.mixSmoother.target, 1.0f);
    EXPECT_FLOAT_EQ (p.inputGainSmoother.target, std::pow (10.0f, 24.0f * 0.05f));

    // A negative HQ value must neither switch HQ on nor rebuild the DSP state every block.
    h.set (HQ, -3.0f);
    run();
    const float rampSoFar = p.inputGainSmoother.state;
    run();
    EXPECT_FALSE (p.hqActive);
    EXPECT_GT (p.inputGainSmoother.state, rampSoFar);
}

TEST (BlockProcessing, SoundsAsTheBareEffectWithTheSameSettings)
{
    // The processor only turns its parameters into the effect's settings: a bare effect given
    // those settings renders the same samples, bit for bit, in every layout, with and without HQ.
    struct Case { Layout layout; int tremoloType, pannerType; float hq; };
    const Case cases[] = {
        { Layout::stereoStereo, orbiflux::harmonicVibe, orbiflux::rotary, 0.0f },
        { Layout::stereoStereo, orbiflux::vibe68, orbiflux::panner, 1.0f },
        { Layout::monoStereo, orbiflux::tubeTremolo, orbiflux::wowFlutter, 0.0f },
        { Layout::monoMono, orbiflux::chorusVibe, orbiflux::rotary, 1.0f },
    };

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    for (const auto& c : cases)
    {
        Harness h (c.layout);
        h.setPlain (TTYPE, (float) c.tremoloType);
        h.setPlain (PTYPE, (float) c.pannerType);
        h.set (TDEPTH, 0.8f);
        h.set (PDEPTH, 0.6f);
        h.setPlain (TFREQ, 5.5f);
        h.setPlain (PFREQ, 2.25f);
        h.set (MIX, 0.7f);
        h.setPlain (IGAIN, 6.0f);
        h.setPlain (OGAIN, -3.0f);
        h.set (HQ, c.hq);
        h.prepare (rate, blockSize);

        const auto plain = [&h] (int index)
        {
            auto& f = dynamic_cast<QV_NewFloatParameter&> (h.param (index));
            return f.range.convertFrom0to1 (f.getValue());
        };

        orbiflux::EffectSettings settings;
        settings.tremoloType = c.tremoloType;
        settings.pannerType = c.pannerType;
        settings.tremoloRate = plain (TFREQ);
        settings.pannerRate = plain (PFREQ);
        settings.tremoloDepth = 0.8f;
        settings.pannerDepth = 0.6f;
        settings.mix = 0.7f;
        settings.inputGainDb = plain (IGAIN);
        settings.outputGainDb = plain (OGAIN);
        settings.hq = c.hq > 0.5f;

        orbiflux::ModulationEffect effect;
        effect.prepare (rate, blockSize);
        effect.update (settings);
        effect.reset();

        const auto input = [] (int ch, int i) { return sine (ch == 0 ? 220.0 : 330.0, rate, i); };
        const auto out = h.render (8 * blockSize, blockSize, input);

        const int channels = numBufferChannels (c.layout);
        juce::AudioBuffer<float> buffer (channels, blockSize);
        int mismatches = 0;

        for (int start = 0; start < 8 * blockSize; start += blockSize)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, ch < numInputs (c.layout) ? input (ch, start + i) : 0.0f);

            if (c.layout == Layout::monoStereo)
                buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);

            effect.process (buffer, numOutputs (c.layout));

            for (int ch = 0; ch < numOutputs (c.layout); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    mismatches += buffer.getSample (ch, i) != out[(size_t) ch][(size_t) (start + i)];
        }

        EXPECT_EQ (mismatches, 0) << layoutName (c.layout) << " tremolo " << c.tremoloType << " panner " << c.pannerType
                                  << " hq " << c.hq;
        EXPECT_EQ (h.p().getLatencySamples(), effect.latency());
    }
}

} // namespace orbiflux
