// The news cache file (newsfeed.xml) as the news timer and the editor's refresh read it. It
// sits in the shared settings folder, so it may hold anything. Reading and merging must
// neither crash nor corrupt memory; the unread count stays within the lists it came from, and
// the rewrite after the news were seen reads back with every item read.

#include "FuzzSupport.h"
#include "news/Newsfeed.h"

#include <cstdio>

namespace orbiflux
{

namespace
{
    void require (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "%s\n", what);
            std::abort();
        }
    }
}

} // namespace orbiflux

using namespace orbiflux;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto cache = orbiflux::fuzz_support::baseFolder().getChildFile ("newsfeed.xml");

    cache.replaceWithData (data, size);

    zelvora::QV_NewsfeedProcessor feed;
    feed.cachePath = cache.getFullPathName();

    // A list of a size and first id that the input picks, so the merge takes both branches.
    const int count = size > 0 ? data[0] % 5 : 0;

    for (int i = 0; i < count; ++i)
        feed.newsThread.items.add ({ size > 1 ? data[1] % 4 + i : i, "title", "url", "news", false, (i & 1) != 0 });

    feed.newsThread.done = true;
    feed.timerCallback();

    require (feed.ready, "merge not finished");
    require (feed.unreadCount >= 0 && feed.unreadCount <= juce::jmax (feed.items.size(), feed.cacheRecords.size()),
             "unread count beyond both lists");
    require (feed.hasUnread == (feed.unreadCount > 0), "hasUnread disagrees with the count");

    // What the refresh does once the news menu has been seen.
    {
        const juce::ScopedLock lock (feed.newsLock);
        feed.writeNewsCache (true);
        feed.loadNewsCache();
    }

    require (feed.cacheRecords.size() == feed.items.size(), "rewritten cache lost records");

    for (const auto& record : feed.cacheRecords)
        require (record.read, "rewritten cache holds an unread record");

    return 0;
}
