// Linked into every program of this build that may load the built plug-in or construct its
// processor (the LV2 TTL step, the validators, the LV2 runner, the tests, the benchmarks, the
// fuzzers), never into the plug-in itself. Before main it points the data folder that the
// plug-in keeps its folder tree in (XDG_DATA_HOME) at a folder of this build, so that no build
// step or check creates, reads or changes the user's real settings and presets.
//
// The folder is ORBIFLUX_TEST_DATA_HOME from the environment when that names an absolute
// path, else the one this build was configured with (CMake cache variable of the same name).
// The libraries the plug-in loads keep a cache of their own (GLib's settings, in the home
// folder when no session runtime folder exists, as in CI): it goes below the same folder.

#include <cstdlib>
#include <string>

namespace
{
    const char* chosenDataHome()
    {
        const char* fromEnvironment = std::getenv ("ORBIFLUX_TEST_DATA_HOME");

        if (fromEnvironment != nullptr && fromEnvironment[0] == '/')
            return fromEnvironment;

        return ORBIFLUX_TEST_DATA_HOME_DEFAULT;
    }

    [[maybe_unused]] const bool dataHomeIsolated =
        ::setenv ("XDG_DATA_HOME", chosenDataHome(), 1) == 0
        && ::setenv ("XDG_CACHE_HOME", (std::string (chosenDataHome()) + "/.cache").c_str(), 1) == 0;
}
