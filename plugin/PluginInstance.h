#pragma once

#include <memory>

class OrbifluxAudioProcessor;

namespace orbiflux
{
    // An instance as the plug-in's hosts get it: the processor, with the plug-in's editor as
    // the one it makes when a window is asked for.
    std::unique_ptr<OrbifluxAudioProcessor> createPluginInstance();

    // Gives a processor made elsewhere (a test's, a tool's) the plug-in's editor.
    void attachEditor (OrbifluxAudioProcessor& processor);
}
