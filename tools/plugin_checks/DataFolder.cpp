#include "DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace orbiflux_checks
{
    std::string pluginDataFolder()
    {
        return "/opt";
    }

    bool writeSettingsWithoutNews (const std::string& dataFolder)
    {
        const auto folder = std::filesystem::path (dataFolder) / "Zelvora" / "Settings";
        std::error_code error;
        std::filesystem::create_directories (folder, error);

        // Written beside the target and renamed over it: a plug-in reading the file at the same
        // moment sees the old file or the new one, never a part of one.
        const auto target = folder / "Orbiflux.zvs";
        auto partial = target;
        partial += ".partial-" + std::to_string ((long) getpid());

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

    bool prepareDataFolder (std::string& error)
    {
        const char* privateOpt = std::getenv ("ORBIFLUX_PRIVATE_OPT");

        if (privateOpt == nullptr || std::string (privateOpt) != "1")
        {
            error = "not behind a private " + pluginDataFolder() + ": the plug-in would use this machine's settings and "
                    "could reach the network for its news; run through scripts/private-opt.sh";
            return false;
        }

        if (! writeSettingsWithoutNews (pluginDataFolder()))
        {
            error = "could not write the plug-in's settings file under " + pluginDataFolder();
            return false;
        }

        return true;
    }
}
