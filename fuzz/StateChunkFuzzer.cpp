// The state block a host hands to setStateInformation: any bytes at all, from a project file
// that may be damaged or made by anyone. It must neither crash nor corrupt memory, the audio
// that follows must stay finite, and whatever state results must restore to itself.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = orbiflux::fuzz_support::processor();
    p.setStateInformation (data, (int) size);
    orbiflux::fuzz_support::requireFiniteAudio (p);

    juce::MemoryBlock first, second;
    p.getStateInformation (first);
    p.setStateInformation (first.getData(), (int) first.getSize());
    p.getStateInformation (second);
    orbiflux::fuzz_support::requireSame (first, second, "a state and the state it restores to");
    return 0;
}
