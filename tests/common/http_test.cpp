// The shared body reader over the real libcurl, against the loopback server.
#include <gtest/gtest.h>

#include <string>

#include "common/http.hpp"
#include "tests/support/loopback_server.hpp"

namespace qorvel {
namespace {

using test::LoopbackServer;
using test::ScriptedAnswer;

// What one transfer left behind. The parts are counted by the callback in fetch, not by the sink.
struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    bool over_cap = false;
    std::string body;
    std::size_t parts_seen = 0;
};

// Runs one request through a BodySink with the two caps and copies the outcome out before the sink
// and handle go away. The default stop value lets every part through.
Fetched fetch(const LoopbackServer& server, std::uint64_t success_cap, std::uint64_t refusal_cap,
              std::size_t stop_after_bytes = SIZE_MAX) {
    // Declared before the handle so that it outlives it, as libcurl may write to this buffer for
    // as long as the handle exists.
    char error[CURL_ERROR_SIZE] = {};
    http::Easy handle = http::open_handle(server.url("/answer"), error);
    EXPECT_TRUE(handle);
    Fetched out;
    if (!handle) return out;
    http::BodySink sink(success_cap, refusal_cap);
    std::size_t seen = 0;
    // Returning false stops the transfer. The count already includes the current part, so the part
    // that crosses the limit is the one refused.
    sink.on_success_part = [&](std::size_t n) {
        seen += n;
        ++out.parts_seen;
        return seen <= stop_after_bytes;
    };
    EXPECT_EQ(sink.attach(handle.get()), CURLE_OK);
    out.code = curl_easy_perform(handle.get());
    out.status = sink.status();
    out.over_cap = sink.over_cap();
    out.body = sink.body();
    return out;
}

TEST(HttpBody, KeepsEachAnswerUpToTheCapOfItsStatus) {
    const std::string kib(1024, 'k');
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        std::uint64_t success_cap, refusal_cap;
        bool over_cap;
        std::string body;
    };
    // A chunked answer announces no length, so the cap can be noticed only while the bytes arrive.
    auto chunked = [](ScriptedAnswer a, std::uint64_t repeat) {
        a.chunked = true;
        a.repeat = repeat;
        return a;
    };
    auto announced = [](ScriptedAnswer a, std::size_t length) {
        a.declared_length = length;
        return a;
    };
    // A success over its cap leaves no body, while a refusal keeps its first bytes up to the cap.
    // The second case sends 64 x 1025 = 65600 bytes against a cap of 65599. The 404 case has a
    // success cap of 0, which must not affect a refusal.
    const Case cases[] = {
        {"success at its cap", chunked(ScriptedAnswer::text(200, kib), 64), 64 * 1024, 0, false, std::string(64 * 1024, 'k')},
        {"success one byte past its cap", chunked(ScriptedAnswer::text(200, kib + "!"), 64), 64 * 1024 + 63, 0, true, ""},
        {"success far past its cap", chunked(ScriptedAnswer::text(200, kib), 100000), 1 << 20, 0, true, ""},
        {"success announcing more", announced(ScriptedAnswer::text(200, "{}"), 1 << 30), 1 << 20, 0, true, ""},
        {"refusal past its cap keeps its start", chunked(ScriptedAnswer::text(503, kib), 100000), 1 << 20, 1500, true,
         std::string(1500, 'k')},
        {"refusal under its cap", ScriptedAnswer::text(404, "no such thing"), 0, 1500, false, "no such thing"},
        {"refusal not read at all", ScriptedAnswer::text(401, "denied"), 1 << 20, 0, true, ""},
    };
    LoopbackServer server;
    for (const auto& c : cases) {
        server.route("/answer", c.answer);
        Fetched got = fetch(server, c.success_cap, c.refusal_cap);
        EXPECT_EQ(got.status, c.answer.status) << c.what;
        EXPECT_EQ(got.over_cap, c.over_cap) << c.what;
        // Passing a cap also ends the transfer with a libcurl error, even though the status has
        // been received.
        EXPECT_EQ(got.code == CURLE_OK, !c.over_cap) << c.what;
        EXPECT_EQ(got.body.size(), c.body.size()) << c.what;
        // A plain comparison keeps a failure from printing bodies of up to 64 KiB.
        EXPECT_TRUE(got.body == c.body) << c.what;
        // The part callback is for successes only.
        if (c.answer.status >= 300) {
            EXPECT_EQ(got.parts_seen, 0u) << c.what;
        }
    }
}

TEST(HttpBody, AnswerPartsCanStopTheTransfer) {
    LoopbackServer server;
    ScriptedAnswer answer = ScriptedAnswer::text(200, std::string(4096, 'p'));
    answer.chunked = true;
    answer.repeat = 1000;
    server.route("/answer", answer);
    // The cap of 1 GiB is far above the roughly 4 MB sent, so only the callback can end this
    // transfer.
    Fetched got = fetch(server, 1 << 30, 0, 3 * 4096);
    EXPECT_NE(got.code, CURLE_OK);
    EXPECT_FALSE(got.over_cap);
    // At most 12288 bytes pass before the refused part, and libcurl delivers at most 16384 at once
    // by default, so the body may hold up to 28672.
    EXPECT_LE(got.body.size(), 3u * 4096 + 16384);
    EXPECT_GE(got.parts_seen, 1u);
}

}  // namespace
}  // namespace qorvel
