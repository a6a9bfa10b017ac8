// The call orders of real hosts around preparing, checked on the built plug-in for every
// format (the rest of the host-side checks are in HostChecks.cpp).

#include "HostedPlugin.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace orbiflux
{

using namespace orbiflux::checks;

// Call orders of real hosts around preparing. A host prepares the plug-in when it activates
// the effect, and only then restores a saved session or sets the values its user or its
// automation holds; whatever the plug-in does on its own in between must never come back as
// an edit that replaces them (a VST3 host takes any value change the plug-in reports as the
// user's).
namespace
{
    struct Setting
    {
        const char* name;
        std::vector<std::pair<int, float>> values;
    };

    // The session of a user who set the tremolo and a rotary speaker by hand, and one that
    // changes every switch away from its default, HQ and the circuit types included.
    const Setting hostSettings[] = {
        { "tremolo and Leslie at 75 % mix", { { TDEPTH, 0.8f }, { TFREQ, 0.5f }, { PTYPE, 0.5f },
                                              { PDEPTH, 0.6f }, { MIX, 0.75f } } },
        { "68 Vibe and Leslie in HQ", { { TTYPE, 5.0f / 6.0f }, { TDEPTH, 1.0f }, { PTYPE, 0.5f },
                                        { PDEPTH, 1.0f }, { HQ, 1.0f }, { TWAVE, 0.3f }, { LINK, 1.0f },
                                        { IGAIN, 0.6f }, { OGAIN, 0.4f } } },
    };

    std::vector<float> defaultValues()
    {
        std::vector<float> values ((size_t) numPluginParameters, 0.0f);
        values[MIX] = 1.0f;
        values[IGAIN] = values[OGAIN] = gainAtZeroDb;
        return values;
    }

    std::vector<float> valuesOf (const Setting& setting)
    {
        auto values = defaultValues();

        for (const auto& [index, value] : setting.values)
            values[(size_t) index] = value;

        return values;
    }

    void apply (HostedPlugin& plugin, const Setting& setting)
    {
        for (const auto& [index, value] : setting.values)
            plugin.setParameter (index, value);
    }

    // Hosts prepare the plug-in from a thread of their engine, not from their message thread
    // (Ardour does), where JUCE's VST3 client keeps whatever the plug-in reports for the next
    // block's output to the host.
    void prepareFromEngineThread (HostedPlugin& plugin, double rate, int blockSize)
    {
        std::atomic<bool> done { false };
        std::thread engine ([&] { plugin.prepare (rate, blockSize); done = true; });

        while (! done)
            idle();

        engine.join();
    }

    // The host's message thread gets a moment, as between any two calls of a real host.
    void letTheMessageLoopRun()
    {
        for (int i = 0; i < 50; ++i)
            idle();
    }

    void expectHostValues (HostedPlugin& plugin, const std::vector<float>& expected, const char* when)
    {
        for (int i = 0; i < numPluginParameters; ++i)
            EXPECT_NEAR (plugin.getParameter (i), expected[(size_t) i], 1.0e-6f)
                << parameterNames[i] << " on the host's side " << when;
    }

    // The plug-in's own values, as its state holds them: a fresh instance restored from that
    // state plays exactly as one given the values directly.
    std::vector<std::vector<float>> render (HostedPlugin& plugin, double rate, int numBlocks, int blockSize = 256)
    {
        Session session (plugin, rate, SignalKind::noise, 5);
        std::vector<std::vector<float>> out;

        for (int b = 0; b < numBlocks; ++b)
        {
            session.block (blockSize, 0.0f);

            out.resize (session.output.size());
            for (size_t ch = 0; ch < session.output.size(); ++ch)
                out[ch].insert (out[ch].end(), session.output[ch].begin(), session.output[ch].end());
        }

        return out;
    }

    // A reference instance that had the setting before it was ever prepared: what the setting
    // sounds like.
    std::vector<std::vector<float>> referenceSound (const Setting& setting, double rate, int numBlocks)
    {
        auto reference = freshInstance();
        EXPECT_NE (reference, nullptr);
        apply (*reference, setting);
        reference->prepare (rate, 256);
        return render (*reference, rate, numBlocks);
    }

    double largestDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b);

    // Values on the host's side after the message loop had its turn, and the sound of the
    // setting from the first block on.
    void expectSettingHeldAndHeard (HostedPlugin& plugin, const Setting& setting, double rate,
                                    const std::vector<std::vector<float>>& sound, const char* when)
    {
        letTheMessageLoopRun();
        expectHostValues (plugin, valuesOf (setting), when);
        EXPECT_LT (largestDifference (sound, referenceSound (setting, rate, (int) sound[0].size() / 256)), 1.0e-6)
            << "the sound " << when << " is not that of the setting";
    }

    double largestDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
    {
        if (a.size() != b.size())
            return std::numeric_limits<double>::infinity();

        double worst = 0.0;

        for (size_t ch = 0; ch < a.size(); ++ch)
        {
            if (a[ch].size() != b[ch].size())
                return std::numeric_limits<double>::infinity();

            for (size_t i = 0; i < a[ch].size(); ++i)
                worst = std::max (worst, (double) std::abs (a[ch][i] - b[ch][i]));
        }

        return worst;
    }
}

TEST (HostOrder, PreparedThenRestoredKeepsTheSavedValuesAndSound)
{
    for (const auto& setting : hostSettings)
    {
        SCOPED_TRACE (setting.name);

        // The saved session.
        auto source = freshInstance();
        ASSERT_NE (source, nullptr);
        source->prepare (48000.0, 256);
        apply (*source, setting);
        render (*source, 48000.0, 8);
        letTheMessageLoopRun();
        const auto saved = source->getState();

        // Reopened: prepared first, then given the saved state, then played.
        auto reopened = freshInstance();
        ASSERT_NE (reopened, nullptr);
        prepareFromEngineThread (*reopened, 48000.0, 256);
        reopened->setState (saved);
        letTheMessageLoopRun();

        expectSettingHeldAndHeard (*reopened, setting, 48000.0, render (*reopened, 48000.0, 40), "after reopening");
        EXPECT_EQ (reopened->getState(), saved) << "the plug-in's own state differs from the saved one";
    }
}

TEST (HostOrder, ValuesSetAfterPreparingStayAndAreHeard)
{
    for (const auto& setting : hostSettings)
    {
        SCOPED_TRACE (setting.name);
        const auto expected = valuesOf (setting);

        auto plugin = freshInstance();
        ASSERT_NE (plugin, nullptr);
        prepareFromEngineThread (*plugin, 44100.0, 256);
        apply (*plugin, setting);
        expectSettingHeldAndHeard (*plugin, setting, 44100.0, render (*plugin, 44100.0, 40), "after preparing");

        // A new sample rate, as when the user changes the host's audio settings.
        prepareFromEngineThread (*plugin, 96000.0, 256);
        render (*plugin, 96000.0, 20);
        letTheMessageLoopRun();
        expectHostValues (*plugin, expected, "after a sample-rate change");

        auto restoredElsewhere = freshInstance();
        ASSERT_NE (restoredElsewhere, nullptr);
        restoredElsewhere->setState (plugin->getState());
        restoredElsewhere->prepare (96000.0, 256);
        render (*restoredElsewhere, 96000.0, 2);
        letTheMessageLoopRun();
        expectHostValues (*restoredElsewhere, expected, "in the state saved after the sample-rate change");
    }
}

TEST (HostOrder, MixAtZeroSetAfterPreparingPassesTheInputExactly)
{
    auto plugin = freshInstance();
    ASSERT_NE (plugin, nullptr);
    plugin->setParameter (TDEPTH, 1.0f);
    plugin->setParameter (PDEPTH, 1.0f);
    prepareFromEngineThread (*plugin, 48000.0, 256);
    plugin->setParameter (MIX, 0.0f);
    letTheMessageLoopRun();

    Session session (*plugin, 48000.0, SignalKind::noise, 3);
    std::int64_t differing = 0;

    for (int block = 0; block < 40; ++block)
    {
        session.block (256);

        for (size_t ch = 0; ch < session.output.size(); ++ch)
            for (size_t i = 0; i < session.output[ch].size(); ++i)
                differing += session.output[ch][i] != session.input[std::min (ch, session.input.size() - 1)][i] ? 1 : 0;

        if (block == 0)
            letTheMessageLoopRun();
    }

    EXPECT_EQ (differing, 0) << "samples that differ from the input at Mix 0 %";
    EXPECT_EQ (plugin->getParameter (MIX), 0.0f);
}

} // namespace orbiflux
