#include "editor/OrbifluxWindow.h"
#include "editor/OrbifluxWindowControls.h"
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
                newsHandedOver = orbiflux::handOverNews (news, *newsButton);

            if (! newsSaved && orbiflux::saveNewsReadState (news, *newsButton))
            {
                newsSaved = true;
                repaint();
            }
        }

        pluginVersion.setText (orbiflux::layout::versionLabelText(), juce::dontSendNotification);

        hqButton->setToggleState (processor.hqParam->getValue() >= 0.5f, juce::dontSendNotification);

        {
            const auto w = (float) xyScope->getWidth(), h = (float) xyScope->getHeight();
            const auto [x, y] = processor.getScopePoint();
            xyScope->addTrailPoint ({ (double) (x * (w * 0.5f) + w * 0.5f), (double) (h * 0.5f + y * (h * 0.5f)) });
        }

        // LINK is read once per tick, so both panner knobs follow the same state.
        const bool linked = processor.linkEnabled.load();

        for (const auto& step : orbiflux::controls::refreshOrder)
        {
            if (const auto* knob = step.knob)
            {
                const auto* parameter = orbiflux::controls::parameterFor (processor, *knob, linked);
                (this->*(knob->member))->setValue ((double) parameter->getValue(), juce::dontSendNotification);
            }
            else
            {
                const auto* parameter = processor.*(step.toggle->parameter);
                (this->*(step.toggle->member)).setToggleState (parameter->getValue() != 0.0f, juce::dontSendNotification);
            }
        }

        if (! aboutBox.isVisible() && ! xyScope->isVisible())
            xyScope->setVisible (true);
    }

    int QV_Orbiflux_Window::presetIndexForName (const juce::String& name) const
    {
        if (name.isEmpty())
            return noPresetIndex;

        const int index = presetMenu.presetNames.indexOf (name, false);

        // presetNames may run past presetPaths after a popup scan; only real entries count.
        return juce::isPositiveAndBelow (index, presetMenu.presetPaths.size()) ? index : noPresetIndex;
    }

    void QV_Orbiflux_Window::syncPresetDisplay()
    {
        // The box names a preset only when the processor's values came from it under that
        // name. A setting without a name (a fresh instance that found no "00 - INIT", or one
        // that did not load) or with a name the tree does not hold is no listed preset's:
        // the box shows its placeholder, and Previous and Next start from the ends of the list.
        displayedPresetName = processor.getCurrentPresetName();

        const int index = presetIndexForName (displayedPresetName);
        processor.currentPresetIndex = (float) index;
        selectPreset (index);
        presetMenu.setPresetModified (processor.pluginSettings->presetModified);
    }
}
