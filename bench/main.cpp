#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include "settings/PluginSettings.h"
#include "EditorSamples.h"

// Every processor built here runs its settings loader: keep the folder tree it creates in a
// temporary folder, never in the user's real tree.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("orbiflux-bench", "", false);
    root.createDirectory();
    orbiflux::PluginSettings::setBaseFolderOverride (root);
    // Their processors have no news service: nothing here reaches the network.
    orbiflux::PluginSettings::setNewsServiceOverride ({});

    int result = 0;

    if (argc == 2 && orbiflux::editorbench::isEditorFirstOpenSample (argv[1]))
    {
        result = orbiflux::editorbench::runEditorFirstOpenSample (argv[1]);
    }
    else
    {
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    orbiflux::PluginSettings::setBaseFolderOverride ({});
    root.deleteRecursively();
    return result;
}
