/*
 * Builds the about dialog: a rounded, outlined panel with a logo, a title, a version line, a
 * content box, a rights footer and a close button. The constructor sets each child's name, font
 * and colours, makes the text children non-editable, and registers the dialog as the close
 * button's listener; the destructor removes that listener. paint draws the panel and centres the
 * logo, and resized places the children at fixed offsets from the top. The static text builders
 * assemble version, content and rights strings with CRLF line breaks.
 */
#include "editor/AboutGUI.h"
#include "editor/PanelLayout.h"
#include "editor/Typefaces.h"
#include "engine/PluginProcessor.h"
#include "settings/PluginSettings.h"
#include "OrbifluxBinaryData.h"
#include "OrbifluxBuildInfo.h"

namespace zelvora
{
    namespace
    {
        // cornerSize is shared by the fill and the outline so their corners coincide.
        constexpr float titleFontHeight = 24.0f;
        constexpr float textFontHeight = 20.0f;
        constexpr float closeFontHeight = 24.0f;
        constexpr float cornerSize = 12.0f;
        constexpr float outlineThickness = 3.0f;

        // The TextEditor colours apply only if a label switches into editing; the plain label text
        // is white.
        void setLabelColours (juce::Label& label)
        {
            label.setColour (juce::Label::textColourId, juce::Colours::white);
            label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
            label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        }
    }

    QV_AboutGUI::QV_AboutGUI()
        : closeButton (std::make_unique<QV_TextButton> (juce::Colours::white, juce::Colours::white))
    {
        contentBox.setName ("about_contentBox");
        titleLabel.setName ("about_title");
        versionLabel.setName ("about_versionLabel");
        footerLabel.setName ("about_footerLabel");
        closeButton->setName ("about_closeButton");

        titleLabel.setText (orbiflux::PluginSettings::productName, juce::dontSendNotification);
        titleLabel.setJustificationType (juce::Justification::centred);
        titleLabel.setFont (juce::Font (titleFontHeight, juce::Font::bold));
        setLabelColours (titleLabel);

        // The label shows only "v" plus the version; productVersionText adds the build identifier
        // and framework version on further lines.
        versionLabel.setText (juce::String ("v") + OrbifluxAudioProcessor::versionString, juce::dontSendNotification);
        versionLabel.setJustificationType (juce::Justification::centred);
        versionLabel.setFont (juce::Font (textFontHeight, juce::Font::plain));
        setLabelColours (versionLabel);

        contentBox.setFont (juce::Font (textFontHeight, juce::Font::plain));
        contentBox.setColour (juce::Label::textColourId, juce::Colours::white);
        contentBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        // A transparent outline and background leave the content box borderless on the dialog
        // colour.
        contentBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);

        footerLabel.setText (rightsNoticeText(), juce::dontSendNotification);
        footerLabel.setJustificationType (juce::Justification::centred);
        footerLabel.setFont (juce::Font (textFontHeight, juce::Font::plain));
        setLabelColours (footerLabel);

        closeButton->setButtonText ("x");
        closeButton->setClickingTogglesState (false);
        closeButton->buttonLookAndFeel.buttonFont = orbiflux::fontOf (orbiflux::regularTypeface(), closeFontHeight);
        closeButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        // The listener is removed in the destructor, so the button never calls back into a
        // destroyed dialog.
        closeButton->addListener (this);

        // contentBox is handled as a label here; none of the four opens an editor on click.
        for (auto* label : { &titleLabel, &versionLabel, &contentBox, &footerLabel })
        {
            label->setEditable (false);
            addAndMakeVisible (*label);
        }

        addAndMakeVisible (*closeButton);
    }

    QV_AboutGUI::~QV_AboutGUI()
    {
        closeButton->removeListener (this);
    }

    juce::String QV_AboutGUI::pluginBuildIdentifier()
    {
        return ORBIFLUX_BUILD_IDENTIFIER;
    }

    juce::String QV_AboutGUI::frameworkBuildIdentifier()
    {
        return juce::SystemStats::getJUCEVersion();
    }

    // Produces three CRLF-separated lines: "v" plus the version, the build identifier in brackets,
    // and "Framework version: " plus JUCE's version string.
    juce::String QV_AboutGUI::productVersionText()
    {
        return juce::String ("v") + OrbifluxAudioProcessor::versionString
             + "\r\n(" + pluginBuildIdentifier() + ")"
             + "\r\nFramework version: " + frameworkBuildIdentifier();
    }

    juce::String QV_AboutGUI::productContentText()
    {
        return juce::String ("Tremolo, vibe and panner.")
             + "\r\n\r\n" + "Designed and built by Zelvora's team."
             + "\r\n\r\n" + "Visit the Zelvora website to review the licence agreement and get support.";
    }

    juce::String QV_AboutGUI::rightsNoticeText()
    {
        // CharPointer_UTF8 reads the escaped bytes as one UTF-8 character rather than as two
        // separate characters.
        return juce::String (juce::CharPointer_UTF8 ("Copyright \xc2\xa9 2021-2026 Zelvora. All rights reserved."));
    }

    juce::Image QV_AboutGUI::getLogoImage()
    {
        // ImageCache keys on the data pointer, so calling this on each paint does not decode the
        // PNG again.
        return juce::ImageCache::getFromMemory (OrbifluxBinaryData::about_logo_png, OrbifluxBinaryData::about_logo_pngSize);
    }

    void QV_AboutGUI::paint (juce::Graphics& g)
    {
        // The half-pixel inset and one-pixel shrink keep the 3 px stroke inside the bounds. jmax
        // stops a zero-size component from giving a negative width; for example, 400×700 gives
        // 0.5, 0.5, 399, 699.
        const juce::Rectangle<float> r (0.5f, 0.5f,
                                        (float) juce::jmax (0, getWidth() - 1),
                                        (float) juce::jmax (0, getHeight() - 1));
        g.setColour (orbiflux::layout::dialogColour);
        g.fillRoundedRectangle (r, cornerSize);
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (r, cornerSize, outlineThickness);

        const auto logo = getLogoImage();

        // Centred horizontally using integer half widths. For example, a 400-wide dialog and a
        // 201-wide logo give 200 − 100 = 100.
        if (logo.isValid())
            g.drawImageAt (logo, (int) ((float) getWidth() / 2.0f - (float) (logo.getWidth() / 2)), logoY);
    }

    void QV_AboutGUI::resized()
    {
        const auto w = getWidth();
        titleLabel.setBounds (0, 100, w, 30);
        // The version label sits 36 px below the title's top, at y = 136, with room for two lines.
        versionLabel.setBounds (0, titleLabel.getY() + 36, w, 60);
        contentBox.setBounds (10, 200, w - 10, 320);
        footerLabel.setBounds (0, 640, w, 30);
        // A 48×48 button in the top-right corner, 2 px in from the right edge.
        closeButton->setBounds (w - 50, 0, 48, 48);
    }

    void QV_AboutGUI::buttonClicked (juce::Button* button)
    {
        // Hides the parent rather than this component; if there is no parent, the click does
        // nothing.
        if (button == closeButton.get())
            if (auto* parent = getParentComponent())
                parent->setVisible (false);
    }
}
