#pragma once

// The folder tree a hosted plug-in keeps its settings in, and what every host check puts there
// before the plug-in loads: a settings file with the news feed switched off, so that no hosted
// instance makes a request to the maker's news service.

#include <string>

namespace orbiflux_checks
{
    // Where the plug-in keeps its folder tree: JUCE's shared documents folder, /opt on Linux.
    // Hosted runs happen behind a private, empty /opt (scripts/private-opt.sh).
    std::string pluginDataFolder();

    // Writes <dataFolder>/Zelvora/Settings/Orbiflux.zvs with the news feed disabled (and every
    // other setting left to its default). False when it could not be written.
    bool writeSettingsWithoutNews (const std::string& dataFolder);

    // Before the plug-in is loaded: seeds the private data folder as above. Refuses (false,
    // with the reason) outside a private data folder, where the plug-in would use the machine's
    // own settings and could reach the network for its news.
    bool prepareDataFolder (std::string& error);
}
