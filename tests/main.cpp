#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include "settings/PluginSettings.h"

// One JUCE GUI initialiser for the whole run: message manager, timers and fonts work
// headless with it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Every processor reads and writes its settings file and folders when it is built: root
    // that tree in a fresh temporary folder, never in the user's real tree.
    const auto testRoot = juce::File::createTempFile ("orbiflux-tests");
    testRoot.createDirectory();
    PluginSettings::setBaseFolderOverride (testRoot);

    const auto result = RUN_ALL_TESTS();

    PluginSettings::setBaseFolderOverride ({});
    testRoot.deleteRecursively();
    return result;
}
