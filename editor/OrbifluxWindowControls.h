#pragma once

// The panel's knobs and switches and the parameter each one is bound to, written once for the
// panel's construction and layout (OrbifluxWindow.cpp), its callbacks, which turn gestures into
// parameter changes (OrbifluxWindowBehaviour.cpp), and its refresh, which shows the parameters'
// values (OrbifluxWindowRefresh.cpp). Where the controls sit is editor/PanelLayout.h.

#include "editor/OrbifluxWindow.h"
#include "editor/PanelLayout.h"
#include "engine/PluginProcessor.h"

namespace orbiflux::controls
{
    using Panel = zelvora::QV_Orbiflux_Window;
    using ParameterOf = juce::AudioProcessorParameterWithID* OrbifluxAudioProcessor::*;

    struct Knob
    {
        std::unique_ptr<zelvora::FilmStripKnob> Panel::* member;
        const layout::KnobPlace& place;
        ParameterOf parameter;
        ParameterOf whileLinked;   // driven and shown instead while LINK is on; null: no change
        bool valueBubble;
    };

    using P = OrbifluxAudioProcessor;

    // While LINK is on the panner follows the tremolo's rate and amount, and its own two knobs
    // then set and show the tremolo's.
    inline const Knob tremModeKnob   { &Panel::tremModeSlider,   layout::tremModeKnob,   &P::tremoloTypeParam,  nullptr, false };
    inline const Knob tremLfoKnob    { &Panel::tremLfoSlider,    layout::tremLfoKnob,    &P::tremoloWaveParam,  nullptr, true };
    inline const Knob tremRateKnob   { &Panel::tremRateSlider,   layout::tremRateKnob,   &P::tremoloFreqParam,  nullptr, true };
    inline const Knob tremAmountKnob { &Panel::tremAmountSlider, layout::tremAmountKnob, &P::tremoloDepthParam, nullptr, true };
    inline const Knob panModeKnob    { &Panel::panModeSlider,    layout::panModeKnob,    &P::pannerTypeParam,   nullptr, false };
    inline const Knob panLfoKnob     { &Panel::panLfoSlider,     layout::panLfoKnob,     &P::pannerWaveParam,   nullptr, true };
    inline const Knob panRateKnob    { &Panel::panRateSlider,    layout::panRateKnob,    &P::pannerFreqParam,   &P::tremoloFreqParam,  true };
    inline const Knob panAmountKnob  { &Panel::panAmountSlider,  layout::panAmountKnob,  &P::pannerDepthParam,  &P::tremoloDepthParam, true };
    inline const Knob mixKnob        { &Panel::mixSlider,        layout::mixKnob,        &P::mixParam,          nullptr, true };
    inline const Knob inGainKnob     { &Panel::inGainSlider,     layout::inGainKnob,     &P::inputGainParam,    nullptr, true };
    inline const Knob outGainKnob    { &Panel::outGainSlider,    layout::outGainKnob,    &P::outputGainParam,   nullptr, true };

    // In creation order, which is also their stacking order and their order in the panel's
    // `knobs`.
    inline const Knob* const knobs[] = { &tremModeKnob, &tremLfoKnob, &tremRateKnob, &tremAmountKnob,
                                         &panModeKnob, &panLfoKnob, &panRateKnob, &panAmountKnob,
                                         &mixKnob, &inGainKnob, &outGainKnob };

    inline juce::AudioProcessorParameter* parameterFor (OrbifluxAudioProcessor& processor, const Knob& knob, bool linked)
    {
        return processor.*(linked && knob.whileLinked != nullptr ? knob.whileLinked : knob.parameter);
    }

    struct Switch
    {
        zelvora::QV_ImageButton Panel::* member;
        const juce::Rectangle<int>& bounds;
        ParameterOf parameter;
    };

    inline const Switch syncSwitch { &Panel::syncButton, layout::syncToggleBounds, &P::syncParam };
    inline const Switch linkSwitch { &Panel::linkButton, layout::linkToggleBounds, &P::linkParam };

    inline const Switch* const switches[] = { &syncSwitch, &linkSwitch };

    // The order in which the refresh sets the controls, each a knob or a switch.
    struct RefreshStep
    {
        const Knob* knob;
        const Switch* toggle;
    };

    inline const RefreshStep refreshOrder[] = {
        { &tremRateKnob, nullptr }, { &tremAmountKnob, nullptr }, { &tremModeKnob, nullptr }, { &tremLfoKnob, nullptr },
        { &panRateKnob, nullptr },  { &panAmountKnob, nullptr },  { &panModeKnob, nullptr },  { &panLfoKnob, nullptr },
        { &inGainKnob, nullptr },   { nullptr, &syncSwitch },     { &mixKnob, nullptr },      { nullptr, &linkSwitch },
        { &outGainKnob, nullptr },
    };
}
