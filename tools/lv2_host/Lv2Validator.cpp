// Validates the built LV2 bundle on lilv: what its TTL declares, and the host checks shared
// with the VST3 validator (../plugin_checks), run on an instance that this file hosts the
// way LV2 hosts do.
//
//     orbiflux_lv2_validator --bundle=<path to Orbiflux.lv2> [GoogleTest options]

#include "Lv2Host.h"
#include "../plugin_checks/ValidatorStart.h"
#include "../plugin_checks/HostedPlugin.h"
#include "../plugin_checks/Session.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <random>

namespace orbiflux
{

using namespace orbiflux::checks;

namespace
{
    // The plug-in URI the bundle must declare. Each parameter URI the tests expect is this URI, a
    // colon and the id at the same index below.
    const char* const expectedUri = "https://www.zelvora.com/plugins/orbiflux";
    // Host order of the parameters: index i here is parameter index i for Lv2Plugin, for the
    // announcement maps and for main's setParameterOrder. The order must therefore match constants
    // such as MIX, HQ, IGAIN and OGAIN.
    const char* const parameterIds[numPluginParameters] = {
        "TTYPE", "TWAVE", "TFREQ", "TDEPTH", "PTYPE", "PWAVE", "PFREQ", "PDEPTH",
        "SYNC", "LINK", "MIX", "HQ", "IGAIN", "OGAIN"
    };

    // Set by main to a World on main's stack before RUN_ALL_TESTS. Every test and every Lv2Plugin
    // dereferences it without a check, so none may run before main sets it.
    lv2host::World* theWorld = nullptr;

    // The state as a host keeps it: every entry the plug-in stored, in order.
    std::vector<std::uint8_t> serialise (const lv2host::State& state)
    {
        // Each entry becomes its key, its type, its decimal flags and its decimal value size, each
        // as text ended by a zero byte, followed by exactly that many raw value bytes with no
        // terminator. Key "a", type "t", flags 0 and a 3-byte value give 2+2+2+2+3 = 11 bytes.
        std::vector<std::uint8_t> bytes;

        auto addText = [&] (const std::string& s)
        {
            bytes.insert (bytes.end(), s.begin(), s.end());
            bytes.push_back (0);
        };

        for (const auto& entry : state)
        {
            addText (entry.key);
            addText (entry.type);
            addText (std::to_string (entry.flags));
            // The length goes before the value so that the value may itself contain zero bytes,
            // which a terminator could not allow.
            addText (std::to_string (entry.value.size()));
            bytes.insert (bytes.end(), entry.value.begin(), entry.value.end());
        }

        return bytes;
    }

    // Reverses serialise and keeps the entries in the order they were written. An empty vector
    // gives an empty state. Input cut short anywhere yields the entries completed before the cut,
    // not an error.
    lv2host::State deserialise (const std::vector<std::uint8_t>& bytes)
    {
        lv2host::State state;
        size_t pos = 0;

        auto readText = [&] (std::string& s)
        {
            // Searches from pos for the zero byte that ends this field. Without one the field is
            // incomplete, the read fails and pos stays where it was.
            const auto end = std::find (bytes.begin() + (long) pos, bytes.end(), (std::uint8_t) 0);

            if (end == bytes.end())
                return false;

            s.assign (bytes.begin() + (long) pos, end);
            // Moves pos past the terminator, onto the first byte of the next field.
            pos = (size_t) (end - bytes.begin()) + 1;
            return true;
        };

        while (pos < bytes.size())
        {
            lv2host::StateEntry entry;
            std::string flags, size;

            // All four text fields must be complete before the size is trusted. A partial header
            // ends the loop and drops that entry.
            if (! (readText (entry.key) && readText (entry.type) && readText (flags) && readText (size)))
                break;

            entry.flags = (std::uint32_t) std::stoul (flags);
            const auto n = (size_t) std::stoull (size);

            // A declared size larger than the bytes left marks a truncated value. That entry is
            // dropped rather than filled from past the end.
            if (pos + n > bytes.size())
                break;

            entry.value.assign (bytes.begin() + (long) pos, bytes.begin() + (long) (pos + n));
            pos += n;
            state.push_back (std::move (entry));
        }

        return state;
    }

    // Adapts one lilv instance to the shared HostedPlugin checks. It starts at 48 kHz with blocks
    // of up to 4096 frames and remembers every value the host set, so that re-instantiation in
    // prepare can repeat those values.
    class Lv2Plugin : public HostedPlugin
    {
    public:
        Lv2Plugin() { instantiate (48000.0, 4096); }

        bool valid() const { return instance != nullptr && instance->valid(); }

        // The TTL's ports fix the channel counts, so only the declared counts are accepted. main
        // sets negotiatesLayouts to false for the same reason.
        bool setLayout (int numIn, int numOut) override
        {
            // The ports fix the layout.
            return numIn == numInputs() && numOut == numOutputs();
        }

        int numInputs() const override { return theWorld->info().ports.audioInputs; }
        int numOutputs() const override { return theWorld->info().ports.audioOutputs; }

        void prepare (double sampleRate, int maxBlockSize) override
        {
            // With the same rate and block length, a deactivate/activate cycle resets the plug-in
            // while keeping the instance and the values it holds.
            if (sampleRate == instance->sampleRate() && maxBlockSize == instance->maxBlockLength())
            {
                instance->deactivate();
                instance->activate();
                return;
            }

            // LV2 fixes rate and largest block at instantiation: a host re-instantiates and
            // brings the new instance up to date with the state and its parameter values.
            const auto state = instance->saveState();
            instantiate (sampleRate, maxBlockSize);
            instance->restoreState (state);

            // Host-set values are applied after the restore, so they override what the state
            // holds. A stored -1 marks a parameter the host never set, which keeps its restored
            // value.
            for (int i = 0; i < numPluginParameters; ++i)
                if (hostValues[i] >= 0.0f)
                    instance->setParameter (i, hostValues[i]);
        }

        void process (const float* const* in, float* const* out, int numSamples) override
        {
            // A position built from the last setTransport is sent before every block. The time
            // signature's numerator becomes beats per bar and its denominator the beat unit.
            lv2host::TimePosition p;
            p.bpm = transport.bpm;
            p.beatsPerBar = (float) transport.numerator;
            p.beatUnit = transport.denominator;
            p.playing = transport.playing;
            p.frame = transport.samplePosition;
            p.beat = transport.ppqPosition;
            instance->setTimePosition (p);
            instance->run (in, out, (std::uint32_t) numSamples);
        }

        int numParameters() const override { return (int) theWorld->info().parameters.size(); }
        std::string parameterName (int index) const override { return theWorld->info().parameters[(size_t) index].label; }

        void setParameter (int index, float value) override
        {
            // The value is recorded before it is passed on, so that a later prepare that
            // re-instantiates can send it again.
            hostValues[index] = value;
            instance->setParameter (index, value);
        }

        // Reads from the instance rather than from hostValues, so a parameter the host never set
        // still reads as the instance knows it.
        float getParameter (int index) override { return instance->knownValue (index); }

        // Bypass maps onto the plug-in's enabled control, inverted.
        void setBypass (bool bypassed) override { instance->setEnabled (! bypassed); }
        void setTransport (const Transport& t) override { transport = t; }
        int latencySamples() override { return (int) instance->latency(); }

        // getState and setState convert between the instance's state entries and the byte form the
        // shared checks store and compare.
        std::vector<std::uint8_t> getState() override { return serialise (instance->saveState()); }
        void setState (const std::vector<std::uint8_t>& bytes) override { instance->restoreState (deserialise (bytes)); }

        lv2host::Instance& lv2() { return *instance; }

    private:
        void instantiate (double rate, int maxBlock)
        {
            // The old instance is destroyed before the new one is built, so two instances never
            // exist at once.
            instance.reset();
            instance = std::make_unique<lv2host::Instance> (*theWorld, rate, maxBlock);
        }

        std::unique_ptr<lv2host::Instance> instance;
        // One slot per parameter. -1 means the host never set it, which prepare tests for with >=
        // 0.
        std::atomic<float> hostValues[numPluginParameters] { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f,
                                                             -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
        Transport transport;
    };

    // Runs one block of silence, as a host does after instantiating or restoring; returns the
    // parameter values the plug-in announced in it.
    std::map<int, float> runAndCollectAnnouncements (lv2host::Instance& lv2)
    {
        // The buffers are as long as the instance's largest block, though only 64 frames are run.
        std::vector<float> silence ((size_t) lv2.maxBlockLength(), 0.0f);
        std::vector<const float*> in ((size_t) lv2.numAudioInputs(), silence.data());
        std::vector<std::vector<float>> outBuffers ((size_t) lv2.numAudioOutputs(), std::vector<float> (silence.size()));
        std::vector<float*> out;

        for (auto& b : outBuffers)
            out.push_back (b.data());

        lv2.run (in.data(), out.data(), 64);
        // Maps each parameter index to the value the plug-in announced during that run.
        return lv2.takeReportedParameters();
    }

    // After a restore an LV2 host learns the values only from the plug-in's patch:Set messages
    // in the next run. A value the plug-in does not announce reads as NaN, which no check
    // takes for the restored one.
    std::vector<float> readBackLv2 (HostedPlugin& plugin)
    {
        // The cast holds because format.create in main only ever makes Lv2Plugin objects.
        const auto reported = runAndCollectAnnouncements (static_cast<Lv2Plugin&> (plugin).lv2());
        std::vector<float> values;

        for (int i = 0; i < numPluginParameters; ++i)
        {
            const auto found = reported.find (i);
            // The result always has numPluginParameters entries, with index i holding parameter i.
            values.push_back (found != reported.end() ? found->second : std::numeric_limits<float>::quiet_NaN());
        }

        return values;
    }

    bool contains (const std::vector<std::string>& list, const std::string& item)
    {
        return std::find (list.begin(), list.end(), item) != list.end();
    }
}

//==============================================================================
TEST (Lv2Bundle, DeclaresIdentityClassPortsAndFeatures)
{
    const auto& info = theWorld->info();

    EXPECT_EQ (info.uri, expectedUri);
    EXPECT_EQ (info.name, "Orbiflux");
    EXPECT_TRUE (contains (info.types, LV2_CORE__Plugin));
    EXPECT_TRUE (contains (info.types, LV2_CORE__ModulatorPlugin)) << "the plug-in class lacks lv2:ModulatorPlugin";

    EXPECT_EQ (info.ports.audioInputs, 2);
    EXPECT_EQ (info.ports.audioOutputs, 2);
    EXPECT_EQ (info.ports.atomInputs, 1);
    EXPECT_EQ (info.ports.atomOutputs, 1);
    EXPECT_TRUE (info.hasLatencyPort);

    // Everything it requires is something this host (like any common host) provides.
    for (const auto& feature : info.requiredFeatures)
        EXPECT_TRUE (feature == LV2_URID__map || feature == LV2_OPTIONS__options
                     || feature == LV2_BUF_SIZE__boundedBlockLength) << "requires " << feature;

    // Lv2Plugin's saveState and restoreState depend on the plug-in offering the state interface.
    EXPECT_TRUE (contains (info.extensionData, LV2_STATE__interface));

    // The maker's address as hosts show it (lv2info), not a path inside the bundle.
    LilvNode* email = lilv_plugin_get_author_email (theWorld->plugin());
    // lilv gives null when the TTL has no author email. The assertion ends the test before the
    // node is used.
    ASSERT_NE (email, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (email), "mailto:support@zelvora.com");
    lilv_node_free (email);
}

TEST (Lv2Bundle, DeclaresFourteenParametersWithTheirDefaults)
{
    const auto& info = theWorld->info();
    // The loop below indexes parameters up to numPluginParameters, so a wrong count must stop the
    // test here.
    ASSERT_EQ (info.parameters.size(), (size_t) numPluginParameters);

    // The predicate and class nodes are made once and freed after the loop. Each subject node is
    // freed in its own iteration.
    LilvNode* type = lilv_new_uri (theWorld->lilv(), "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    LilvNode* parameterClass = lilv_new_uri (theWorld->lilv(), LV2_CORE_PREFIX "Parameter");

    for (int i = 0; i < numPluginParameters; ++i)
    {
        const auto& p = info.parameters[(size_t) i];
        SCOPED_TRACE (p.uri);
        // Index i == TFREQ, for example, expects the plug-in URI followed by ":TFREQ".
        EXPECT_EQ (p.uri, std::string (expectedUri) + ":" + parameterIds[i]);
        EXPECT_EQ (p.label, parameterNames[i]);
        EXPECT_EQ (p.minimum, 0.0f);
        EXPECT_EQ (p.maximum, 1.0f);

        // MIX defaults to 1.0, IGAIN and OGAIN to 0.5, and every other parameter to 0.0.
        const float expectedDefault = i == MIX ? 1.0f : (i == IGAIN || i == OGAIN ? 0.5f : 0.0f);
        EXPECT_EQ (p.defaultValue, expectedDefault);

        LilvNode* subject = lilv_new_uri (theWorld->lilv(), p.uri.c_str());
        // Asks lilv's loaded data whether the triple "parameter rdf:type lv2:Parameter" is
        // present.
        EXPECT_TRUE (lilv_world_ask (theWorld->lilv(), subject, type, parameterClass)) << "not an lv2:Parameter";
        lilv_node_free (subject);
    }

    lilv_node_free (parameterClass);
    lilv_node_free (type);
}

TEST (Lv2Bundle, EveryPresetHasAName)
{
    // Hosts list the bundle's presets by their label; one without shows as an empty line.
    LilvWorld* world = theWorld->lilv();
    LilvNode* presetClass = lilv_new_uri (world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* presets = lilv_plugin_get_related (theWorld->plugin(), presetClass);
    int count = 0;

    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        // Loads the preset's own data so that its label can be looked up.
        lilv_world_load_resource (world, preset);
        LilvNode* name = lilv_world_get (world, preset, label, nullptr);
        ++count;

        ASSERT_NE (name, nullptr) << lilv_node_as_uri (preset);
        EXPECT_STREQ (lilv_node_as_string (name), "Orbiflux") << lilv_node_as_uri (preset);
        lilv_node_free (name);
    }

    // The bundle must hold exactly one preset.
    EXPECT_EQ (count, 1);
    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
}

TEST (Lv2Bundle, InstantiatesProcessesAndReportsNoLatencyByDefault)
{
    Lv2Plugin plugin;
    ASSERT_TRUE (plugin.valid()) << "lilv could not instantiate the plug-in";

    Session session (plugin, 48000.0, SignalKind::sine, 1);
    const auto health = session.run (48000, 512);
    EXPECT_TRUE (health.bounded()) << health.describe();
    // An RMS above 0.05 shows that the sine passed through rather than coming out silent.
    EXPECT_GT (health.rms(), 0.05);
    // With default settings the latency port reports zero.
    EXPECT_EQ (plugin.latencySamples(), 0);
}

TEST (Lv2Host, InstantiationAndRestoreAnnounceEveryValue)
{
    // A host that shows what the plug-in reports: a new instance tells it every default, and
    // a restore every restored value, HQ too, even where the host had set others.
    Lv2Plugin shown, source;
    ASSERT_TRUE (shown.valid() && source.valid());

    // The first run of a fresh instance must announce every parameter with its TTL default.
    const auto fresh = runAndCollectAnnouncements (shown.lv2());
    for (int i = 0; i < numPluginParameters; ++i)
    {
        const auto found = fresh.find (i);
        ASSERT_NE (found, fresh.end()) << parameterIds[i] << " not announced";
        EXPECT_EQ (found->second, theWorld->info().parameters[(size_t) i].defaultValue) << parameterIds[i];
    }

    // A fixed seed makes the randomised values, and so any failure, repeat from run to run.
    std::mt19937 random (8);
    std::vector<float> restored, before;
    randomiseParameters (source, random, true, &restored);
    randomiseParameters (shown, random, true, &before);
    // HQ is forced off on source and on on shown, so the restore must switch HQ and its latency.
    // restored[HQ] is updated to the value source now holds.
    source.setParameter (HQ, 0.0f);
    shown.setParameter (HQ, 1.0f);
    restored[HQ] = 0.0f;
    // Each instance runs a block with its new values before its latency is read and its state
    // saved.
    runAndCollectAnnouncements (source.lv2());
    runAndCollectAnnouncements (shown.lv2());
    ASSERT_GT (shown.latencySamples(), 0) << "HQ on reports the oversampler's latency";

    // Source's state goes into shown. The next run must announce every parameter, and shown must
    // then know source's values.
    shown.lv2().restoreState (source.lv2().saveState());
    const auto announced = runAndCollectAnnouncements (shown.lv2());

    for (int i = 0; i < numPluginParameters; ++i)
    {
        EXPECT_EQ (announced.count (i), 1u) << parameterIds[i] << " not announced";
        EXPECT_FLOAT_EQ (shown.lv2().knownValue (i), restored[(size_t) i]) << parameterIds[i];
    }

    // The restored HQ is off, so the latency must fall back to zero.
    EXPECT_EQ (shown.latencySamples(), 0);
}

TEST (Lv2Host, PositionSentOnlyOnceKeepsTheSyncedRate)
{
    // jalv sends time:Position only when the transport or the tempo changes. At 90 bpm the
    // panner synced to "1/4" turns at 1.5 Hz: 32000 samples per cycle at 48 kHz. A constant
    // input shows the pan law's left gain, whose cycle is the LFO's.
    Lv2Plugin plugin;
    ASSERT_TRUE (plugin.valid());
    auto& lv2 = plugin.lv2();

    const std::pair<int, float> settings[] = {
        { TTYPE, 0.0f }, { TDEPTH, 0.0f }, { PTYPE, 0.0f }, { PWAVE, 0.0f }, { PDEPTH, 1.0f },
        { PFREQ, 16.5f / 26.0f }, { SYNC, 1.0f }, { LINK, 0.0f }, { MIX, 1.0f }, { HQ, 0.0f },
        { IGAIN, gainAtZeroDb }, { OGAIN, gainAtZeroDb }
    };

    for (const auto& [index, value] : settings)
        lv2.setParameter (index, value);

    lv2host::TimePosition start;
    start.bpm = 90.0;
    start.playing = true;
    // The position is set once, before the loop, and never again. run is called on lv2 directly,
    // because Lv2Plugin::process would send a position with every block.
    lv2.setTimePosition (start, false);

    constexpr int block = 256;
    constexpr double rate = 48000.0;
    std::vector<float> input ((size_t) block, 0.25f);
    std::vector<const float*> in ((size_t) lv2.numAudioInputs(), input.data());
    std::vector<std::vector<float>> outBuffers ((size_t) lv2.numAudioOutputs(), std::vector<float> ((size_t) block));
    std::vector<float*> out;

    for (auto& b : outBuffers)
        out.push_back (b.data());

    std::vector<float> left;

    // 14 seconds at 48 kHz is 672000 frames, exactly 2625 blocks of 256.
    for (int done = 0; done < 14 * (int) rate; done += block)
    {
        lv2.run (in.data(), out.data(), block);
        left.insert (left.end(), outBuffers[0].begin(), outBuffers[0].end());
    }

    // Dropping the first 48000 samples leaves 624000, about 19.5 cycles of 32000.
    left.erase (left.begin(), left.begin() + (long) rate); // settling
    const auto [low, high] = std::minmax_element (left.begin(), left.end());
    // The upward crossings of the midpoint between the extremes mark one point per cycle.
    const float middle = 0.5f * (*low + *high);
    std::vector<double> rises;

    for (size_t i = 1; i < left.size(); ++i)
        if (left[i - 1] < middle && left[i] >= middle)
            rises.push_back ((double) (i - 1) + (middle - left[i - 1]) / (left[i] - left[i - 1]));

    // About 19.5 cycles give about 19 rises, so fewer than 10 means the rate is far off.
    ASSERT_GE (rises.size(), 10u);
    // The span from first to last rise divided by the number of cycles between them gives the mean
    // period.
    const double period = (rises.back() - rises.front()) / (double) (rises.size() - 1);
    const double error = period / 32000.0 - 1.0;
    std::printf ("[ period   ] %.1f samples, %+.4f %% off\n", period, 100.0 * error);
    // A tolerance of 0.001 allows 32 samples either side of 32000.
    EXPECT_LT (std::abs (error), 0.001);
}

} // namespace orbiflux

using namespace orbiflux;

//==============================================================================
int main (int argc, char** argv)
{
    std::string bundle;

    // When startValidator returns a status, main exits with it without loading the bundle.
    if (const auto status = orbiflux::checks::startValidator (argc, argv, "bundle", "path to Orbiflux.lv2", bundle))
        return *status;

    // The world lives until main returns, which covers every test that reaches it through
    // theWorld.
    lv2host::World world (bundle);

    // No plugin means the bundle failed to load, so its error is printed and no test runs.
    if (world.plugin() == nullptr)
    {
        std::cerr << world.error << "\n";
        return 1;
    }

    std::vector<std::string> order;

    // The order is built from the bundle's own URI rather than expectedUri, so a wrong URI is
    // reported by the identity test and not here.
    for (const auto* id : parameterIds)
        order.push_back (world.info().uri + ":" + id);

    // A failure only warns and the tests still run, in lilv's order.
    if (! world.setParameterOrder (order))
        std::cerr << "warning: the bundle's parameters are not the expected fourteen; host order is lilv's\n";

    theWorld = &world;

    auto& format = currentFormat();
    format.name = "LV2";
    format.negotiatesLayouts = false;
    // An instance that lilv could not create is handed back as null, so the shared checks see no
    // plug-in.
    format.create = []() -> std::unique_ptr<HostedPlugin>
    {
        auto plugin = std::make_unique<Lv2Plugin>();
        return plugin->valid() ? std::move (plugin) : nullptr;
    };
    format.readBackParameters = readBackLv2;

    return RUN_ALL_TESTS();
}
