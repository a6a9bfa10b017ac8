#include "editor/OrbifluxWindow.h"
#include "editor/EditorPictures.h"
#include "engine/PluginProcessor.h"
#include "OrbifluxBinaryData.h"

namespace zelvora
{
    namespace
    {
        juce::Image loadPicture (const void* data, int size)
        {
            return juce::ImageCache::getFromMemory (data, size);
        }

        juce::String glyph (juce::juce_wchar codePoint)
        {
            return juce::String::charToString (codePoint);
        }

        // One glyph button as the table below lists it.
        struct GlyphButtonRow
        {
            std::unique_ptr<QV_TextButton> QV_Orbiflux_Window::* member;
            const char* name;
            juce::juce_wchar codePoint;   // 0: the button shows `text`
            const char* text;
            bool bold;                    // the bold text face, else the icon face
            float fontHeight;             // on the 1920 x 770 canvas
            const char* helpText;
        };

        const GlyphButtonRow glyphButtonRows[] = {
            { &QV_Orbiflux_Window::prevButton,  "prevButton",  0xf0d9, "",   false, 36.0f, "Previous Preset" },
            { &QV_Orbiflux_Window::nextButton,  "nextButton",  0xf0da, "",   false, 36.0f, "Next Preset" },
            { &QV_Orbiflux_Window::saveButton,  "saveButton",  0xf0c7, "",   false, 28.0f, "Save Preset" },
            { &QV_Orbiflux_Window::delButton,   "delButton",   0xf00d, "",   false, 28.0f, "Delete Preset" },
            { &QV_Orbiflux_Window::randButton,  "randButton",  0xf074, "",   false, 24.0f, "Randomize" },
            { &QV_Orbiflux_Window::resetButton, "resetButton", 0xf01e, "",   false, 24.0f, "Reset Preset" },
            { &QV_Orbiflux_Window::hqButton,    "hqButton",    0,      "HQ", true,  24.0f, "Oversampling" },
        };

        enum class Strip { tremoloType, pannerType, wave, large, small };

        // One knob: its strip, frame count, parameter, value bubble and place on the canvas.
        struct KnobRow
        {
            std::unique_ptr<FilmStripKnob> QV_Orbiflux_Window::* member;
            const char* name;
            Strip strip;
            int frames;
            juce::AudioProcessorParameterWithID* OrbifluxAudioProcessor::* parameter;
            bool valueBubble;
            int x, y;
        };

        const KnobRow knobRows[] = {
            { &QV_Orbiflux_Window::tremModeSlider,   "tremModeSlider",   Strip::tremoloType, 7,   &OrbifluxAudioProcessor::tremoloTypeParam,  false, 156, 236 },
            { &QV_Orbiflux_Window::tremLfoSlider,    "tremLfoSlider",    Strip::wave,        11,  &OrbifluxAudioProcessor::tremoloWaveParam,  true,  458, 236 },
            { &QV_Orbiflux_Window::tremRateSlider,   "tremRateSlider",   Strip::large,       128, &OrbifluxAudioProcessor::tremoloFreqParam,  true,  156, 472 },
            { &QV_Orbiflux_Window::tremAmountSlider, "tremAmountSlider", Strip::large,       128, &OrbifluxAudioProcessor::tremoloDepthParam, true,  458, 472 },
            { &QV_Orbiflux_Window::panModeSlider,    "panModeSlider",    Strip::pannerType,  3,   &OrbifluxAudioProcessor::pannerTypeParam,   false, 1290, 236 },
            { &QV_Orbiflux_Window::panLfoSlider,     "panLfoSlider",     Strip::wave,        11,  &OrbifluxAudioProcessor::pannerWaveParam,   true,  1602, 236 },
            { &QV_Orbiflux_Window::panRateSlider,    "panRateSlider",    Strip::large,       128, &OrbifluxAudioProcessor::pannerFreqParam,   true,  1290, 472 },
            { &QV_Orbiflux_Window::panAmountSlider,  "panAmountSlider",  Strip::large,       128, &OrbifluxAudioProcessor::pannerDepthParam,  true,  1602, 472 },
            { &QV_Orbiflux_Window::mixSlider,        "mixSlider",        Strip::small,       128, &OrbifluxAudioProcessor::mixParam,          true,  926, 684 },
            { &QV_Orbiflux_Window::inGainSlider,     "inGainSlider",     Strip::small,       128, &OrbifluxAudioProcessor::inputGainParam,    true,  724, 684 },
            { &QV_Orbiflux_Window::outGainSlider,    "outGainSlider",    Strip::small,       128, &OrbifluxAudioProcessor::outputGainParam,   true,  1120, 684 },
        };

        juce::Image stripPicture (Strip strip)
        {
            using namespace OrbifluxBinaryData;

            switch (strip)
            {
                case Strip::tremoloType: return loadPicture (knob_tremolo_type_png, knob_tremolo_type_pngSize);
                case Strip::pannerType:  return loadPicture (knob_panner_type_png, knob_panner_type_pngSize);
                case Strip::wave:        return loadPicture (knob_wave_png, knob_wave_pngSize);
                case Strip::large:       return loadPicture (knob_large_png, knob_large_pngSize);
                case Strip::small:       return loadPicture (knob_small_png, knob_small_pngSize);
            }

            return {};
        }

        constexpr juce::uint8 translucentAlpha = 0xd9;
        constexpr juce::uint8 dimmedAlpha = 0x80;
    }

    QV_Orbiflux_Window::QV_Orbiflux_Window (OrbifluxAudioProcessor& p)
        : processor (p),
          settingsWindow (this, p.pluginSettings.get())
    {
        orbiflux::waitForEditorPictures();
        random.setSeedRandomly();
        aboutBox.setProductTexts();
        settingsWindow.applyProductVisibility();

        // Right after the processor was built its preset may still be on its way in (a host
        // restoring a session); the first refresh then labels the preset box again.
        refreshPresetOnFirstTick = (juce::Time::getMillisecondCounter() - processor.creationTimeMs) < 500u;
        displayedPresetName = processor.getCurrentPresetName();

        const auto darkTranslucent = darkPanelColour.withAlpha (translucentAlpha);
        const auto lightTranslucent = lightPanelColour.withAlpha (translucentAlpha);

        lookAndFeel = std::make_unique<pluginLookAndFeel>();
        setLookAndFeel (lookAndFeel.get());

        for (auto [id, colour] : { std::pair<int, juce::Colour> { juce::PopupMenu::highlightedBackgroundColourId, lightPanelColour },
                                   { juce::PopupMenu::highlightedTextColourId, darkTranslucent },
                                   { juce::PopupMenu::backgroundColourId, darkTranslucent },
                                   { juce::PopupMenu::textColourId, lightPanelColour },
                                   { juce::PopupMenu::headerTextColourId, lightPanelColour },
                                   { juce::BubbleComponent::backgroundColourId, darkTranslucent },
                                   { juce::BubbleComponent::outlineColourId, lightTranslucent },
                                   { juce::TooltipWindow::textColourId, lightTranslucent },
                                   { juce::Slider::textBoxBackgroundColourId, darkTranslucent },
                                   { juce::Slider::textBoxOutlineColourId, lightTranslucent },
                                   { juce::Slider::textBoxHighlightColourId, lightTranslucent },
                                   { juce::Slider::textBoxTextColourId, lightTranslucent },
                                   { juce::TextEditor::textColourId, lightTranslucent } })
            lookAndFeel->setColour (id, colour);

        random.setSeed ((juce::int64) juce::Time::getMillisecondCounter());

        logo = juce::Drawable::createFromImageData (OrbifluxBinaryData::logo_svg, OrbifluxBinaryData::logo_svgSize);
        jassert (logo != nullptr);
        logo->setVisible (true);
        addChildComponent (*logo);
        logo->replaceColour (juce::Colours::black, lightPanelColour);

        logoMenu.setVisible (true);
        addChildComponent (logoMenu);
        logoMenu.setName ("logoMenu");
        logoMenu.addListener (this);
        logoMenu.setEditableText (false);
        logoMenu.setLookAndFeel (lookAndFeel.get());
        for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                         juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
            logoMenu.setColour (id, juce::Colour (0x00000000));
        logoMenu.setColour (juce::ComboBox::textColourId, lightPanelColour);

        logoMenu.addItem ("Visit Zelvora Website", 1);
        logoMenu.addItem ("Open Online Manual", 2);
        logoMenu.addSeparator();
        {
            juce::PopupMenu online;
            online.addItem (100, "Zelvora YouTube");
            online.addItem (101, "Facebook Page");
            online.addItem (102, "Facebook User Group");
            online.addItem (103, "Zelvora User Area");
            logoMenu.getRootMenu()->addSubMenu ("Zelvora Online", online);
        }
        logoMenu.addSeparator();
        logoMenu.addItem ("About", 4);
        logoMenu.addSeparator();
        logoMenu.addItem ("Settings", 5);
        logoMenu.addSeparator();
        {
            juce::PopupMenu sizes;
            sizes.addItem (203, "Small");
            sizes.addItem (204, "Default");
            sizes.addItem (205, "Big");
            logoMenu.getRootMenu()->addSubMenu ("Size", sizes);
        }

        presetMenu.refreshPresetList (processor.pluginSettings->paths.presetsPath);
        presetMenu.setVisible (true);
        addChildComponent (presetMenu);
        presetMenu.setName ("presetMenu");
        presetMenu.addListener (this);
        presetMenu.revealFolder = [this] (const juce::File& folder) { openPresetsFolder (folder); };
        presetMenu.setEditableText (false);
        presetMenu.setJustificationType (juce::Justification::centred);
        presetMenu.setLookAndFeel (lookAndFeel.get());
        for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId })
            presetMenu.setColour (id, juce::Colour (0x00000000));
        presetMenu.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffececec));
        presetMenu.setColour (juce::ComboBox::textColourId, lightPanelColour);
        presetMenu.setTextWhenNothingSelected ("Default");
        presetMenu.currentIndex = 0;
        presetMenu.setText (presetMenu.presetNames[0], juce::sendNotificationAsync);
        syncPresetDisplay();

        createGlyphButtons();

        pluginVersion.setVisible (true);
        addChildComponent (pluginVersion);
        pluginVersion.setName ("pluginVersion");
        pluginVersion.setText (juce::String (" - v") + OrbifluxAudioProcessor::versionString, juce::dontSendNotification);
        pluginVersion.setJustificationType (juce::Justification::right);
        pluginVersion.setLookAndFeel (lookAndFeel.get());
        pluginVersion.setColour (juce::Label::textColourId, lightPanelColour);

        newsButton = std::make_unique<QV_NewsFeedComponent> (lightPanelColour);
        newsButton->setVisible (true);
        addChildComponent (*newsButton);
        newsButton->setVisible (processor.newsfeedProcessor.enabled);
        newsButton->helpEnabled = true;
        newsButton->bubbleParent = this;
        newsButton->helpText = "News";
        newsButton->iconSize = 24;

        backgroundImage = loadPicture (OrbifluxBinaryData::background_png, OrbifluxBinaryData::background_pngSize);
        background.setVisible (true);
        addChildComponent (background);
        background.setName ("Plugin BG");

        xyScope = std::make_unique<QV_XYScope> (processor.pluginSettings.get());
        xyScope->setVisible (true);
        addChildComponent (*xyScope);
        xyScope->setLookAndFeel (lookAndFeel.get());
        xyScope->traceColour = juce::Colour (0xff90ee90);
        xyScope->setSize (300, 300);
        xyScope->setVisible (false);

        createKnobs();
        createSwitches();

        aboutBox.setVisible (true);
        addChildComponent (aboutBox);
        aboutBox.setVisible (false);
    }

    void QV_Orbiflux_Window::createGlyphButtons()
    {
        const auto lightTranslucent = lightPanelColour.withAlpha (translucentAlpha);

        for (const auto& row : glyphButtonRows)
        {
            auto& button = this->*(row.member);
            button = std::make_unique<QV_TextButton> (lightPanelColour, lightPanelColour);
            button->setVisible (true);
            addChildComponent (*button);
            button->setName (row.name);
            button->setButtonText (row.codePoint != 0 ? glyph (row.codePoint) : juce::String (row.text));
            button->buttonLookAndFeel.buttonFont = juce::Font (row.bold ? boldTypeface() : iconTypeface());
            button->addListener (this);
            button->setClickingTogglesState (true);
            button->helpEnabled = true;
            button->bubbleParent = this;
            button->helpText = row.helpText;

            auto& laf = button->buttonLookAndFeel;
            laf.setColour (juce::BubbleComponent::backgroundColourId, darkPanelColour.withAlpha (translucentAlpha));
            laf.setColour (juce::BubbleComponent::outlineColourId, lightTranslucent);
            laf.setColour (juce::TooltipWindow::textColourId, lightTranslucent);
        }

        hqButton->buttonLookAndFeel.setColour (juce::TextButton::textColourOnId, lightPanelColour);
        hqButton->buttonLookAndFeel.setColour (juce::TextButton::textColourOffId, lightPanelColour.withAlpha (dimmedAlpha));
    }

    void QV_Orbiflux_Window::createKnobs()
    {
        for (const auto& row : knobRows)
        {
            auto& knob = this->*(row.member);
            knob = std::make_unique<FilmStripKnob> (stripPicture (row.strip), row.frames, *(processor.*(row.parameter)));
            knob->setVisible (true);
            addChildComponent (*knob);
            knob->setName (row.name);
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setTextValueSuffix ({});

            if (row.valueBubble)
            {
                knob->createValueBubble (this);
                knob->valueBubble->setLookAndFeel (lookAndFeel.get());
            }

            knob->addListener (this);

            // Selectors step exactly onto their frames; the interval is taken in single
            // precision like the stored values it has to meet.
            const bool selector = row.strip == Strip::tremoloType || row.strip == Strip::pannerType || row.strip == Strip::wave;
            knob->setRange (0.0, 1.0, selector ? (double) (1.0f / (float) (row.frames - 1)) : 0.0);
            knob->setDoubleClickReturnValue (true, (double) knob->parameter->getDefaultValue());
            knob->setAlpha (1.0f);
            knobs.add (knob.get());
        }

        for (auto* knob : knobs)
            knob->lockable = true;
    }

    void QV_Orbiflux_Window::createSwitches()
    {
        const auto off = loadPicture (OrbifluxBinaryData::toggle_off_png, OrbifluxBinaryData::toggle_off_pngSize);
        const auto on = loadPicture (OrbifluxBinaryData::toggle_on_png, OrbifluxBinaryData::toggle_on_pngSize);

        for (auto* button : { &syncButton, &linkButton })
        {
            button->setVisible (true);
            addChildComponent (*button);
            button->setImages (true, true, true,
                               off, 1.0f, juce::Colours::transparentBlack,
                               {}, 1.0f, juce::Colours::transparentBlack,
                               on, 1.0f, juce::Colours::transparentBlack,
                               0.0f);
            button->addListener (this);
            button->setClickingTogglesState (true);
            button->setAlpha (1.0f);
        }
    }

    QV_Orbiflux_Window::~QV_Orbiflux_Window()
    {
        // The members then go in reverse order: every child that uses lookAndFeel before it.
        setLookAndFeel (nullptr);
    }

    void QV_Orbiflux_Window::paint (juce::Graphics&) {}

    void QV_Orbiflux_Window::resized()
    {
        const auto w = getWidth(), h = getHeight();

        aboutBox.setBounds (0, 0, w, h);

        // The logo keeps its proportions inside 0.24 of its own size at (20, 16).
        if (logo != nullptr)
        {
            const juce::Rectangle<float> area (20.0f, 16.0f, 0.24f * (float) logo->getWidth(), 0.24f * (float) logo->getHeight());

            if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
                logo->setTransformToFit (area, juce::RectanglePlacement::centred);
        }

        logoMenu.setBounds (20, 16, 206, 58);

        presetMenu.setBounds ((int) ((float) w * 0.5f - 225.0f), 8, 450, 54);
        const auto preset = presetMenu.getBounds();
        const int side = preset.getHeight();

        for (const auto& row : glyphButtonRows)
            (this->*(row.member))->buttonLookAndFeel.buttonFont = fontOf (row.bold ? boldTypeface() : iconTypeface(), row.fontHeight);

        prevButton->setBounds (preset.getX() - side, preset.getY(), side, side);
        nextButton->setBounds (preset.getRight(), preset.getY(), side, side);
        saveButton->setBounds (nextButton->getRight(), preset.getY(), side, side);
        delButton->setBounds (saveButton->getRight(), preset.getY(), side, side);
        resetButton->setBounds (prevButton->getX() - prevButton->getWidth(), preset.getY(), side, side);
        randButton->setBounds (resetButton->getX() - resetButton->getWidth(), preset.getY(), side, side);
        hqButton->setBounds (randButton->getX() - randButton->getWidth(), preset.getY() - 2, side, side);

        // The bell reaches above the canvas's top edge.
        if (processor.newsfeedProcessor.enabled)
            newsButton->setBounds (delButton->getRight() - 20, -6, 80, 80);

        pluginVersion.setFont (fontOf (regularTypeface(), 20.0f));
        pluginVersion.setBounds (delButton->getRight() + 40, preset.getY(), 496, side);

        background.image = backgroundImage;
        background.scale = 1.0f;
        background.repaint();
        background.setBounds (0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
        background.toBack();

        for (const auto& row : knobRows)
        {
            auto& knob = *(this->*(row.member));
            knob.setBounds (row.x, row.y, knob.frameWidth, knob.frameHeight);
        }

        xyScope->setBounds (812, 272, 300, 300);
        xyScope->setAlpha (0.5f);

        syncButton.setBounds (814, 672, 74, 84);
        linkButton.setBounds (1022, 672, 74, 84);
    }

}
