/*
 * Fills the whole layer with the dimming shade and keeps the about panel centred at a fixed 570 by
 * 680. setProductTexts copies the product's version and content texts into the panel's labels.
 */
#include "editor/NewAboutComponent.h"
#include "editor/PanelLayout.h"

namespace zelvora
{
    QV_NewAboutComponent::QV_NewAboutComponent()
    {
        addAndMakeVisible (aboutContent);
    }

    QV_NewAboutComponent::~QV_NewAboutComponent()
    {
        // Detaches any look and feel set on this component before it is destroyed.
        setLookAndFeel (nullptr);
    }

    void QV_NewAboutComponent::setProductTexts()
    {
        aboutContent.versionLabel.setText (QV_AboutGUI::productVersionText(), juce::dontSendNotification);
        aboutContent.contentBox.setText (QV_AboutGUI::productContentText(), juce::dontSendNotification);
    }

    void QV_NewAboutComponent::paint (juce::Graphics& g)
    {
        g.fillAll (orbiflux::layout::shadeColour);
    }

    void QV_NewAboutComponent::resized()
    {
        aboutContent.centreWithSize (contentWidth, contentHeight);
    }
}
