#pragma once

// What every fuzz target shares: JUCE set up once per process, the plug-in's folder tree
// rooted in a private temporary folder (never the user's real tree), one
// processor for the whole run, and the checks that turn silent damage into a crash that
// libFuzzer reports.

#include "engine/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry point, which every target defines.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace orbiflux::fuzz_support
{
    // The temporary folder the plug-in's tree hangs off; set up on first use.
    juce::File baseFolder();

    // One processor, prepared for stereo at 48 kHz in blocks of 64.
    OrbifluxAudioProcessor& processor();

    // Plays one block of a 0 dBFS sine through the processor and aborts on a non-finite
    // output sample: whatever a file or state sets, the audio must stay numbers.
    void requireFiniteAudio (OrbifluxAudioProcessor&);

    // Aborts with both texts when a and b differ.
    void requireSame (const juce::MemoryBlock& a, const juce::MemoryBlock& b, const char* what);

    // Every parameter's normalised value, in host order.
    juce::Array<float> parameterValues (OrbifluxAudioProcessor&);
}
