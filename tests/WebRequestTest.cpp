/*
 * Checks WebRequest against a LocalHttpServer on the loopback: how the endpoint joins the base
 * address, how headers merge, which parts of a request go on the wire, how bodies and status codes
 * become a WebResponse, the body-size and redirect limits, failures from no connection, time-out
 * and abort, and the isJsonSafeToParse pre-check. Most tests derive a GET with get(), run it with
 * execute(), then inspect both the response and the requests the server recorded. One server can
 * serve a whole table of cases because its answer is swapped per case with setAnswer.
 */
#include <gtest/gtest.h>

#include "news/WebRequest.h"
#include "LocalHttpServer.h"
#include "EngineTestSupport.h"

#include <chrono>

namespace orbiflux
{

using orbiflux::test::Clock;
using orbiflux::test::LocalHttpServer;
using orbiflux::test::millisecondsSince;

namespace
{
    // Builds a fresh request on every call, so headers or fields from an earlier case never carry
    // into the next.
    WebResponse getFrom (const LocalHttpServer& server, const juce::String& endpoint = "items")
    {
        WebRequest request (server.baseAddress());
        return request.get (endpoint).execute();
    }
}

TEST (WebRequest, JoinsTheEndpointToTheBaseAddress)
{
    struct Case { const char* base; const char* endpoint; const char* expected; };
    // Exactly one slash is expected between base and endpoint whatever each side brings, but only
    // one slash is absorbed from the endpoint, so "//c" keeps a doubled slash. An empty base still
    // gets the slash, and an empty endpoint leaves a trailing one.
    const Case cases[] = {
        { "http://127.0.0.1/a/b",  "c",   "http://127.0.0.1/a/b/c" },
        { "http://127.0.0.1/a/b/", "/c",  "http://127.0.0.1/a/b/c" },
        { "http://127.0.0.1/a/b",  "//c", "http://127.0.0.1/a/b//c" },
        { "",                      "c",   "/c" },
        { "http://127.0.0.1/a/b",  "",    "http://127.0.0.1/a/b/" },
    };

    for (const auto& c : cases)
    {
        WebRequest request (c.base);
        // The base and endpoint are streamed into the failure message so a broken row can be told
        // apart.
        EXPECT_EQ (request.get (c.endpoint).getRequestUrl().toString (true), c.expected) << c.base << " + " << c.endpoint;
    }
}

TEST (WebRequest, HeadersKeepTheirFirstNameAndPlace)
{
    WebRequest request ("http://127.0.0.1/");
    request.setHeader ("Content-Type", "application/json");
    request.setHeader ("User-Agent", "Orbiflux/1.4.1");
    // Header names match without regard to case: this call replaces the value but keeps the
    // spelling "Content-Type" and its first place in the block, as the next line expects.
    request.setHeader ("content-type", "text/plain");

    // Each header becomes one "Name: value" line ending in a newline; an empty set gives an empty
    // block.
    EXPECT_EQ (WebRequest::buildHeaderBlock (request.headers), "Content-Type: text/plain\nUser-Agent: Orbiflux/1.4.1\n");
    EXPECT_EQ (WebRequest::buildHeaderBlock ({}), "");

    // get() returns a copy carrying verb, endpoint and the same headers, while the request it came
    // from keeps an empty verb and endpoint.
    const auto derived = request.get ("news");
    EXPECT_EQ (derived.verb, "GET");
    EXPECT_EQ (derived.endpoint, "news");
    EXPECT_EQ (request.verb, "");
    EXPECT_EQ (request.endpoint, "");
    EXPECT_EQ (WebRequest::buildHeaderBlock (derived.headers), WebRequest::buildHeaderBlock (request.headers));
}

TEST (WebRequest, SendsItsHeadersAndOnlyTheFieldsAsBody)
{
    LocalHttpServer server ({ 200, "[]" });
    ASSERT_TRUE (server.isRunning());

    // The base has no trailing slash, so endpoint "/list" arrives as path "/api/list".
    WebRequest request (server.baseAddress() + "api");
    request.setHeader ("User-Agent", "Orbiflux/1.4.1");
    request.setHeader ("X-One", "1");
    // requestBody is expected never to reach the wire: the GET below sends an empty body, and the
    // POST sends only the fields as JSON.
    request.requestBody = "never sent";
    request.get ("/list").execute();

    request.fields.setProperty ("a", 1);
    request.fields.setProperty ("b", "two");
    request.verb = "POST";
    request.endpoint = "post";
    // Runs the base request itself after setting verb and endpoint by hand, so a request works
    // without going through get().
    request.execute();

    const auto seen = server.requests();
    ASSERT_EQ (seen.size(), 2u);

    EXPECT_EQ (seen[0].method, "GET");
    EXPECT_EQ (seen[0].path, "/api/list");
    EXPECT_EQ (seen[0].header ("User-Agent"), "Orbiflux/1.4.1");
    EXPECT_EQ (seen[0].header ("X-One"), "1");
    EXPECT_FALSE (seen[0].hasHeader ("Authorization"));
    EXPECT_EQ (seen[0].body, "");

    EXPECT_EQ (seen[1].method, "POST");
    EXPECT_EQ (seen[1].path, "/api/post");
    const auto posted = juce::JSON::parse (juce::String (seen[1].body));
    EXPECT_EQ ((int) posted["a"], 1);
    EXPECT_EQ (posted["b"].toString(), "two");
    // The posted JSON must carry no terminating zero byte.
    EXPECT_EQ (seen[1].body.find ('\0'), std::string::npos);
    EXPECT_EQ (juce::String (seen[1].body).indexOf ("never sent"), -1);
}

TEST (WebRequest, BodiesAndStatusesAsTheServerSentThem)
{
    struct Case
    {
        const char* what;
        int status;
        std::string body;
        bool ok;
        const char* bodyKind;   // "array", "object", "void"
    };

    // A 404 still counts as ok when its body parses, so result reflects the body, not the status.
    // Empty or blank bodies are ok with a void body. The two rows built with explicit lengths (12
    // and 8) keep their embedded zero byte; the last expects reading to stop there, since the
    // unbalanced brackets after it would otherwise fail.
    const Case cases[] = {
        { "a list",             200, R"([{"id":1}])",       true,  "array" },
        { "an empty list",      200, "[]",                  true,  "array" },
        { "an empty object",    200, "{}",                  true,  "object" },
        { "an empty body",      200, "",                    true,  "void" },
        { "blanks only",        200, " \r\n ",              true,  "void" },
        { "plain words",        200, "no news today",       false, "void" },
        { "not found",          404, R"({"error":1})",      true,  "object" },
        { "nested too deeply",  200, std::string (100000, '['), false, "void" },
        { "a huge number",      200, "[123456789012345678901234567890]", false, "void" },
        { "binary bytes",       200, "\x80\x9f\xc3[\xfe", false, "void" },
        { "a minus at a zero",  200, std::string ("[1, - \0" "12345", 12), false, "void" },
        { "a list, then zero",  200, std::string ("[1]\0[[[[", 8), true, "array" },
    };

    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    for (const auto& c : cases)
    {
        server.setAnswer ({ c.status, c.body });
        const auto response = getFrom (server);

        EXPECT_EQ (response.statusCode, c.status) << c.what;
        EXPECT_EQ (response.result.wasOk(), c.ok) << c.what << ": " << response.result.getErrorMessage();
        // bodyText holds the raw bytes even when parsing failed, so it is non-empty exactly when
        // the server sent something.
        EXPECT_EQ (response.bodyText.isNotEmpty(), ! c.body.empty()) << c.what;
        // Response headers are read back by their lower-case name.
        EXPECT_EQ (response.responseHeaders["x-test-server"], "orbiflux") << c.what;

        // "other" catches any further var type, such as a bare number, which no case expects.
        const juce::String kind = response.body.isArray() ? "array" : response.body.isObject() ? "object"
                                                                     : response.body.isVoid() ? "void" : "other";
        EXPECT_EQ (kind, c.bodyKind) << c.what;
    }

    server.setAnswer ({ 200, "no news today" });
    // A parse failure reports line and column of the error, here the first character.
    EXPECT_EQ (getFrom (server).result.getErrorMessage(), "1:1: error: Expected '{' or '['");
}

TEST (WebRequest, BodiesBeyondOneMegabyteFail)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    // Builds a list of exactly `bytes` bytes: for 10, "[" plus 8 spaces plus "]". Needs at least 2
    // bytes.
    const auto listOfSize = [] (size_t bytes) { return "[" + std::string (bytes - 2, ' ') + "]"; };

    // The limit is inclusive: exactly maxBodyBytes parses, one byte more fails and leaves both
    // body and bodyText empty.
    server.setAnswer ({ 200, listOfSize (WebRequest::maxBodyBytes) });
    const auto atLimit = getFrom (server);
    EXPECT_TRUE (atLimit.result.wasOk());
    EXPECT_TRUE (atLimit.body.isArray());

    server.setAnswer ({ 200, listOfSize (WebRequest::maxBodyBytes + 1) });
    const auto beyond = getFrom (server);
    EXPECT_TRUE (beyond.result.failed());
    EXPECT_TRUE (beyond.body.isVoid());
    EXPECT_TRUE (beyond.bodyText.isEmpty());

    server.setAnswer ({ 200, listOfSize (64 * 1024 * 1024) });
    EXPECT_TRUE (getFrom (server).result.failed());
}

TEST (WebRequest, FollowsAtMostFiveRedirects)
{
    // The server is expected to send the first request on to /final, so exactly two requests
    // arrive, the second at /final.
    LocalHttpServer server ({ 200, "[1]", false, "/final" });
    ASSERT_TRUE (server.isRunning());

    const auto followed = getFrom (server, "start");
    EXPECT_EQ (followed.statusCode, 200);
    EXPECT_TRUE (followed.body.isArray());
    ASSERT_EQ (server.requests().size(), 2u);
    EXPECT_EQ (server.requests()[1].path, "/final");

    // This server redirects every request, so it must see the original request plus one per
    // followed redirect: with five allowed, six in all.
    LocalHttpServer loop ({ 200, "[1]", false, "/again", true });
    ASSERT_TRUE (loop.isRunning());
    const auto endless = getFrom (loop, "start");
    EXPECT_TRUE (endless.result.failed());
    EXPECT_TRUE (endless.body.isVoid());
    EXPECT_EQ (loop.requests().size(), 1u + (size_t) WebRequest::maxRedirects);
}

TEST (WebRequest, NoConnectionIsAFailedRequest)
{
    // Nothing answers on this port, so the request must fail with the shared
    // connectionFailedMessage and leave body and bodyText empty.
    WebRequest request ("http://127.0.0.1:" + juce::String (orbiflux::test::closedLoopbackPort()) + "/");
    const auto response = request.get ("items").execute();

    EXPECT_EQ (response.result.getErrorMessage(), WebRequest::connectionFailedMessage);
    EXPECT_TRUE (response.body.isVoid());
    EXPECT_TRUE (response.bodyText.isEmpty());

    // Only web addresses are fetched.
    EXPECT_TRUE (WebRequest ("file:///etc/").get ("hostname").execute().result.failed());
}

TEST (WebRequest, AnUnansweredServerFailsAfterTheTimeOut)
{
    // One server takes the connection and never answers, the other never takes it.
    LocalHttpServer silent ({ 200, "[]", true });
    orbiflux::test::FullBacklogListener unreachable;
    ASSERT_TRUE (silent.isRunning());
    ASSERT_TRUE (unreachable.isRunning());

    // Both kinds of silence must give the same message and take between 4 and 8 seconds, which
    // bounds the time-out from both sides.
    for (const auto& base : { silent.baseAddress(), unreachable.baseAddress() })
    {
        WebRequest request (base);
        const auto start = Clock::now();
        const auto response = request.get ("items").execute();
        const auto elapsed = millisecondsSince (start);

        EXPECT_EQ (response.result.getErrorMessage(), WebRequest::connectionFailedMessage) << base;
        EXPECT_GE (elapsed, 4000.0) << base;
        EXPECT_LE (elapsed, 8000.0) << base;
    }

    // The silent server saw exactly one request, so a timed-out request is not sent again.
    EXPECT_EQ (silent.requests().size(), 1u);
}

TEST (WebRequest, AnAbortEndsARequestAtOnce)
{
    LocalHttpServer server ({ 200, "[]", true });
    ASSERT_TRUE (server.isRunning());

    std::atomic<bool> abort { false };
    // Waits until the server has recorded the request (up to 3 s), then raises the flag 50 ms
    // later, so the abort lands while execute is waiting for an answer.
    std::thread aborter ([&] { server.waitForRequests (1, 3000); std::this_thread::sleep_for (std::chrono::milliseconds (50)); abort = true; });

    WebRequest request (server.baseAddress());
    const auto start = Clock::now();
    // execute polls this callback and gives up once it returns true.
    const auto response = request.get ("items").execute ([&] { return abort.load(); });
    const auto elapsed = millisecondsSince (start);
    aborter.join();

    EXPECT_TRUE (response.result.failed());
    // One second is well under the 4-second minimum the time-out test measures, so this proves the
    // abort, not the time-out, ended the request.
    EXPECT_LT (elapsed, 1000.0);
}

TEST (WebRequest, JsonSafetyCheck)
{
    struct Case { std::string text; bool safe; };
    // Brackets inside strings, including after an escaped quote, do not count as nesting. Depth 64
    // passes and 65 fails. A bare 19-digit integer fails, while 18 digits, or any digits in a
    // string, pass. A minus must be followed, after optional blanks, by a digit; a minus inside a
    // string is ignored.
    const Case cases[] = {
        { R"([{"id": 123456789012345678, "t": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}])", true },
        { R"(["\"[[", 1.5e300])", true },
        { std::string (64, '[') + std::string (64, ']'), true },
        { std::string (65, '['), false },
        { "[1234567890123456789]", false },
        { R"(["12345678901234567890123"])", true },
        { "[-1, - 2, -\t3.5e-2]", true },
        { R"(["-", "a-b"])", true },
        { "[-", false },
        { "[1, - ", false },
        { "[-x]", false },
        { "[-]", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (orbiflux::isJsonSafeToParse (juce::String (c.text)), c.safe) << c.text;
}

} // namespace orbiflux
