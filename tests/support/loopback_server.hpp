#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it listens on a free port, records every
// request it receives and answers from a script. It stands in for the cloud service, the Gemini
// API, the update host and the font hosts, so the real HTTP client can be tested end to end.
//
//   qorvel::test::LoopbackServer server;                       // listening once constructed
//   server.route("/functions/v1/quick-action", {.status = 200, .body = R"({"patches":[]})"});
//   server.enqueue("/functions/v1/quick-action", {.status = 429, .body = "slow down"});
//   ... point the client at server.base_url() ...
//   auto seen = server.requests();                            // in order of arrival
//   EXPECT_EQ(seen[0].header("X-User-Lang"), "ko");
//
// Answers for a path are taken first from its queue of one-shot answers (enqueue, in order),
// then from its standing route (route); a path with neither gets 404 "no route". Paths are
// matched without the query string; a route whose path ends in "*" matches every path with
// that prefix (the longest prefix wins).
//
// Each connection has its own thread; HTTP/1.1 keep-alive is honoured, and a request with
// "Expect: 100-continue" gets the interim answer before its body is read. Request bodies may
// be sent with Content-Length or chunked. Everything stops, and every thread is joined, in
// stop() or the destructor; delays are cut short by stopping.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qorvel::test {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request as received.
struct RecordedRequest {
    std::string method;
    std::string target;  // path with query, as on the request line
    std::string path;    // target without the query
    Headers headers;     // in the order received, names as sent
    std::string body;    // decoded body (chunked bodies joined)
    std::chrono::steady_clock::time_point received;  // when the whole request had arrived

    // The first header of that name (case-insensitive), or nullopt.
    std::optional<std::string> header(std::string_view name) const;
    // Names of all headers, in order.
    std::vector<std::string> header_names() const;
};

// What to answer. Defaults: 200, no extra headers, empty body, sent at once with a correct
// Content-Length, connection kept open.
struct ScriptedAnswer {
    int status = 200;
    std::string reason;  // reason phrase on the status line; empty: a generic one
    Headers headers;     // sent as given, after the status line (Content-Length is added
                         // unless a header of that name is given or `chunked` is set)
    std::string body;

    std::chrono::milliseconds delay_before_headers{0};  // after the request was read
    std::chrono::milliseconds delay_mid_body{0};        // after the first half of the body
    bool reset_before_headers = false;  // close with a TCP reset instead of answering
    bool reset_mid_body = false;        // send the headers and half of the body, then reset
    // Announce this Content-Length but send only `body`, then close: a truncated answer.
    std::optional<std::size_t> declared_length;
    bool chunked = false;  // Transfer-Encoding: chunked, the body in two chunks
    // Send the body this many times in a row (chunked: one chunk each), for a large answer that
    // the server never holds whole. Above 1, delays and resets do not apply.
    std::uint64_t repeat = 1;
    bool close = false;    // close the connection after this answer

    // Shorthands.
    static ScriptedAnswer json(int status, std::string body);
    static ScriptedAnswer text(int status, std::string body, std::string content_type = "text/plain");
    static ScriptedAnswer file(const std::filesystem::path& file, std::string content_type);
};

using Handler = std::function<ScriptedAnswer(const RecordedRequest&)>;

class LoopbackServer {
public:
    LoopbackServer();  // binds 127.0.0.1 on a free port and starts listening; throws on failure
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string base_url() const;  // "http://127.0.0.1:{port}"
    std::string url(std::string_view path) const { return base_url() + std::string(path); }

    // The standing answer for a path (replaces any earlier one).
    void route(std::string path, ScriptedAnswer answer);
    // A handler called for each request on that path, on the connection's thread; it may block
    // (for example on wait_for_requests, to see that requests arrive together).
    void route(std::string path, Handler handler);
    // A one-shot answer, used before the standing route; several are used in order.
    void enqueue(std::string path, ScriptedAnswer answer);
    // Forget all routes, queues and recorded requests.
    void reset();

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;
    void clear_requests();
    // Waits until at least n requests have been recorded; false on time-out.
    bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const;
    // Connections currently open (accepted and not yet closed by either side).
    std::size_t open_connections() const;

    void stop();

private:
    struct Connection;

    void accept_loop();
    void serve(int fd);
    std::optional<ScriptedAnswer> answer_for(const RecordedRequest& request);
    // Sleeps for d unless stopping; false when stopping.
    bool pause(std::chrono::milliseconds d);

    int listen_fd_ = -1;
    int wake_pipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread acceptor_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, Handler> routes_;
    std::map<std::string, std::vector<ScriptedAnswer>> queues_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> workers_;
    std::vector<int> open_fds_;
};

}  // namespace qorvel::test
