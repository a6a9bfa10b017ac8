/*
 * Implements the plug-in's look-and-feel on top of LookAndFeel_V3. Label fonts come from a small
 * table keyed by component name. Combo-box text labels are created under their box's name, so that
 * table also reaches combo boxes. Popup menus are parented to the target's parent and made
 * non-opaque, so they are drawn inside the scaled panel. Text boxes, menus, highlights and bubbles
 * are drawn as rounded shapes in colours set in the constructor or read from each component.
 */
#include "editor/PluginLookAndFeel.h"
#include "editor/PanelLayout.h"
#include "editor/Typefaces.h"
#include "editor/widgets/PopupBubble.h"

namespace orbiflux
{

namespace
{
    // One table entry: a component name and the typeface weight and height that getLabelFont gives
    // a label of that name.
    struct LabelFontRule
    {
        const char* componentName;
        bool bold;
        float height;
    };

    // First match by exact, case-sensitive component name decides; anything else is bold 24.
    constexpr LabelFontRule labelFontRules[] = {
        { "presetMenu",         false, 28.0f },
        { "pluginVersion",      false, 18.0f },
        { "circuitMenu",        true,  20.0f },
        { "about_title",        true,  24.0f },
        { "about_contentBox",   false, 20.0f },
        { "about_versionLabel", false, 20.0f },
        { "about_footerLabel",  false, 20.0f },
    };

    // Used for every label whose name matches no rule.
    constexpr float defaultLabelHeight = 24.0f;
    // The menu's nominal size; drawPopupMenuItem shrinks it per item so it fits the item's height.
    constexpr float popupMenuFontHeight = 34.0f;
    constexpr float otherComboBoxFontHeight = 28.0f;
    // Only a box named "presetMenu" gets this height, and in the regular typeface.
    constexpr float presetBoxFontHeight = 24.0f;
    constexpr float sliderPopupFontHeight = 24.0f;
    constexpr float textBoxCorner = 6.0f;
    constexpr float menuCorner = 8.0f;
    // Applied to a disabled item after its colour is set, so its tick, arrow and text all draw at
    // 30%.
    constexpr float inactiveItemOpacity = 0.3f;
    // Multiplies the box's own text alpha, so the placeholder shows at half the text colour's
    // opacity.
    constexpr float nothingSelectedTextAlpha = 0.5f;

    constexpr juce::uint8 menuAlpha = 0xe6;   // the dark colour behind and on a menu's items
    const juce::Colour bubbleTextColour { 0xd5eeece7 };   // also the bubble's outline
}

// These colours are look-and-feel defaults; a component that sets the same colour id on itself
// overrides them. Highlighted menu items swap the normal light-on-dark colours.
pluginLookAndFeel::pluginLookAndFeel()
{
    setColour (juce::PopupMenu::highlightedBackgroundColourId, baseLightColour);
    setColour (juce::PopupMenu::highlightedTextColourId, baseDarkColour.withAlpha (menuAlpha));
    setColour (juce::PopupMenu::backgroundColourId, baseDarkColour.withAlpha (menuAlpha));
    setColour (juce::PopupMenu::textColourId, baseLightColour);
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xd525251d));
    setColour (juce::BubbleComponent::outlineColourId, bubbleTextColour);
    setColour (juce::TooltipWindow::textColourId, bubbleTextColour);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffdedddd));
    setColour (juce::TextEditor::outlineColourId, orbiflux::layout::darkPanelColour);
}

pluginLookAndFeel::~pluginLookAndFeel() = default;

// Background and outline share one rounded path inset by 1 px. The 2 px stroke is centred on the
// path, so it covers 0 to 2 px and stays inside the bounds. Colours come from the editor's own
// Slider text-box ids, falling back to this look-and-feel's.
void pluginLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    juce::Path box;
    box.addRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, textBoxCorner);
    g.setColour (editor.findColour (juce::Slider::textBoxBackgroundColourId, false));
    g.fillPath (box);
    g.setColour (editor.findColour (juce::Slider::textBoxOutlineColourId, false));
    g.strokePath (box, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void pluginLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // The outline is part of the background's rounded box.
}

// The bubble's whole shape comes from PopupBubble::drawBody; the tip position is not passed on.
void pluginLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                               const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    PopupBubble::drawBody (g, bubble, body);
}

// The half-pixel offset and the width and height minus one keep the antialiased rounded edge
// inside the window; jmax stops a zero-sized menu from getting a negative size.
void pluginLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), menuCorner);
}

void pluginLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // A separator is two 1-px lines at the item's middle, a shade line over a translucent white
    // one, inset 5 px each side. For a 10 px item, 3 px are removed from the top, so the lines
    // fall at y 3 and 4.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);
        g.setColour (orbiflux::layout::shadeColour);
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own colour wins over the menu text colour, but only while the item is not
    // highlighted.
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (2);

    // The highlight is a rounded pill inset a further 4 px across and 2 px down inside the
    // 2-px-reduced area.
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle ((float) r.getX() + 4.0f, (float) r.getY() + 2.0f,
                                (float) juce::jmax (0, r.getWidth() - 8), (float) juce::jmax (0, r.getHeight() - 4),
                                menuCorner);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);

    if (! isActive)
        g.setOpacity (inactiveItemOpacity);

    auto font = getPopupMenuFont();
    // Caps the font at the item height divided by 1.3. A 40 px item allows about 30.8, so the 34
    // menu font shrinks; items of 45 px or more (34 × 1.3 = 44.2) keep 34.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon column is 5/4 of the row height but no wider than the row. A 36 px row gets a 45 px
    // column, with the icon drawn 3 px in from each side.
    const auto iconWidth = juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4);
    const juce::Rectangle<float> iconArea ((float) r.getX() + 3.0f, (float) r.getY() + 3.0f,
                                           (float) juce::jmax (0, iconWidth - 6), (float) juce::jmax (0, r.getHeight() - 6));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        // A ticked item without an icon gets a 10 px dot whose corner sits 4 px up-left of the
        // column centre, one pixel right of and below true centring.
        g.fillEllipse (iconArea.getCentreX() - 4.0f, iconArea.getCentreY() - 4.0f, 10.0f, 10.0f);
    }

    if (hasSubMenu)
    {
        // The arrow uses the unshrunk menu font, so its size does not follow the per-item cap. It
        // sits at the right end in a strip 1.5 arrow heights wide, clamped so it never reaches
        // into the icon column.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = juce::jmin ((int) (1.5f * arrowH), juce::jmax (0, r.getWidth() - iconWidth));
        const auto x = (float) r.withTrimmedLeft (r.getWidth() - strip).getX();
        const auto halfH = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, halfH - arrowH * 0.5f, x, halfH + arrowH * 0.5f, x + 0.6f * arrowH, halfH);
        g.fillPath (arrow);
    }

    // Text starts after the icon column and stops 3 px short of the right edge, on one line.
    r.removeFromRight (3);
    const auto textArea = juce::Rectangle<int> (r.getX() + iconWidth, r.getY(),
                                                juce::jmax (0, r.getWidth() - iconWidth), r.getHeight());
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1, 0.0f);

    // The shortcut shares the item text's area, right-justified, at three-quarters height and
    // slightly condensed.
    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font.withHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

// One fixed height in the default typeface for all menus.
juce::Font pluginLookAndFeel::getPopupMenuFont()
{
    return juce::Font (popupMenuFontHeight);
}

juce::Component* pluginLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Inside the panel (the target's parent), so the menu scales with the editor.
    if (auto* target = options.getTargetComponent())
        if (auto* parent = target->getParentComponent())
            return parent;

    // Without a target that has a parent, the options' own parent is used.
    return options.getParentComponent();
}

void pluginLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // A menu inside the panel is a child component, so its rounded translucent box can show the
    // panel through it even where the window system has no compositor (where the library would
    // make the menu opaque on white).
    if (window.getParentComponent() != nullptr)
        window.setOpaque (false);
}

// No arrow is drawn; the button geometry is ignored. A focused, enabled box gets a 2 px frame in
// the button colour, and the 1 px outline drawn afterwards covers its outer pixel. Focus therefore
// shows as an inner 1 px line.
void pluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                      int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<int> bounds (0, 0, width, height);
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId, false));

    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId, false));
        g.drawRect (bounds, 2);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId, false));
        g.drawRect (bounds, 1);
    }

    g.setColour (box.findColour (juce::ComboBox::outlineColourId, false));
    g.drawRect (bounds, 1);
}

// Only the box named "presetMenu" gets the regular typeface at 24; all others get the default
// typeface at 28.
juce::Font pluginLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (box.getName() == "presetMenu")
        return fontOf (regularTypeface(), presetBoxFontHeight);

    return juce::Font (otherComboBoxFontHeight);
}

void pluginLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // The library takes this text's colour from the look-and-feel, whose combo-box text is
    // dark; a box that has a text colour of its own (the preset box, light on the dark panel)
    // must show its placeholder in that colour, dimmed as the library dims it.
    g.setColour (box.findColour (juce::ComboBox::textColourId, false).withMultipliedAlpha (nothingSelectedTextAlpha));

    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);

    // Draws inside the label's bounds less its border. The line count is the area height over the
    // font height, at least one: a 30 px area with a 24 px font gives one line.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getBounds());
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

juce::Label* pluginLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // Named after its box, so getLabelFont picks the box's font by that name.
    return new juce::Label (box.getName(), juce::String());
}

// The label starts 1 px in from the left and stops 1 px above the bottom.
void pluginLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 0, box.getWidth() - 1, box.getHeight() - 1);
    label.setFont (getComboBoxFont (box));
}

// Linear search of the table; the first exact match wins. The preset box's text label, named
// "presetMenu", gets regular 28 here; a label named "presetmenu" falls through to bold 24.
juce::Font pluginLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto name = label.getName();

    for (const auto& rule : labelFontRules)
        if (name == rule.componentName)
            return fontOf (rule.bold ? boldTypeface() : regularTypeface(), rule.height);

    return fontOf (boldTypeface(), defaultLabelHeight);
}

// Slider value bubbles always use bold 24 and always open above the slider.
juce::Font pluginLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return fontOf (boldTypeface(), sliderPopupFontHeight);
}

int pluginLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

// Draws four light and dark line pairs from the bottom edge to the right edge, starting at 0, 0.3,
// 0.6 and 0.9 of the size. Each dark line is shifted by the thickness t. For a 20 px corner, t is
// 1.5 and the lines start at x 0, 6, 12 and 18. Ends reach 1 px past the edges, so the component
// edge cuts the stroke caps.
void pluginLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto fw = (float) w;
    const auto fh = (float) h;
    const auto t = 0.075f * juce::jmin (fw, fh);

    for (int step = 0; step < 4; ++step)
    {
        const auto i = 0.3f * (float) step;
        g.setColour (baseLightColour);
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i, t);
        g.setColour (baseDarkColour);
        g.drawLine (fw * i + t, fh + 1.0f, fw + 1.0f, fh * i + t, t);
    }
}

void pluginLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    if (border.getTopAndBottom() + border.getLeftAndRight() == 0)
        return;

    // Deliberately invisible: the window keeps a resizable edge without a drawn frame.
    const juce::Graphics::ScopedSaveState state (g);
    const juce::Rectangle<int> whole (0, 0, w, h);
    const auto centre = border.subtractedFrom (whole);
    // Clipping out the centre limits both rectangles to the border ring.
    g.excludeClipRegion (centre);
    g.setColour (juce::Colour (0x00000000));
    g.drawRect (whole, 1);
    g.drawRect (centre.expanded (1), 1);
}

void pluginLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image,
                                         int imageX, int imageY, int imageW, int imageH,
                                         const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    // Forwards unchanged to the V3 drawing.
    LookAndFeel_V3::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);
}

} // namespace orbiflux
