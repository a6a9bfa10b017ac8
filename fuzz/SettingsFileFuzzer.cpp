// The settings file as loadSettings reads it. Other programs, other users (on Windows and
// macOS the tree is shared) or a hand edit may have written it, so it may hold anything:
// reading it must neither crash nor corrupt memory, and the custom settings it yields must
// be numbers.
//
// Note: a settings file may name another settings folder, which the next save writes to.
// scripts/fuzz.sh runs this target with a read-only file system around it for that reason.

#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto settingsFile = []
    {
        orbiflux::fuzz_support::baseFolder();
        orbiflux::PluginSettings settings;
        settings.loadSettings();
        return juce::File (settings.paths.defaultSettingsPath + settings.settingsFileName);
    }();

    settingsFile.replaceWithData (data, size);

    orbiflux::PluginSettings settings;
    settings.loadSettings();

    for (const auto& setting : settings.customSettings)
        if (! std::isfinite (settings.getCustomSetting (setting.key, 0.0)))
            std::abort();

    return 0;
}
