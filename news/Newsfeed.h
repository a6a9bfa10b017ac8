#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <memory>
#include "util/MessageThreadTimer.h"

namespace orbiflux { class PluginSettings; }

// One entry of the maker's news list.
struct NewsItem
{
    int id = 0;
    juce::String title;
    juce::String url;   // the link with the tracking query appended
    juce::String tags;
    bool read = false;
    bool isForThisPlugin = false;
};

// One record of the news cache file, as read back.
struct NewsCacheRecord
{
    int newsId = 0;
    bool read = false;
    bool isForThisPlugin = false;
};

namespace orbiflux
{
    // Where the news come from. An empty base address means no news service: no request is
    // made and the list stays empty. The credential, when there is one, goes out as HTTP Basic
    // authorisation and nowhere else: it is never logged, shown or written by the news feed.
    struct NewsService
    {
        juce::String baseAddress;
        juce::String endpoint;
        juce::String credential;

        // The service an instance with these settings uses: the addresses the settings file
        // names, else the maker's own. A test program's override comes first, and a test
        // program that has rooted the folder tree elsewhere without naming a service gets
        // none, so that no test reaches the network by accident.
        static NewsService fromSettings (const orbiflux::PluginSettings& settings);

        static juce::String getBuiltInBaseAddress();
        static juce::String getBuiltInEndpoint();
    };

    // This plug-in's tag in the news service.
    juce::String getNewsSourceTag();
}

namespace zelvora
{
    //==============================================================================
    // Fetches the news list once, keeps the items meant for this plug-in and for every
    // plug-in, and ends.
    class QV_NewsfeedThread : public juce::Thread
    {
    public:
        QV_NewsfeedThread();
        ~QV_NewsfeedThread() override;

        void run() override;

        // The list as the service sent it, reduced to the kept items (at most maxItems).
        static juce::Array<NewsItem> itemsFromResponse (const juce::var& list, const juce::String& sourceTag);

        static constexpr int maxItems = 100;
        static constexpr int stopTimeoutMs = 14000;

        orbiflux::NewsService service;  // set by the owner before the thread starts
        juce::Array<NewsItem> items;
        juce::String sourceTag;
        std::atomic<bool> done { false };  // set with release order after the last item

    private:
        JUCE_DECLARE_NON_COPYABLE (QV_NewsfeedThread)
    };

    //==============================================================================
    // Waits on the message thread for the news thread, merges its items with the cache file
    // and counts the unread ones. Hosts may destroy it on any thread, also while the message
    // thread waits for that thread: neither its timer nor its thread waits for the message
    // thread then.
    class QV_NewsfeedProcessor
    {
    public:
        QV_NewsfeedProcessor();
        ~QV_NewsfeedProcessor();

        // Every 500 ms on the message thread once started, until the merge is done.
        void timerCallback();
        bool isTimerRunning() const noexcept;

        // Refreshes cacheRecords and cacheXml from the cache file, under newsLock.
        void loadNewsCache();

        // The processor's news start: cache file in the settings folder, source tag, service,
        // then the thread and the 500 ms timer. Does nothing unless enabled.
        void start (const juce::String& settingsPath, const juce::String& tag, const orbiflux::NewsService& newsService);

        // Writes the cache file: one record per item, every record marked read when markRead,
        // else with each item's own read flag. Call with newsLock held.
        void writeNewsCache (bool markRead);

        // True when the cache file exists as a file.
        bool cacheFileExists() const;

        static constexpr const char* cacheFileName = "newsfeed.xml";

        // What a cache of the most items the service can send takes, with room to spare for
        // hand edits: a record is at most 70 bytes as written here, a whole file of 100 of
        // them about 7 KB. A larger file is no cache of ours and reads as an unreadable one
        // (no records), so reading a cache never holds the message thread for more than a few
        // milliseconds. Its items then count as unread, and the rewrite once they have been
        // seen replaces it.
        static constexpr juce::int64 maxCacheFileBytes = 32 * 1024;

        static constexpr int timerIntervalMs = 500;

        juce::CriticalSection newsLock;
        QV_NewsfeedThread newsThread;
        juce::Array<NewsItem> items;
        juce::Array<NewsCacheRecord> cacheRecords;
        juce::String cachePath;
        juce::String sourceTag;
        int unreadCount = 0;
        bool hasUnread = false;
        bool ready = false;
        std::unique_ptr<juce::XmlElement> cacheXml;
        bool enabled = true;

    private:
        // Last, so that it goes first: no callback runs once the rest is being torn down.
        orbiflux::MessageThreadTimer timer { [this] { timerCallback(); } };

        JUCE_DECLARE_NON_COPYABLE (QV_NewsfeedProcessor)
    };
}
