#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include "editor/DesktopLauncher.h"
#include "settings/PluginSettings.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace orbiflux
{

// Every thread of the process is expected to end, except under ThreadSanitizer, whose runtime
// keeps a thread of its own for the whole run.
#if defined (__SANITIZE_THREAD__)
 #define ORBIFLUX_CHECK_THREADS_AT_END 0
#elif defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define ORBIFLUX_CHECK_THREADS_AT_END 0
 #endif
#endif
#ifndef ORBIFLUX_CHECK_THREADS_AT_END
 #define ORBIFLUX_CHECK_THREADS_AT_END 1
#endif

#if ORBIFLUX_CHECK_THREADS_AT_END
namespace
{
    // The names of this process's threads other than the calling one (Linux: /proc).
    std::string otherThreads()
    {
        std::string names;
        std::error_code error;
        const auto self = std::to_string ((long) ::gettid());

        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
        {
            if (task.path().filename() == self)
                continue;

            std::string name;
            std::getline (std::ifstream (task.path() / "comm"), name);
            names += (names.empty() ? "" : ", ") + ("\"" + name + "\"");
        }

        return names;
    }

    // A thread still running when main returns runs on while the static objects of JUCE and
    // of the C++ runtime are destroyed, and can crash a process whose tests all passed. Once
    // the tests and JUCE's shutdown are over, every thread that the plug-in, JUCE or a test
    // started must have ended; one that is just finishing gets a generous while to do so.
    bool everyOtherThreadEnded()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        auto names = otherThreads();

        while (! names.empty() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            names = otherThreads();
        }

        if (names.empty())
            return true;

        std::fprintf (stderr, "threads still running after the tests and JUCE's shutdown: %s\n", names.c_str());
        return false;
    }
}
#endif

} // namespace orbiflux

using namespace orbiflux;

// One JUCE GUI initialiser for the whole run: message manager, timers and fonts work
// headless with it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // A run without a display stays without one. JUCE would otherwise fall back to ":0", which
    // on a shared machine can be someone else's server, gone in the middle of the run.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        ::setenv ("DISPLAY", "unix:59000", 1);

    int result = 1;

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;

        // Every processor reads and writes its settings file and folders when it is built: root
        // that tree in a fresh temporary folder, never in the user's real tree.
        const auto testRoot = juce::File::createTempFile ("orbiflux-tests");
        testRoot.createDirectory();
        PluginSettings::setBaseFolderOverride (testRoot);
        // No test reaches the network: the news tests start their own server on 127.0.0.1 and
        // name it themselves; every other processor has no news service.
        PluginSettings::setNewsServiceOverride ({});

        // Nor does any test open a browser or a file browser: links and folders that a test
        // does not capture itself end here.
        struct NoDesktop : orbiflux::DesktopLauncher::Capture
        {
            void open (const juce::String&) override {}
        } noDesktop;
        const orbiflux::DesktopLauncher::ScopedCapture desktopCapture (noDesktop);

        result = RUN_ALL_TESTS();

        PluginSettings::setBaseFolderOverride ({});
        testRoot.deleteRecursively();
    }

   #if ORBIFLUX_CHECK_THREADS_AT_END
    if (! everyOtherThreadEnded())
        return 1;
   #endif

    return result;
}
