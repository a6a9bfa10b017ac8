// Loads an LV2 bundle into lilv, prints what it declares, runs audio through it and prints
// what came out. lv2apply cannot drive plug-ins whose parameters travel on atom ports; this
// can.
//
//     orbiflux_lv2_run <bundle> [--rate=48000] [--block=512] [--seconds=1] [--bypass]
//                      [--set=<parameter>:<value> ...]
//
// A parameter is named by its index in the list printed, or by the end of its URI after the
// last ':' (for a JUCE plug-in, the parameter ID); its value is what the plug-in's patch:Set
// takes (normalised for JUCE plug-ins).
//
// Run it behind a private /opt (scripts/private-opt.sh): it writes the plug-in's settings
// there, with the news feed off, before loading the bundle.

#include "Lv2Host.h"
#include "../plugin_checks/DataFolder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <bundle> [--rate=48000] [--block=512] [--seconds=1] [--bypass] [--set=parameter:value ...]\n", argv[0]);
        return 2;
    }

    if (std::string error; ! orbiflux_checks::prepareDataFolder (error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    double rate = 48000.0, seconds = 1.0;
    int block = 512;
    bool bypass = false;
    std::vector<std::pair<std::string, float>> sets;

    for (int i = 2; i < argc; ++i)
    {
        const char* a = argv[i];

        if (std::strncmp (a, "--rate=", 7) == 0) rate = std::atof (a + 7);
        else if (std::strncmp (a, "--block=", 8) == 0) block = std::atoi (a + 8);
        else if (std::strncmp (a, "--seconds=", 10) == 0) seconds = std::atof (a + 10);
        else if (std::strcmp (a, "--bypass") == 0) bypass = true;
        else if (std::strncmp (a, "--set=", 6) == 0)
        {
            const char* colon = std::strchr (a + 6, ':');

            if (colon != nullptr)
                sets.emplace_back (std::string (a + 6, colon), (float) std::atof (colon + 1));
        }
        else
        {
            std::fprintf (stderr, "unknown option %s\n", a);
            return 2;
        }
    }

    lv2host::World world (argv[1]);

    if (world.plugin() == nullptr)
    {
        std::fprintf (stderr, "%s\n", world.error.c_str());
        return 1;
    }

    const auto& info = world.info();
    std::printf ("URI:        %s\nName:       %s\nBinary:     %s\n", info.uri.c_str(), info.name.c_str(), info.binaryUri.c_str());

    for (const auto& t : info.types)
        std::printf ("Type:       %s\n", t.c_str());

    for (const auto& f : info.requiredFeatures)
        std::printf ("Requires:   %s\n", f.c_str());

    std::printf ("Ports:      %d audio in, %d audio out, %d atom in, %d atom out, %d control in, %d control out\n",
                 info.ports.audioInputs, info.ports.audioOutputs, info.ports.atomInputs, info.ports.atomOutputs,
                 info.ports.controlInputs, info.ports.controlOutputs);
    std::printf ("Parameters: %zu\n", info.parameters.size());

    for (size_t i = 0; i < info.parameters.size(); ++i)
    {
        const auto& p = info.parameters[i];
        std::printf ("  %2zu %-40s %-16s [%g, %g] default %g\n", i, p.uri.c_str(), p.label.c_str(), p.minimum, p.maximum, p.defaultValue);
    }

    lv2host::Instance instance (world, rate, block);

    if (! instance.valid())
    {
        std::fprintf (stderr, "the plug-in refused to instantiate\n");
        return 1;
    }

    for (const auto& [name, value] : sets)
    {
        int index = -1;

        for (size_t i = 0; i < info.parameters.size(); ++i)
        {
            const auto& uri = info.parameters[i].uri;
            const auto colon = uri.rfind (':');

            if (name == std::to_string (i) || (colon != std::string::npos && uri.substr (colon + 1) == name))
                index = (int) i;
        }

        if (index < 0)
        {
            std::fprintf (stderr, "no parameter %s\n", name.c_str());
            return 2;
        }

        instance.setParameter (index, value);
    }

    instance.setEnabled (! bypass);

    std::vector<std::vector<float>> in ((size_t) instance.numAudioInputs(), std::vector<float> ((size_t) block));
    std::vector<std::vector<float>> out ((size_t) instance.numAudioOutputs(), std::vector<float> ((size_t) block));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;

    for (auto& b : in)
        inPointers.push_back (b.data());

    for (auto& b : out)
        outPointers.push_back (b.data());

    const auto total = (long long) (rate * seconds);
    double phase = 0.0, sumSquares = 0.0;
    float peak = 0.0f;
    long long nonFinite = 0;

    for (long long done = 0; done < total; done += block)
    {
        const int n = (int) std::min<long long> (block, total - done);

        for (int i = 0; i < n; ++i)
        {
            for (auto& b : in)
                b[(size_t) i] = (float) std::sin (phase);

            phase += 2.0 * M_PI * 441.0 / rate;
        }

        instance.run (inPointers.data(), outPointers.data(), (std::uint32_t) n);

        for (auto& b : out)
        {
            for (int i = 0; i < n; ++i)
            {
                if (! std::isfinite (b[(size_t) i]))
                    ++nonFinite;
                else
                {
                    peak = std::max (peak, std::abs (b[(size_t) i]));
                    sumSquares += (double) b[(size_t) i] * b[(size_t) i];
                }
            }
        }
    }

    std::printf ("Processed:  %lld samples at %g Hz in blocks of %d: peak %g, rms %g, %lld non-finite, latency %g\n",
                 total, rate, block, peak, std::sqrt (sumSquares / (double) std::max<long long> (1, total * (long long) out.size())),
                 nonFinite, instance.latency());

    for (const auto& [index, value] : instance.takeReportedParameters())
        std::printf ("Reported:   parameter %d = %g\n", index, value);

    return nonFinite == 0 ? 0 : 1;
}
