/*
 * Serves canned HTTP replies to tests over loopback, and adds two helpers: one gives a port whose
 * connection queue never answers, the other a port where nothing listens. LocalHttpServer binds
 * and listens in its constructor. A single worker thread then polls the listener, accepts a
 * connection and reads one request. It records that request under the mutex together with a copy
 * of the current Answer, then replies or keeps the socket open. setAnswer and requests share that
 * mutex with the worker, so a test can change the reply between requests and read what arrived.
 * The destructor sets stopping, joins the worker and only then closes the held and listening
 * sockets.
 */
#pragma once

// A small HTTP server for the news tests, on 127.0.0.1 only, on a port the system picks. The
// test that makes it starts it and, by destroying it, stops it; it answers one connection at
// a time with whatever the test's current answer is, and remembers every request it saw.

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbiflux::test
{
    inline sockaddr_in loopbackAddress (int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = htons ((std::uint16_t) port);
        return address;
    }

    // Binds the socket to 127.0.0.1 (never any other address) on a port the system picks and
    // returns that port, or 0 when it cannot be bound.
    inline int bindToFreeLoopbackPort (int fd)
    {
        // Port 0 lets the kernel pick the port; getsockname below reads back which one it chose.
        auto address = loopbackAddress (0);

        // A failed ::socket (fd below 0) is caught here, so callers can pass its result straight
        // in.
        if (fd < 0 || ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
            return 0;

        socklen_t length = sizeof (address);

        if (::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            return 0;

        // The port comes back in network order, so it is converted before being returned.
        return ntohs (address.sin_port);
    }

    // A listening socket's port on 127.0.0.1, 0 until it listens.
    class LoopbackEndpoint
    {
    public:
        // With port 0 this still yields a string, ending in ":0/"; isRunning tells whether it is
        // usable.
        juce::String baseAddress() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }
        bool isRunning() const { return port != 0; }

    protected:
        // A derived class sets this only once its socket listens, so it stays 0 on any failure.
        int port = 0;
    };

    class LocalHttpServer : public LoopbackEndpoint
    {
    public:
        // The reply the worker sends; it is copied under the mutex for each connection, so a
        // setAnswer call between requests affects only later ones.
        struct Answer
        {
            int status = 200;
            std::string body;
            bool neverAnswer = false;   // accept, read the request, then keep silent
            std::string location {};    // when set: a 302 to it for every other path
            bool redirectAlways = false;  // the 302 also for the location itself
        };

        // One parsed request: method and path from the request line, headers as raw text between
        // the request line and the blank line, body as every byte after the blank line.
        struct Request
        {
            std::string method, path, headers, body;

            // The value of a header (name compared ignoring case), empty when absent.
            juce::String header (const juce::String& name) const
            {
                // The name is the text before the first colon, so a value that itself contains
                // colons is kept whole; the first matching line wins.
                for (const auto& line : juce::StringArray::fromLines (juce::String (headers)))
                    if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
                        return line.fromFirstOccurrenceOf (":", false, false).trim();

                return {};
            }

            bool hasHeader (const juce::String& name) const
            {
                // Matches only when the colon follows the name directly, at the start of the text
                // or after a newline; unlike header(), a space before the colon makes it miss.
                return juce::String (headers).containsIgnoreCase ("\n" + name + ":")
                    || juce::String (headers).startsWithIgnoreCase (name + ":");
            }
        };

        // If binding or listening fails, port stays 0 and no worker runs, which isRunning reports.
        LocalHttpServer() { start(); }
        explicit LocalHttpServer (Answer first) : answer (std::move (first)) { start(); }

        ~LocalHttpServer()
        {
            // Set before join so the worker's loops, which check it every poll slice, end; sockets
            // are closed only after join, so the worker is no longer using them.
            stopping = true;

            if (worker.joinable())
                worker.join();

            // Connections held for neverAnswer replies are closed only here, so their clients wait
            // until the server is destroyed.
            for (auto fd : heldConnections)
                ::close (fd);

            if (listener >= 0)
                ::close (listener);
        }

    private:
        void start()
        {
            listener = ::socket (AF_INET, SOCK_STREAM, 0);
            int yes = 1;
            ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
            const auto bound = bindToFreeLoopbackPort (listener);

            // A backlog of 8 queues further connections while the single worker handles one at a
            // time.
            if (bound != 0 && ::listen (listener, 8) == 0)
            {
                port = bound;
                // The worker starts only after port is set, and only when listening succeeded.
                worker = std::thread ([this] { serve(); });
            }
        }

    public:
        void setAnswer (Answer next)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            answer = std::move (next);
        }

        // Returns a copy, so the caller can read it while the worker keeps appending.
        std::vector<Request> requests() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return seen;
        }

        // Waits up to timeoutMs for the given number of requests to have arrived.
        bool waitForRequests (size_t count, int timeoutMs) const
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

            // Polls every 5 ms. The count is checked before the deadline, so with timeoutMs 0 a
            // count already reached still returns true.
            while (requests().size() < count)
            {
                if (std::chrono::steady_clock::now() > end)
                    return false;

                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }

            return true;
        }

        // Counts every accepted socket, including ones whose request could not be read, so it can
        // exceed requests().size().
        int connectionCount() const { return connections.load(); }

        // Only the reason phrase of the status line; an unlisted code still gets a non-empty
        // phrase, so the line keeps its three parts.
        static std::string reasonFor (int status)
        {
            switch (status)
            {
                case 200: return "OK";
                case 302: return "Found";
                case 404: return "Not Found";
                case 500: return "Internal Server Error";
                default:  return "Status";
            }
        }

    private:
        // Every wait is short so that the server stops promptly; nothing it does can take longer
        // than its test lets it run.
        static constexpr int pollMs = 10;
        // Caps the read of one request, so a client that sends nothing, or an incomplete request,
        // holds the single worker at most this long.
        static constexpr int requestReadLimitMs = 2000;

        // Handles connections one after another on this thread, so a slow client delays the next
        // accept; the short poll lets the loop see stopping instead of blocking in accept.
        void serve()
        {
            while (! stopping)
            {
                pollfd p { listener, POLLIN, 0 };

                if (::poll (&p, 1, pollMs) <= 0)
                    continue;

                const int fd = ::accept (listener, nullptr, nullptr);

                if (fd < 0)
                    continue;

                ++connections;
                handle (fd);
            }
        }

        void handle (int fd)
        {
            Request request;

            // A request whose header never completes, or whose client closes first, is dropped
            // unrecorded and unanswered.
            if (! readRequest (fd, request))
            {
                ::close (fd);
                return;
            }

            // The answer is copied in the same locked step that records the request, so the reply
            // matches the answer in force when this request was logged.
            Answer current;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                seen.push_back (request);
                current = answer;
            }

            if (current.neverAnswer)
            {
                // The socket stays open in heldConnections while the worker goes straight back to
                // accepting.
                heldConnections.push_back (fd);
                return;
            }

            // Example: with location "/next" and redirectAlways false, a request for "/" gets a
            // 302 to "/next" while a request for "/next" gets the set status and body; with
            // redirectAlways true both get the 302, with an empty body.
            if (! current.location.empty() && (current.redirectAlways || request.path != current.location))
            {
                current.status = 302;
                current.body.clear();
            }

            // The Location line is added whenever the status is 302; Content-Length comes from the
            // body, and Connection: close ends the reply when the socket closes.
            std::string response = "HTTP/1.1 " + std::to_string (current.status) + " " + reasonFor (current.status) + "\r\n"
                                   + (current.status == 302 ? "Location: " + current.location + "\r\n" : std::string())
                                   + "Content-Type: application/json\r\n"
                                   "X-Test-Server: orbiflux\r\n"
                                   "Content-Length: " + std::to_string (current.body.size()) + "\r\n"
                                   "Connection: close\r\n\r\n" + current.body;
            size_t sent = 0;

            // Sends in pieces as the socket accepts them; MSG_NOSIGNAL turns a closed peer into an
            // error return rather than a SIGPIPE that would end the test process.
            while (sent < response.size() && ! stopping)
            {
                pollfd p { fd, POLLOUT, 0 };

                if (::poll (&p, 1, pollMs) <= 0)
                    continue;

                const auto n = ::send (fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);

                if (n <= 0)
                    break;  // the client stopped reading

                sent += (size_t) n;
            }

            ::close (fd);
        }

        bool readRequest (int fd, Request& request)
        {
            std::string data;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (requestReadLimitMs);
            size_t headerEnd = std::string::npos;
            size_t expectedBody = 0;

            // Reads until the header plus Content-Length bytes have arrived, the deadline passes
            // or stopping is set; bytes beyond the expected body stay in data and end up in body.
            while (! stopping && std::chrono::steady_clock::now() < end)
            {
                // Example: a blank line found at index 100 with Content-Length 5 needs 100 + 4 + 5
                // = 109 bytes in data.
                if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + expectedBody)
                    break;

                pollfd p { fd, POLLIN, 0 };

                if (::poll (&p, 1, pollMs) <= 0)
                    continue;

                char buffer[4096];
                const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

                // 0 means the client closed before finishing and a negative value is an error;
                // either way the request is dropped.
                if (n <= 0)
                    return false;

                data.append (buffer, (size_t) n);

                // The whole of data is searched each time until the blank line is found, so a
                // terminator split across two recv calls is still found.
                if (headerEnd == std::string::npos && (headerEnd = data.find ("\r\n\r\n")) != std::string::npos)
                {
                    const auto head = juce::String (data.substr (0, headerEnd));
                    // The leading newline skips the request line; 16 is the length of
                    // "\ncontent-length:", so the number is read from just after the colon.
                    const auto lengthAt = head.indexOfIgnoreCase ("\ncontent-length:");

                    if (lengthAt >= 0)
                        expectedBody = (size_t) head.substring (lengthAt + 16).getLargeIntValue();
                }
            }

            // Without a complete header the request is dropped; a header whose body came up short
            // at the deadline is still accepted with what arrived.
            if (headerEnd == std::string::npos)
                return false;

            // The request line is split at its first two spaces: for "GET /a HTTP/1.1" the method
            // is "GET" and the path "/a". The headers exclude both the request line's CRLF and the
            // blank line.
            const auto firstLineEnd = data.find ("\r\n");
            const auto firstLine = data.substr (0, firstLineEnd);
            const auto space1 = firstLine.find (' ');
            const auto space2 = firstLine.find (' ', space1 + 1);
            request.method = firstLine.substr (0, space1);
            request.path = firstLine.substr (space1 + 1, space2 - space1 - 1);
            request.headers = data.substr (firstLineEnd + 2, headerEnd - firstLineEnd - 2);
            request.body = data.substr (headerEnd + 4);
            return true;
        }

        int listener = -1;
        std::atomic<bool> stopping { false };
        std::atomic<int> connections { 0 };
        // Guards answer and seen, which the test thread and the worker share; heldConnections is
        // touched only by the worker, and then by the destructor after join.
        mutable std::mutex mutex;
        Answer answer;
        std::vector<Request> seen;
        std::vector<int> heldConnections;
        std::thread worker;
    };

    // A listener on 127.0.0.1 whose queue of connections is full and never taken: a client's
    // connection attempt stays unanswered, as with a server that cannot be reached.
    class FullBacklogListener : public LoopbackEndpoint
    {
    public:
        // Listens with backlog 0, then makes four non-blocking connects that nobody accepts, so
        // the queue is taken and a later client's connect gets no reply. The 50 ms sleep gives
        // those connects time before the constructor returns.
        FullBacklogListener()
        {
            listener = ::socket (AF_INET, SOCK_STREAM, 0);
            const auto bound = bindToFreeLoopbackPort (listener);

            if (bound == 0 || ::listen (listener, 0) != 0)
                return;

            port = bound;
            auto address = loopbackAddress (port);

            // The connects are non-blocking, so the constructor does not wait on them and does not
            // check their results.
            for (int i = 0; i < 4; ++i)
            {
                const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
                fillers.push_back (fd);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        ~FullBacklogListener()
        {
            for (auto fd : fillers)
                ::close (fd);

            if (listener >= 0)
                ::close (listener);
        }

    private:
        int listener = -1;
        std::vector<int> fillers;
    };

    // A port on 127.0.0.1 where nothing listens: bound, then closed again.
    inline int closedLoopbackPort()
    {
        // Returns a port the kernel just handed out and that is free once the socket is closed, or
        // 0 when binding failed.
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        const auto port = bindToFreeLoopbackPort (fd);

        if (fd >= 0)
            ::close (fd);

        return port;
    }
}
