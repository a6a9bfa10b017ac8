#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include "editor/widgets/TextButton.h"

namespace zelvora
{
    // The rounded panel in the middle of the about box: logo, product name, version and build
    // identifiers, a short text, the rights notice and a close button.
    class QV_AboutGUI : public juce::Component,
                        public juce::Button::Listener
    {
    public:
        QV_AboutGUI();
        ~QV_AboutGUI() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void buttonClicked (juce::Button* button) override;

        // The texts the product puts in the box.
        static juce::String productVersionText();  // the three lines of versionLabel
        static juce::String productContentText();  // description, credit, where to get support
        static juce::String rightsNoticeText();
        static juce::String pluginBuildIdentifier();
        static juce::String frameworkBuildIdentifier();

        static juce::Image getLogoImage();

        juce::Label contentBox;
        juce::Label titleLabel;
        juce::Label versionLabel;
        juce::Label footerLabel;
        std::unique_ptr<QV_TextButton> closeButton;

        static constexpr int logoY = 20;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_AboutGUI)
    };
}
