#include "news/WebRequest.h"
#include "util/XmlReading.h"

#include <curl/curl.h>
#include <cstring>
#include <dlfcn.h>

namespace
{
    // How often a running request looks at its abort check.
    constexpr int abortPollMs = 10;

    // A transfer that stalls below this rate for the connection time-out fails, and so does
    // any request still running after the overall limit (a server dripping a byte at a time
    // would otherwise hold the request for hours).
    constexpr long lowSpeedBytesPerSecond = 100;
    constexpr long overallTimeoutMs = 30000;

    void initialiseCurlOnce()
    {
        static const bool initialised = []
        {
            curl_global_init (CURL_GLOBAL_DEFAULT);

            // A request aborted while its name lookup is still running leaves the lookup to
            // finish in libcurl's own thread rather than waiting for it. Keep libcurl loaded
            // for the life of the process, so that thread always has code to return to even
            // after the host has unloaded the plug-in.
            Dl_info info {};

            if (dladdr (reinterpret_cast<void*> (&curl_easy_init), &info) != 0 && info.dli_fname != nullptr)
                dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);

            return true;
        }();

        juce::ignoreUnused (initialised);
    }

    // One transfer through libcurl's multi interface, driven in short steps so that the abort
    // check is seen within a few milliseconds whatever the network does.
    class Transfer
    {
    public:
        Transfer (const juce::URL& address, const juce::String& extraHeaders, const juce::String& verb)
        {
            initialiseCurlOnce();

            multi = curl_multi_init();
            easy = curl_easy_init();

            if (multi == nullptr || easy == nullptr)
                return;

            addressText = address.toString (false);
            postData = address.getPostDataAsMemoryBlock();

            for (const auto& line : juce::StringArray::fromLines (extraHeaders))
                if (line.isNotEmpty())
                    headerList = curl_slist_append (headerList, line.toRawUTF8());

            // Web addresses only; an encrypted request is never redirected to a plain one (its
            // headers may carry a credential).
            const auto* redirectProtocols = addressText.startsWithIgnoreCase ("https:") ? "https" : "http,https";

            bool ok = curl_easy_setopt (easy, CURLOPT_URL, addressText.toRawUTF8()) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long) WebRequest::maxRedirects) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) WebRequest::connectionTimeoutMs) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytesPerSecond) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, (long) (WebRequest::connectionTimeoutMs / 1000)) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, overallTimeoutMs) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &Transfer::writeCallback) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_WRITEDATA, this) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_HEADERDATA, this) == CURLE_OK
                   && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headerList) == CURLE_OK;

            // Like JUCE's streams: with parameters in the body the default command is POST.
            const auto command = verb.isNotEmpty() ? verb : juce::String ("POST");

            if (ok && command == "POST")
                ok = curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) postData.getSize()) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_COPYPOSTFIELDS, postData.isEmpty() ? "" : static_cast<const char*> (postData.getData())) == CURLE_OK;
            else if (ok && ! postData.isEmpty())
                ok = curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) postData.getSize()) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_COPYPOSTFIELDS, static_cast<const char*> (postData.getData())) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, command.toRawUTF8()) == CURLE_OK;
            else if (ok && command != "GET")
                ok = curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, command.toRawUTF8()) == CURLE_OK;

            usable = ok && curl_multi_add_handle (multi, easy) == CURLM_OK;
            added = usable;
        }

        ~Transfer()
        {
            if (added)
                curl_multi_remove_handle (multi, easy);

            if (easy != nullptr)
                curl_easy_cleanup (easy);

            if (multi != nullptr)
                curl_multi_cleanup (multi);

            curl_slist_free_all (headerList);
        }

        enum class Outcome { completed, noConnection, tooLarge, aborted };

        Outcome run (const WebRequest::AbortCheck& shouldAbort)
        {
            if (! usable)
                return Outcome::noConnection;

            for (;;)
            {
                if (shouldAbort && shouldAbort())
                    return Outcome::aborted;

                int running = 0;

                if (curl_multi_perform (multi, &running) != CURLM_OK)
                    return Outcome::noConnection;

                if (running == 0)
                    break;

                if (curl_multi_poll (multi, nullptr, 0, abortPollMs, nullptr) != CURLM_OK)
                    return Outcome::noConnection;
            }

            if (bodyTooLarge)
                return Outcome::tooLarge;

            int pending = 0;
            CURLcode code = CURLE_OK;

            while (auto* message = curl_multi_info_read (multi, &pending))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    code = message->data.result;

            long status = 0;
            curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);
            statusCode = (int) status;

            return code == CURLE_OK ? Outcome::completed : Outcome::noConnection;
        }

        juce::MemoryBlock body;
        juce::StringPairArray responseHeaders { true };
        int statusCode = 0;

    private:
        static size_t writeCallback (char* data, size_t size, size_t count, void* user)
        {
            auto& self = *static_cast<Transfer*> (user);
            const auto bytes = size * count;

            if (self.body.getSize() + bytes > WebRequest::maxBodyBytes)
            {
                self.bodyTooLarge = true;
                return 0;  // ends the transfer
            }

            self.body.append (data, bytes);
            return bytes;
        }

        static size_t headerCallback (char* data, size_t size, size_t count, void* user)
        {
            auto& self = *static_cast<Transfer*> (user);
            const auto bytes = size * count;
            const auto line = orbiflux::decodeUtf8Text (data, bytes).trimEnd();

            // Each response of a redirect chain starts with its status line: keep only the
            // headers of the last one.
            if (line.startsWithIgnoreCase ("HTTP/"))
            {
                self.responseHeaders.clear();
            }
            else if (line.containsChar (':'))
            {
                const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
                const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
                const auto previous = self.responseHeaders.getValue (key, {});

                self.responseHeaders.set (key, previous.isEmpty() ? value : previous + "," + value);
            }

            return bytes;
        }

        CURLM* multi = nullptr;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        juce::String addressText;
        juce::MemoryBlock postData;
        bool usable = false, added = false, bodyTooLarge = false;

        JUCE_DECLARE_NON_COPYABLE (Transfer)
    };

    // The body as text, up to its first zero byte (no text goes on past one, and nothing may
    // hide behind one); bytes that are not UTF-8 are taken one by one rather than trusted.
    juce::String bodyAsText (const juce::MemoryBlock& body)
    {
        auto* bytes = static_cast<const char*> (body.getData());
        auto size = body.getSize();

        if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
        {
            bytes += 3;
            size -= 3;
        }

        if (size == 0)
            return {};

        if (const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size)))
            size = (size_t) (zero - bytes);

        return orbiflux::decodeUtf8Text (bytes, size);
    }
}

namespace orbiflux
{
    bool isJsonSafeToParse (const juce::String& text) noexcept
    {
        int depth = 0, digitRun = 0;
        bool inString = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (inString)
            {
                if (c == '\\')
                {
                    if ((++p).isEmpty())
                        break;
                }
                else if (c == '"')
                {
                    inString = false;
                }

                continue;
            }

            if (c >= '0' && c <= '9')
            {
                if (++digitRun > maxJsonDigitRun)
                    return false;

                continue;
            }

            digitRun = 0;

            if (c == '-')
            {
                // The reader takes the character after a minus sign (and blanks) as a digit
                // without looking, and reads on past the end of the text when there is none.
                auto next = (p + 1).findEndOfWhitespace();

                if (! (*next >= '0' && *next <= '9'))
                    return false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxJsonNestingDepth)
                    return false;
            }
            else if ((c == ']' || c == '}') && depth > 0)
            {
                --depth;
            }
        }

        return true;
    }
}

//==============================================================================
WebRequest::WebRequest (const juce::String& baseAddress)
    : url (baseAddress)
{
}

void WebRequest::setHeader (const juce::String& name, const juce::String& value)
{
    headers.set (name, value);
}

WebRequest WebRequest::get (const juce::String& endpointToGet) const
{
    WebRequest request (*this);
    request.verb = "GET";
    request.endpoint = endpointToGet;
    return request;
}

juce::String WebRequest::buildHeaderBlock (juce::StringPairArray headersToSend)
{
    juce::String block;

    for (const auto& key : headersToSend.getAllKeys())
        block << key << ": " << headersToSend[key] << "\n";

    return block;
}

void WebRequest::readBody (const juce::MemoryBlock& bytes, WebResponse& response)
{
    response.bodyText = bodyAsText (bytes);

    if (! orbiflux::isJsonSafeToParse (response.bodyText))
    {
        response.result = juce::Result::fail ("JSON refused: nested too deeply or a number too long");
        return;
    }

    juce::var parsed;
    response.result = juce::JSON::parse (response.bodyText, parsed);

    if (response.result.wasOk())
        response.body = parsed;
}

juce::URL WebRequest::getRequestUrl() const
{
    return url.getChildURL (endpoint);
}

WebResponse WebRequest::execute (const AbortCheck& shouldAbort)
{
    auto address = getRequestUrl();

    if (fields.getProperties().size() > 0)
    {
        juce::MemoryOutputStream json (256);
        fields.writeAsJSON (json, 0, false, 20);
        address = address.withPOSTData (json.toString());
    }

    Transfer transfer (address, buildHeaderBlock (headers), verb);
    const auto outcome = transfer.run (shouldAbort);

    statusCode = transfer.statusCode;
    responseHeaders = transfer.responseHeaders;

    switch (outcome)
    {
        case Transfer::Outcome::completed:
            readBody (transfer.body, *this);
            break;

        case Transfer::Outcome::tooLarge:
            result = juce::Result::fail ("Response body too large");
            break;

        case Transfer::Outcome::aborted:
            result = juce::Result::fail ("HTTP request aborted");
            break;

        case Transfer::Outcome::noConnection:
            result = juce::Result::fail (connectionFailedMessage);
            break;
    }

    return *this;
}
