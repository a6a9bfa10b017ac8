#pragma once

// A small LV2 host on lilv, enough to load one plug-in bundle and treat it the way real hosts
// do: URID map and unmap, the options and bounded-block-length features, every port
// connected (audio, the atom control ports with patch:Set parameter messages and
// time:Position, latency, free-wheeling and enabled), and the state interface.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orbiflux::lv2host
{
    // URID map and unmap shared by every instance of a world; plug-ins may map from any thread.
    class UridMap
    {
    public:
        UridMap();
        LV2_URID map (const char* uri);
        const char* unmap (LV2_URID urid);

        LV2_URID_Map mapFeatureData {};
        LV2_URID_Unmap unmapFeatureData {};

    private:
        std::mutex lock;
        std::map<std::string, LV2_URID> ids;
        std::vector<std::unique_ptr<std::string>> uris;
    };

    struct ParameterInfo
    {
        std::string uri, label;
        float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    };

    struct PortCounts
    {
        int audioInputs = 0, audioOutputs = 0;
        int atomInputs = 0, atomOutputs = 0;
        int controlInputs = 0, controlOutputs = 0;
        int total = 0;
    };

    struct PluginInfo
    {
        std::string uri, name, binaryUri;
        std::vector<std::string> types;              // every rdf:type of the plug-in
        std::vector<std::string> requiredFeatures;
        std::vector<std::string> extensionData;
        std::vector<ParameterInfo> parameters;       // patch:writable, in the TTL's order
        PortCounts ports;
        bool hasLatencyPort = false;
    };

    // One lilv world holding one bundle.
    class World
    {
    public:
        explicit World (const std::string& bundlePath);
        ~World();

        World (const World&) = delete;
        World& operator= (const World&) = delete;

        // Null when the bundle holds no plug-in.
        const LilvPlugin* plugin() const { return pluginPtr; }
        const PluginInfo& info() const { return pluginInfo; }
        LilvWorld* lilv() const { return world; }
        UridMap& urids() { return uridMap; }

        // Puts info().parameters into the host's order, given as parameter URIs; false when
        // the URIs are not exactly the plug-in's writable parameters.
        bool setParameterOrder (const std::vector<std::string>& uris);
        std::string error;

    private:
        void describe();

        LilvWorld* world = nullptr;
        const LilvPlugin* pluginPtr = nullptr;
        PluginInfo pluginInfo;
        UridMap uridMap;
    };

    // The plug-in's saved state as the state interface handed it over: one entry per key.
    struct StateEntry
    {
        std::string key, type;
        std::uint32_t flags = 0;
        std::vector<std::uint8_t> value;

        bool operator== (const StateEntry& o) const { return key == o.key && type == o.type && value == o.value; }
    };

    using State = std::vector<StateEntry>;

    struct TimePosition
    {
        double bpm = 120.0;
        float beatsPerBar = 4.0f;
        int beatUnit = 4;
        bool playing = false;
        std::int64_t frame = 0;
        double beat = 0.0;       // quarter notes since the start
    };

    class Instance
    {
    public:
        // Instantiates with maxBlockLength as the options' largest block; valid() tells
        // whether the plug-in accepted.
        Instance (World&, double sampleRate, int maxBlockLength);
        ~Instance();

        Instance (const Instance&) = delete;
        Instance& operator= (const Instance&) = delete;

        bool valid() const { return instance != nullptr; }
        double sampleRate() const { return rate; }
        int maxBlockLength() const { return maxBlock; }

        void activate();
        void deactivate();

        // Queues a patch:Set of a patch:writable parameter for the next run. Any thread.
        void setParameter (int index, float value);

        // Sent with every following run, as hosts with a transport do; or, with everyRun
        // false, with the next run only, as hosts that send it only when the transport or
        // the tempo changes do (jalv).
        void setTimePosition (const TimePosition&, bool everyRun = true);
        void clearTimePosition();

        void setEnabled (bool);
        void setFreeWheeling (bool);

        // in: numAudioInputs channels; out: numAudioOutputs channels.
        void run (const float* const* in, float* const* out, std::uint32_t numSamples);

        int numAudioInputs() const { return world.info().ports.audioInputs; }
        int numAudioOutputs() const { return world.info().ports.audioOutputs; }

        float latency() const { return latencyValue; }

        // Parameter values the plug-in sent out (patch:Set on its output port) in runs since
        // the last call: index -> last value. Unknown properties are ignored.
        std::map<int, float> takeReportedParameters();
        bool reportedStateChange() const { return stateChanged; }

        // The host's view of each parameter: its last set or reported value (NaN before).
        float knownValue (int index);

        bool hasStateInterface() const;
        State saveState();
        bool restoreState (const State&);

        // Raw access for tools.
        LilvInstance* lilvInstance() const { return instance; }

    private:
        void buildInputSequence (std::uint32_t numSamples);
        void readOutputSequence();

        World& world;
        double rate;
        int maxBlock;
        LilvInstance* instance = nullptr;
        bool active = false;

        // Features.
        std::int32_t optionMaxBlock = 0, optionMinBlock = 0, optionNominalBlock = 0, optionSequenceSize = 0;
        float optionSampleRate = 0.0f;
        std::vector<LV2_Options_Option> options;
        LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
        std::vector<const LV2_Feature*> features;

        // Ports.
        struct Port
        {
            enum Kind { audioIn, audioOut, atomIn, atomOut, controlIn, controlOut, other } kind = other;
            std::string symbol;
            int channel = -1;
        };

        std::vector<Port> ports;
        std::vector<std::vector<float>> audioInputs, audioOutputs;
        std::vector<std::uint64_t> atomInBuffer, atomOutBuffer;    // 8-byte aligned
        std::vector<float> controlValues;
        float latencyValue = 0.0f;
        int latencyPort = -1, enabledPort = -1, freeWheelingPort = -1;

        // Parameter traffic.
        std::mutex instantiationLock;
        std::mutex pendingLock;
        std::vector<std::pair<int, float>> pending;
        std::vector<std::pair<int, float>> sending;
        std::map<int, float> reported;
        std::vector<float> known;
        std::vector<LV2_URID> parameterUrids;
        bool stateChanged = false;
        bool sendPosition = false;
        bool sendPositionOnce = false;
        TimePosition position;

        struct Urids
        {
            LV2_URID atomSequence, atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong, atomUrid, atomChunk,
                     patchSet, patchProperty, patchValue,
                     timePosition, timeFrame, timeSpeed, timeBpm, timeBar, timeBarBeat, timeBeat, timeBeatsPerBar, timeBeatUnit,
                     stateChanged, bufMaxBlock, bufMinBlock, bufNominalBlock, bufSequenceSize, paramSampleRate;
        } u {};
    };
}
