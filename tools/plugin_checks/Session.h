#pragma once

// Drives one hosted instance the way a host's audio engine does: fills input blocks with a
// test signal, advances a playing transport, processes and watches every output sample.

#include "HostedPlugin.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orbiflux::checks
{
    // Parameter indices in host order.
    enum ParameterIndex
    {
        TTYPE, TWAVE, TFREQ, TDEPTH, PTYPE, PWAVE, PFREQ, PDEPTH, SYNC, LINK, MIX, HQ, IGAIN, OGAIN,
        numPluginParameters
    };

    extern const char* const parameterNames[numPluginParameters];

    // No output sample may exceed +24 dBFS while the input stays at or below 0 dBFS and both
    // gains sit at 0 dB.
    constexpr float outputLimit = 15.848932f;
    constexpr float gainAtZeroDb = 0.5f;

    // What the outputs did over a run.
    struct Health
    {
        std::int64_t samples = 0;
        std::int64_t nonFinite = 0;
        std::int64_t aboveLimit = 0;
        std::int64_t firstBadSample = -1;
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        bool limitChecked = false;

        void add (const float* const* out, int numChannels, int numSamples, std::int64_t position, float limit);
        void merge (const Health&);
        double rms() const;
        bool finite() const { return nonFinite == 0; }
        bool bounded() const { return nonFinite == 0 && aboveLimit == 0; }
        std::string describe() const;
    };

    // sine: 0 dBFS sine; noise: full-scale white noise; impulse: silence with one sample of
    // 0.5 at impulseFrame on every channel.
    enum class SignalKind { sine, noise, silence, impulse };

    class Session
    {
    public:
        Session (HostedPlugin& plugin, double sampleRate, SignalKind kind, unsigned seed);

        // Processes numSamples in blocks of blockSize (the last one shorter). beforeBlock runs
        // before each block with the block's index. limit is the bound for the health count;
        // pass 0 to count only non-finite samples.
        Health run (std::int64_t numSamples, int blockSize,
                    const std::function<void (int)>& beforeBlock = {}, float limit = outputLimit);

        // One block of the current signal; returns its health.
        Health block (int numSamples, float limit = outputLimit);

        // The input and output of the last block, per channel.
        std::vector<std::vector<float>> input, output;

        Transport transport;
        SignalKind kind;
        std::int64_t impulseFrame = 0;

    private:
        void fillInput (int numSamples);

        HostedPlugin& plugin;
        double rate;
        std::mt19937 random;
        double phase = 0.0;
        std::int64_t position = 0;
    };

    // A random normalised value; for the on/off parameters HQ, SYNC and LINK the exact ends
    // come up often, since only they switch.
    float randomValue (std::mt19937&, int parameterIndex);

    // Sets every parameter at random; the two gains stay at 0 dB unless withGains.
    void randomiseParameters (HostedPlugin&, std::mt19937&, bool withGains, std::vector<float>* valuesSet = nullptr);
}
