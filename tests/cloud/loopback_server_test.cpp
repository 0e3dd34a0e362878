// The loopback server that the HTTP tests of every module rely on, checked with plain libcurl.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/loopback_server.hpp"

namespace qorvel::test {
namespace {

// The transfer result and the HTTP status are kept apart: a broken transfer can still carry a
// status and part of a body. Status stays 0 when no response arrived.
struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl may call this many times for one body, so it appends. Returning a count other than size
// * n would abort the transfer.
size_t append(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Performs one blocking request, a POST if `post` is given and a GET otherwise. The header list
// stays the caller's to free.
Fetched fetch(const std::string& url, const std::string* post = nullptr, long timeout_ms = 5000,
              curl_slist* headers = nullptr) {
    Fetched f;
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for timeouts, which matters because tests call this from
    // several threads at once.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &f.body);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (post) {
        // libcurl keeps this pointer without copying, so the string must live until the transfer
        // ends. The explicit size spares it a search for a terminating zero.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, post->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post->size()));
    }
    f.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &f.status);
    curl_easy_cleanup(h);
    return f;
}

// Sends one POST and compares what the server recorded with what was sent. The target keeps the
// query string and the path drops it.
TEST(LoopbackServer, RecordsRequestsWithHeadersInOrderAndBody) {
    LoopbackServer server;
    server.route("/functions/v1/quick-action", ScriptedAnswer::json(200, R"({"ok":true})"));
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Zeta: 1");
    headers = curl_slist_append(headers, "Alpha: two words");
    std::string body(3 << 20, 'x');  // large enough for curl to ask "Expect: 100-continue"
    Fetched f = fetch(server.url("/functions/v1/quick-action?a=1"), &body, 5000, headers);
    // Freed only after the transfer, which reads the list in place.
    curl_slist_free_all(headers);

    ASSERT_EQ(f.code, CURLE_OK);
    EXPECT_EQ(f.status, 200);
    EXPECT_EQ(f.body, R"({"ok":true})");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/functions/v1/quick-action?a=1");
    EXPECT_EQ(seen[0].path, "/functions/v1/quick-action");
    EXPECT_EQ(seen[0].body.size(), body.size());
    auto names = seen[0].header_names();
    auto zeta = std::find(names.begin(), names.end(), "Zeta");
    auto alpha = std::find(names.begin(), names.end(), "Alpha");
    ASSERT_NE(zeta, names.end());
    // Zeta goes out before Alpha, so a server that sorted header names would fail here.
    EXPECT_LT(zeta, alpha);
    // The lower-case name shows that lookup ignores case.
    EXPECT_EQ(seen[0].header("alpha"), "two words");
    EXPECT_EQ(seen[0].header("missing"), std::nullopt);
}

// Queued answers are used up in order before the standing one, and the longer of two matching
// prefixes is expected to win.
TEST(LoopbackServer, QueueBeforeRouteThenPrefixAndUnknownPaths) {
    LoopbackServer server;
    server.route("/file", ScriptedAnswer::text(200, "standing"));
    server.enqueue("/file", ScriptedAnswer::text(500, "first"));
    server.enqueue("/file", ScriptedAnswer::text(429, "second"));
    server.route("/fonts/*", ScriptedAnswer::text(200, "font"));
    server.route("/fonts/special/*", ScriptedAnswer::text(200, "special"));

    struct Case { std::string path; long status; std::string body; };
    const Case cases[] = {
        {"/file", 500, "first"},
        {"/file", 429, "second"},
        {"/file", 200, "standing"},
        {"/fonts/a.ttf", 200, "font"},
        {"/fonts/special/b.ttf", 200, "special"},
        {"/elsewhere", 404, "no route"},
    };
    // The order of the rows counts: the three requests for /file take the two queued answers and
    // then the standing one.
    for (const auto& c : cases) {
        Fetched f = fetch(server.url(c.path));
        EXPECT_EQ(f.code, CURLE_OK) << c.path;
        EXPECT_EQ(f.status, c.status) << c.path;
        EXPECT_EQ(f.body, c.body) << c.path;
    }
}

TEST(LoopbackServer, ScriptedFaults) {
    LoopbackServer server;
    std::string big(200000, 'b');
    ScriptedAnswer chunked = ScriptedAnswer::text(200, big);
    chunked.chunked = true;
    ScriptedAnswer truncated = ScriptedAnswer::text(200, "short");
    // Five bytes arrive where 100 are announced, which curl reports as a partial file.
    truncated.declared_length = 100;
    ScriptedAnswer reset_mid = ScriptedAnswer::text(200, big);
    reset_mid.reset_mid_body = true;
    ScriptedAnswer reset_before;
    reset_before.reset_before_headers = true;
    ScriptedAnswer slow = ScriptedAnswer::text(200, "late");
    // The 2000 ms delays here and in the stalled answer lie well beyond the 300 ms that their rows
    // allow the client.
    slow.delay_before_headers = std::chrono::milliseconds(2000);
    ScriptedAnswer stalled = ScriptedAnswer::text(200, big);
    stalled.delay_mid_body = std::chrono::milliseconds(2000);

    server.route("/chunked", chunked);
    server.route("/truncated", truncated);
    server.route("/reset-mid", reset_mid);
    server.route("/reset-before", reset_before);
    server.route("/slow", slow);
    server.route("/stalled", stalled);

    struct Case { std::string path; CURLcode code; std::size_t body_size; long timeout_ms; };
    // Mid-body faults come after half of the 200000 bytes, so 100000 is the size to compare with.
    const Case cases[] = {
        {"/chunked", CURLE_OK, big.size(), 5000},
        {"/truncated", CURLE_PARTIAL_FILE, 5, 5000},
        {"/reset-mid", CURLE_RECV_ERROR, big.size() / 2, 5000},
        {"/reset-before", CURLE_RECV_ERROR, 0, 5000},
        {"/slow", CURLE_OPERATION_TIMEDOUT, 0, 300},
        {"/stalled", CURLE_OPERATION_TIMEDOUT, big.size() / 2, 300},
    };
    for (const auto& c : cases) {
        Fetched f = fetch(server.url(c.path), nullptr, c.timeout_ms);
        EXPECT_EQ(f.code, c.code) << c.path << ": " << curl_easy_strerror(f.code);
        // A reset can discard bytes that the client has not read yet, so for that row half the
        // body is only an upper limit.
        if (c.path != "/reset-mid") EXPECT_EQ(f.body.size(), c.body_size) << c.path;
        else EXPECT_LE(f.body.size(), c.body_size) << c.path;
    }
}

TEST(LoopbackServer, HandlerSeesConcurrentRequestsAndStopEndsEverything) {
    auto server = std::make_unique<LoopbackServer>();
    LoopbackServer* s = server.get();
    // Each handler holds its answer until three requests are recorded. A server working through
    // them one at a time would let the first handler time out and answer "alone".
    s->route("/together", Handler([s](const RecordedRequest&) {
        bool all = s->wait_for_requests(3, std::chrono::milliseconds(3000));
        return ScriptedAnswer::text(200, all ? "together" : "alone");
    }));
    std::string bodies[3];
    std::thread clients[3];
    // i is captured by value because the loop goes on changing it. Every thread writes its own
    // element, and the joins come before the reads, so no lock is needed.
    for (int i = 0; i < 3; ++i)
        clients[i] = std::thread([&, i] { bodies[i] = fetch(s->url("/together")).body; });
    for (auto& t : clients) t.join();
    for (const auto& b : bodies) EXPECT_EQ(b, "together");

    // A request that is still waiting for its answer is cut off by stopping the server.
    ScriptedAnswer never = ScriptedAnswer::text(200, "never");
    never.delay_before_headers = std::chrono::hours(1);
    s->route("/never", never);
    Fetched late;
    std::thread waiting([&] { late = fetch(s->url("/never"), nullptr, 20000); });
    // The count includes the three earlier requests, so the fourth is the one now waiting.
    ASSERT_TRUE(s->wait_for_requests(4, std::chrono::milliseconds(3000)));
    // Stopping comes before the join; the other way round, the client would sit out its own 20 s
    // timeout.
    server.reset();
    waiting.join();
    EXPECT_NE(late.code, CURLE_OK);
}

}  // namespace
}  // namespace qorvel::test
