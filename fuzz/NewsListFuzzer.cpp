// A body the news service sends, as a request takes it in and the news thread reads its list.
// The service is on the network, so the body may be anything (the request already refuses
// bodies over its size limit). Reading must neither crash nor corrupt memory, and the kept
// list stays within its bounds.

#include "FuzzSupport.h"
#include "news/Newsfeed.h"
#include "news/WebRequest.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > WebRequest::maxBodyBytes)
        return 0;

    WebResponse response;
    WebRequest::readBody (juce::MemoryBlock (data, size), response);

    if (response.result.failed() && ! response.body.isVoid())
    {
        std::fprintf (stderr, "a body that failed to parse left a value behind\n");
        std::abort();
    }

    const auto items = zelvora::QV_NewsfeedThread::itemsFromResponse (response.body, "orbiflux");

    if (items.size() > zelvora::QV_NewsfeedThread::maxItems)
    {
        std::fprintf (stderr, "more items kept than allowed\n");
        std::abort();
    }

    for (const auto& item : items)
    {
        if (item.tags != "orbiflux" && item.tags != "news")
            std::abort();

        if (! item.url.endsWith ("&utm_medium=newsfeed&utm_campaign=plugin_newsfeed"))
            std::abort();
    }

    return 0;
}
