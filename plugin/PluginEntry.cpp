#include "plugin/PluginInstance.h"
#include "plugin/X11Atoms.h"
#include "engine/PluginProcessor.h"

// Entry point through which JUCE's plug-in clients create each instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Done as the library loads (X11Atoms.cpp); the call also keeps that file in the link.
    orbiflux::ensureWindowManagerAtoms();
    return orbiflux::createPluginInstance().release();
}
