// Lays the widget kit out on the faceplate as the panel does (knobs, switches, preset box and
// glyph buttons), with a value bubble, a help bubble and a lock menu open, and writes the
// canvas at the editor's three window widths plus close-ups of each knob strip.

#include <juce_gui_basics/juce_gui_basics.h>
#include "OrbifluxBinaryData.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/Typefaces.h"
#include "editor/widgets/FilmStripKnob.h"
#include "editor/widgets/QV_ImageButton.h"
#include "editor/widgets/QV_PresetMenu.h"
#include "editor/widgets/QV_ScaledImage.h"
#include "editor/widgets/QV_TextButton.h"
#include "engine/PluginProcessor.h"
#include "settings/PluginSettings.h"
#include "GuiDriving.h"

namespace
{
    const juce::Colour dark (0xff313030), light (0xfff6f3ed);

    juce::Image picture (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    struct KnobSpec { const char* name; const char* strip; int stripSize; int frames; int parameter; int x, y; bool bubble; double value; };

    const KnobSpec knobSpecs[] = {
        { "tremModeSlider", OrbifluxBinaryData::knob_tremolo_type_zip, OrbifluxBinaryData::knob_tremolo_type_zipSize, 7, 0, 156, 236, false, 2.0 / 6.0 },
        { "tremLfoSlider", OrbifluxBinaryData::knob_wave_zip, OrbifluxBinaryData::knob_wave_zipSize, 11, 1, 458, 236, true, 0.3 },
        { "tremRateSlider", OrbifluxBinaryData::knob_large_zip, OrbifluxBinaryData::knob_large_zipSize, 128, 2, 156, 472, true, 0.4 },
        { "tremAmountSlider", OrbifluxBinaryData::knob_large_zip, OrbifluxBinaryData::knob_large_zipSize, 128, 3, 458, 472, true, 0.7 },
        { "panModeSlider", OrbifluxBinaryData::knob_panner_type_zip, OrbifluxBinaryData::knob_panner_type_zipSize, 3, 4, 1290, 236, false, 0.5 },
        { "panLfoSlider", OrbifluxBinaryData::knob_wave_zip, OrbifluxBinaryData::knob_wave_zipSize, 11, 5, 1602, 236, true, 0.0 },
        { "panRateSlider", OrbifluxBinaryData::knob_large_zip, OrbifluxBinaryData::knob_large_zipSize, 128, 6, 1290, 472, true, 0.0 },
        { "panAmountSlider", OrbifluxBinaryData::knob_large_zip, OrbifluxBinaryData::knob_large_zipSize, 128, 7, 1602, 472, true, 1.0 },
        { "mixSlider", OrbifluxBinaryData::knob_small_zip, OrbifluxBinaryData::knob_small_zipSize, 128, 10, 926, 684, true, 1.0 },
        { "inGainSlider", OrbifluxBinaryData::knob_small_zip, OrbifluxBinaryData::knob_small_zipSize, 128, 12, 724, 684, true, 0.5 },
        { "outGainSlider", OrbifluxBinaryData::knob_small_zip, OrbifluxBinaryData::knob_small_zipSize, 128, 13, 1120, 684, true, 0.5 },
    };

    struct GlyphSpec { const char* name; juce::juce_wchar glyph; float height; int x, y; };

    const GlyphSpec glyphSpecs[] = {
        { "hqButton", 0, 24, 519, 6 }, { "randButton", 0xf074, 24, 573, 8 }, { "resetButton", 0xf01e, 24, 627, 8 },
        { "prevButton", 0xf0d9, 36, 681, 8 }, { "nextButton", 0xf0da, 36, 1185, 8 }, { "saveButton", 0xf0c7, 28, 1239, 8 },
        { "delButton", 0xf00d, 28, 1293, 8 },
    };

    struct Gallery : juce::Component
    {
        explicit Gallery (OrbifluxAudioProcessor& p) : processor (p)
        {
            setLookAndFeel (&lookAndFeel);
            for (const auto& [id, argb] : std::initializer_list<std::pair<int, juce::uint32>> {
                     { juce::PopupMenu::highlightedBackgroundColourId, 0xfff6f3ed }, { juce::PopupMenu::highlightedTextColourId, 0xd9313030 },
                     { juce::PopupMenu::backgroundColourId, 0xd9313030 }, { juce::PopupMenu::textColourId, 0xfff6f3ed },
                     { juce::PopupMenu::headerTextColourId, 0xfff6f3ed }, { juce::BubbleComponent::backgroundColourId, 0xd9313030 },
                     { juce::BubbleComponent::outlineColourId, 0xd9f6f3ed }, { juce::TooltipWindow::textColourId, 0xd9f6f3ed } })
                lookAndFeel.setColour (id, juce::Colour (argb));

            background.image = picture (OrbifluxBinaryData::background_png, OrbifluxBinaryData::background_pngSize);
            background.setBounds (background.image.getBounds());
            addAndMakeVisible (background);

            presetMenu.setName ("presetMenu");
            presetMenu.setLookAndFeel (&lookAndFeel);
            presetMenu.setJustificationType (juce::Justification::centred);
            for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId })
                presetMenu.setColour (id, juce::Colours::transparentBlack);
            presetMenu.setColour (juce::ComboBox::textColourId, light);
            presetMenu.setBounds (735, 8, 450, 54);
            addAndMakeVisible (presetMenu);
            presetMenu.setText ("00 - INIT*", juce::dontSendNotification);

            for (const auto& spec : glyphSpecs)
            {
                auto* b = buttons.add (spec.glyph == 0 ? new QV_TextButton (light.withAlpha ((juce::uint8) 0x80), light)
                                                       : new QV_TextButton (light, light));
                addAndMakeVisible (b);
                b->setName (spec.name);
                b->setButtonText (spec.glyph == 0 ? juce::String ("HQ") : juce::String::charToString (spec.glyph));
                b->buttonLookAndFeel.buttonFont = fontOf (spec.glyph == 0 ? boldTypeface() : iconTypeface(), spec.height);
                b->buttonLookAndFeel.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xd9313030));
                b->buttonLookAndFeel.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xd9f6f3ed));
                b->buttonLookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xd9f6f3ed));
                b->helpEnabled = true;
                b->bubbleParent = this;
                b->helpText = "Save Preset";
                b->setBounds (spec.x, spec.y, 54, 54);
            }
            buttons[0]->setToggleState (true, juce::dontSendNotification);

            for (const auto& spec : knobSpecs)
            {
                auto* knob = knobs.add (new zelvora::FilmStripKnob (zelvora::FilmStrip::fromPack (spec.strip, (size_t) spec.stripSize),
                                                                    *processor.getParameters()[spec.parameter]));
                addAndMakeVisible (knob);
                knob->setName (spec.name);
                knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
                if (spec.bubble)
                    knob->createValueBubble (this);
                knob->setRange (0.0, 1.0, spec.frames <= 11 ? (double) (1.0f / (float) (spec.frames - 1)) : 0.0);
                knob->setValue (spec.value, juce::dontSendNotification);
                knob->setBounds (spec.x, spec.y, knob->frameWidth, knob->frameHeight);
            }

            int x = 814;
            for (auto* toggle : { &sync, &link })
            {
                addAndMakeVisible (*toggle);
                toggle->setImages (true, true, true,
                                   picture (OrbifluxBinaryData::toggle_off_png, OrbifluxBinaryData::toggle_off_pngSize), 1.0f, {},
                                   {}, 1.0f, {},
                                   picture (OrbifluxBinaryData::toggle_on_png, OrbifluxBinaryData::toggle_on_pngSize), 1.0f, {});
                toggle->setClickingTogglesState (true);
                toggle->setBounds (x, 672, 74, 84);
                x += 208;
            }
            link.setToggleState (true, juce::dontSendNotification);
            setBounds (0, 0, 1920, 770);
        }

        ~Gallery() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            knobs.clear();
            buttons.clear();
            presetMenu.setLookAndFeel (nullptr);
            setLookAndFeel (nullptr);
        }

        OrbifluxAudioProcessor& processor;
        pluginLookAndFeel lookAndFeel;
        zelvora::QV_ScaledImage background;
        zelvora::QV_PresetMenu presetMenu;
        juce::OwnedArray<QV_TextButton> buttons;
        juce::OwnedArray<zelvora::FilmStripKnob> knobs;
        zelvora::QV_ImageButton sync, link;
    };

    void write (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    juce::Image snapshotAt (juce::Component& c, int width)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, (float) width / (float) c.getWidth());
    }
}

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
        Gallery gallery (processor);

        auto& knob = *gallery.knobs[3];
        knob.mouseEnter (orbiflux::test::mouseAt (knob));
        auto& save = *gallery.buttons[5];
        save.mouseEnter (orbiflux::test::mouseAt (save));
        orbiflux::test::runUntil ([&] { return save.helpBubble != nullptr; });

        for (const auto width : { 640, 960, 1440, 1920 })
            write (snapshotAt (gallery, width), out.getChildFile ("panel-" + juce::String (width) + ".png"));

        gallery.knobs[7]->showLockMenu();
        const auto withLockMenu = snapshotAt (gallery, 1920);
        write (withLockMenu, out.getChildFile ("lock-menu.png"));
        write (withLockMenu.getClippedImage ({ 1300, 420, 620, 350 }), out.getChildFile ("lock-menu-close.png"));
        juce::PopupMenu::dismissAllActiveMenus();
        orbiflux::test::pumpMessages (50);

        juce::PopupMenu menu, sub;
        sub.addItem (1, "01 Init", true, true);
        sub.addItem (2, "2 Deep");
        menu.addSubMenu ("Factory", sub);
        menu.addSubMenu ("Empty", {});
        menu.addItem (3, "Mine");
        menu.addSeparator();
        menu.addItem (-1, "Open presets folder");
        menu.setLookAndFeel (&gallery.lookAndFeel);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&gallery.presetMenu)
                                .withMinimumWidth (450).withStandardItemHeight (40));
        const auto withMenu = snapshotAt (gallery, 1920);
        write (withMenu, out.getChildFile ("preset-menu.png"));
        write (withMenu.getClippedImage ({ 500, 0, 900, 420 }), out.getChildFile ("preset-menu-close.png"));
        juce::PopupMenu::dismissAllActiveMenus();
        orbiflux::test::pumpMessages (50);
    }
    PluginSettings::setBaseFolderOverride ({});
    tree.deleteRecursively();
    return 0;
}
