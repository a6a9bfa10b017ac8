#pragma once

// The panel's knobs and switches and the parameter each one is bound to, its glyph buttons and
// the items of its logo menu, written once for the panel's construction and layout
// (OrbifluxWindow.cpp), its callbacks, which turn gestures into parameter changes and menu
// choices into actions (OrbifluxWindowBehaviour.cpp), and its refresh, which shows the
// parameters' values (OrbifluxWindowRefresh.cpp). Where the controls sit is
// editor/PanelLayout.h.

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

    //==========================================================================================
    // The glyph buttons beside the preset box, in creation order: the member each one is, and
    // its glyph, help text and place. The picture tool draws its stand-ins from here too.
    struct GlyphButton
    {
        std::unique_ptr<QV_TextButton> Panel::* member;
        const layout::GlyphButtonSpec& spec;
    };

    inline const GlyphButton glyphButtons[] = {
        { &Panel::prevButton,  layout::prevGlyph },
        { &Panel::nextButton,  layout::nextGlyph },
        { &Panel::saveButton,  layout::saveGlyph },
        { &Panel::delButton,   layout::delGlyph },
        { &Panel::randButton,  layout::randGlyph },
        { &Panel::resetButton, layout::resetGlyph },
        { &Panel::hqButton,    layout::hqGlyph },
    };

    //==========================================================================================
    // The logo menu, in menu order. A line goes before an item marked so; the items of a
    // submenu follow each other, and the submenu sits in the menu where its first item is.
    enum class LogoAction { openLink, showAbout, showSettings, resizeWindow };

    struct LogoMenuItem
    {
        int id;
        const char* text;
        const char* submenu;        // null: the item sits in the menu itself
        bool lineBefore;
        LogoAction action;
        const char* address;        // openLink: the web address
        int Panel::* width;         // resizeWindow: the panel's own copy of the window size
        int Panel::* height;
    };

    constexpr const char* onlineSubmenu = "Zelvora Online";
    constexpr const char* sizeSubmenu = "Size";

    using A = LogoAction;

    inline const LogoMenuItem logoMenuItems[] = {
        { 1,   "Visit Zelvora Website", nullptr,       false, A::openLink,     "https://www.zelvora.com/",                            nullptr, nullptr },
        { 2,   "Open Online Manual",    nullptr,       false, A::openLink,     "https://www.zelvora.com/manuals/orbiflux-manual.pdf", nullptr, nullptr },
        { 100, "Zelvora YouTube",       onlineSubmenu, true,  A::openLink,     "https://www.zelvora.com/youtube",                     nullptr, nullptr },
        { 101, "Facebook Page",         onlineSubmenu, false, A::openLink,     "https://www.zelvora.com/facebook",                    nullptr, nullptr },
        { 102, "Facebook User Group",   onlineSubmenu, false, A::openLink,     "https://www.zelvora.com/facebook-group",              nullptr, nullptr },
        { 103, "Zelvora User Area",     onlineSubmenu, false, A::openLink,     "https://www.zelvora.com/user-area",                   nullptr, nullptr },
        { 4,   "About",                 nullptr,       true,  A::showAbout,    nullptr, nullptr,             nullptr },
        { 5,   "Settings",              nullptr,       true,  A::showSettings, nullptr, nullptr,             nullptr },
        { 203, "Small",                 sizeSubmenu,   true,  A::resizeWindow, nullptr, &Panel::minWidth,     &Panel::minHeight },
        { 204, "Default",               sizeSubmenu,   false, A::resizeWindow, nullptr, &Panel::defaultWidth, &Panel::defaultHeight },
        { 205, "Big",                   sizeSubmenu,   false, A::resizeWindow, nullptr, &Panel::maxWidth,     &Panel::maxHeight },
    };

    inline const LogoMenuItem* findLogoMenuItem (int id)
    {
        for (const auto& item : logoMenuItems)
            if (item.id == id)
                return &item;

        return nullptr;
    }
}
