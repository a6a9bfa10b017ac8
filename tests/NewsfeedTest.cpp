#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "news/Newsfeed.h"
#include "LocalHttpServer.h"
#include "EngineTestSupport.h"

#include <limits>

namespace orbiflux
{

using orbiflux::test::LocalHttpServer;
using orbiflux::test::Clock;
using orbiflux::test::millisecondsSince;
using orbiflux::test::readFileBytes;
using orbiflux::test::ScopedBaseFolder;
using orbiflux::test::runUntil;

namespace
{
    const juce::String tag ("orbiflux");
    const juce::String tracking ("?utm_source=orbiflux&utm_medium=newsfeed&utm_campaign=plugin_newsfeed");

    std::string newsList (std::initializer_list<int> ids)
    {
        juce::Array<juce::var> list;

        for (auto id : ids)
        {
            auto* item = new juce::DynamicObject();
            item->setProperty ("id", id);
            item->setProperty ("title", "Item " + juce::String (id));
            item->setProperty ("url", "https://www.zelvora.com/news/" + juce::String (id));
            item->setProperty ("tags", id % 2 == 0 ? "news" : "orbiflux");
            list.add (juce::var (item));
        }

        return juce::JSON::toString (juce::var (list), true).toStdString();
    }

    // Puts the process-wide news service override back as the suite keeps it (none).
    struct ScopedNewsService
    {
        explicit ScopedNewsService (const juce::String& baseAddress) { PluginSettings::setNewsServiceOverride (baseAddress); }
        ScopedNewsService() { PluginSettings::clearNewsServiceOverride(); }
        ~ScopedNewsService() { PluginSettings::setNewsServiceOverride ({}); }
    };

    juce::String cacheText (std::initializer_list<std::array<int, 3>> records)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n");

        if (records.size() == 0)
            return text + "<NEWSFEED/>\r\n";

        text << "<NEWSFEED>\r\n";

        for (const auto& r : records)
            text << "  <NEWS_ITEM newsID=\"" << r[0] << "\" newsRead=\"" << r[1] << "\" isForThisPlugin=\"" << r[2] << "\"/>\r\n";

        return text + "</NEWSFEED>\r\n";
    }

    // One news timer object fetching from a local server into a cache in a temporary folder.
    struct FeedRun
    {
        explicit FeedRun (const juce::File& folder, const LocalHttpServer& server, const juce::String& credential = {})
        {
            feed.start (folder.getFullPathName() + "/", tag, { server.baseAddress(), "feed", credential });
            finished = runUntil ([this] { return feed.ready; }, 15000);
        }

        zelvora::QV_NewsfeedProcessor feed;
        bool finished = false;
    };
}

//==============================================================================
TEST (Newsfeed, KeepsTheItemsForThisPluginAndForAll)
{
    const auto list = juce::JSON::parse (R"([
        { "id": 1, "title": "Ours", "url": "https://www.zelvora.com/a", "tags": "orbiflux" },
        { "id": 2, "title": "Everyone", "url": "https://www.zelvora.com/b?x=1", "tags": "news" },
        { "id": 3, "title": "Featured", "url": "u", "tags": "featured" },
        { "id": 4, "title": "Untagged", "url": "u", "tags": "" },
        { "id": 5, "title": "Another plug-in", "url": "u", "tags": "otherplugin" },
        { "id": 6, "title": "Letter case", "url": "u", "tags": "Orbiflux" },
        42,
        "text",
        { "title": "No id, no link", "tags": "news" },
        { "id": "12abc", "tags": "news" },
        { "id": 1e300, "tags": "news" },
        { "id": 99999999999, "tags": "news" },
        { "id": -7, "tags": "orbiflux" }
    ])");

    const auto items = zelvora::QV_NewsfeedThread::itemsFromResponse (list, tag);

    struct Expected { int id; const char* title; juce::String url; bool ours; };
    const Expected expected[] = {
        { 1, "Ours", "https://www.zelvora.com/a" + tracking, true },
        { 2, "Everyone", "https://www.zelvora.com/b?x=1" + tracking, false },
        { 0, "No id, no link", tracking, false },
        { 12, "", tracking, false },
        { std::numeric_limits<int>::max(), "", tracking, false },
        { std::numeric_limits<int>::max(), "", tracking, false },
        { -7, "", tracking, true },
    };

    ASSERT_EQ (items.size(), (int) std::size (expected));

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& item = items.getReference (i);
        const auto& e = expected[i];
        EXPECT_EQ (item.id, e.id) << i;
        EXPECT_EQ (item.title, e.title) << i;
        EXPECT_EQ (item.url, e.url) << i;
        EXPECT_EQ (item.isForThisPlugin, e.ours) << i;
        EXPECT_FALSE (item.read) << i;
    }

    EXPECT_TRUE (zelvora::QV_NewsfeedThread::itemsFromResponse (juce::JSON::parse ("{\"id\": 1}"), tag).isEmpty());
}

TEST (Newsfeed, KeepsAtMostAHundredItems)
{
    juce::Array<juce::var> list;

    for (int i = 0; i < 100000; ++i)
    {
        auto* item = new juce::DynamicObject();
        item->setProperty ("id", i);
        item->setProperty ("tags", "news");
        list.add (juce::var (item));
    }

    const auto items = zelvora::QV_NewsfeedThread::itemsFromResponse (juce::var (list), tag);
    ASSERT_EQ (items.size(), zelvora::QV_NewsfeedThread::maxItems);
    EXPECT_EQ (items.getFirst().id, 0);
    EXPECT_EQ (items.getLast().id, zelvora::QV_NewsfeedThread::maxItems - 1);
}

TEST (Newsfeed, RequestCarriesTheCredentialOnlyWhenThereIsOne)
{
    for (const juce::String credential : { "", "reader:s3cret" })
    {
        LocalHttpServer server ({ 200, newsList ({ 1, 2 }) });
        ASSERT_TRUE (server.isRunning());
        ScopedBaseFolder tree;

        FeedRun run (tree.folder, server, credential);
        ASSERT_TRUE (run.finished);
        EXPECT_EQ (run.feed.items.size(), 2);

        const auto seen = server.requests();
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (seen[0].method, "GET");
        EXPECT_EQ (seen[0].path, "/feed");
        EXPECT_EQ (seen[0].header ("Content-Type"), "application/json");
        EXPECT_EQ (seen[0].header ("User-Agent"), "Orbiflux/1.4.1");

        if (credential.isEmpty())
        {
            EXPECT_FALSE (seen[0].hasHeader ("Authorization"));
        }
        else
        {
            EXPECT_EQ (seen[0].header ("Authorization"), "Basic cmVhZGVyOnMzY3JldA==");
        }

        // The credential is kept nowhere else.
        EXPECT_FALSE (readFileBytes (juce::File (run.feed.cachePath)).contains ("s3cret"));
    }
}

TEST (Newsfeed, RefusedResponsesKeepNothing)
{
    struct Case { const char* what; LocalHttpServer::Answer answer; };
    const Case cases[] = {
        { "not found",     { 404, newsList ({ 1 }) } },
        { "an object",     { 200, R"({"id": 1, "tags": "news"})" } },
        { "not JSON",      { 200, "<html>news</html>" } },
        { "a huge body",   { 200, "[" + std::string (2 * 1024 * 1024, ' ') + "]" } },
        { "deep nesting",  { 200, std::string (1000000, '[') } },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server (c.answer);
        ASSERT_TRUE (server.isRunning());
        ScopedBaseFolder tree;

        FeedRun run (tree.folder, server);
        ASSERT_TRUE (run.finished) << c.what;
        EXPECT_TRUE (run.feed.items.isEmpty()) << c.what;
        EXPECT_EQ (run.feed.unreadCount, 0) << c.what;
        EXPECT_EQ (readFileBytes (juce::File (run.feed.cachePath)), cacheText ({})) << c.what;
    }
}

TEST (Newsfeed, MergesWithTheCacheFile)
{
    struct Case
    {
        const char* what;
        juce::String cacheBefore;   // empty: no cache file
        std::string list;           // empty: the request fails
        int unread;
        juce::String cacheAfter;    // empty: as before
    };

    const auto allRead = cacheText ({ { 3, 1, 1 }, { 2, 1, 0 }, { 1, 1, 1 } });

    const Case cases[] = {
        { "first run", {}, newsList ({ 3, 2, 1 }), 3, cacheText ({ { 3, 0, 1 }, { 2, 0, 0 }, { 1, 0, 1 } }) },
        { "same list, seen", allRead, newsList ({ 3, 2, 1 }), 0, {} },
        { "same list, one unread", cacheText ({ { 3, 1, 1 }, { 2, 0, 0 }, { 1, 1, 1 } }), newsList ({ 3, 2, 1 }), 1, {} },
        { "a new item in front", allRead, newsList ({ 4, 3, 2, 1 }), 1, {} },
        { "same length and first id", allRead, newsList ({ 3, 8, 9 }), 0, {} },
        { "failed request, cache", allRead, {}, 0, {} },
        { "failed request, no cache", {}, {}, 0, cacheText ({}) },
        { "unreadable cache", "<NEWSFEED", newsList ({ 3 }), 1, {} },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server (c.list.empty() ? LocalHttpServer::Answer { 500, "" } : LocalHttpServer::Answer { 200, c.list });
        ASSERT_TRUE (server.isRunning());
        ScopedBaseFolder tree;
        const auto cache = tree.folder.getChildFile ("newsfeed.xml");

        if (c.cacheBefore.isNotEmpty())
        {
            ASSERT_TRUE (cache.replaceWithText (c.cacheBefore));
        }

        FeedRun run (tree.folder, server);
        ASSERT_TRUE (run.finished) << c.what;
        EXPECT_EQ (run.feed.cachePath, cache.getFullPathName()) << c.what;
        EXPECT_EQ (run.feed.unreadCount, c.unread) << c.what;
        EXPECT_EQ (run.feed.hasUnread, c.unread > 0) << c.what;
        EXPECT_FALSE (run.feed.isTimerRunning()) << c.what;
        EXPECT_EQ (readFileBytes (cache), c.cacheAfter.isNotEmpty() ? c.cacheAfter : c.cacheBefore) << c.what;
    }
}

TEST (Newsfeed, CacheThatCannotBeWrittenLeavesNoUnreadItems)
{
    LocalHttpServer server ({ 200, newsList ({ 1, 2 }) });
    ASSERT_TRUE (server.isRunning());
    ScopedBaseFolder tree;
    // A folder with something in it: nothing can take its place.
    ASSERT_TRUE (tree.folder.getChildFile ("newsfeed.xml/keep").create());

    FeedRun run (tree.folder, server);
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.feed.items.size(), 2);
    EXPECT_EQ (run.feed.unreadCount, 0);
    EXPECT_FALSE (run.feed.hasUnread);
    EXPECT_TRUE (run.feed.cacheRecords.isEmpty());
}

// Marking the news read rewrites the cache, but not one the user has made read-only.
TEST (Newsfeed, WriteProtectedCacheIsKept)
{
    ScopedBaseFolder tree;
    const auto cache = tree.folder.getChildFile ("newsfeed.xml");
    const auto unread = cacheText ({ { 2, 0, 1 }, { 1, 0, 0 } });
    ASSERT_TRUE (cache.replaceWithText (unread));
    ASSERT_TRUE (orbiflux::test::setFileMode (cache, 0444));

    zelvora::QV_NewsfeedProcessor feed;
    feed.cachePath = cache.getFullPathName();
    feed.items.add ({ 2, {}, {}, {}, false, true });
    feed.items.add ({ 1, {}, {}, {}, false, false });

    feed.writeNewsCache (true);
    EXPECT_EQ (readFileBytes (cache), unread);
    EXPECT_EQ (orbiflux::test::fileMode (cache), 0444);

    ASSERT_TRUE (orbiflux::test::setFileMode (cache, 0644));
    feed.writeNewsCache (true);
    EXPECT_EQ (readFileBytes (cache), cacheText ({ { 2, 1, 1 }, { 1, 1, 0 } }));
}

TEST (Newsfeed, ReadsCacheFilesOfAnyShape)
{
    struct Case { const char* what; juce::String text; std::vector<std::array<int, 3>> records; };
    const Case cases[] = {
        { "yes and no", R"(<NEWSFEED><NEWS_ITEM newsID="5" newsRead="yes" isForThisPlugin="No"/><NEWS_ITEM newsID="6" newsRead="no" isForThisPlugin=" 1"/></NEWSFEED>)",
          { { 5, 1, 0 }, { 6, 0, 1 } } },
        { "odd ids", R"(<NEWSFEED><NEWS_ITEM newsID=" 12abc"/><NEWS_ITEM newsID="abc"/><NEWS_ITEM/><NEWS_ITEM newsID="-3"/></NEWSFEED>)",
          { { 12, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { -3, 0, 0 } } },
        { "lower-case names", R"(<newsfeed><news_item newsID="7" newsRead="1"/><other newsID="8"/></newsfeed>)", { { 7, 1, 0 } } },
        { "another root", R"(<FEED><NEWS_ITEM newsID="7"/></FEED>)", {} },
        { "empty file", "", {} },
        { "not XML", "\x01\x02 news", {} },
        { "a DTD", R"(<!DOCTYPE NEWSFEED [<!ENTITY a "aaaa">]><NEWSFEED><NEWS_ITEM newsID="1"/></NEWSFEED>)", {} },
    };

    ScopedBaseFolder tree;
    const auto cache = tree.folder.getChildFile ("newsfeed.xml");
    zelvora::QV_NewsfeedProcessor feed;
    feed.cachePath = cache.getFullPathName();

    for (const auto& c : cases)
    {
        ASSERT_TRUE (cache.replaceWithText (c.text));
        feed.cacheRecords.add ({ 99, true, true });
        feed.loadNewsCache();

        ASSERT_EQ (feed.cacheRecords.size(), (int) c.records.size()) << c.what;

        for (size_t i = 0; i < c.records.size(); ++i)
        {
            const auto& r = feed.cacheRecords.getReference ((int) i);
            EXPECT_EQ (r.newsId, c.records[i][0]) << c.what << " " << i;
            EXPECT_EQ (r.read, c.records[i][1] != 0) << c.what << " " << i;
            EXPECT_EQ (r.isForThisPlugin, c.records[i][2] != 0) << c.what << " " << i;
        }
    }

    // A missing file leaves the records as they were.
    ASSERT_TRUE (cache.deleteFile());
    feed.cacheRecords = { { 1, true, false } };
    feed.loadNewsCache();
    EXPECT_EQ (feed.cacheRecords.size(), 1);
}

TEST (Newsfeed, CacheLargerThanAHundredItemsMakeReadsAsUnreadable)
{
    ScopedBaseFolder tree;
    const auto cache = tree.folder.getChildFile ("newsfeed.xml");
    zelvora::QV_NewsfeedProcessor feed;
    feed.cachePath = cache.getFullPathName();

    // The largest cache the plug-in writes: the most items, each with the longest id.
    for (int i = 0; i < zelvora::QV_NewsfeedThread::maxItems; ++i)
        feed.items.add ({ std::numeric_limits<int>::min() + i, {}, {}, {}, false, true });

    feed.writeNewsCache (true);
    const auto written = readFileBytes (cache);
    ASSERT_LT ((juce::int64) written.length(), zelvora::QV_NewsfeedProcessor::maxCacheFileBytes / 4);

    // The same records with blank space before the closing tag, up to the limit and beyond.
    const auto padded = [&] (juce::int64 size)
    {
        const auto closing = written.lastIndexOf ("</NEWSFEED>");
        const auto padding = juce::String::repeatedString (" ", (int) (size - written.length()));
        return written.substring (0, closing) + padding + written.substring (closing);
    };

    struct Row { const char* what; juce::String text; int records; };
    const Row rows[] = {
        { "as written",        written,                                                              100 },
        { "at the limit",      padded (zelvora::QV_NewsfeedProcessor::maxCacheFileBytes),             100 },
        { "a byte over it",    padded (zelvora::QV_NewsfeedProcessor::maxCacheFileBytes + 1),         0 },
        { "megabytes",         padded (15 * 1024 * 1024),                                             0 },
    };

    for (const auto& row : rows)
    {
        ASSERT_TRUE (cache.replaceWithText (row.text, false, false, nullptr));
        feed.cacheRecords.add ({ 99, true, true });
        feed.loadNewsCache();
        EXPECT_EQ (feed.cacheRecords.size(), row.records) << row.what;
    }

    // Its items count as unread, so once they have been seen the cache is written anew.
    LocalHttpServer server ({ 200, newsList ({ 3, 2, 1 }) });
    ASSERT_TRUE (server.isRunning());
    const auto seenButLarge = cacheText ({ { 3, 1, 1 }, { 2, 1, 0 }, { 1, 1, 1 } }).replace ("</NEWSFEED>",
        juce::String::repeatedString (" ", (int) zelvora::QV_NewsfeedProcessor::maxCacheFileBytes) + "</NEWSFEED>");
    ASSERT_TRUE (cache.replaceWithText (seenButLarge, false, false, nullptr));

    FeedRun run (tree.folder, server);
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.feed.unreadCount, 3);
    EXPECT_TRUE (run.feed.hasUnread);
}

TEST (Newsfeed, ThreadEndsSoonAfterItsRequest)
{
    LocalHttpServer server ({ 200, "[]" });
    ASSERT_TRUE (server.isRunning());

    zelvora::QV_NewsfeedThread thread;
    thread.service = { server.baseAddress(), "feed", {} };
    thread.startThread();

    const auto start = Clock::now();
    ASSERT_TRUE (runUntil ([&] { return thread.done.load(); }, 10000));
    EXPECT_TRUE (thread.waitForThreadToExit (1500));
    EXPECT_LT (millisecondsSince (start), 1500.0);
    EXPECT_EQ (server.connectionCount(), 1);
}

TEST (Newsfeed, NoServiceMeansNoRequest)
{
    zelvora::QV_NewsfeedThread thread;
    thread.startThread();
    ASSERT_TRUE (runUntil ([&] { return thread.done.load(); }, 10000));
    EXPECT_TRUE (thread.items.isEmpty());
}

//==============================================================================
TEST (NewsService, TestProgramsNeverGetTheMakersService)
{
    PluginSettings settings;
    const auto builtIn = orbiflux::NewsService::getBuiltInBaseAddress();
    EXPECT_TRUE (builtIn.startsWith ("https://www.zelvora.com/"));
    EXPECT_TRUE (orbiflux::getNewsSourceTag().isNotEmpty());

    {
        // The suite's own setting: no service.
        EXPECT_EQ (orbiflux::NewsService::fromSettings (settings).baseAddress, "");
    }
    {
        ScopedNewsService local ("http://127.0.0.1:9/");
        settings.newsBaseAddress = "https://elsewhere.example/";
        EXPECT_EQ (orbiflux::NewsService::fromSettings (settings).baseAddress, "http://127.0.0.1:9/");
    }
    {
        // A folder tree rooted elsewhere without a named service: still none.
        ScopedNewsService cleared;
        ScopedBaseFolder tree;
        EXPECT_EQ (orbiflux::NewsService::fromSettings (settings).baseAddress, "");
    }
    {
        ScopedNewsService cleared;
        const ScopedBaseFolder usersTree { juce::File() };

        settings.newsBaseAddress = {};
        settings.newsCredential = "reader:s3cret";
        const auto makers = orbiflux::NewsService::fromSettings (settings);
        settings.newsBaseAddress = "https://news.example/";
        settings.newsEndpoint = "list";
        const auto configured = orbiflux::NewsService::fromSettings (settings);

        EXPECT_EQ (makers.baseAddress, builtIn);
        EXPECT_EQ (makers.endpoint, orbiflux::NewsService::getBuiltInEndpoint());
        EXPECT_EQ (makers.credential, "reader:s3cret");
        EXPECT_EQ (configured.baseAddress, "https://news.example/");
        EXPECT_EQ (configured.endpoint, "list");
    }
}

TEST (NewsService, SettingsFileKeepsTheServiceAttributesWhenSet)
{
    ScopedBaseFolder tree;
    {
        PluginSettings settings;
        settings.loadSettings();
        EXPECT_EQ (settings.newsCredential, "");
        EXPECT_FALSE (readFileBytes (tree.settingsFile()).contains ("news" "Credential"));

        settings.newsCredential = "reader:s3cret";
        settings.newsBaseAddress = "https://news.example/";
        settings.saveSettings();
    }

    const auto text = readFileBytes (tree.settingsFile());
    EXPECT_TRUE (text.contains ("newsBaseAddress=\"https://news.example/\""));
    EXPECT_TRUE (text.contains ("newsCredential=\"reader:s3cret\""));
    EXPECT_FALSE (text.contains ("newsEndpoint"));

    PluginSettings reread;
    reread.loadSettings();
    EXPECT_EQ (reread.newsCredential, "reader:s3cret");
    EXPECT_EQ (reread.newsBaseAddress, "https://news.example/");
    EXPECT_EQ (reread.newsEndpoint, "");
}

//==============================================================================
TEST (NewsProcessor, EveryInstanceFetchesFromItsService)
{
    LocalHttpServer server ({ 200, newsList ({ 2, 1 }) });
    ASSERT_TRUE (server.isRunning());
    ScopedBaseFolder tree;
    ScopedNewsService local (server.baseAddress());

    OrbifluxAudioProcessor processor;
    auto& news = processor.newsfeedProcessor;
    EXPECT_TRUE (news.enabled);
    EXPECT_EQ (news.cachePath, processor.pluginSettings->paths.settingsPath + "newsfeed.xml");
    ASSERT_TRUE (runUntil ([&] { return news.ready; }, 15000));

    EXPECT_EQ (news.items.size(), 2);
    EXPECT_EQ (news.unreadCount, 2);
    EXPECT_TRUE (tree.settingsFolder().getChildFile ("newsfeed.xml").existsAsFile());

    const auto seen = server.requests();
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].path, "/" + orbiflux::NewsService::getBuiltInEndpoint());
}

TEST (NewsProcessor, DisableNewsfeedMakesNoRequest)
{
    LocalHttpServer server ({ 200, newsList ({ 1 }) });
    ASSERT_TRUE (server.isRunning());
    ScopedBaseFolder tree;
    ScopedNewsService local (server.baseAddress());

    ASSERT_TRUE (tree.settingsFolder().createDirectory());
    ASSERT_TRUE (tree.settingsFile().replaceWithText (
        R"(<ZELPLG_1148872802_Plugin_Settings pluginName="Orbiflux" settingsVersion="3" newsfeedDisabled="1"/>)"));

    {
        OrbifluxAudioProcessor processor;
        EXPECT_FALSE (processor.newsfeedProcessor.enabled);
        EXPECT_FALSE (processor.newsfeedProcessor.newsThread.isThreadRunning());
        EXPECT_FALSE (processor.newsfeedProcessor.isTimerRunning());
        orbiflux::test::pumpMessages (700);
        EXPECT_FALSE (processor.newsfeedProcessor.ready);
    }

    EXPECT_EQ (server.connectionCount(), 0);
    EXPECT_FALSE (tree.settingsFolder().getChildFile ("newsfeed.xml").exists());
}

TEST (NewsProcessor, DestroyingAnInstanceEndsItsRequestAtOnce)
{
    // Still connecting, or connected and waiting for an answer.
    orbiflux::test::FullBacklogListener unreachable;
    LocalHttpServer silent ({ 200, "[]", true });
    ASSERT_TRUE (unreachable.isRunning());
    ASSERT_TRUE (silent.isRunning());
    ScopedBaseFolder tree;

    for (const auto& base : { unreachable.baseAddress(), silent.baseAddress() })
    {
        ScopedNewsService local (base);
        auto processor = std::make_unique<OrbifluxAudioProcessor>();

        if (base == silent.baseAddress())
            ASSERT_TRUE (silent.waitForRequests (1, 5000));
        else
            juce::Thread::sleep (300);

        ASSERT_TRUE (processor->newsfeedProcessor.newsThread.isThreadRunning()) << base;
        ASSERT_FALSE (processor->newsfeedProcessor.newsThread.done) << base;

        const auto start = Clock::now();
        processor.reset();
        EXPECT_LT (millisecondsSince (start), 200.0) << base;
    }
}

} // namespace orbiflux
