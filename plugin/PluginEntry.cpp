#include "plugin/PluginInstance.h"
#include "plugin/X11Atoms.h"
#include "engine/PluginProcessor.h"

namespace
{
    // As the library loads, before anything opens JUCE's display: a display without a window
    // manager must not make the plug-in's windows fail (see X11Atoms.h).
    [[maybe_unused]] const bool windowManagerAtomsMade = (orbiflux::ensureWindowManagerAtoms(), true);
}

// Entry point through which JUCE's plug-in clients create each instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    orbiflux::ensureWindowManagerAtoms();
    return orbiflux::createPluginInstance().release();
}
