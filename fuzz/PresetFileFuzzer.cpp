// A preset file (.zvp) as loadPresetFile reads it: preset folders are shared by every user of
// the machine and presets are passed around, so the file may hold anything. Loading must
// neither crash nor corrupt memory, the audio must stay finite, and saving the result as a
// preset and loading that back must change no parameter.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& p = orbiflux::fuzz_support::processor();
    const auto folder = orbiflux::fuzz_support::baseFolder();
    const auto input = folder.getChildFile ("fuzzed.zvp");
    const auto saved = folder.getChildFile ("saved.zvp");

    input.replaceWithData (data, size);
    p.loadPresetFile (input);
    orbiflux::fuzz_support::requireFiniteAudio (p);

    const auto before = orbiflux::fuzz_support::parameterValues (p);

    if (! p.savePresetFile (saved))
        std::abort();

    p.loadPresetFile (saved);

    if (orbiflux::fuzz_support::parameterValues (p) != before)
    {
        std::fprintf (stderr, "a saved preset loads back to other parameter values\n");
        std::abort();
    }

    return 0;
}
