/*
 * Builds the whole panel. The constructor makes each child from embedded resources looked up by
 * file name, registers the window as listener of its controls and shares one look-and-feel;
 * resized() then lays the children out on the fixed canvas. The glyph buttons, knobs and switches
 * come from the row tables in the controls namespace: each row holds a pointer-to-member into this
 * window, which the create functions fill and resized() positions through. The background's decode
 * starts in the initializer list and is collected once the look-and-feel, menus and buttons are
 * built.
 */
#include "editor/OrbifluxWindow.h"
#include "editor/OrbifluxWindowControls.h"
#include "engine/PluginProcessor.h"
#include "OrbifluxBinaryData.h"
#include <cstring>

namespace zelvora
{
    namespace
    {
        namespace layout = orbiflux::layout;
        namespace controls = orbiflux::controls;

        // An embedded file by the name it has in resources/images.
        std::pair<const char*, int> embeddedFile (const char* fileName)
        {
            // Linear search over the embedded resources by their original file name; the first
            // match wins.
            for (int i = 0; i < OrbifluxBinaryData::namedResourceListSize; ++i)
            {
                if (std::strcmp (OrbifluxBinaryData::originalFilenames[i], fileName) == 0)
                {
                    int size = 0;
                    const auto* data = OrbifluxBinaryData::getNamedResource (OrbifluxBinaryData::namedResourceList[i], size);
                    return { data, size };
                }
            }

            // In a release build the caller gets a null pointer and a size of 0.
            jassertfalse;   // not among the embedded files: resources/CMakeLists.txt takes every picture
            return { nullptr, 0 };
        }

        juce::Image loadPicture (const char* fileName)
        {
            const auto [data, size] = embeddedFile (fileName);
            return juce::ImageCache::getFromMemory (data, size);
        }

        // The strips are frame packs: a knob decodes only the frames it shows.
        orbiflux::FilmStrip stripFrames (const layout::FilmStripSpec& spec)
        {
            const auto [data, size] = embeddedFile (spec.fileName);
            return orbiflux::FilmStrip::fromPack (data, (size_t) size);
        }

        juce::String glyph (juce::juce_wchar codePoint)
        {
            return juce::String::charToString (codePoint);
        }

        const juce::Typeface::Ptr& glyphTypeface (const layout::GlyphButtonSpec& spec)
        {
            // A bold spec draws with the bold typeface, any other with the icon typeface.
            return spec.bold ? orbiflux::boldTypeface() : orbiflux::iconTypeface();
        }

        bool sameSubmenu (const char* a, const char* b)
        {
            // Two nulls match, a null never matches text, and otherwise the characters are
            // compared, so equal names from separate literals still count as one submenu.
            return a == nullptr || b == nullptr ? a == b : std::strcmp (a, b) == 0;
        }

        // The logo menu's items into its root menu; a submenu goes in once its last item is in.
        void fillLogoMenu (juce::PopupMenu& root)
        {
            // Consecutive items sharing a submenu name are collected here. For items A (root), B
            // and C ("Help"), D (root): A goes to root, B and C into the submenu, and D closes it,
            // so "Help" lands in root between A and D.
            juce::PopupMenu submenu;
            const char* openSubmenu = nullptr;

            const auto closeSubmenu = [&]
            {
                if (openSubmenu != nullptr)
                    root.addSubMenu (openSubmenu, submenu);

                submenu = juce::PopupMenu();
                openSubmenu = nullptr;
            };

            for (const auto& item : controls::logoMenuItems)
            {
                if (! sameSubmenu (item.submenu, openSubmenu))
                    closeSubmenu();

                if (item.lineBefore)
                    root.addSeparator();

                openSubmenu = item.submenu;
                (openSubmenu != nullptr ? submenu : root).addItem (item.id, item.text);
            }

            // The last run of submenu items has no following item to close it.
            closeSubmenu();
        }
    }

    // The background is handed to pendingBackground in the initializer list, so its decode has
    // begun before the body starts building the other children.
    QV_Orbiflux_Window::QV_Orbiflux_Window (OrbifluxAudioProcessor& p)
        : processor (p),
          pendingBackground (embeddedFile (layout::backgroundPicture).first, embeddedFile (layout::backgroundPicture).second)
    {
        random.setSeedRandomly();
        aboutBox.setProductTexts();

        // Right after the processor was built its preset may still be on its way in (a host
        // restoring a session); the first refresh then labels the preset box again.
        refreshPresetOnFirstTick = (juce::Time::getMillisecondCounter() - processor.creationTimeMs) < 500u;
        displayedPresetName = processor.getCurrentPresetName();

        const auto& darkTranslucent = layout::darkTranslucentColour;
        const auto& lightTranslucent = layout::lightTranslucentColour;

        // The window's own look-and-feel also serves every child that sets none of its own.
        lookAndFeel = std::make_unique<orbiflux::pluginLookAndFeel>();
        setLookAndFeel (lookAndFeel.get());

        // Popup menus, bubbles, tooltips, slider text boxes and text editors all take their
        // colours from this shared look-and-feel.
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

        // This seed replaces the random one set at the start, so randomizeParameters draws from
        // the millisecond counter's value.
        random.setSeed ((juce::int64) juce::Time::getMillisecondCounter());

        {
            const auto [data, size] = embeddedFile (layout::logoPicture);
            // createFromImageData tells the picture's format from its bytes.
            logo = juce::Drawable::createFromImageData (data, (size_t) size);
        }
        jassert (logo != nullptr);
        logo->setVisible (true);
        addChildComponent (*logo);
        // The black parts of the logo are drawn in the panel's light colour.
        logo->replaceColour (juce::Colours::black, lightPanelColour);

        logoMenu.setVisible (true);
        addChildComponent (logoMenu);
        logoMenu.setName ("logoMenu");
        logoMenu.addListener (this);
        logoMenu.setEditableText (false);
        logoMenu.setLookAndFeel (lookAndFeel.get());
        // Background, outline, button and arrow are transparent, so the logo menu is an invisible
        // click area over the logo.
        for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                         juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
            logoMenu.setColour (id, juce::Colour (0x00000000));
        logoMenu.setColour (juce::ComboBox::textColourId, lightPanelColour);

        fillLogoMenu (*logoMenu.getRootMenu());

        // The list must be read before the box can be labelled from presetNames.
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
        presetMenu.setColour (juce::ComboBox::arrowColourId, layout::presetArrowColour);
        presetMenu.setColour (juce::ComboBox::textColourId, lightPanelColour);
        // With an empty list presetNames[0] gives an empty string. The async notification reaches
        // comboBoxChanged later, which loads only when this index differs from the processor's
        // current one.
        presetMenu.currentIndex = 0;
        presetMenu.setText (presetMenu.presetNames[0], juce::sendNotificationAsync);
        syncPresetDisplay();

        createGlyphButtons();

        pluginVersion.setVisible (true);
        addChildComponent (pluginVersion);
        pluginVersion.setName ("pluginVersion");
        pluginVersion.setText (layout::versionLabelText(), juce::dontSendNotification);
        pluginVersion.setJustificationType (juce::Justification::right);
        pluginVersion.setLookAndFeel (lookAndFeel.get());
        pluginVersion.setColour (juce::Label::textColourId, lightPanelColour);

        // Made visible and added, then hidden again unless the news feed is enabled.
        newsButton = std::make_unique<QV_NewsFeedComponent> (lightPanelColour);
        newsButton->setVisible (true);
        addChildComponent (*newsButton);
        newsButton->setVisible (processor.newsfeedProcessor.enabled);
        newsButton->helpEnabled = true;
        newsButton->bubbleParent = this;
        newsButton->helpText = "News";
        newsButton->iconSize = layout::newsBellIconSize;

        // Collects the picture whose decode started in the initializer list.
        backgroundImage = pendingBackground.get();
        background.setVisible (true);
        addChildComponent (background);
        background.setName ("Plugin BG");

        // The scope gets its size now but stays hidden; resized() gives it its place and alpha.
        xyScope = std::make_unique<QV_XYScope> (processor.pluginSettings.get());
        xyScope->setVisible (true);
        addChildComponent (*xyScope);
        xyScope->setLookAndFeel (lookAndFeel.get());
        xyScope->traceColour = layout::scopeTraceColour;
        xyScope->setSize (layout::scopeBounds.getWidth(), layout::scopeBounds.getHeight());
        xyScope->setVisible (false);

        createKnobs();
        createSwitches();

        // Added last, so it lies above every other child when shown; resized() stretches it over
        // the whole window.
        aboutBox.setVisible (true);
        addChildComponent (aboutBox);
        aboutBox.setVisible (false);
    }

    void QV_Orbiflux_Window::createGlyphButtons()
    {
        for (const auto& row : controls::glyphButtons)
        {
            const auto& spec = row.spec;
            // row.member points at one of the window's unique_ptr fields, so this assignment fills
            // that field.
            auto& button = this->*(row.member);
            button = std::make_unique<QV_TextButton> (lightPanelColour, lightPanelColour);
            button->setVisible (true);
            addChildComponent (*button);
            button->setName (spec.name);
            // A code point of 0 means the spec gives plain text instead of a single glyph.
            button->setButtonText (spec.codePoint != 0 ? glyph (spec.codePoint) : juce::String (spec.text));
            // A provisional font; resized() replaces it with one of the spec's height.
            button->buttonLookAndFeel.buttonFont = juce::Font (glyphTypeface (spec));
            button->addListener (this);
            // Clicks toggle the state, which buttonClicked reads for the HQ button.
            button->setClickingTogglesState (true);
            button->helpEnabled = true;
            button->bubbleParent = this;
            button->helpText = spec.helpText;

            auto& laf = button->buttonLookAndFeel;
            laf.setColour (juce::BubbleComponent::backgroundColourId, layout::darkTranslucentColour);
            laf.setColour (juce::BubbleComponent::outlineColourId, layout::lightTranslucentColour);
            laf.setColour (juce::TooltipWindow::textColourId, layout::lightTranslucentColour);
        }

        // The HQ glyph shows light when on and dimmed when off.
        hqButton->buttonLookAndFeel.setColour (juce::TextButton::textColourOnId, lightPanelColour);
        hqButton->buttonLookAndFeel.setColour (juce::TextButton::textColourOffId, layout::lightDimmedColour);
    }

    void QV_Orbiflux_Window::createKnobs()
    {
        for (const auto* row : controls::knobs)
        {
            const auto& strip = *row->place.strip;
            auto& knob = this->*(row->member);
            // The knob gets the decoded frames and the processor parameter that row->parameter
            // points to.
            knob = std::make_unique<FilmStripKnob> (stripFrames (strip), *(processor.*(row->parameter)));
            // The frame pack must match the dimensions its spec declares.
            jassert (knob->numFrames == strip.numFrames && knob->frameWidth == strip.frameWidth && knob->frameHeight == strip.frameHeight);
            knob->setVisible (true);
            addChildComponent (*knob);
            knob->setName (row->place.name);
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setTextValueSuffix ({});

            if (row->valueBubble)
            {
                knob->createValueBubble (this);
                knob->valueBubble->setLookAndFeel (lookAndFeel.get());
            }

            knob->addListener (this);

            // Selectors step exactly onto their frames; the interval is taken in single
            // precision like the stored values it has to meet.
            knob->setRange (0.0, 1.0, strip.selector ? (double) (1.0f / (float) (strip.numFrames - 1)) : 0.0);
            // A double-click puts the knob back at its parameter's default.
            knob->setDoubleClickReturnValue (true, (double) knob->parameter->getDefaultValue());
            knob->setAlpha (1.0f);
            // knobs holds raw pointers only; the unique_ptr fields own the knobs.
            knobs.add (knob.get());
        }

        // Every knob made above is marked lockable.
        for (auto* knob : knobs)
            knob->lockable = true;
    }

    void QV_Orbiflux_Window::createSwitches()
    {
        // Both pictures are loaded once and shared by every switch.
        const auto off = loadPicture (layout::toggleOffPicture);
        const auto on = loadPicture (layout::toggleOnPicture);

        for (const auto* row : controls::switches)
        {
            auto& button = this->*(row->member);
            button.setVisible (true);
            addChildComponent (button);
            // Off is the normal picture and on the down picture, with no hover picture; the down
            // picture also shows while the switch is toggled on.
            button.setImages (true, true, true,
                              off, 1.0f, juce::Colours::transparentBlack,
                              {}, 1.0f, juce::Colours::transparentBlack,
                              on, 1.0f, juce::Colours::transparentBlack,
                              0.0f);
            button.addListener (this);
            button.setClickingTogglesState (true);
            button.setAlpha (1.0f);
        }
    }

    QV_Orbiflux_Window::~QV_Orbiflux_Window()
    {
        // The members then go in reverse order: every child that uses lookAndFeel before it.
        setLookAndFeel (nullptr);
    }

    // Nothing is drawn here: the background child paints the picture.
    void QV_Orbiflux_Window::paint (juce::Graphics&) {}

    void QV_Orbiflux_Window::resized()
    {
        const auto w = getWidth(), h = getHeight();

        aboutBox.setBounds (0, 0, w, h);

        if (logo != nullptr)
        {
            // The logo's area comes from its own size, and an empty area leaves its transform as
            // it was.
            const auto area = layout::logoArea (logo->getWidth(), logo->getHeight());

            if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
                logo->setTransformToFit (area, juce::RectanglePlacement::centred);
        }

        logoMenu.setBounds (layout::logoMenuBounds);

        // The glyph buttons, news bell and version label are all placed relative to the preset
        // box's bounds.
        presetMenu.setBounds (layout::presetBoxBounds (w));
        const auto preset = presetMenu.getBounds();

        for (const auto& row : controls::glyphButtons)
        {
            auto& button = *(this->*(row.member));
            button.buttonLookAndFeel.buttonFont = orbiflux::fontOf (glyphTypeface (row.spec), row.spec.fontHeight);
            button.setBounds (row.spec.bounds (preset));
        }

        // A hidden news button gets no bounds.
        if (processor.newsfeedProcessor.enabled)
            newsButton->setBounds (layout::newsBellBounds (preset));

        pluginVersion.setFont (orbiflux::fontOf (orbiflux::regularTypeface(), layout::versionFontHeight));
        pluginVersion.setBounds (layout::versionLabelBounds (preset));

        // The background is shown at its natural size and sent behind every sibling.
        background.image = backgroundImage;
        background.scale = 1.0f;
        background.repaint();
        background.setBounds (0, 0, backgroundImage.getWidth(), backgroundImage.getHeight());
        background.toBack();

        // Each knob's place comes from its row.
        for (const auto* row : controls::knobs)
            (this->*(row->member))->setBounds (row->place.bounds());

        xyScope->setBounds (layout::scopeBounds);
        xyScope->setAlpha (layout::scopeAlpha);

        // Switch bounds are taken straight from each row.
        for (const auto* row : controls::switches)
            (this->*(row->member)).setBounds (row->bounds);
    }
}
