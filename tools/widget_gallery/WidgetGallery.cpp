// Builds the real editor (as the snapshot tool does), turns a few knobs away from their
// defaults, and writes the panel at the editor's three window widths and at canvas size with a
// value bubble and a help bubble showing; then with a knob's lock menu and with the preset
// menu open where the panel opens them, each also as a close-up.

#include <juce_gui_basics/juce_gui_basics.h>
#include "editor/OrbifluxWindow.h"
#include "editor/PanelLayout.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "plugin/PluginInstance.h"
#include "settings/PluginSettings.h"
#include "GuiDriving.h"

namespace orbiflux
{

namespace
{
    namespace layout = orbiflux::layout;

    void write (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The panel is the canvas: a snapshot at `width` is the panel as a window that wide shows it.
    juce::Image snapshotAt (juce::Component& panel, int width)
    {
        return panel.createComponentSnapshot (panel.getLocalBounds(), true, (float) width / (float) panel.getWidth());
    }

    // The area around `target` on the canvas that a menu opened at it covers.
    juce::Rectangle<int> closeUp (juce::Rectangle<int> target, int width, int height)
    {
        const juce::Rectangle<int> canvas (layout::canvasWidth, layout::canvasHeight);
        return juce::Rectangle<int> (width, height).withCentre (target.getCentre()).constrainedWithin (canvas);
    }
}

} // namespace orbiflux

using namespace orbiflux;

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: widget_gallery <output folder>\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    orbiflux::test::ScopedVirtualDisplay display;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    out.createDirectory();

    const auto tree = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orbiflux-gallery", "", false);
    tree.createDirectory();
    PluginSettings::setBaseFolderOverride (tree);
    PluginSettings::setNewsServiceOverride ({});   // no news request from a tool
    {
        OrbifluxAudioProcessor processor;
        orbiflux::attachEditor (processor);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& panel = *dynamic_cast<OrbifluxAudioProcessorEditor&> (*editor).mainPanel;

        // Some knobs away from their defaults, LINK and HQ on; the panel shows them at its
        // next refresh.
        for (const auto& [knob, value] : { std::pair<zelvora::FilmStripKnob*, float> { panel.tremModeSlider.get(), 2.0f / 6.0f },
                                           { panel.tremLfoSlider.get(), 0.3f }, { panel.tremRateSlider.get(), 0.4f },
                                           { panel.tremAmountSlider.get(), 0.7f }, { panel.panModeSlider.get(), 0.5f },
                                           { panel.panLfoSlider.get(), 0.0f }, { panel.mixSlider.get(), 1.0f } })
            knob->parameter->setValueNotifyingHost (value);

        processor.linkParam->setValueNotifyingHost (1.0f);
        processor.hqParam->setValueNotifyingHost (1.0f);
        panel.refreshGUI();

        auto& knob = *panel.tremAmountSlider;
        knob.mouseEnter (orbiflux::test::mouseAt (knob));
        auto& save = *panel.saveButton;
        save.mouseEnter (orbiflux::test::mouseAt (save));
        orbiflux::test::runUntil ([&] { return save.helpBubble != nullptr; });

        for (const auto width : { layout::smallWindow.width, layout::defaultWindow.width, layout::bigWindow.width, layout::canvasWidth })
            write (snapshotAt (panel, width), out.getChildFile ("panel-" + juce::String (width) + ".png"));

        // A menu shows at once; taken before the message loop runs again, because a menu that
        // finds no window of the application focused (there is none here) closes itself.
        panel.panAmountSlider->showLockMenu();
        const auto withLockMenu = snapshotAt (panel, layout::canvasWidth);
        write (withLockMenu, out.getChildFile ("lock-menu.png"));
        write (withLockMenu.getClippedImage (closeUp (panel.panAmountSlider->getBounds(), 620, 420)), out.getChildFile ("lock-menu-close.png"));
        juce::PopupMenu::dismissAllActiveMenus();
        orbiflux::test::pumpMessages (50);

        // A few presets, one level of folders deep, for the preset menu to list.
        const juce::File presets (processor.pluginSettings->paths.presetsPath);
        for (const auto* name : { "Factory/01 Init", "Factory/2 Deep", "Mine" })
        {
            const auto file = presets.getChildFile (juce::String (name) + PluginSettings::presetFileExtension);
            file.getParentDirectory().createDirectory();
            processor.savePresetFile (file);
        }
        panel.presetMenu.refreshPresetList (presets.getFullPathName());

        panel.presetMenu.showPopup();
        const auto withMenu = snapshotAt (panel, layout::canvasWidth);
        write (withMenu, out.getChildFile ("preset-menu.png"));
        write (withMenu.getClippedImage (closeUp (panel.presetMenu.getBounds(), 900, 420).withY (0)), out.getChildFile ("preset-menu-close.png"));
        juce::PopupMenu::dismissAllActiveMenus();
        orbiflux::test::pumpMessages (50);
    }
    PluginSettings::setBaseFolderOverride ({});
    tree.deleteRecursively();
    return 0;
}
