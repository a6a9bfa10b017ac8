/*
 * Draws the bell as a glyph from the icon typeface, with an unread badge near its top right of
 * centre. A click builds and shows a popup menu of the news items, and the chosen entry's link is
 * checked again and handed to openLink. One timer serves two delays, selected by timerState: the
 * hover help bubble after 500 ms, and readFlag two seconds after the menu opened. The free
 * functions at the end copy the processor's items, records and count into the bell, and once
 * readFlag is set they rewrite the cache as read and recount.
 */
#include "editor/NewsFeedComponent.h"
#include "editor/Typefaces.h"

#include <algorithm>

namespace zelvora
{
namespace
{
    constexpr float helpFontHeight = 24.0f;
    constexpr int menuItemHeight = 40;
    constexpr int starSize = 15;
    constexpr int dotSize = 8;

    const juce::Colour badgeColour (0xffb22c2c);
    const juce::Colour readItemColour (0xffacacac);
    const juce::Colour starColour (0xffc8c842);
    const juce::Colour dotColour (0xff42a2c8);

    // Fills a transparent image of starSize, scaled per axis and at least one pixel each way, with
    // a five-pointed star whose radii come from the height; at scale 1.5 the image is 22 by 22 and
    // the star reaches 9.9 from the centre.
    juce::Image starIcon (float scaleX, float scaleY)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, (int) (starSize * scaleX)), juce::jmax (1, (int) (starSize * scaleY)), true);
        juce::Graphics g (image);
        const auto w = (float) image.getWidth();
        const auto h = (float) image.getHeight();

        juce::Path star;
        star.addStar ({ w / 2.0f, h / 2.0f }, 5, 0.2f * h, 0.45f * h);
        star.closeSubPath();
        g.setColour (starColour);
        g.fillPath (star);
        return image;
    }

    // The same for the unread marker: an ellipse over the whole image, 8 pixels across at scale 1.
    juce::Image dotIcon (float scaleX, float scaleY)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, (int) (dotSize * scaleX)), juce::jmax (1, (int) (dotSize * scaleY)), true);
        juce::Graphics g (image);
        g.setColour (dotColour);
        g.fillEllipse (image.getBounds().toFloat());
        return image;
    }
}

//==============================================================================
QV_NewsFeedComponent::notificationIcon::notificationIcon()
{
    setInterceptsMouseClicks (false, false);
}

QV_NewsFeedComponent::notificationIcon::~notificationIcon() = default;

void QV_NewsFeedComponent::notificationIcon::paint (juce::Graphics& g)
{
    // A count of zero or less leaves the badge invisible.
    if (unreadCount <= 0)
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (badgeColour);
    // Inset by one pixel; jmax keeps the sizes from going negative when the badge is narrower than
    // two pixels.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2), 4.0f);

    g.setColour (juce::Colours::white);
    g.drawFittedText (juce::String (unreadCount), 3, 3, juce::jmax (0, w - 6), juce::jmax (0, h - 6),
                      juce::Justification::centred, 1, 0.0f);
}

void QV_NewsFeedComponent::notificationIcon::resized() {}

//==============================================================================
QV_NewsFeedComponent::newsHelpPopupDisplayComponent::newsHelpPopupDisplayComponent (QV_NewsFeedComponent& bell)
    : PopupBubble (bell, juce::Font (helpFontHeight, juce::Font::plain), juce::BubbleComponent::below)
{
}

QV_NewsFeedComponent::newsHelpPopupDisplayComponent::~newsHelpPopupDisplayComponent() = default;

//==============================================================================
QV_NewsFeedComponent::QV_NewsFeedComponent (juce::Colour bellColour)
    : iconColour (bellColour),
      openLink ([] (const juce::URL& link) { orbiflux::DesktopLauncher::openWebLink (link.toString (true)); })
{
    notification.setVisible (true);
    addAndMakeVisible (notification);
}

QV_NewsFeedComponent::~QV_NewsFeedComponent()
{
    // Closes a menu still showing for this bell, and destroys the help bubble while the members it
    // was built with still exist.
    juce::PopupMenu::dismissAllActiveMenus();
    helpBubble.reset();
}

void QV_NewsFeedComponent::paint (juce::Graphics& g)
{
    // The glyph height follows the horizontal scale: iconSize 12 at scaleX 1.5 gives 18.
    g.setFont (orbiflux::fontOf (orbiflux::iconTypeface(), (float) iconSize * scaleX));
    g.setColour (iconColour);
    g.drawFittedText (juce::String::charToString (bellGlyph), getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

void QV_NewsFeedComponent::resized()
{
    const auto w = getWidth();
    // The badge is a square a third of the width, starting at the middle and 4 pixels down: a
    // 36-wide bell gets a 12 by 12 badge at (18, 4).
    notification.setBounds (w / 2, 4, w / 3, w / 3);
}

juce::PopupMenu QV_NewsFeedComponent::createNewsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // Item ids are index plus one because a menu dismissed without a choice reports 0.
    for (int i = 0; i < items.size(); ++i)
    {
        const auto& item = items.getReference (i);
        // An item without a cache record counts as unread.
        const auto* record = std::find_if (cacheRecords.begin(), cacheRecords.end(),
                                           [&item] (const NewsCacheRecord& r) { return r.newsId == item.id; });
        const bool seen = record != cacheRecords.end() && record->read;

        // Read items for other products are greyed and have no icon; items for this plugin always
        // carry the star, and unread others the dot.
        if (seen && ! item.isForThisPlugin)
            menu.addColouredItem (i + 1, item.title, readItemColour, true, false, nullptr);
        else
            menu.addItem (i + 1, item.title, true, false,
                          item.isForThisPlugin ? starIcon (scaleX, scaleY) : dotIcon (scaleX, scaleY));
    }

    // The placeholder reuses id 1, which menuItemChosen ignores because items is empty.
    if (items.isEmpty())
        menu.addItem (1, emptyMenuText, true, false);

    return menu;
}

void QV_NewsFeedComponent::menuItemChosen (int result)
{
    if (items.isEmpty() || result <= 0)
        return;

    // The item's url is checked again, so a link that is not http or https opens nothing; result 3
    // picks items[2].
    const auto link = orbiflux::safeLinkFor (items[result - 1].url);

    if (link.isNotEmpty() && openLink != nullptr)
        openLink (juce::URL (link));
}

void QV_NewsFeedComponent::mouseDown (const juce::MouseEvent&)
{
    if (helpEnabled)
        helpBubble.reset();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withStandardItemHeight ((int) (scaleY * (float) menuItemHeight));

    // The menu answers after mouseDown has returned, so the bell may be gone by then; the safe
    // pointer is null in that case.
    createNewsMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<QV_NewsFeedComponent> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->menuItemChosen (result);
    });

    // Restarting the timer replaces a pending help delay, so no help bubble appears over the open
    // menu.
    timerState = 1;
    startTimer (readDelayMs);
}

void QV_NewsFeedComponent::mouseEnter (const juce::MouseEvent&)
{
    if (! helpEnabled)
        return;

    timerState = 2;
    startTimer (helpDelayMs);
}

void QV_NewsFeedComponent::mouseExit (const juce::MouseEvent&)
{
    if (! helpEnabled)
        return;

    // Stops whichever delay is running, a pending read delay included, in which case readFlag is
    // not set.
    helpBubble.reset();
    stopTimer();
}

void QV_NewsFeedComponent::showHelpBubble()
{
    helpBubble = std::make_unique<newsHelpPopupDisplayComponent> (*this);
    // The bubble removes itself from the bell when it expires.
    helpBubble->onExpired = [this] { helpBubble.reset(); };
    helpBubble->attachTo (bubbleParent);
    helpBubble->setVisible (true);
}

void QV_NewsFeedComponent::timerCallback()
{
    if (timerState == 2)
    {
        if (helpEnabled)
            showHelpBubble();

        // When helpEnabled was cleared during the delay, no new bubble is made and the text goes
        // only to a bubble that already exists.
        if (helpBubble != nullptr)
            helpBubble->place (helpText);
    }
    else if (timerState == 1)
    {
        // Picked up by saveNewsReadState on the panel's next refresh.
        readFlag = true;
    }

    // Both delays are one-shot.
    timerState = 0;
    stopTimer();
}
}

namespace orbiflux
{
//==============================================================================
bool handOverNews (const zelvora::QV_NewsfeedProcessor& news, zelvora::QV_NewsFeedComponent& bell)
{
    // Until the processor reports ready, the bell keeps what it had and the panel tries again.
    if (! news.ready)
        return false;

    bell.items = news.items;
    bell.repaint();
    bell.notification.unreadCount = news.unreadCount;
    bell.notification.repaint();
    bell.cacheRecords = news.cacheRecords;
    return true;
}

bool saveNewsReadState (zelvora::QV_NewsfeedProcessor& news, zelvora::QV_NewsFeedComponent& bell)
{
    // Nothing happens until two seconds have passed after the menu opened.
    if (! bell.readFlag)
        return false;

    if (news.hasUnread)
    {
        const juce::ScopedLock lock (news.newsLock);
        news.writeNewsCache (true);
        news.hasUnread = false;
        news.loadNewsCache();

        // Without a cache file the recount is skipped: unreadCount keeps its old value and
        // hasUnread stays false.
        if (news.cacheFileExists())
        {
            // Five records with one still unread give unreadCount 1 and hasUnread true.
            news.unreadCount = (int) std::count_if (news.cacheRecords.begin(), news.cacheRecords.end(),
                                                    [] (const NewsCacheRecord& r) { return ! r.read; });
            news.hasUnread = news.unreadCount > 0;
        }
    }

    // Runs even with nothing unread, so the badge and records follow the processor either way.
    bell.notification.unreadCount = news.unreadCount;
    bell.notification.repaint();
    bell.repaint();
    bell.cacheRecords = news.cacheRecords;
    return true;
}
}
