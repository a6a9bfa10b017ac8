/*
 * Drives the processor through the Harness over circuit types, waves, layouts, sample rates, block
 * sizes and input signals, checking that output stays finite and bounded, never turns subnormal,
 * and dies away to near silence. The global operator new and delete, and on glibc without a
 * sanitizer also malloc, calloc and realloc, are replaced so that allocations can be counted. They
 * are counted only on a thread whose counting flag a Scope has set. The allocation tests open a
 * Scope around a single processBlock call after a warm-up render, and the last test writes
 * parameters from a second thread while processing runs.
 */
#include "EngineTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>
#include "engine/dsp/Pi.h"

using namespace orbiflux::test;

//==============================================================================
// Allocation counting. The replacements below serve the whole test binary; they only count
// on a thread that has switched counting on, and otherwise pass straight through.

#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define ORBIFLUX_TEST_SANITIZED 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define ORBIFLUX_TEST_SANITIZED 1
#endif

// JUCE's buffers allocate with malloc directly. glibc lets the executable put its own malloc in
// front of the library's; a sanitizer brings its own allocator, and then only operator new is
// watched.
#if defined (__GLIBC__) && ! defined (ORBIFLUX_TEST_SANITIZED)
 #define ORBIFLUX_TEST_COUNTS_MALLOC 1
#else
 // With this at 0, AllocationCounterSeesAllocations expects one counted allocation rather than
 // two.
 #define ORBIFLUX_TEST_COUNTS_MALLOC 0
#endif

#if defined (__GNUC__)
 #define ORBIFLUX_TEST_NOINLINE __attribute__ ((noinline))
#else
 #define ORBIFLUX_TEST_NOINLINE
#endif

namespace orbiflux::allocation_counter
{
    // Per thread, so allocations made by other threads while a Scope is open on the processing
    // thread are not counted.
    thread_local bool counting = false;
    // One total shared by all counting threads; relaxed ordering is enough because only the sum is
    // read, after the counted call returns.
    std::atomic<long> allocations { 0 };

    inline void note() noexcept
    {
        if (counting)
            allocations.fetch_add (1, std::memory_order_relaxed);
    }

    // Constructing a Scope zeroes the shared total, so count() reports what counting threads
    // allocated since the most recent Scope began.
    struct Scope
    {
        Scope() { allocations = 0; counting = true; }
        ~Scope() { counting = false; }
        long count() const { return allocations.load(); }
    };

    inline void* allocate (std::size_t size) noexcept
    {
        note();
        // malloc(0) may return null, which operator new would take as failure and throw; asking
        // for one byte keeps a zero-size new succeeding. Where malloc is replaced too, this call
        // is counted again, so one operator new adds two to the total.
        return std::malloc (size == 0 ? 1 : size);
    }
}

// Kept out of line so that tools which swap the allocator (valgrind) see matching pairs.
ORBIFLUX_TEST_NOINLINE void* operator new (std::size_t size)
{
    if (void* p = orbiflux::allocation_counter::allocate (size))
        return p;
    // A null result means malloc failed; the throwing forms keep the standard contract of never
    // returning null.
    throw std::bad_alloc();
}

ORBIFLUX_TEST_NOINLINE void* operator new[] (std::size_t size)
{
    if (void* p = orbiflux::allocation_counter::allocate (size))
        return p;
    throw std::bad_alloc();
}

// The nothrow forms hand back null on failure instead of throwing.
ORBIFLUX_TEST_NOINLINE void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return orbiflux::allocation_counter::allocate (size); }
ORBIFLUX_TEST_NOINLINE void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return orbiflux::allocation_counter::allocate (size); }
// Every new form gets its memory from malloc, so every delete form, sized or not, releases it with
// free.
ORBIFLUX_TEST_NOINLINE void operator delete (void* p) noexcept { std::free (p); }
ORBIFLUX_TEST_NOINLINE void operator delete[] (void* p) noexcept { std::free (p); }
ORBIFLUX_TEST_NOINLINE void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }

// The library calls the sized forms directly; <new> declares them only where the compiler
// has sized deallocation switched on.
#if ! defined (__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
#endif
ORBIFLUX_TEST_NOINLINE void operator delete (void* p, std::size_t) noexcept { std::free (p); }
ORBIFLUX_TEST_NOINLINE void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
ORBIFLUX_TEST_NOINLINE void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

#if ORBIFLUX_TEST_COUNTS_MALLOC
extern "C"
{
    // glibc's internal entry points, which reach the real allocator without coming back through
    // the replacements below.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);

    // Defined in the executable, this malloc takes the place of the C library's for the whole
    // process, JUCE's buffers included.
    void* malloc (size_t size)
    {
        orbiflux::allocation_counter::note();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        orbiflux::allocation_counter::note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        // Counted on every call, whatever the size, growing or shrinking alike.
        orbiflux::allocation_counter::note();
        return __libc_realloc (p, size);
    }
}
#endif

namespace orbiflux
{

//==============================================================================
namespace
{
    // Every test axis in this block is indexed by modulo arithmetic in the combination test below.
    constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    constexpr int blockSizes[] = { 1, 17, 64, 512, 4096 };
    constexpr Layout layouts[] = { Layout::monoMono, Layout::monoStereo, Layout::stereoStereo };

    enum class Signal { silence, noise, sine };
    constexpr Signal signals[] = { Signal::silence, Signal::noise, Signal::sine };

    const char* signalName (Signal s)
    {
        return s == Signal::silence ? "silence" : (s == Signal::noise ? "noise" : "sine");
    }

    struct Config
    {
        // These defaults, tremolo type 5 with panner 1, are the path
        // EveryAxisValueOnTheHeaviestPath varies one axis at a time.
        int tremoloType = 5, pannerType = 1;
        bool hq = false;
        int tremoloWave = 0, pannerWave = 0;
        bool sync = false, link = false;
        Layout layout = Layout::stereoStereo;
        double sampleRate = 48000.0;
        int blockSize = 64;
        Signal signal = Signal::noise;
    };

    std::string describe (const Config& c)
    {
        // The failure-message label; HQ, sync and link show up only when set, and the sample rate
        // is cut to whole hertz.
        return "type " + std::to_string (c.tremoloType) + " panner " + std::to_string (c.pannerType)
             + (c.hq ? " HQ" : "") + " waves " + std::to_string (c.tremoloWave) + "/" + std::to_string (c.pannerWave)
             + (c.sync ? " sync" : "") + (c.link ? " link" : "") + " " + layoutName (c.layout)
             + " " + std::to_string ((int) c.sampleRate) + " Hz block " + std::to_string (c.blockSize)
             + " " + signalName (c.signal);
    }

    // Everything but the types, waves, switches and HQ swings between its extremes from block
    // to block.
    void jumpParameters (Harness& h, int blockIndex)
    {
        // a flips on every block and b every second block, so blocks 0 to 3 give (a, b) = (0,0),
        // (1,0), (0,1), (1,1), which visits every pairing of extremes; MIX has period 3, so the
        // whole pattern repeats every 12 blocks.
        const float a = (blockIndex & 1) ? 1.0f : 0.0f;
        const float b = (blockIndex & 2) ? 1.0f : 0.0f;
        h.set (TFREQ, a);
        h.set (PFREQ, 1.0f - b);
        h.set (TDEPTH, b);
        h.set (PDEPTH, a);
        h.set (MIX, (blockIndex % 3) == 0 ? 1.0f : 0.0f);
        h.set (IGAIN, a);
        h.set (OGAIN, b);
    }

    void applyConfig (Harness& h, const Config& c)
    {
        // Types and waves are set as plain index values through setPlain; the switches are set as
        // 0 or 1 through set.
        h.setPlain (TTYPE, (float) c.tremoloType);
        h.setPlain (PTYPE, (float) c.pannerType);
        h.setPlain (TWAVE, (float) c.tremoloWave);
        h.setPlain (PWAVE, (float) c.pannerWave);
        h.set (SYNC, c.sync ? 1.0f : 0.0f);
        h.set (LINK, c.link ? 1.0f : 0.0f);
        h.set (HQ, c.hq ? 1.0f : 0.0f);
    }

    // What silence in may give out once settled: nothing above -200 dBFS, except for the
    // photocell types, whose transistor stages sit a few millionths off their bias point and
    // leave a residue at the lamp rate far below hearing (about -115 dBFS; bounded at -100).
    float settledSilenceCeiling (int tremoloType)
    {
        // 1e-5 is -100 dBFS and 1e-10 is -200 dBFS; types 5 and 6 get the looser bound.
        return tremoloType >= 5 ? 1.0e-5f : 1.0e-10f;
    }

    // While the gains jump to +24 dB in and out, the tube stages' start-up and that residue
    // are lifted with them.
    float jumpingSilenceCeiling (int tremoloType)
    {
        // 1e-3 is -60 dBFS and 1e-5 is -100 dBFS.
        return tremoloType >= 5 ? 1.0e-3f : 1.0e-5f;
    }

    // Nonzero and below the smallest normal float (about 1.18e-38); exact zero does not count.
    bool isSubnormal (float v) { return v != 0.0f && std::abs (v) < std::numeric_limits<float>::min(); }

    // Runs one configuration: a signal with jumping parameters, then silence with fixed ones.
    void runConfig (const Config& c)
    {
        Harness h (c.layout);
        FakePlayHead head;
        head.playing = true;
        h.p().setPlayHead (&head);
        applyConfig (h, c);
        // The play head and the configuration are both in place before prepare, so preparation
        // already sees the types, HQ and a playing transport.
        h.prepare (c.sampleRate, c.blockSize);

        std::mt19937 rng (1234);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        // At least four blocks, so the four-block cycle of jumpParameters completes; with
        // 4096-sample blocks that is 16384 samples, blocks 0 to 3, so bit 4 never rises and the
        // tempo stays at 180.
        const int signalSamples = std::max (8192, 4 * c.blockSize);
        int blockIndex = 0;

        for (int start = 0; start < signalSamples; start += c.blockSize, ++blockIndex)
        {
            jumpParameters (h, blockIndex);
            head.timeInSamples = start;
            // The tempo swaps between 180 and 60 bpm every four blocks, which moves synced rates
            // as well.
            head.bpm = (blockIndex & 4) ? 60.0 : 180.0;

            h.processBlock (c.blockSize, [&] (int, int i) {
                if (c.signal == Signal::silence)
                    return 0.0f;
                if (c.signal == Signal::noise)
                    return noise (rng);
                // Phase runs on start + i, so the 1 kHz sine continues across block boundaries
                // instead of restarting each block.
                return (float) std::sin (2.0 * orbiflux::pi * 1000.0 * (start + i) / c.sampleRate);
            });

            for (int ch = 0; ch < numOutputs (c.layout); ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                {
                    const float v = h.buffer.getSample (ch, i);
                    // A loose bound, far above any legitimate level, meant to catch blow-ups and
                    // NaN or infinity.
                    ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 1000.0f) << describe (c) << " gave " << v;

                    if (c.signal == Signal::silence)
                    {
                        // Even while the gains jump, silent input must stay under the jumping
                        // ceiling in every block, not just at the end.
                        ASSERT_LT (std::abs (v), jumpingSilenceCeiling (c.tremoloType)) << describe (c);
                    }
                }
        }

        // Silence after the signal, parameters at rest: the output dies away to nothing and
        // never lingers in the denormal range.
        h.set (TDEPTH, 0.6f);
        h.set (PDEPTH, 0.6f);
        h.set (MIX, 1.0f);
        h.set (IGAIN, 0.5f);
        h.set (OGAIN, 0.5f);

        // Three seconds of tail; the final block is shortened by the min below when the block size
        // does not divide it.
        const int tailSamples = (int) (3.0 * c.sampleRate);
        float lastBlockPeak = 0.0f;

        for (int start = 0; start < tailSamples; start += c.blockSize)
        {
            const int n = std::min (c.blockSize, tailSamples - start);
            h.processBlock (n, [] (int, int) { return 0.0f; });
            // Reset for every block, so after the loop it holds only the peak of the final block.
            lastBlockPeak = 0.0f;

            for (int ch = 0; ch < numOutputs (c.layout); ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float v = h.buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (v)) << describe (c);
                    ASSERT_FALSE (isSubnormal (v)) << describe (c);
                    lastBlockPeak = std::max (lastBlockPeak, std::abs (v));
                }
        }

        EXPECT_LT (lastBlockPeak, settledSilenceCeiling (c.tremoloType)) << describe (c) << ": silence after 3 s";
    }
}

TEST (Realtime, EveryCircuitCombinationStaysFiniteAndFallsSilent)
{
    // All tremolo x panner x HQ combinations; the other axes rotate through their values so
    // that each value of each axis meets several combinations.
    int index = 0;
    // 7 tremolo types × 3 panners × 2 HQ settings gives 42 configurations, with index running from
    // 0 to 41.
    for (int type = 0; type < 7; ++type)
        for (int panner = 0; panner < 3; ++panner)
            for (bool hq : { false, true })
            {
                Config c;
                c.tremoloType = type;
                c.pannerType = panner;
                c.hq = hq;
                // Example for index 5: waves 15 % 11 = 4 and 40 % 11 = 7, sync on, link off,
                // layouts[2], sampleRates[1] = 44100, blockSizes[2 % 4 + 1] = 512, signals[2] =
                // sine.
                c.tremoloWave = (index * 3) % 11;
                c.pannerWave = (index * 7 + 5) % 11;
                c.sync = (index & 1) != 0;
                c.link = (index & 2) != 0;
                c.layout = layouts[index % 3];
                c.sampleRate = sampleRates[(index / 3) % 5];
                c.blockSize = blockSizes[(index / 2) % 4 + 1]; // 17..4096; single samples below
                c.signal = signals[index % 3];
                ++index;

                runConfig (c);
                // An ASSERT inside runConfig only returns from runConfig, so the test checks for a
                // fatal failure and stops at the first one.
                if (HasFatalFailure())
                    return;
            }
}

TEST (Realtime, EveryAxisValueOnTheHeaviestPath)
{
    // "68 Vibe" with the rotary speaker, one axis at a time over all its values.
    std::vector<Config> configs;

    for (int wave = 0; wave < 11; ++wave)
    {
        Config c;
        c.tremoloWave = wave;
        // The waves run in opposite directions, pairing tremolo wave 0 with panner wave 10, and so
        // on.
        c.pannerWave = 10 - wave;
        configs.push_back (c);
    }

    for (int s = 0; s < 4; ++s)
    {
        Config c;
        c.sync = (s & 1) != 0;
        c.link = (s & 2) != 0;
        configs.push_back (c);
    }

    for (auto layout : layouts)
        for (auto signal : signals)
        {
            Config c;
            c.layout = layout;
            c.signal = signal;
            configs.push_back (c);
        }

    for (double rate : sampleRates)
        for (bool hq : { false, true })
        {
            Config c;
            c.sampleRate = rate;
            c.hq = hq;
            configs.push_back (c);
        }

    for (int size : blockSizes)
    {
        Config c;
        c.blockSize = size;
        // HQ is paired with single-sample blocks, which the combination test leaves out.
        c.hq = size == 1;
        configs.push_back (c);
    }

    // 11 + 4 + 9 + 10 + 5 gives 39 configurations in all.
    for (const auto& c : configs)
    {
        runConfig (c);
        if (HasFatalFailure())
            return;
    }
}

TEST (Realtime, FreshProcessorFedSilenceSettlesToSilence)
{
    for (int type = 0; type < 7; ++type)
        for (int panner = 0; panner < 3; ++panner)
        {
            Harness h (Layout::stereoStereo);
            h.setPlain (TTYPE, (float) type);
            h.setPlain (PTYPE, (float) panner);
            h.set (TDEPTH, 0.7f);
            h.set (PDEPTH, 0.7f);
            h.prepare (44100.0, 256);
            // One second at 256-sample blocks; the result holds one sample vector per output
            // channel.
            const auto out = h.render (44100, 256, [] (int, int) { return 0.0f; });

            for (const auto& channel : out)
                for (size_t i = 0; i < channel.size(); ++i)
                {
                    ASSERT_LT (std::abs (channel[i]), jumpingSilenceCeiling (type)) << "type " << type << " panner " << panner;

                    // From half a second on, the tighter settled ceiling applies as well.
                    if (i >= channel.size() / 2)
                    {
                        ASSERT_LT (std::abs (channel[i]), settledSilenceCeiling (type)) << "type " << type << " panner " << panner;
                    }
                }
        }
}

TEST (Realtime, NoAllocationOnceABlockOfThatSizeHasBeenSeen)
{
    for (auto layout : layouts)
        for (bool hq : { false, true })
        {
            Harness h (layout);
            FakePlayHead head;
            h.p().setPlayHead (&head);
            h.set (HQ, hq ? 1.0f : 0.0f);
            h.prepare (48000.0, 512);
            // The warm-up uses the largest block size of the run, so any sizing done on first
            // sight of 512 happens before counting starts.
            h.render (512, 512, [] (int, int i) { return sine (440.0, 48000.0, i); });

            // The buffers the test itself fills are sized before counting starts.
            h.buffer.setSize (numBufferChannels (layout), 512);
            // Every size is at most 512, the size that was prepared and rendered.
            const int sizes[] = { 512, 17, 1, 300, 512, 64 };
            long allocations = 0;

            for (int round = 0; round < 4; ++round)
                for (int i = 0; i < (int) std::size (sizes); ++i)
                {
                    // Four rounds give blockIndex values 0 to 5, 10 to 15, 20 to 25 and 30 to 35,
                    // which is 24 blocks that cycle types, panners and waves.
                    const int blockIndex = round * 10 + i;
                    jumpParameters (h, blockIndex);
                    h.setPlain (TTYPE, (float) (blockIndex % 7));
                    h.setPlain (PTYPE, (float) (blockIndex % 3));
                    h.setPlain (TWAVE, (float) (blockIndex % 11));
                    h.set (SYNC, (float) (blockIndex & 1));
                    h.set (LINK, (float) ((blockIndex >> 1) & 1));
                    // The transport stops on multiples of 5 (0, 5, 10 and so on), and the
                    // numerator runs from 3 to 6.
                    head.playing = (blockIndex % 5) != 0;
                    head.bpm = 90.0 + blockIndex;
                    head.numerator = 3 + (blockIndex & 3);
                    head.timeInSamples = blockIndex * 1000;

                    const int n = sizes[i];
                    // The fifth argument, avoidReallocating, lets the buffer shrink or regrow
                    // within the 512 samples already reserved without allocating.
                    h.buffer.setSize (numBufferChannels (layout), n, false, false, true);
                    for (int ch = 0; ch < h.buffer.getNumChannels(); ++ch)
                        for (int k = 0; k < n; ++k)
                            h.buffer.setSample (ch, k, sine (440.0, 48000.0, k));

                    // The Scope covers only the processBlock call; filling the buffer and setting
                    // parameters fall outside it.
                    orbiflux::allocation_counter::Scope scope;
                    // The processor is called directly, so none of the harness's own block
                    // handling is counted.
                    h.p().processBlock (h.buffer, h.midi);
                    allocations += scope.count();
                }

            EXPECT_EQ (allocations, 0) << layoutName (layout) << (hq ? " HQ" : "");
        }
}

TEST (Realtime, SwitchingHqWhilePlayingDoesNotAllocate)
{
    for (auto layout : layouts)
    {
        Harness h (layout);
        h.prepare (96000.0, 256);
        // One block is rendered before counting, so first-block work happens outside the counted
        // blocks.
        h.render (256, 256, [] (int, int i) { return sine (440.0, 96000.0, i); });

        long allocations = 0;
        for (int block = 0; block < 8; ++block)
        {
            h.set (HQ, (block & 1) ? 1.0f : 0.0f);
            h.setPlain (TTYPE, (float) (block % 7));
            h.setPlain (PTYPE, (float) (block % 3));
            for (int ch = 0; ch < h.buffer.getNumChannels(); ++ch)
                for (int k = 0; k < 256; ++k)
                    h.buffer.setSample (ch, k, sine (440.0, 96000.0, k));

            orbiflux::allocation_counter::Scope scope;
            h.p().processBlock (h.buffer, h.midi);
            allocations += scope.count();
        }

        EXPECT_EQ (allocations, 0) << layoutName (layout);
    }
}

TEST (Realtime, AllocationCounterSeesAllocations)
{
    // The counter itself: it sees operator new, and JUCE's buffers where malloc is watched.
    static int* volatile escaped = nullptr; // keeps the compiler from dropping the pair
    orbiflux::allocation_counter::Scope scope;
    escaped = new int (3);
    delete escaped;
    juce::AudioBuffer<float> b (2, 1000);
    const long seen = scope.count();
    // Where malloc is replaced, operator new alone already adds two; otherwise only operator new
    // is seen.
    EXPECT_GE (seen, ORBIFLUX_TEST_COUNTS_MALLOC ? 2 : 1);
}

TEST (Realtime, ParameterChangesFromAnotherThreadWhileProcessing)
{
    Harness h (Layout::stereoStereo);
    h.set (TDEPTH, 0.5f);
    h.prepare (48000.0, 128);

    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        std::mt19937 rng (99);
        std::uniform_int_distribution<int> which (0, numParams - 1);
        // Out-of-range values and NaN go in as well, so the processor must cope with any value
        // passed to setValue.
        const float values[] = { 0.0f, 1.0f, 0.5f, 0.25f, 1.5f, -3.0f, std::numeric_limits<float>::quiet_NaN() };
        std::uniform_int_distribution<int> value (0, (int) std::size (values) - 1);

        while (! stop.load())
        {
            // setValue runs on this thread at the same time as processBlock on the test thread.
            h.p().getParameters()[which (rng)]->setValue (values[value (rng)]);
            std::this_thread::yield();
        }
    });

    // 3000 blocks of 128 samples, 384000 samples or eight seconds at 48 kHz, stopping early once
    // any failure is recorded.
    for (int b = 0; b < 3000 && ! HasFailure(); ++b)
    {
        h.processBlock (128, [] (int, int i) { return sine (220.0, 48000.0, i); });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                if (! std::isfinite (h.buffer.getSample (ch, i)))
                    ADD_FAILURE() << "non-finite output in block " << b;
    }

    // The writer is joined before the Harness goes out of scope, because its lambda refers to h.
    stop = true;
    writer.join();
}

} // namespace orbiflux
