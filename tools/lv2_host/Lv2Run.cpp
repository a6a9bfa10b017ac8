// Loads an LV2 bundle into lilv, prints what it declares, runs audio through it and prints
// what came out. lv2apply cannot drive plug-ins whose parameters travel on atom ports; this
// can.
//
//     orbiflux_lv2_run <bundle> [--rate=48000] [--block=512] [--seconds=1] [--bypass]
//                      [--tone=441] [--level=0] [--set=<parameter>:<value> ...]
//                      [--at=<seconds>:<parameter>:<value> ...]
//
// A parameter is named by its index in the list printed, or by the end of its URI after the
// last ':' (for a JUCE plug-in, the parameter ID); its value is what the plug-in's patch:Set
// takes (normalised for JUCE plug-ins). --set applies before the first block, --at in the
// first block that starts at or after the given time; for each --at the output's peak and
// quietest 5 ms window (RMS) per channel are printed for the 100 ms before and after it, so
// that a burst or a gap on the change shows. The input is a sine of the --tone frequency at
// --level dBFS on every channel.
//
// Like every program of this build it keeps the plug-in's folder tree in the build's own data
// folder (ORBIFLUX_TEST_DATA_HOME), whose settings switch the news feed off.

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

    if (std::string error; ! orbiflux::checks::prepareDataFolder (error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    double rate = 48000.0, seconds = 1.0, tone = 441.0, levelDb = 0.0;
    int block = 512;
    bool bypass = false;
    std::vector<std::pair<std::string, float>> sets;
    struct Change { double seconds; std::string name; float value; int index = -1; long long sample = -1; };
    std::vector<Change> changes;

    for (int i = 2; i < argc; ++i)
    {
        const char* a = argv[i];

        if (std::strncmp (a, "--rate=", 7) == 0) rate = std::atof (a + 7);
        else if (std::strncmp (a, "--block=", 8) == 0) block = std::atoi (a + 8);
        else if (std::strncmp (a, "--seconds=", 10) == 0) seconds = std::atof (a + 10);
        else if (std::strcmp (a, "--bypass") == 0) bypass = true;
        else if (std::strncmp (a, "--tone=", 7) == 0) tone = std::atof (a + 7);
        else if (std::strncmp (a, "--level=", 8) == 0) levelDb = std::atof (a + 8);
        else if (std::strncmp (a, "--at=", 5) == 0)
        {
            const char* first = std::strchr (a + 5, ':');
            const char* second = first != nullptr ? std::strchr (first + 1, ':') : nullptr;

            if (second != nullptr)
                changes.push_back ({ std::atof (a + 5), std::string (first + 1, second), (float) std::atof (second + 1) });
        }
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

    orbiflux::lv2host::World world (argv[1]);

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

    orbiflux::lv2host::Instance instance (world, rate, block);

    if (! instance.valid())
    {
        std::fprintf (stderr, "the plug-in refused to instantiate\n");
        return 1;
    }

    const auto parameterIndex = [&info] (const std::string& name)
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
            std::fprintf (stderr, "no parameter %s\n", name.c_str());

        return index;
    };

    for (const auto& [name, value] : sets)
    {
        const int index = parameterIndex (name);

        if (index < 0)
            return 2;

        instance.setParameter (index, value);
    }

    for (auto& change : changes)
        if ((change.index = parameterIndex (change.name)) < 0)
            return 2;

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
    const double amplitude = std::pow (10.0, levelDb / 20.0);
    double phase = 0.0, sumSquares = 0.0;
    float peak = 0.0f;
    long long nonFinite = 0;
    std::vector<std::vector<float>> recorded (out.size());

    for (long long done = 0; done < total; done += block)
    {
        const int n = (int) std::min<long long> (block, total - done);

        for (auto& change : changes)
        {
            if (change.sample < 0 && (double) done >= change.seconds * rate)
            {
                instance.setParameter (change.index, change.value);
                change.sample = done;
            }
        }

        for (int i = 0; i < n; ++i)
        {
            for (auto& b : in)
                b[(size_t) i] = (float) (amplitude * std::sin (phase));

            phase += 2.0 * M_PI * tone / rate;
        }

        instance.run (inPointers.data(), outPointers.data(), (std::uint32_t) n);

        for (size_t c = 0; c < out.size(); ++c)
            if (! changes.empty())
                recorded[c].insert (recorded[c].end(), out[c].begin(), out[c].begin() + n);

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

    // Peak and quietest 5 ms window of one channel over [from, to).
    const auto describe = [&recorded, rate] (size_t channel, long long from, long long to)
    {
        const auto& x = recorded[channel];
        const auto window = (long long) (0.005 * rate);
        from = std::max (0LL, from);
        to = std::min ((long long) x.size(), to);
        float top = 0.0f;
        double quietest = 1.0e30, sum = 0.0;

        for (long long i = from; i < to; ++i)
        {
            top = std::max (top, std::abs (x[(size_t) i]));
            sum += (double) x[(size_t) i] * x[(size_t) i];

            if (i - from >= window)
                sum -= (double) x[(size_t) (i - window)] * x[(size_t) (i - window)];

            if (i - from + 1 >= window)
                quietest = std::min (quietest, std::sqrt (std::max (0.0, sum) / (double) window));
        }

        char text[96];
        std::snprintf (text, sizeof (text), "peak %6.1f dBFS, quietest 5 ms %6.1f dBFS",
                       20.0 * std::log10 (std::max (1.0e-9f, top)), 20.0 * std::log10 (std::max (1.0e-9, quietest)));
        return std::string (text);
    };

    const auto span = (long long) (0.1 * rate);

    for (const auto& change : changes)
        for (size_t c = 0; c < recorded.size(); ++c)
            std::printf ("Change:     %s = %g at %.3f s, channel %zu: before %s | after %s\n", change.name.c_str(), change.value,
                         (double) change.sample / rate, c, describe (c, change.sample - span, change.sample).c_str(),
                         describe (c, change.sample, change.sample + span).c_str());

    for (const auto& [index, value] : instance.takeReportedParameters())
        std::printf ("Reported:   parameter %d = %g\n", index, value);

    return nonFinite == 0 ? 0 : 1;
}
