#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include "editor/DesktopLauncher.h"
#include "settings/PluginSettings.h"
#include <cstdlib>

// One JUCE GUI initialiser for the whole run: message manager, timers and fonts work
// headless with it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // A run without a display stays without one. JUCE would otherwise fall back to ":0", which
    // on a shared machine can be someone else's server, gone in the middle of the run.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        ::setenv ("DISPLAY", "unix:59000", 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Every processor reads and writes its settings file and folders when it is built: root
    // that tree in a fresh temporary folder, never in the user's real tree.
    const auto testRoot = juce::File::createTempFile ("orbiflux-tests");
    testRoot.createDirectory();
    PluginSettings::setBaseFolderOverride (testRoot);
    // No test reaches the network: the news tests start their own server on 127.0.0.1 and
    // name it themselves; every other processor has no news service.
    PluginSettings::setNewsServiceOverride ({});

    // Nor does any test open a browser or a file browser: links and folders that a test does
    // not capture itself end here.
    struct NoDesktop : zelvora::DesktopLauncher::Capture
    {
        void open (const juce::String&) override {}
    } noDesktop;
    const zelvora::DesktopLauncher::ScopedCapture desktopCapture (noDesktop);

    const auto result = RUN_ALL_TESTS();

    PluginSettings::setBaseFolderOverride ({});
    testRoot.deleteRecursively();
    return result;
}
