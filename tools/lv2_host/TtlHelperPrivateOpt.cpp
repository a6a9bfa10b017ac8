// Compiled into JUCE's juce_lv2_helper, the build step that writes the LV2 bundle's TTL files
// by loading the freshly built plug-in and constructing a processor. The processor builds its
// folder tree under /opt (JUCE's shared documents folder on Linux) and writes its settings
// file there, so every build would touch the build machine's /opt. Before main, this moves the
// helper into a mount namespace of its own with an empty tmpfs over /opt, and puts a settings
// file there that switches the plug-in's news feed off: a build never reaches the network.
// Where no namespace can be had (no privilege, no user namespaces), the helper runs as JUCE
// made it, with every web request of the process sent to a proxy address on this machine
// where nothing listens, so the news request fails without leaving it.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../plugin_checks/DataFolder.h"

namespace
{
    bool writeFile (const char* path, const char* text)
    {
        const int fd = open (path, O_WRONLY);

        if (fd < 0)
            return false;

        const auto length = (ssize_t) std::strlen (text);
        const bool written = write (fd, text, (size_t) length) == length;
        close (fd);
        return written;
    }

    bool enterPrivateOpt()
    {
        if (unshare (CLONE_NEWNS) != 0)
        {
            // Not privileged: a user namespace gives the rights over a mount namespace of our own.
            const auto uid = getuid();
            const auto gid = getgid();

            if (unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return false;

            char map[64];
            writeFile ("/proc/self/setgroups", "deny");
            std::snprintf (map, sizeof (map), "0 %u 1", (unsigned) uid);
            writeFile ("/proc/self/uid_map", map);
            std::snprintf (map, sizeof (map), "0 %u 1", (unsigned) gid);
            writeFile ("/proc/self/gid_map", map);
        }

        // Nothing mounted here may reach the machine's own mount table.
        if (mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;

        return mount ("orbiflux-ttl-opt", "/opt", "tmpfs", 0, "mode=0755") == 0;
    }

    bool keepNewsOffTheNetwork()
    {
        if (enterPrivateOpt() && orbiflux_checks::writeSettingsWithoutNews (orbiflux_checks::pluginDataFolder()))
            return true;

        // Every variable libcurl takes a proxy from, so that none set by the user wins.
        for (const char* name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
            setenv (name, "http://127.0.0.1:9", 1);

        unsetenv ("NO_PROXY");
        unsetenv ("no_proxy");
        return false;
    }

    [[maybe_unused]] const bool optIsPrivate = keepNewsOffTheNetwork();
}
