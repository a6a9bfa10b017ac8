#include "plugin/PluginInstance.h"
#include "plugin/X11Atoms.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

namespace orbiflux
{
    void attachEditor (OrbifluxAudioProcessor& processor)
    {
        // Whatever makes editors makes windows: a display without a window manager must not
        // make them fail (see X11Atoms.h; normally done as the program loads).
        ensureWindowManagerAtoms();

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
