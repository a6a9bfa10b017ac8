#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editor/AboutGUI.h"

namespace zelvora
{
    // The about box: a dimming layer over the whole panel with the about panel in its centre.
    // Its close button hides the whole layer.
    class QV_NewAboutComponent : public juce::Component
    {
    public:
        QV_NewAboutComponent();
        ~QV_NewAboutComponent() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        // Puts the product's version lines and about text into the panel.
        void setProductTexts();

        QV_AboutGUI aboutContent;
        juce::int32 contentWidth = 570;
        juce::int32 contentHeight = 680;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_NewAboutComponent)
    };
}
