// Validates the built LV2 bundle on lilv: what its TTL declares, and the host checks shared
// with the VST3 validator (../plugin_checks), run on an instance that this file hosts the
// way LV2 hosts do.
//
//     orbiflux_lv2_validator --bundle=<path to Orbiflux.lv2> [GoogleTest options]

#include "Lv2Host.h"
#include "../plugin_checks/DataFolder.h"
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
#include <cstring>
#include <iostream>

using namespace orbiflux_checks;

namespace
{
    const char* const expectedUri = "https://www.zelvora.com/plugins/orbiflux";
    const char* const parameterIds[numPluginParameters] = {
        "TTYPE", "TWAVE", "TFREQ", "TDEPTH", "PTYPE", "PWAVE", "PFREQ", "PDEPTH",
        "SYNC", "LINK", "MIX", "HQ", "IGAIN", "OGAIN"
    };

    lv2host::World* theWorld = nullptr;

    // The state as a host keeps it: every entry the plug-in stored, in order.
    std::vector<std::uint8_t> serialise (const lv2host::State& state)
    {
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
            addText (std::to_string (entry.value.size()));
            bytes.insert (bytes.end(), entry.value.begin(), entry.value.end());
        }

        return bytes;
    }

    lv2host::State deserialise (const std::vector<std::uint8_t>& bytes)
    {
        lv2host::State state;
        size_t pos = 0;

        auto readText = [&] (std::string& s)
        {
            const auto end = std::find (bytes.begin() + (long) pos, bytes.end(), (std::uint8_t) 0);

            if (end == bytes.end())
                return false;

            s.assign (bytes.begin() + (long) pos, end);
            pos = (size_t) (end - bytes.begin()) + 1;
            return true;
        };

        while (pos < bytes.size())
        {
            lv2host::StateEntry entry;
            std::string flags, size;

            if (! (readText (entry.key) && readText (entry.type) && readText (flags) && readText (size)))
                break;

            entry.flags = (std::uint32_t) std::stoul (flags);
            const auto n = (size_t) std::stoull (size);

            if (pos + n > bytes.size())
                break;

            entry.value.assign (bytes.begin() + (long) pos, bytes.begin() + (long) (pos + n));
            pos += n;
            state.push_back (std::move (entry));
        }

        return state;
    }

    // The text of the plug-in's own state block (JUCE keeps it base64-encoded as one string).
    std::string stateText (const lv2host::State& state)
    {
        for (const auto& entry : state)
        {
            if (entry.type == LV2_ATOM__String)
            {
                const std::string encoded (entry.value.begin(), std::find (entry.value.begin(), entry.value.end(), (std::uint8_t) 0));
                const auto block = lv2host::decodeJuceBase64 (encoded);
                return std::string (block.begin(), block.end());
            }
        }

        return {};
    }

    bool attributeOf (const std::string& xml, const std::string& name, float& value)
    {
        const auto key = " " + name + "=\"";
        const auto at = xml.find (key);

        if (at == std::string::npos)
            return false;

        value = std::strtof (xml.c_str() + at + key.size(), nullptr);
        return true;
    }

    class Lv2Plugin : public HostedPlugin
    {
    public:
        Lv2Plugin() { instantiate (48000.0, 4096); }

        bool valid() const { return instance != nullptr && instance->valid(); }

        bool setLayout (int numIn, int numOut) override
        {
            // The ports fix the layout.
            return numIn == numInputs() && numOut == numOutputs();
        }

        int numInputs() const override { return theWorld->info().ports.audioInputs; }
        int numOutputs() const override { return theWorld->info().ports.audioOutputs; }

        void prepare (double sampleRate, int maxBlockSize) override
        {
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

            for (int i = 0; i < numPluginParameters; ++i)
                if (hostValues[i] >= 0.0f)
                    instance->setParameter (i, hostValues[i]);
        }

        void process (const float* const* in, float* const* out, int numSamples) override
        {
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
            hostValues[index] = value;
            instance->setParameter (index, value);
        }

        float getParameter (int index) override { return instance->knownValue (index); }

        void setBypass (bool bypassed) override { instance->setEnabled (! bypassed); }
        void setTransport (const Transport& t) override { transport = t; }
        int latencySamples() override { return (int) instance->latency(); }

        std::vector<std::uint8_t> getState() override { return serialise (instance->saveState()); }
        void setState (const std::vector<std::uint8_t>& bytes) override { instance->restoreState (deserialise (bytes)); }

        lv2host::Instance& lv2() { return *instance; }

    private:
        void instantiate (double rate, int maxBlock)
        {
            instance.reset();
            instance = std::make_unique<lv2host::Instance> (*theWorld, rate, maxBlock);
        }

        std::unique_ptr<lv2host::Instance> instance;
        std::atomic<float> hostValues[numPluginParameters] { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f,
                                                             -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
        Transport transport;
    };

    // After a restore an LV2 host learns the values from the plug-in's patch:Set messages in
    // the next run. A value the plug-in does not announce is read from its own state instead,
    // and named, since a host would not see it change.
    std::vector<float> readBackLv2 (HostedPlugin& plugin)
    {
        auto& lv2 = static_cast<Lv2Plugin&> (plugin).lv2();
        std::vector<float> silence ((size_t) lv2.maxBlockLength(), 0.0f);
        std::vector<const float*> in ((size_t) lv2.numAudioInputs(), silence.data());
        std::vector<std::vector<float>> outBuffers ((size_t) lv2.numAudioOutputs(), std::vector<float> (silence.size()));
        std::vector<float*> out;

        for (auto& b : outBuffers)
            out.push_back (b.data());

        lv2.run (in.data(), out.data(), 64);
        const auto reported = lv2.takeReportedParameters();
        const auto xml = stateText (lv2.saveState());

        std::vector<float> values;
        std::string unannounced;

        for (int i = 0; i < numPluginParameters; ++i)
        {
            const auto found = reported.find (i);

            if (found != reported.end())
            {
                values.push_back (found->second);
                continue;
            }

            std::string name = parameterNames[i];
            name.erase (std::remove (name.begin(), name.end(), ' '), name.end());
            float v = -1.0f;
            attributeOf (xml, name, v);
            values.push_back (v);
            unannounced += (unannounced.empty() ? "" : ", ") + std::string (parameterIds[i]);
        }

        if (! unannounced.empty())
            std::cout << "[   note   ] restored but not announced to the host: " << unannounced << std::endl;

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

    EXPECT_TRUE (contains (info.extensionData, LV2_STATE__interface));
}

TEST (Lv2Bundle, DeclaresFourteenParametersWithTheirDefaults)
{
    const auto& info = theWorld->info();
    ASSERT_EQ (info.parameters.size(), (size_t) numPluginParameters);

    LilvNode* type = lilv_new_uri (theWorld->lilv(), "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    LilvNode* parameterClass = lilv_new_uri (theWorld->lilv(), LV2_CORE_PREFIX "Parameter");

    for (int i = 0; i < numPluginParameters; ++i)
    {
        const auto& p = info.parameters[(size_t) i];
        SCOPED_TRACE (p.uri);
        EXPECT_EQ (p.uri, std::string (expectedUri) + ":" + parameterIds[i]);
        EXPECT_EQ (p.label, parameterNames[i]);
        EXPECT_EQ (p.minimum, 0.0f);
        EXPECT_EQ (p.maximum, 1.0f);

        const float expectedDefault = i == MIX ? 1.0f : (i == IGAIN || i == OGAIN ? 0.5f : 0.0f);
        EXPECT_EQ (p.defaultValue, expectedDefault);

        LilvNode* subject = lilv_new_uri (theWorld->lilv(), p.uri.c_str());
        EXPECT_TRUE (lilv_world_ask (theWorld->lilv(), subject, type, parameterClass)) << "not an lv2:Parameter";
        lilv_node_free (subject);
    }

    lilv_node_free (parameterClass);
    lilv_node_free (type);
}

TEST (Lv2Bundle, InstantiatesProcessesAndReportsNoLatencyByDefault)
{
    Lv2Plugin plugin;
    ASSERT_TRUE (plugin.valid()) << "lilv could not instantiate the plug-in";

    Session session (plugin, 48000.0, SignalKind::sine, 1);
    const auto health = session.run (48000, 512);
    EXPECT_TRUE (health.bounded()) << health.describe();
    EXPECT_GT (health.rms(), 0.05);
    EXPECT_EQ (plugin.latencySamples(), 0);
}

//==============================================================================
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    std::string bundle;

    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--bundle=", 9) == 0)
            bundle = argv[i] + 9;

    if (bundle.empty())
    {
        std::cerr << "usage: " << argv[0] << " --bundle=<path to Orbiflux.lv2> [GoogleTest options]\n";
        return 2;
    }

    if (std::string error; ! orbiflux_checks::prepareDataFolder (error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    lv2host::World world (bundle);

    if (world.plugin() == nullptr)
    {
        std::cerr << world.error << "\n";
        return 1;
    }

    std::vector<std::string> order;

    for (const auto* id : parameterIds)
        order.push_back (world.info().uri + ":" + id);

    if (! world.setParameterOrder (order))
        std::cerr << "warning: the bundle's parameters are not the expected fourteen; host order is lilv's\n";

    theWorld = &world;

    auto& format = currentFormat();
    format.name = "LV2";
    format.negotiatesLayouts = false;
    format.create = []() -> std::unique_ptr<HostedPlugin>
    {
        auto plugin = std::make_unique<Lv2Plugin>();
        return plugin->valid() ? std::move (plugin) : nullptr;
    };
    format.readBackParameters = readBackLv2;

    return RUN_ALL_TESTS();
}
