#include "plugin/PluginInstance.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

namespace orbiflux
{
    void attachEditor (OrbifluxAudioProcessor& processor)
    {
        processor.editorFactory = [] (OrbifluxAudioProcessor& owner) -> juce::AudioProcessorEditor*
        {
            return new OrbifluxAudioProcessorEditor (owner);
        };
    }

    std::unique_ptr<OrbifluxAudioProcessor> createPluginInstance()
    {
        auto processor = std::make_unique<OrbifluxAudioProcessor>();
        attachEditor (*processor);
        return processor;
    }
}
