#include "plugin/PluginInstance.h"
#include "engine/PluginProcessor.h"

// Entry point through which JUCE's plug-in clients create each instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return orbiflux::createPluginInstance().release();
}
