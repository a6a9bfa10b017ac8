/*
 * Refuses, before a plug-in is loaded, unless settings come from an isolated data folder whose
 * settings file switches the news feed off, giving the reason through error.
 */
#include "DataFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace orbiflux::checks
{
    bool prepareDataFolder (std::string& error)
    {
        const char* dataHome = std::getenv ("XDG_DATA_HOME");

        // Unset or relative paths are refused; only an absolute folder counts.
        if (dataHome == nullptr || dataHome[0] != '/')
        {
            error = "no isolated data folder (XDG_DATA_HOME): the plug-in would use this user's settings and "
                    "could reach the network for its news";
            return false;
        }

        const auto settingsFile = std::string (dataHome) + "/Zelvora/Settings/Orbiflux.zvs";
        std::ifstream file (settingsFile, std::ios::binary);
        // A missing file reads as empty text and so fails the search below.
        const std::string text { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };

        if (text.find ("newsfeedDisabled=\"1\"") == std::string::npos)
        {
            error = "the settings file " + settingsFile + " does not switch the news feed off";
            return false;
        }

        return true;
    }
}
