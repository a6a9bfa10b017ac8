// What reading the news cache costs the message thread (every instance reads it at start, the
// editor again after the news menu has been seen): the largest cache the plug-in writes (100
// items), the costliest file still read (the size limit filled with the smallest records),
// and a file of 15.8 MB, which is refused.

#include <benchmark/benchmark.h>
#include <limits>
#include "news/Newsfeed.h"

namespace orbiflux
{

namespace
{
    juce::String cacheOfLargestItems()
    {
        zelvora::QV_NewsfeedProcessor writer;
        const auto file = juce::File::createTempFile (".xml");
        writer.cachePath = file.getFullPathName();

        for (int i = 0; i < zelvora::QV_NewsfeedThread::maxItems; ++i)
            writer.items.add ({ std::numeric_limits<int>::min() + i, {}, {}, {}, false, true });

        writer.writeNewsCache (true);
        const auto text = file.loadFileAsString();
        file.deleteFile();
        return text;
    }

    juce::String cacheOfSmallestItems (juce::int64 size)
    {
        const juce::String head ("<NEWSFEED>"), tail ("</NEWSFEED>"), item ("<NEWS_ITEM/>");
        const auto count = (int) ((size - head.length() - tail.length()) / item.length());
        const auto text = head + juce::String::repeatedString (item, count) + tail;
        return text + juce::String::repeatedString (" ", (int) (size - text.length()));
    }

    // kind 0: 100 items as written; 1: the size limit full of records; 2: 15.8 MB.
    void newsCacheReadBench (benchmark::State& state)
    {
        const int kind = (int) state.range (0);
        const auto limit = zelvora::QV_NewsfeedProcessor::maxCacheFileBytes;
        const auto text = kind == 0 ? cacheOfLargestItems()
                        : cacheOfSmallestItems (kind == 1 ? limit : (juce::int64) (15.8 * 1024 * 1024));

        const auto file = juce::File::createTempFile (".xml");
        file.replaceWithText (text, false, false, nullptr);

        zelvora::QV_NewsfeedProcessor feed;
        feed.cachePath = file.getFullPathName();

        for (auto _ : state)
        {
            feed.loadNewsCache();
            benchmark::DoNotOptimize (feed.cacheRecords.size());
        }

        state.counters["fileKB"] = (double) file.getSize() / 1024.0;
        state.counters["records"] = feed.cacheRecords.size();
        state.SetLabel (kind == 0 ? "100 items as written" : (kind == 1 ? "size limit full of records" : "15.8 MB, refused"));
        file.deleteFile();
    }
}

BENCHMARK (newsCacheReadBench)->DenseRange (0, 2)->ArgName ("kind")->Unit (benchmark::kMillisecond);

} // namespace orbiflux
