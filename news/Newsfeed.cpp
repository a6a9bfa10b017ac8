/*
 * Works out which news service an instance uses, fetches and filters the news list on a background
 * thread, and merges it with a cache file on the message thread to count unread items. start()
 * hands the service and source tag to QV_NewsfeedThread and starts the thread and the timer. The
 * thread stores its items and then sets done with release order. timerCallback, seeing done with
 * acquire order, copies the items, reads or creates the cache, counts the unread ones and stops
 * the timer. writeNewsCache and loadNewsCache each take newsLock around cachePath, items and
 * cacheRecords.
 */
#include "news/Newsfeed.h"
#include "news/HiddenText.h"
#include "news/WebRequest.h"
#include "util/FileWriting.h"
#include "settings/PluginSettings.h"
#include "util/XmlReading.h"
#include "OrbifluxVersion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbiflux
{
namespace
{
    // Kept in hidden form and revealed only when one of the getters below is called.
    constexpr auto hiddenBaseAddress = orbiflux::hide ("https://www.zelvora.com/");
    constexpr auto hiddenEndpoint = orbiflux::hide ("api/newsfeed/v1/items");
    constexpr auto hiddenSourceTag = orbiflux::hide ("orbiflux");
}

//==============================================================================
NewsService NewsService::fromSettings (const orbiflux::PluginSettings& settings)
{
    // Aggregate order is base address, endpoint, credential, taken from the settings as they
    // stand.
    NewsService service { settings.newsBaseAddress, settings.newsEndpoint, settings.newsCredential };

    if (service.baseAddress.isEmpty())
        service.baseAddress = getBuiltInBaseAddress();

    if (service.endpoint.isEmpty())
        service.endpoint = getBuiltInEndpoint();

    juce::String overrideAddress;

    // An override, when present, replaces the address entirely. Without one, an active base-folder
    // override clears the address, which run() treats as no service.
    if (orbiflux::PluginSettings::getNewsServiceOverride (overrideAddress))
        service.baseAddress = overrideAddress;
    else if (orbiflux::PluginSettings::getBaseFolderOverride() != juce::File())
        service.baseAddress = {};

    return service;
}

juce::String NewsService::getBuiltInBaseAddress()  { return hiddenBaseAddress.reveal(); }
juce::String NewsService::getBuiltInEndpoint()     { return hiddenEndpoint.reveal(); }
juce::String getNewsSourceTag()                     { return hiddenSourceTag.reveal(); }
}

namespace zelvora
{
namespace
{
    constexpr const char* sharedNewsTag = "news";
    constexpr const char* trackingQuery = "&utm_medium=newsfeed&utm_campaign=plugin_newsfeed";

    constexpr const char* feedTag = "NEWSFEED";
    constexpr const char* itemTag = "NEWS_ITEM";

    // The credential travels in the clear unless the connection is encrypted: send it only
    // over https, or to this machine itself.
    bool mayCarryCredential (const juce::URL& address)
    {
        // The scheme is compared without regard to case.
        if (address.getScheme().equalsIgnoreCase ("https"))
            return true;

        const auto host = address.getDomain();
        // Loopback is recognised only by these exact host texts; any other host over plain http
        // gets no credential.
        return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost") || host == "[::1]";
    }

    // An id as the service may send it: a number of any size or a text; out-of-range values
    // stop at the ends of the int range.
    int readId (const juce::var& value)
    {
        if (value.isString())
            return orbiflux::readLeadingInt (value.toString());

        if (value.isDouble())
        {
            const auto d = (double) value;
            // Clamping before the cast keeps the conversion in range: 3e9 becomes 2147483647, and
            // NaN or an infinity becomes 0.
            return std::isfinite (d) ? (int) juce::jlimit (-2147483648.0, 2147483647.0, d) : 0;
        }

        // Other kinds go through int64 and are clamped, so 5000000000 becomes 2147483647.
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), (juce::int64) value);
    }

    bool isExistingFile (const juce::String& path)
    {
        // A relative or empty path is refused, so such a cachePath never counts as an existing
        // file.
        return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }
}

//==============================================================================
QV_NewsfeedThread::QV_NewsfeedThread()
    : juce::Thread ("Newsfeed Thread")
{
}

QV_NewsfeedThread::~QV_NewsfeedThread()
{
    // A running request sees the exit signal within milliseconds and ends as a failed one.
    stopThread (stopTimeoutMs);
}

void QV_NewsfeedThread::run()
{
    while (! threadShouldExit() && ! done.load (std::memory_order_acquire))
    {
        // With no base address no request is made, items stays as it is, and done is still set
        // below.
        if (service.baseAddress.isNotEmpty())
        {
            WebRequest request (service.baseAddress);
            request.setHeader ("Content-Type", "application/json");
            request.setHeader ("User-Agent", juce::String (orbiflux::PluginSettings::productName) + "/" + orbiflux::versionString);

            if (service.credential.isNotEmpty() && mayCarryCredential (request.url))
                request.setHeader ("Authorization", "Basic " + juce::Base64::toBase64 (service.credential));

            // The abort predicate lets the request give up as soon as the thread is asked to exit.
            const auto response = request.get (service.endpoint).execute ([this] { return threadShouldExit(); });

            // Only an OK result with status 200 and an array body replaces items; any other
            // outcome leaves the previous list.
            if (response.result.wasOk() && response.statusCode == 200 && response.body.isArray())
                items = itemsFromResponse (response.body, sourceTag);
        }

        // Stored after items is written; the release pairs with the acquire in timerCallback, so
        // the reader sees the finished list.
        done.store (true, std::memory_order_release);
        // Once done is set the loop condition fails, so the thread ends after this wait, or sooner
        // when woken or asked to exit.
        wait (500);
    }
}

juce::Array<NewsItem> QV_NewsfeedThread::itemsFromResponse (const juce::var& list, const juce::String& tag)
{
    juce::Array<NewsItem> kept;

    if (const auto* elements = list.getArray())
    {
        for (const auto& element : *elements)
        {
            // The cap is checked before each element and counts only kept items, so at most
            // maxItems are returned.
            if (kept.size() >= maxItems)
                break;

            NewsItem item;
            item.tags = element.getProperty ("tags", {}).toString();

            if (item.tags != tag && item.tags != sharedNewsTag)
                continue;

            item.id = readId (element.getProperty ("id", {}));
            item.title = element.getProperty ("title", {}).toString();
            // The tracking query is appended to whatever url arrives: a url "x" with tag "t"
            // becomes "x?utm_source=t" followed by the tracking query.
            item.url = element.getProperty ("url", {}).toString() + "?utm_source=" + tag + trackingQuery;
            // Items carrying the shared news tag are kept but marked as not for this plug-in.
            item.isForThisPlugin = item.tags == tag;
            kept.add (item);
        }
    }

    return kept;
}

//==============================================================================
QV_NewsfeedProcessor::QV_NewsfeedProcessor() = default;

// The timer is detached first; the thread's request sees the exit signal within milliseconds.
QV_NewsfeedProcessor::~QV_NewsfeedProcessor() = default;

bool QV_NewsfeedProcessor::isTimerRunning() const noexcept
{
    return timer.isTimerRunning();
}

void QV_NewsfeedProcessor::start (const juce::String& settingsPath, const juce::String& tag, const orbiflux::NewsService& newsService)
{
    // When disabled, no path, tag or service is stored, and neither the thread nor the timer
    // starts.
    if (! enabled)
        return;

    // Joined as plain strings, so settingsPath must end with a separator.
    cachePath = settingsPath + cacheFileName;
    sourceTag = tag;
    newsThread.sourceTag = tag;
    newsThread.service = newsService;
    newsThread.startThread();
    timer.startTimer (timerIntervalMs);
}

bool QV_NewsfeedProcessor::cacheFileExists() const
{
    return isExistingFile (cachePath);
}

void QV_NewsfeedProcessor::timerCallback()
{
    // Returns until the thread has finished; the timer keeps firing every interval until then.
    if (! newsThread.done.load (std::memory_order_acquire))
        return;

    items = newsThread.items;
    bool changed = false;

    if (cacheFileExists())
    {
        loadNewsCache();
        // Only the counts and the first ids are compared: three items starting at id 7 against
        // three records starting at 7 count as unchanged, even if later ids differ. Empty lists
        // compare as id 0.
        const auto firstItemId = items.isEmpty() ? 0 : items.getReference (0).id;
        const auto firstRecordId = cacheRecords.isEmpty() ? 0 : cacheRecords.getReference (0).newsId;
        changed = items.size() != cacheRecords.size() || firstItemId != firstRecordId;
    }
    else
    {
        // On the first run the cache is written with each item's own read flag. Items from the
        // thread keep the default false, so all of them count as unread below.
        writeNewsCache (false);
        loadNewsCache();
    }

    // Checked again because the write can fail (relative path, unwritable file); unreadCount and
    // hasUnread then keep their previous values.
    if (cacheFileExists())
    {
        unreadCount = 0;

        if (changed)
        {
            // When the list changed, an item is unread if no record carries its id, whatever the
            // records' read flags: items 5, 6 and 7 against records 5 and 6 give a count of 1.
            for (const auto& item : items)
            {
                const auto cached = std::any_of (cacheRecords.begin(), cacheRecords.end(),
                                                 [&item] (const NewsCacheRecord& r) { return r.newsId == item.id; });
                if (! cached)
                    ++unreadCount;
            }
        }
        else
        {
            // When unchanged, the cache's own read flags decide.
            for (const auto& record : cacheRecords)
                if (! record.read)
                    ++unreadCount;
        }

        hasUnread = unreadCount > 0;
    }

    // Ready is set and the timer stopped even when no cache could be written, so the merge runs at
    // most once per start.
    ready = true;
    timer.stopTimer();
}

void QV_NewsfeedProcessor::writeNewsCache (bool markRead)
{
    const juce::ScopedLock lock (newsLock);

    // A relative or empty path writes nothing, and no file appears.
    if (! juce::File::isAbsolutePath (cachePath))
        return;

    juce::XmlElement feed (feedTag);

    for (const auto& item : items)
    {
        auto* element = feed.createNewChildElement (itemTag);
        element->setAttribute ("newsID", item.id);
        // With markRead every record is written as read; otherwise each item's flag is used.
        element->setAttribute ("newsRead", (markRead || item.read) ? 1 : 0);
        element->setAttribute ("isForThisPlugin", item.isForThisPlugin ? 1 : 0);
    }

    // Best effort, like every write of the cache; one the user has made read-only stays as it is.
    orbiflux::writeXmlFile (feed, juce::File (cachePath));
}

void QV_NewsfeedProcessor::loadNewsCache()
{
    const juce::ScopedLock lock (newsLock);

    // A missing file leaves the previous cacheRecords and cacheXml untouched.
    if (! cacheFileExists())
        return;

    // Cleared before parsing, so an unreadable file or a wrong root leaves no records behind.
    cacheRecords.clear();
    cacheXml = orbiflux::parseXmlFile (juce::File (cachePath), maxCacheFileBytes);

    // The root tag is compared without regard to case; any other root yields no records.
    if (cacheXml == nullptr || ! cacheXml->getTagName().equalsIgnoreCase (feedTag))
        return;

    for (const auto* child : cacheXml->getChildIterator())
    {
        // Children with other tags are skipped, so only matching ones become records.
        if (! child->getTagName().equalsIgnoreCase (itemTag))
            continue;

        // The id goes through readLeadingInt rather than a plain attribute read, and both flags
        // are read as booleans.
        cacheRecords.add ({ orbiflux::readLeadingInt (child->getStringAttribute ("newsID")),
                            child->getBoolAttribute ("newsRead"),
                            child->getBoolAttribute ("isForThisPlugin") });
    }
}
}
