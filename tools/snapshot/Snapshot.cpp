// Renders the plug-in's editor without a display at the three sizes the logo menu offers and
// writes each picture as a PNG file. The plug-in's folder tree lives in a fresh temporary
// folder that starts empty (no presets, no settings), so the pictures show the plug-in as it
// first opens after installing it.

#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>

#include "editor/OrbifluxWindow.h"
#include "editor/PanelLayout.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "plugin/PluginInstance.h"

namespace orbiflux
{

namespace
{
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk())
            return false;

        juce::PNGImageFormat png;
        return png.writeImageToStream (image, out);
    }
}

} // namespace orbiflux

using namespace orbiflux;

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    outputFolder.createDirectory();

    const auto baseFolder = juce::File::createTempFile ("orbiflux-snapshot");
    baseFolder.createDirectory();
    PluginSettings::setBaseFolderOverride (baseFolder);

    int result = 0;

    {
        OrbifluxAudioProcessor processor;
        orbiflux::attachEditor (processor);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& panel = *dynamic_cast<OrbifluxAudioProcessorEditor&> (*editor).mainPanel;

        for (const auto window : orbiflux::layout::windowSizes)
        {
            const juce::Point<int> size { window.width, window.height };
            editor->setSize (size.x, size.y);
            panel.refreshGUI();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

            const auto file = outputFolder.getChildFile ("orbiflux-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
            const auto picture = editor->createComponentSnapshot (editor->getLocalBounds());

            if (writePng (picture, file))
            {
                std::cout << file.getFullPathName() << "\n";
            }
            else
            {
                std::cerr << "could not write " << file.getFullPathName() << "\n";
                result = 1;
            }
        }
    }

    PluginSettings::setBaseFolderOverride ({});
    baseFolder.deleteRecursively();
    return result;
}
