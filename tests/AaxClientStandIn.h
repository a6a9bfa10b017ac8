#pragma once

// A small stand-in for the AAX plug-in client, which cannot be built on this machine.
// It does with the processor what the client does when a host scans and instantiates the
// plug-in: sets the wrapper type before construction, describes the effect from a
// throw-away instance, declares one component per accepted pair of stem formats (inputs in
// the outer loop, outputs in the inner one, mono first), and publishes the parameters by
// index followed by its own "Master Bypass".

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

namespace orbiflux
{

namespace aax_stand_in
{
    struct Component
    {
        juce::AudioChannelSet input, output;
        juce::int32 nativeId = 0, audioSuiteId = 0;
    };

    struct PublishedParameter
    {
        juce::String id, name;
        bool automatable = true;
        bool meta = false;
    };

    struct EffectDescription
    {
        juce::String name;
        int numInputBuses = 0, numOutputBuses = 0;
        std::vector<Component> components;
    };

    inline std::unique_ptr<juce::AudioProcessor> createInstance()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        return instance;
    }

    inline juce::String fourCC (juce::int32 code)
    {
        juce::String s;
        for (int shift = 24; shift >= 0; shift -= 8)
            s += (juce::juce_wchar) ((code >> shift) & 0xff);
        return s;
    }

    // What the client builds from the throw-away instance; the instance is destroyed on return.
    inline EffectDescription describeEffect()
    {
        auto plugin = createInstance();

        EffectDescription description;
        description.name = plugin->getName();
        description.numInputBuses = plugin->getBusCount (true);
        description.numOutputBuses = plugin->getBusCount (false);

        const juce::AudioChannelSet stemFormats[] = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() };

        for (const auto& in : stemFormats)
        {
            for (const auto& out : stemFormats)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (in);
                layout.outputBuses.add (out);

                if (! plugin->checkBusesLayoutSupported (layout))
                    continue;

                Component c;
                c.input = in;
                c.output = out;
                c.nativeId = plugin->getAAXPluginIDForMainBusConfig (in, out, false);
                c.audioSuiteId = plugin->getAAXPluginIDForMainBusConfig (in, out, true);
                description.components.push_back (c);
            }
        }

        return description;
    }

    // The host-visible parameter list of an instance: the processor's parameters by index,
    // then the client's own bypass (the processor offers none of its own).
    inline std::vector<PublishedParameter> publishParameters (juce::AudioProcessor& plugin)
    {
        std::vector<PublishedParameter> published;

        for (auto* p : plugin.getParameters())
        {
            PublishedParameter entry;
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                entry.id = withId->getParameterID();
            entry.name = p->getName (1024);
            entry.automatable = p->isAutomatable();
            entry.meta = p->isMetaParameter();
            published.push_back (entry);
        }

        if (plugin.getBypassParameter() == nullptr)
            published.push_back ({ "MasterBypass", "Master Bypass", true, false });

        return published;
    }
}

} // namespace orbiflux
