#pragma once

// The validators' common start, before they load anything: GoogleTest's own options, the
// option naming the plug-in to check, and the isolated data folder.

#include <optional>
#include <string>

namespace orbiflux::checks
{
    // Reads GoogleTest's options (removing them from argv), then --<option>=<path>, which names
    // the plug-in (what describes it in the usage line), and prepares the data folder. Returns
    // the status main() leaves with when there is nothing to check (a test listing, a usage
    // error: 2, a refused data folder: 1); none when the checks can run on path.
    std::optional<int> startValidator (int& argc, char** argv, const std::string& option,
                                       const std::string& what, std::string& path);
}
