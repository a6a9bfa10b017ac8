#include "editor/OrbifluxWindow.h"
#include "engine/PluginProcessor.h"

// The panel never listens to the parameters: every 50 ms it pulls what it shows from the
// processor and sets its controls without notification, so nothing travels back to the host.

namespace zelvora
{
    void QV_Orbiflux_Window::refreshGUI()
    {
        if (refreshPresetOnFirstTick)
        {
            syncPresetDisplay();
            repaint();
            refreshPresetOnFirstTick = false;
        }

        bool unlockAll = false;

        for (auto* knob : knobs)
            unlockAll = unlockAll || knob->unlockAllRequested;

        if (unlockAll)
        {
            for (auto* knob : knobs)
            {
                knob->parameter->setLocked (false);
                knob->unlockAllRequested = false;
            }
        }

        // Once per panel each: the bell gets the news when they are ready, and the cache is
        // rewritten once the user has seen them.
        if (auto& news = processor.newsfeedProcessor; news.enabled)
        {
            if (! newsHandedOver)
                newsHandedOver = handOverNews (news, *newsButton);

            if (! newsSaved && saveNewsReadState (news, *newsButton))
            {
                newsSaved = true;
                repaint();
            }
        }

        pluginVersion.setText (juce::String (" - v") + OrbifluxAudioProcessor::versionString, juce::dontSendNotification);

        hqButton->setToggleState (processor.hqParam->getValue() >= 0.5f, juce::dontSendNotification);

        {
            const auto w = (float) xyScope->getWidth(), h = (float) xyScope->getHeight();
            const float x = processor.dsp.scopeX, y = processor.dsp.scopeY;
            xyScope->addTrailPoint ({ (double) (x * (w * 0.5f) + w * 0.5f), (double) (h * 0.5f + y * (h * 0.5f)) });
        }

        const bool linked = processor.linkEnabled.load();

        const auto show = [] (FilmStripKnob& knob, juce::AudioProcessorParameter* parameter)
        {
            knob.setValue ((double) parameter->getValue(), juce::dontSendNotification);
        };

        const auto showSwitch = [] (juce::Button& button, juce::AudioProcessorParameter* parameter)
        {
            button.setToggleState (parameter->getValue() != 0.0f, juce::dontSendNotification);
        };

        show (*tremRateSlider, processor.tremoloFreqParam);
        show (*tremAmountSlider, processor.tremoloDepthParam);
        show (*tremModeSlider, processor.tremoloTypeParam);
        show (*tremLfoSlider, processor.tremoloWaveParam);
        show (*panRateSlider, linked ? processor.tremoloFreqParam : processor.pannerFreqParam);
        show (*panAmountSlider, linked ? processor.tremoloDepthParam : processor.pannerDepthParam);
        show (*panModeSlider, processor.pannerTypeParam);
        show (*panLfoSlider, processor.pannerWaveParam);
        show (*inGainSlider, processor.inputGainParam);
        showSwitch (syncButton, processor.syncParam);
        show (*mixSlider, processor.mixParam);
        showSwitch (linkButton, processor.linkParam);
        show (*outGainSlider, processor.outputGainParam);

        if (! aboutBox.isVisible() && ! xyScope->isVisible())
            xyScope->setVisible (true);
    }

    int QV_Orbiflux_Window::presetIndexForName (const juce::String& name) const
    {
        const int index = presetMenu.presetNames.indexOf (name, false);

        // presetNames may run past presetPaths after a popup scan; only real entries count.
        // Position 1, not 0, stands in for a name that is not there.
        return juce::isPositiveAndBelow (index, presetMenu.presetPaths.size()) ? index : 1;
    }

    void QV_Orbiflux_Window::syncPresetDisplay()
    {
        const auto currentName = processor.getCurrentPresetName();
        const bool initFallback = processor.currentPresetIndex.load() == 0.0f && currentName.isEmpty();

        displayedPresetName = initFallback ? juce::String (PluginSettings::initPresetName) : currentName;

        const int index = presetIndexForName (displayedPresetName);
        processor.currentPresetIndex = (float) index;
        selectPreset (index);

        if (! initFallback)
            presetMenu.setPresetModified (processor.pluginSettings->presetModified);
    }
}
