#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// A small, blocking HTTP/JSON request layer. One request runs on the thread that calls
// execute; nothing here is shared between threads, except that another thread may ask a
// running request to end through its abort check.

// The outcome of one request.
struct WebResponse
{
    juce::Result result = juce::Result::ok();
    juce::StringPairArray responseHeaders { true };
    juce::var body;
    juce::String bodyText;
    int statusCode = 0;
};

class WebRequest : public WebResponse
{
public:
    explicit WebRequest (const juce::String& baseAddress);

    // Existing names keep their place and spelling; a name differing only in letter case
    // replaces the value.
    void setHeader (const juce::String& name, const juce::String& value);

    // A copy of this request that GETs the given endpoint; this request is left unchanged.
    WebRequest get (const juce::String& endpoint) const;

    // Asked every few milliseconds while the request connects or downloads; true ends it at
    // once as a failed request.
    using AbortCheck = std::function<bool()>;

    // Performs the request and blocks until it has finished, failed or been aborted; the
    // outcome is kept in this request's response part and returned.
    WebResponse execute (const AbortCheck& shouldAbort = {});

    // Takes a received body into a response: bodyText, then result and, when the text parses
    // as JSON, body. A body that fails to parse leaves body as it was.
    static void readBody (const juce::MemoryBlock& bytes, WebResponse& response);

    // "Name: value\n" per header, in the array's order.
    static juce::String buildHeaderBlock (juce::StringPairArray headersToSend);

    // The address the request goes to: the base address, one "/", then the endpoint
    // without one leading "/".
    juce::URL getRequestUrl() const;

    static constexpr const char* connectionFailedMessage = "HTTP request failed, check your internet connection";

    // What the service may send: a larger body is not read further and fails the request.
    static constexpr size_t maxBodyBytes = 1024 * 1024;

    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int maxRedirects = 5;

    juce::URL url;
    juce::StringPairArray headers { true };
    juce::String verb;
    juce::String endpoint;
    juce::DynamicObject fields;
    juce::String requestBody;  // kept with the request, never sent
};

namespace orbiflux
{
    // Deeper than any list of ours by far; JUCE's JSON reader recurses once per level.
    constexpr int maxJsonNestingDepth = 64;

    // JUCE's JSON reader gathers the digits of a number in a 64-bit integer without looking
    // for overflow; longer runs of digits than this have no place in our lists.
    constexpr int maxJsonDigitRun = 18;

    // False for texts that must not reach JUCE's JSON reader: arrays or objects nested deeper
    // than maxJsonNestingDepth, a run of digits outside strings longer than maxJsonDigitRun, or
    // a minus sign outside strings that no digit follows.
    bool isJsonSafeToParse (const juce::String& text) noexcept;
}
