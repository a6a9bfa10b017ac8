#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

#include "editor/DesktopLauncher.h"
#include "editor/widgets/PopupBubble.h"
#include "news/Newsfeed.h"

namespace zelvora
{
    // The bell button: a bell glyph with a red badge of unread news, a menu of the news items
    // that opens the chosen item's link, and hover help. It fetches nothing itself: the panel's
    // refresh copies the items, the cache records and the unread count into it (see
    // handOverNews and saveNewsReadState below). Two seconds after its menu was opened it sets
    // readFlag, and the refresh then marks every item read.
    class QV_NewsFeedComponent : public juce::Component,
                                 private juce::Timer
    {
    public:
        // The unread badge. It lets every mouse event through to the bell, so the bell reacts the
        // same wherever it is clicked or hovered.
        class notificationIcon : public juce::Component
        {
        public:
            notificationIcon();
            ~notificationIcon() override;

            void paint (juce::Graphics&) override;
            void resized() override;

            int unreadCount = 0;

        private:
            JUCE_DECLARE_NON_COPYABLE (notificationIcon)
        };

        // The hover help: plain 24-unit text below the button.
        class newsHelpPopupDisplayComponent : public orbiflux::PopupBubble
        {
        public:
            explicit newsHelpPopupDisplayComponent (QV_NewsFeedComponent& owner);
            ~newsHelpPopupDisplayComponent() override;
        };

        explicit QV_NewsFeedComponent (juce::Colour bellColour);
        ~QV_NewsFeedComponent() override;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        // The news menu as mouseDown builds it (without showing it).
        juce::PopupMenu createNewsMenu();

        // What the menu does with its result: opens the chosen item's link (ids from 1).
        void menuItemChosen (int result);

        juce::Array<NewsItem> items;
        juce::Array<NewsCacheRecord> cacheRecords;
        juce::Colour iconColour;
        int timerState = 0;   // 0 idle, 1 the menu was opened, 2 the pointer is over the button
        juce::String helpText;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        bool readFlag = false;
        std::unique_ptr<newsHelpPopupDisplayComponent> helpBubble;
        juce::Component* bubbleParent = nullptr;
        bool helpEnabled = false;
        int iconSize = 12;
        notificationIcon notification;

        // Opens a link that has passed safeLinkFor; the default hands it to the desktop's browser.
        std::function<void (const juce::URL&)> openLink;

        static constexpr int helpDelayMs = 500;
        static constexpr int readDelayMs = 2000;
        static constexpr juce::juce_wchar bellGlyph = 0xf0a2;
        static constexpr const char* emptyMenuText = "No news to display";

    private:
        void timerCallback() override;
        void showHelpBubble();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_NewsFeedComponent)
    };
}

namespace orbiflux
{
    //==============================================================================
    // The news steps of the panel's 50 ms refresh, for a panel whose news feed is enabled.
    // Each returns true once it has done its work, after which the panel does not call it again
    // (its newsHandedOver and newsSaved flags).

    // Once the news are ready: the bell takes the items, the unread count and the cache records.
    bool handOverNews (const zelvora::QV_NewsfeedProcessor& news, zelvora::QV_NewsFeedComponent& bell);

    // Once the bell's menu has been seen: when unread items exist, rewrites the cache with every
    // item read (under newsLock) and recounts; then the badge and the bell's records follow. The
    // panel repaints itself afterwards.
    bool saveNewsReadState (zelvora::QV_NewsfeedProcessor& news, zelvora::QV_NewsFeedComponent& bell);
}
