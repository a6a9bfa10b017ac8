#pragma once

// The folder tree a hosted plug-in keeps its settings in. Every program of this build roots it
// in the build's own data folder before main (cmake/IsolatedDataHome.cpp), with a settings
// file that switches the news feed off; the host checks make sure of that before loading.

#include <string>

namespace orbiflux::checks
{
    // Before the plug-in is loaded: refuses (false, with the reason) unless the data folder is
    // the isolated one with the news switched off, where the plug-in would otherwise use the
    // user's own settings and could reach the network for its news.
    bool prepareDataFolder (std::string& error);
}
