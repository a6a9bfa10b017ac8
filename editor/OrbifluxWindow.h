#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

#include "editor/AsyncCachedPicture.h"
#include "editor/HiddenTextHelper.h"
#include "editor/NewAboutComponent.h"
#include "editor/PanelLayout.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/widgets/FilmStripKnob.h"
#include "editor/widgets/TextButton.h"
#include "editor/widgets/ImageButton.h"
#include "editor/widgets/ComboBox.h"
#include "editor/widgets/ScaledImage.h"
#include "editor/widgets/PresetMenu.h"
#include "editor/Typefaces.h"
#include "editor/widgets/XYScope.h"
#include "editor/SettingsWindow.h"
#include "editor/NewsFeedComponent.h"

class OrbifluxAudioProcessor;
namespace orbiflux { class PluginSettings; }

namespace zelvora
{
    // The whole user interface on one 1920 x 770 canvas; the editor scales it to the window.
    // It listens to its own controls and pulls the processor's values back every 50 ms
    // (refreshGUI); it never listens to the parameters.
    class QV_Orbiflux_Window : public juce::Component,
                               public juce::Slider::Listener,
                               public juce::ComboBox::Listener,
                               public juce::Button::Listener
    {
    public:
        explicit QV_Orbiflux_Window (OrbifluxAudioProcessor&);
        ~QV_Orbiflux_Window() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        void sliderValueChanged (juce::Slider*) override;
        void sliderDragStarted (juce::Slider*) override;
        void sliderDragEnded (juce::Slider*) override;
        void comboBoxChanged (juce::ComboBox*) override;
        void buttonClicked (juce::Button*) override;

        // One refresh tick: controls from the parameters, "Unlock All", version, scope point.
        void refreshGUI();

        // Labels the preset box with the processor's current preset.
        void syncPresetDisplay();

        // The parameter a knob drives now (the panner's rate and amount follow LINK), and the
        // one a toggle switch drives; null for any other control.
        juce::AudioProcessorParameter* parameterForKnob (juce::Slider*) const;
        juce::AudioProcessorParameter* parameterForSwitch (juce::Button*) const;

        // Web addresses of the logo menu's link items, by item id; empty for other ids.
        static juce::String linkAddressFor (int itemId);

        static constexpr const char* saveDialogTitle = "Save Preset";

        // The preset box's index while it names no preset.
        static constexpr int noPresetIndex = -1;

        // The logo menu's "Settings": makes the settings window when there is none yet, and
        // shows it.
        void showSettingsWindow();

        //==============================================================================
        OrbifluxAudioProcessor& processor;
        orbiflux::HiddenTextHelper hiddenTextHelper;
        bool refreshPresetOnFirstTick = false;

        // The background is the one large picture the panel shows whole: its decode runs on a
        // worker from the panel's first moment, alongside the building of everything else.
        orbiflux::AsyncCachedPicture pendingBackground;
        juce::Image backgroundImage;
        QV_ScaledImage background;
        std::unique_ptr<orbiflux::pluginLookAndFeel> lookAndFeel;
        QV_NewAboutComponent aboutBox;

        // Made the first time the user picks "Settings", with the settings as they are then,
        // and kept with the panel from there on: until then the editor has no settings window
        // at all, on the screen or off it.
        std::unique_ptr<QV_SettingsWindow> settingsWindow;
        std::unique_ptr<juce::Drawable> logo;
        QV_ComboBox logoMenu;
        std::unique_ptr<QV_TextButton> prevButton, nextButton, saveButton, delButton,
                                       randButton, resetButton, hqButton;
        QV_PresetMenu presetMenu;
        juce::Label pluginVersion;
        std::unique_ptr<FilmStripKnob> tremRateSlider, tremAmountSlider, tremModeSlider, tremLfoSlider,
                                       panRateSlider, panAmountSlider, panModeSlider, panLfoSlider,
                                       mixSlider, inGainSlider, outGainSlider;
        std::unique_ptr<QV_XYScope> xyScope;
        QV_ImageButton syncButton, linkButton;
        juce::Array<FilmStripKnob*> knobs;
        std::unique_ptr<QV_NewsFeedComponent> newsButton;
        bool newsHandedOver = false, newsSaved = false;
        juce::String displayedPresetName;
        juce::Random random;

        int baseWidth = orbiflux::layout::canvasWidth, baseHeight = orbiflux::layout::canvasHeight;
        int defaultWidth = orbiflux::layout::defaultWindow.width, defaultHeight = orbiflux::layout::defaultWindow.height;
        int minWidth = orbiflux::layout::smallWindow.width, minHeight = orbiflux::layout::smallWindow.height;
        int maxWidth = orbiflux::layout::bigWindow.width, maxHeight = orbiflux::layout::bigWindow.height;

        const juce::Colour darkPanelColour = orbiflux::layout::darkPanelColour;
        const juce::Colour lightPanelColour = orbiflux::layout::lightPanelColour;

    private:
        void createGlyphButtons();
        void createKnobs();
        void createSwitches();

        // Position of the first preset of that name, or noPresetIndex when none has it.
        int presetIndexForName (const juce::String& name) const;
        void selectPreset (int index);
        // The box's index names a listed preset.
        bool isPresetSelected() const;
        void stepPreset (bool forward);
        void savePreset();
        // The save dialog, as often as it takes to get a name that can be saved; File() when
        // the user cancels. Names get the preset extension here.
        juce::File choosePresetFile();
        juce::File saveDialogStart() const;
        // "Open presets folder": made first when it is not there yet.
        void openPresetsFolder (const juce::File& folder);
        void deletePreset();
        void resetPreset();
        void randomizeParameters();
        void markPresetModified (bool modified);
        void chooseLogoMenuItem (int itemId);

        // The parameter a knob drag began on, so the drag ends on the same one even when
        // LINK changes half-way.
        juce::Slider* draggedKnob = nullptr;
        juce::AudioProcessorParameter* draggedParameter = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_Orbiflux_Window)
    };
}
