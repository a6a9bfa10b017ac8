#pragma once

// What a host does with a built plug-in binary, independent of its format. The VST3 validator
// implements it on JUCE's VST3 hosting, the LV2 validator on lilv; the checks in
// HostChecks.cpp and HostOrderChecks.cpp run against this interface only, so both formats
// face the same host behaviour.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbiflux::checks
{
    struct Transport
    {
        double bpm = 120.0;
        int numerator = 4, denominator = 4;
        bool playing = false;
        std::int64_t samplePosition = 0;
        double ppqPosition = 0.0;
    };

    class HostedPlugin
    {
    public:
        virtual ~HostedPlugin() = default;

        // Offers a main-bus layout (channel counts of the main input and output) while the
        // plug-in is not prepared. False when the plug-in refuses it; the previous layout
        // then stays.
        virtual bool setLayout (int numInputs, int numOutputs) = 0;
        virtual int numInputs() const = 0;
        virtual int numOutputs() const = 0;

        // Prepares for a sample rate and a largest block. May be called again with other
        // values, as hosts do when their settings change.
        virtual void prepare (double sampleRate, int maxBlockSize) = 0;

        // One audio block; in has numInputs() channels, out numOutputs().
        virtual void process (const float* const* in, float* const* out, int numSamples) = 0;

        // The plug-in's own parameters in host order (a format's own bypass is not among them).
        virtual int numParameters() const = 0;
        virtual std::string parameterName (int index) const = 0;

        // Normalised 0..1. Callable from the message thread and from the audio thread between
        // blocks; takes effect in the next block at latest.
        virtual void setParameter (int index, float value) = 0;

        // The host's view of a parameter: what it set or what the plug-in reported last.
        virtual float getParameter (int index) = 0;

        virtual void setBypass (bool bypassed) = 0;
        virtual void setTransport (const Transport&) = 0;

        // The latency the plug-in reports to the host, in samples.
        virtual int latencySamples() = 0;

        // The host's stored form of the plug-in's state, and restoring it (message thread; the
        // audio thread may be running).
        virtual std::vector<std::uint8_t> getState() = 0;
        virtual void setState (const std::vector<std::uint8_t>&) = 0;
    };

    struct Format
    {
        std::string name;

        // A fresh instance with the plug-in's default layout, not yet prepared.
        std::function<std::unique_ptr<HostedPlugin>()> create;

        // Whether the format lets the host choose the channel layout at run time (VST3 does;
        // an LV2 plug-in's ports fix its layout).
        bool negotiatesLayouts = true;

        // Whether the format's plug-in side copes with a block above the announced largest one.
        // Empty when it does; otherwise why a host must never do it with this format.
        std::string oversizedBlocksRefusal;

        // Parameter values that a restored state brings back, read the way this format's
        // hosts can read them. Empty means: use getParameter on the restored instance.
        std::function<std::vector<float> (HostedPlugin&)> readBackParameters;

        // Gives the host's message thread a moment to do its queued work (the thread that
        // creates instances and runs the checks is the message thread).
        std::function<void()> idle;
    };

    // Set by the validator's main() before the checks run.
    Format& currentFormat();

    // A fresh instance of the current format; a failed check when it does not instantiate.
    std::unique_ptr<HostedPlugin> freshInstance();

    // The host's message thread gets a moment: the format's idle, or else a millisecond's sleep.
    void idle();
}
