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
// The settings file there switches the news feed off, so that no instance these programs
// build or load sends a request to the maker's news service.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
    const char* chosenDataHome()
    {
        const char* fromEnvironment = std::getenv ("ORBIFLUX_TEST_DATA_HOME");

        if (fromEnvironment != nullptr && fromEnvironment[0] == '/')
            return fromEnvironment;

        return ORBIFLUX_TEST_DATA_HOME_DEFAULT;
    }

    // Written beside the target and renamed over it: a plug-in (or a parallel test program)
    // reading the file at the same moment sees the old file or the new one, never a part of one.
    bool writeSettingsWithoutNews (const std::string& dataFolder)
    {
        const auto folder = std::filesystem::path (dataFolder) / "Zelvora" / "Settings";
        std::error_code error;
        std::filesystem::create_directories (folder, error);

        const auto target = folder / "Orbiflux.zvs";
        auto partial = target;
        partial += ".partial-" + std::to_string ((long) ::getpid());

        {
            std::ofstream file (partial, std::ios::binary | std::ios::trunc);
            file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                    "<ZELPLG_1148872802_Plugin_Settings pluginName=\"Orbiflux\" settingsVersion=\"3\" newsfeedDisabled=\"1\"/>\r\n";
            file.close();

            if (file.fail())
                return false;
        }

        std::filesystem::rename (partial, target, error);
        return ! error;
    }

    [[maybe_unused]] const bool dataHomeIsolated =
        ::setenv ("XDG_DATA_HOME", chosenDataHome(), 1) == 0
        && ::setenv ("XDG_CACHE_HOME", (std::string (chosenDataHome()) + "/.cache").c_str(), 1) == 0
        && writeSettingsWithoutNews (chosenDataHome());
}
