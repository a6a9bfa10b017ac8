#include <gtest/gtest.h>

#include "editor/NewsFeedComponent.h"
#include "GuiTestSupport.h"

namespace orbiflux
{

using orbiflux::test::ScopedBaseFolder;

namespace
{
    NewsItem newsItem (int id, bool ours)
    {
        return { id, "Item " + juce::String (id), "https://www.zelvora.com/n/" + juce::String (id) + "?utm_source=orbiflux", ours ? "orbiflux" : "news", false, ours };
    }

    // A bell as the panel sets it up, with its links caught instead of opened.
    struct Bell
    {
        Bell()
        {
            parent.setBounds (0, 0, 400, 200);
            parent.addAndMakeVisible (bell);
            bell.setBounds (100, 0, 80, 80);
            bell.helpEnabled = true;
            bell.bubbleParent = &parent;
            bell.helpText = "News";
            bell.iconSize = 24;
            bell.openLink = [this] (const juce::URL& link) { opened.add (link.toString (true)); };
        }

        juce::Component parent;
        zelvora::QV_NewsFeedComponent bell { juce::Colour (0xfff6f3ed) };
        juce::StringArray opened;
    };

    struct MenuEntry
    {
        int id;
        juce::String text;
        bool hasIcon;
        bool grey;
    };

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            entries.push_back ({ item.itemID, item.text, item.image != nullptr, item.colour == juce::Colour (0xffacacac) });
        }

        return entries;
    }
}

TEST (NewsBell, BadgeShowsTheUnreadCount)
{
    zelvora::QV_NewsFeedComponent bell (juce::Colours::white);
    bell.setBounds (0, 0, 80, 80);
    EXPECT_EQ (bell.notification.getBounds(), juce::Rectangle<int> (40, 4, 26, 26));

    EXPECT_EQ (orbiflux::test::countOpaquePixels (orbiflux::test::render (bell.notification)), 0);

    bell.notification.unreadCount = 3;
    const auto badge = orbiflux::test::render (bell.notification);
    EXPECT_EQ (badge.getPixelAt (3, 13), juce::Colour (0xffb22c2c));
    EXPECT_EQ (badge.getPixelAt (0, 0).getAlpha(), 0);

    int white = 0;
    for (int y = 0; y < badge.getHeight(); ++y)
        for (int x = 0; x < badge.getWidth(); ++x)
            if (badge.getPixelAt (x, y).getBrightness() > 0.9f)
                ++white;

    EXPECT_GT (white, 5);

    // The bell itself: the glyph in its colour, centred.
    const auto picture = orbiflux::test::render (bell);
    EXPECT_GT (orbiflux::test::maxAlpha (picture, { 30, 30, 20, 20 }), 200);
    EXPECT_EQ (orbiflux::test::maxAlpha (picture, { 0, 0, 20, 20 }), 0);
}

TEST (NewsBell, MenuMarksEachItemByItsState)
{
    Bell b;
    EXPECT_EQ (entriesOf (b.bell.createNewsMenu()).size(), 1u);
    EXPECT_EQ (entriesOf (b.bell.createNewsMenu())[0].text, "No news to display");
    EXPECT_EQ (entriesOf (b.bell.createNewsMenu())[0].id, 1);

    b.bell.items = { newsItem (5, true), newsItem (4, false), newsItem (3, false), newsItem (2, true), newsItem (1, false) };
    b.bell.cacheRecords = { NewsCacheRecord { 5, true, true }, NewsCacheRecord { 4, true, false },
                            NewsCacheRecord { 3, false, false }, NewsCacheRecord { 2, false, true } };

    struct Expected { int id; const char* text; bool icon; bool grey; };
    const Expected expected[] = {
        { 1, "Item 5", true, false },    // ours, read: still the star
        { 2, "Item 4", false, true },    // read, not ours: grey text
        { 3, "Item 3", true, false },    // unread: the dot
        { 4, "Item 2", true, false },    // ours, unread
        { 5, "Item 1", true, false },    // no record: the dot
    };

    const auto entries = entriesOf (b.bell.createNewsMenu());
    ASSERT_EQ (entries.size(), std::size (expected));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].id, expected[i].id) << i;
        EXPECT_EQ (entries[i].text, expected[i].text) << i;
        EXPECT_EQ (entries[i].hasIcon, expected[i].icon) << i;
        EXPECT_EQ (entries[i].grey, expected[i].grey) << i;
    }
}

TEST (NewsBell, ChoosingAnEntryOpensItsLink)
{
    Bell b;
    b.bell.menuItemChosen (1);
    EXPECT_TRUE (b.opened.isEmpty());   // "No news to display"

    b.bell.items = { newsItem (3, false), newsItem (2, true), newsItem (1, false) };
    b.bell.menuItemChosen (2);
    b.bell.menuItemChosen (0);    // dismissed
    b.bell.menuItemChosen (9);    // out of range
    EXPECT_EQ (b.opened, juce::StringArray ("https://www.zelvora.com/n/2?utm_source=orbiflux"));

    // A bell as built hands the link to the desktop's opener.
    orbiflux::test::LaunchRecorder desktop;
    zelvora::QV_NewsFeedComponent plain (juce::Colours::white);
    plain.items = b.bell.items;
    plain.menuItemChosen (2);
    EXPECT_EQ (desktop.opened, b.opened);
}

TEST (NewsBell, OnlyWebLinksLeaveThePlugin)
{
    struct Case { const char* link; const char* safe; };
    const Case cases[] = {
        { "https://www.zelvora.com/a?utm_source=orbiflux&utm_medium=newsfeed", "https://www.zelvora.com/a?utm_source=orbiflux&utm_medium=newsfeed" },
        { "HTTP://example.com/x#top", "HTTP://example.com/x#top" },
        { "https://example.com/\"; rm -rf ~; \"", "https://example.com/%22;%20rm%20-rf%20~;%20%22" },
        { "https://example.com/$(id)`id`\\", "https://example.com/%24(id)%60id%60%5C" },
        { "https://example.com/caf\xc3\xa9", "https://example.com/caf%C3%A9" },
        { "?utm_source=orbiflux", "" },
        { "javascript:alert(1)", "" },
        { "file:///etc/passwd", "" },
        { "mailto:someone@example.com", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (orbiflux::safeLinkFor (juce::String::fromUTF8 (c.link)), c.safe) << c.link;
}

TEST (NewsBell, MenuSeenTwoSecondsAfterOpening)
{
    orbiflux::test::ScopedVirtualDisplay display;

    {
        // A click marks the news read 2 s later, even with the menu dismissed at once.
        Bell b;
        b.bell.mouseDown (orbiflux::test::mouseAt (b.bell, orbiflux::test::leftButton));
        EXPECT_EQ (b.bell.timerState, 1);
        juce::PopupMenu::dismissAllActiveMenus();
        orbiflux::test::pumpMessages (1700);
        EXPECT_FALSE (b.bell.readFlag);
        EXPECT_TRUE (orbiflux::test::runUntil ([&] { return b.bell.readFlag; }, 10000));
        EXPECT_EQ (b.bell.timerState, 0);
    }
    {
        // Leaving the bell before then cancels it.
        Bell b;
        b.bell.mouseDown (orbiflux::test::mouseAt (b.bell, orbiflux::test::leftButton));
        juce::PopupMenu::dismissAllActiveMenus();
        b.bell.mouseExit (orbiflux::test::mouseAt (b.bell));
        orbiflux::test::pumpMessages (2300);
        EXPECT_FALSE (b.bell.readFlag);
    }
    {
        // Hovering again hands the timer to the help bubble, which the click had removed.
        Bell b;
        b.bell.mouseEnter (orbiflux::test::mouseAt (b.bell));
        EXPECT_TRUE (orbiflux::test::runUntil ([&] { return b.bell.helpBubble != nullptr; }, 10000));
        EXPECT_EQ (b.bell.helpBubble->text, "News");
        EXPECT_EQ (b.bell.helpBubble->getParentComponent(), &b.parent);

        b.bell.mouseDown (orbiflux::test::mouseAt (b.bell, orbiflux::test::leftButton));
        EXPECT_EQ (b.bell.helpBubble, nullptr);
        juce::PopupMenu::dismissAllActiveMenus();
        b.bell.mouseEnter (orbiflux::test::mouseAt (b.bell));
        orbiflux::test::pumpMessages (2300);
        EXPECT_FALSE (b.bell.readFlag);
        EXPECT_NE (b.bell.helpBubble, nullptr);
    }
    {
        // Without hover help, leaving does not cancel the read marking.
        Bell b;
        b.bell.helpEnabled = false;
        b.bell.mouseEnter (orbiflux::test::mouseAt (b.bell));
        b.bell.mouseDown (orbiflux::test::mouseAt (b.bell, orbiflux::test::leftButton));
        juce::PopupMenu::dismissAllActiveMenus();
        b.bell.mouseExit (orbiflux::test::mouseAt (b.bell));
        EXPECT_TRUE (orbiflux::test::runUntil ([&] { return b.bell.readFlag; }, 10000));
        EXPECT_EQ (b.bell.helpBubble, nullptr);
    }
}

TEST (NewsBell, AMenuClosedWithItsBellDoesNothing)
{
    orbiflux::test::ScopedVirtualDisplay display;
    juce::StringArray opened;

    {
        Bell b;
        b.bell.items = { newsItem (1, true) };
        b.bell.openLink = [&opened] (const juce::URL& link) { opened.add (link.toString (true)); };
        b.bell.mouseDown (orbiflux::test::mouseAt (b.bell, orbiflux::test::leftButton));
        EXPECT_TRUE (juce::PopupMenu::MenuItemIterator (b.bell.createNewsMenu()).next());
    }

    orbiflux::test::pumpMessages (100);
    EXPECT_TRUE (opened.isEmpty());
}

TEST (NewsBell, RefreshHandsOverTheNewsAndRewritesTheCacheOnce)
{
    ScopedBaseFolder tree;
    const auto cache = tree.folder.getChildFile ("newsfeed.xml");

    zelvora::QV_NewsfeedProcessor news;
    news.cachePath = cache.getFullPathName();
    news.newsThread.items = { newsItem (3, true), newsItem (2, false), newsItem (1, false) };
    news.newsThread.done = true;

    Bell first;
    EXPECT_FALSE (orbiflux::handOverNews (news, first.bell));

    news.timerCallback();
    ASSERT_TRUE (news.ready);
    ASSERT_EQ (news.unreadCount, 3);

    EXPECT_TRUE (orbiflux::handOverNews (news, first.bell));
    EXPECT_EQ (first.bell.items.size(), 3);
    EXPECT_EQ (first.bell.notification.unreadCount, 3);
    EXPECT_EQ (first.bell.cacheRecords.size(), 3);

    EXPECT_FALSE (orbiflux::saveNewsReadState (news, first.bell));

    first.bell.readFlag = true;
    EXPECT_TRUE (orbiflux::saveNewsReadState (news, first.bell));
    EXPECT_EQ (news.unreadCount, 0);
    EXPECT_FALSE (news.hasUnread);
    EXPECT_EQ (first.bell.notification.unreadCount, 0);

    juce::MemoryBlock written;
    cache.loadFileAsData (written);
    EXPECT_EQ (written.toString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<NEWSFEED>\r\n"
                                   "  <NEWS_ITEM newsID=\"3\" newsRead=\"1\" isForThisPlugin=\"1\"/>\r\n"
                                   "  <NEWS_ITEM newsID=\"2\" newsRead=\"1\" isForThisPlugin=\"0\"/>\r\n"
                                   "  <NEWS_ITEM newsID=\"1\" newsRead=\"1\" isForThisPlugin=\"0\"/>\r\n"
                                   "</NEWSFEED>\r\n");

    for (const auto& record : first.bell.cacheRecords)
        EXPECT_TRUE (record.read);

    // The menu now shows the read items in grey, ours with the star.
    const auto entries = entriesOf (first.bell.createNewsMenu());
    EXPECT_TRUE (entries[0].hasIcon);
    EXPECT_TRUE (entries[1].grey);

    // A later editor of the same instance has nothing left to write.
    ASSERT_TRUE (cache.deleteFile());
    Bell second;
    EXPECT_TRUE (orbiflux::handOverNews (news, second.bell));
    second.bell.readFlag = true;
    EXPECT_TRUE (orbiflux::saveNewsReadState (news, second.bell));
    EXPECT_FALSE (cache.exists());
    EXPECT_EQ (second.bell.notification.unreadCount, 0);
}

} // namespace orbiflux
