// The proxy client through real libcurl against the loopback cloud.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cloud/proxy_client.hpp"
#include "cloud/session.hpp"
#include "tests/support/loopback_server.hpp"

namespace qorvel::cloud {
namespace {

using std::chrono::milliseconds;
using test::LoopbackServer;
using test::ScriptedAnswer;

// The server is scripted under this path, and the header test compares it with the request target,
// so the client has to append it to the base address held by the session.
constexpr const char* kPath = "/functions/v1/quick-action";
// Goes out as the apikey header, and as the bearer when the caller has no token. One test also
// searches an error text for it, so it must stay a string that would not turn up there by chance.
constexpr const char* kAnonKey = "anon.key-for-tests";
// Satisfies every answer record: each reader skips the keys it does not declare.
constexpr const char* kAnyAnswer = R"({"patches":[],"boxes":[],"text":"t","matches":[],"tool":"x","translated":"y"})";

// GoogleTest builds a new fixture for each test, so scripted answers, recorded requests and the
// stored language do not carry over from one test to the next.
class ProxyClientTest : public ::testing::Test {
protected:
    // A fresh session (no language stored) for the service at this address.
    void use_cloud(std::string base) {
        // Replacing the session also drops the language stored in the old one. server_ keeps
        // running but sees no more requests unless the new base points to it.
        session_ = std::make_unique<Session>(ServiceSettings{std::move(base), kAnonKey});
    }

    // The only request the server saw.
    test::RecordedRequest only_request() {
        // A non-fatal check is used because ASSERT_ macros need a function returning void. With
        // nothing recorded, an empty record is returned, so the caller's comparisons fail instead
        // of front() being called on an empty vector.
        auto seen = server_.requests();
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? test::RecordedRequest{} : seen.front();
    }

    // Must stay declared before session_, whose initializer asks this server for its address.
    // Members are destroyed in reverse order, so the session also goes first.
    LoopbackServer server_;
    std::unique_ptr<Session> session_ = std::make_unique<Session>(ServiceSettings{server_.base_url(), kAnonKey});
};

// Every operation, called with a small fixed set of values, reduced to "ok" or its error text.
struct Operation {
    const char* name;
    // The operations differ in arguments and answer type. Wrapping them in one signature lets a
    // table hold them side by side and a loop call them alike.
    std::function<Result<std::string>(const Session&, const Token&, const CallOptions&)> call;
};

template <class T>
Result<std::string> done(Result<T> r) {
    // The error passes through unchanged, because the tests compare its exact text. The answer
    // itself is dropped, so a test that cares about its fields calls the proxy function directly.
    if (!r.ok()) return r.take_error();
    return std::string("ok");
}

// The false before the options leaves the force_claude_full key out of the body altogether; it is
// not written as false.
const Operation kImage{"translate_image", [](const Session& s, const Token& t, const CallOptions& o) {
                           return done(proxy_translate_image(s, t, "aW1n", "en", false, o));
                       }};
const Operation kDetect{"detect_boxes", [](const Session& s, const Token& t, const CallOptions& o) {
                            return done(proxy_detect_boxes(s, t, "aW1n", o));
                        }};
// The item is given as text, x, y, w, h. Its whole numbers are float fields and therefore go out
// as 1.0, 2.0 and so on.
const Operation kPdf{"translate_pdf_text", [](const Session& s, const Token& t, const CallOptions& o) {
                         return done(proxy_translate_pdf_text(s, t, "jp", {{"line", 1, 2, 3, 4}}, o));
                     }};
const Operation kReason{"reason", [](const Session& s, const Token& t, const CallOptions& o) {
                            return done(proxy_reason(s, t, "aW1n", "why?", "pro", o));
                        }};
// Unlike the PDF item, a search region takes its four numbers first and its text, the kind, last.
const Operation kSearch{"search", [](const Session& s, const Token& t, const CallOptions& o) {
                            return done(proxy_search(s, t, "aW1n", "what?", {{1, 2, 3, 4, "pen"}}, "fast", o));
                        }};
const Operation kSimilar{"similar_image", [](const Session& s, const Token& t, const CallOptions& o) {
                             return done(proxy_similar_image(s, t, "aW1n", "cat", o));
                         }};
const Operation kSuggest{"suggest_tool", [](const Session& s, const Token& t, const CallOptions& o) {
                             return done(proxy_suggest_tool(s, t, "help", o));
                         }};
// With std::nullopt as the source language the source_lang key is left out. An empty string would
// be sent as an empty value, which AnswersComeBackAsRecords checks.
const Operation kText{"translate_text", [](const Session& s, const Token& t, const CallOptions& o) {
                          return done(proxy_translate_text(s, t, "안녕", "en", std::nullopt, o));
                      }};

// The cases pin the fallbacks: an absent token and an empty one both give the anonymous key as
// bearer, and an empty stored language is sent as "ko". Letter case is kept, so "EN" stays "EN".
TEST_F(ProxyClientTest, HeadersInOrderWithTokenOrAnonymousKey) {
    struct Case {
        Token token;
        std::string lang;
        std::string bearer;
        std::string sent_lang;
    };
    const Case cases[] = {
        {std::nullopt, "", std::string("Bearer ") + kAnonKey, "ko"},
        {std::string(""), "en", std::string("Bearer ") + kAnonKey, "en"},
        {std::string("user.jwt.token"), "EN", "Bearer user.jwt.token", "EN"},
        {std::string("tok"), " jp", "Bearer tok", "jp"},  // the server trims the blank after the colon
    };
    // A route answers repeated requests, so it is set once for the whole loop. Tests that need a
    // different answer per call use enqueue instead.
    server_.route(kPath, ScriptedAnswer::json(200, kAnyAnswer));
    for (const auto& c : cases) {
        // Forgets the previous case's request but leaves the route in place. Without it
        // only_request() would count two requests from the second case on.
        server_.clear_requests();
        session_->store_lang(c.lang);
        auto result = kSuggest.call(*session_, c.token, {});
        ASSERT_TRUE(result.ok()) << result.error();
        auto request = only_request();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, kPath);
        EXPECT_EQ(request.header("apikey"), kAnonKey);
        EXPECT_EQ(request.header("Authorization"), c.bearer);
        EXPECT_EQ(request.header("X-User-Lang"), c.sent_lang);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        // libcurl adds "Expect: 100-continue" by itself to larger HTTP/1.1 posts. An absent header
        // reads as std::nullopt, so this checks that none went out here.
        EXPECT_EQ(request.header("Expect"), std::nullopt);
        // Our four headers keep their order among whatever the client adds.
        std::vector<std::string> ours;
        // Names are matched with their exact letter case, and headers that the client adds, such
        // as Host, are skipped. One of the four sent twice would lengthen the list and fail the
        // comparison below.
        for (const auto& name : request.header_names())
            if (name == "apikey" || name == "Authorization" || name == "X-User-Lang" || name == "Content-Type")
                ours.push_back(name);
        EXPECT_EQ(ours, (std::vector<std::string>{"apikey", "Authorization", "X-User-Lang", "Content-Type"}));
    }
}

// Bodies are compared as whole strings, so the order of keys, the omission of unset ones and the
// way numbers are written are all part of what is checked.
TEST_F(ProxyClientTest, EachOperationSendsItsBody) {
    server_.route(kPath, ScriptedAnswer::json(200, kAnyAnswer));
    const std::pair<Operation, std::string> cases[] = {
        {kImage, R"({"image_base64":"aW1n","target_lang":"en","detect_and_translate":true})"},
        {kDetect, R"({"image_base64":"aW1n","detect_only":true})"},
        {kPdf, R"({"target_lang":"jp","pdf_text_translate":true,"pdf_items":[{"text":"line","x":1.0,"y":2.0,"w":3.0,"h":4.0}]})"},
        {kReason, R"({"image_base64":"aW1n","user_prompt":"why?","reason":true,"model_tier":"pro"})"},
        {kSearch, R"({"image_base64":"aW1n","user_prompt":"what?","regions":[{"x":1.0,"y":2.0,"w":3.0,"h":4.0,"kind":"pen"}],"search":true,"model_tier":"fast"})"},
        {kSimilar, R"({"image_base64":"aW1n","user_keyword":"cat","similar_image":true})"},
        {kSuggest, R"({"user_prompt":"help","suggest_tool":true})"},
        {kText, R"({"text_translate":true,"source_text":"안녕","target_lang":"en"})"},
    };
    // kAnyAnswer holds the required key of each answer type, so one route serves all eight
    // operations and a failure here points at the request rather than the answer.
    for (const auto& [op, body] : cases) {
        server_.clear_requests();
        auto result = op.call(*session_, std::nullopt, {});
        ASSERT_TRUE(result.ok()) << op.name << ": " << result.error();
        EXPECT_EQ(only_request().body, body) << op.name;
    }
}

TEST_F(ProxyClientTest, AnswersComeBackAsRecords) {
    // The numbers are written without a fraction on purpose: font_size 9 has to be read into a
    // float, while daily_used 3 goes into an integer field.
    server_.enqueue(kPath, ScriptedAnswer::json(200, R"({"patches":[{"text":"a","x":1,"y":2,"w":3,"h":4,"font_size":9}],)"
                                                     R"("stats":{"model":"m","daily_used":3},"warning":"w"})"));
    auto image = proxy_translate_image(*session_, std::string("t"), "i", "ko", true);
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_EQ(image->patches.size(), 1u);
    EXPECT_EQ(image->patches[0].font_size, 9.0f);
    EXPECT_EQ(image->stats->daily_used, 3u);
    EXPECT_EQ(image->warning, "w");

    server_.enqueue(kPath, ScriptedAnswer::json(200, R"({"translated":"hello","truncated":true})"));
    // The empty source language is present but blank, which differs from std::nullopt: the body
    // checked below ends in "source_lang":"" instead of lacking the key.
    auto text = proxy_translate_text(*session_, std::nullopt, "안녕", "en", std::string(""));
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(text->translated, "hello");
    EXPECT_TRUE(text->truncated);
    // The image request is still recorded, since nothing cleared the list, so the text request is
    // the last of two.
    EXPECT_EQ(server_.requests().back().body,
              R"({"text_translate":true,"source_text":"안녕","target_lang":"en","source_lang":""})");
}

// Puts the two mark bytes FF FE first and then a zero byte after each character, so "x" becomes FF
// FE 78 00. That is right for ASCII only, where the high byte is zero.
std::string utf16le_with_mark(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// The count is in units, not bytes. "가" takes three bytes in UTF-8, so 300 of them are 900 bytes,
// which tells a cut by characters from a cut by bytes.
std::string repeated(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

// A refusal is read as a JSON error record first. If that works, status 429 gives the daily limit
// text and other statuses give the error followed by a blank and the details. If it does not, the
// body itself is quoted, in a form that depends on the operation.
TEST_F(ProxyClientTest, RefusalTexts) {
    // Longer than both cut-offs in the table, 300 and 400 characters, so an operation that
    // shortens the body shows it and one that quotes it whole shows that too.
    const std::string korean = repeated("가", 1000);
    struct Case {
        Operation op;
        ScriptedAnswer answer;
        // Compared in full, including a trailing blank: without details, "Unauthorized" is still
        // followed by the blank that separates the two parts.
        std::string text;
    };
    // Counts absent from a 429 record show as 0/0. Image and PDF quote the whole body; text cuts
    // at 300 characters, detect also at 300 but with the status in parentheses, and the others in
    // parentheses at 400. The declared charset decodes a body, but a leading byte-order mark
    // overrides it: after FF FE the bytes 5C D5 are U+D55C, "한". The decoding comes before the
    // JSON reading, as the marked 404 record shows. A 301 is reported like other refusals, not
    // followed.
    const Case cases[] = {
        {kImage, ScriptedAnswer::json(429, R"({"error":"limit","daily_used":5,"daily_limit":5})"),
         "일일 사용량 초과 (5/5). 내일 다시 시도해주세요."},
        {kImage, ScriptedAnswer::json(429, R"({"error":"limit"})"), "일일 사용량 초과 (0/0). 내일 다시 시도해주세요."},
        {kImage, ScriptedAnswer::text(429, "slow down"), "프록시 에러 429 Too Many Requests: slow down"},
        {kImage, ScriptedAnswer::json(401, R"({"error":"Unauthorized"})"), "프록시 에러 (401 Unauthorized): Unauthorized "},
        {kImage, ScriptedAnswer::json(500, R"({"error":"boom","details":"why"})"),
         "프록시 에러 (500 Internal Server Error): boom why"},
        {kImage, ScriptedAnswer::json(403, R"({"details":"no error key"})"),
         R"(프록시 에러 403 Forbidden: {"details":"no error key"})"},
        {kImage, ScriptedAnswer::text(502, ""), "프록시 에러 502 Bad Gateway: "},
        {kImage, ScriptedAnswer::text(500, korean), "프록시 에러 500 Internal Server Error: " + korean},
        {kDetect, ScriptedAnswer::text(500, korean), "프록시 에러 (500 Internal Server Error): " + repeated("가", 300)},
        {kSearch, ScriptedAnswer::text(500, korean), "프록시 에러 (500 Internal Server Error): " + repeated("가", 400)},
        {kReason, ScriptedAnswer::text(500, korean), "프록시 에러 (500 Internal Server Error): " + repeated("가", 400)},
        {kSimilar, ScriptedAnswer::text(500, korean), "프록시 에러 (500 Internal Server Error): " + repeated("가", 400)},
        {kSuggest, ScriptedAnswer::text(500, korean), "프록시 에러 (500 Internal Server Error): " + repeated("가", 400)},
        {kPdf, ScriptedAnswer::text(500, korean), "프록시 에러 500 Internal Server Error: " + korean},
        {kText, ScriptedAnswer::text(500, korean), "프록시 에러 500 Internal Server Error: " + repeated("가", 300)},
        {kText, ScriptedAnswer::text(400, "short"), "프록시 에러 400 Bad Request: short"},
        {kDetect, ScriptedAnswer::text(599, "odd"), "프록시 에러 (599 <unknown status code>): odd"},
        {kSuggest, ScriptedAnswer::text(503, "\xBF\xC0\xB7\xF9", "text/plain; charset=euc-kr"),
         "프록시 에러 (503 Service Unavailable): 오류"},
        {kSuggest, ScriptedAnswer::text(503, std::string("\xFF\xFE\x5C\xD5", 4), "text/plain; charset=euc-kr"),
         "프록시 에러 (503 Service Unavailable): 한"},
        {kImage, ScriptedAnswer::text(404, utf16le_with_mark(R"({"error":"x"})")),
         "프록시 에러 (404 Not Found): x "},
        {kDetect, ScriptedAnswer::text(301, "moved"), "프록시 에러 (301 Moved Permanently): moved"},
    };
    for (const auto& c : cases) {
        // One answer is queued for the one call that follows, so the queue and the table stay in
        // step.
        server_.enqueue(kPath, c.answer);
        auto result = c.op.call(*session_, std::nullopt, {});
        ASSERT_FALSE(result.ok()) << c.op.name << " " << c.answer.status;
        EXPECT_EQ(result.error(), c.text) << c.op.name << " " << c.answer.status;
    }
}

// The status decides first: a 2xx answer whose body cannot be read gives the parsing text, never
// the refusal text with a status in it.
TEST_F(ProxyClientTest, SuccessfulAnswersThatDoNotRead) {
    struct Case {
        ScriptedAnswer answer;
        std::string text;
    };
    // A 204 counts as success and has no body, so it ends in the same parsing error as a 200 with
    // an empty body.
    ScriptedAnswer no_content;
    no_content.status = 204;
    // In two cases the whole message is known, with its position. Column 14 of {"Patches":[]} is
    // the closing brace, since only there is it certain that `patches` did not come.
    const Case cases[] = {
        {no_content, "응답 파싱 실패: "},
        {ScriptedAnswer::json(200, ""), "응답 파싱 실패: "},
        {ScriptedAnswer::json(200, R"({"patches":[]} trailing)"), "응답 파싱 실패: "},
        {ScriptedAnswer::json(200, R"({"Patches":[]})"), "응답 파싱 실패: missing field `patches` at line 1 column 14"},
        {ScriptedAnswer::json(200, R"({"patches":[],"stats":{"model":null}})"),
         "응답 파싱 실패: invalid type: null, expected a string at line 1 column 35"},
        {ScriptedAnswer::text(200, "<html>ok</html>", "text/html"), "응답 파싱 실패: "},
    };
    for (const auto& c : cases) {
        server_.enqueue(kPath, c.answer);
        auto result = kImage.call(*session_, std::nullopt, {});
        ASSERT_FALSE(result.ok());
        // Only the start is compared, because the syntax error's wording after the prefix is not
        // fixed here.
        EXPECT_TRUE(result.error().starts_with(c.text)) << result.error();
    }
}

TEST_F(ProxyClientTest, RequestsThatGetNoAnswer) {
    // A header value with a line break is refused before anything is sent.
    const std::string secret = "secret-token-value";
    // Without the refusal, the line break would end the Authorization header early and turn the
    // rest into a header of its own.
    auto broken_token = kImage.call(*session_, secret + "\r\nX-Injected: 1", {});
    ASSERT_FALSE(broken_token.ok());
    EXPECT_TRUE(broken_token.error().starts_with("프록시 요청 실패: ")) << broken_token.error();
    // The error text may be shown or logged, so it must not repeat the token that caused it.
    EXPECT_EQ(broken_token.error().find(secret), std::string::npos);

    // A lone line feed, without a carriage return, has to be enough for the refusal. The language
    // comes from the session, so this covers a different source than the token above.
    session_->store_lang("ko\nX-Injected: 1");
    auto broken_lang = kImage.call(*session_, std::nullopt, {});
    ASSERT_FALSE(broken_lang.ok());
    EXPECT_TRUE(broken_lang.error().starts_with("프록시 요청 실패: ")) << broken_lang.error();
    session_->store_lang("");
    // Covers both calls above: neither may have reached the server.
    EXPECT_EQ(server_.request_count(), 0u);

    // Nothing listening: the texts hold neither the token nor the key.
    int port;
    {
        // Started only to obtain a port. It is destroyed at the end of the block, so the port has
        // no listener and connecting to it fails.
        LoopbackServer gone;
        port = gone.port();
    }
    use_cloud("http://127.0.0.1:" + std::to_string(port));
    auto refused = kImage.call(*session_, secret, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("프록시 요청 실패: ")) << refused.error();
    EXPECT_EQ(refused.error().find(secret), std::string::npos);
    EXPECT_EQ(refused.error().find(kAnonKey), std::string::npos);

    // A scheme other than HTTP(S) is not followed.
    use_cloud("file:///etc");
    // libcurl itself can read file addresses, so the restriction to HTTP(S) has to come from the
    // client's own settings.
    auto file = kImage.call(*session_, std::nullopt, {});
    ASSERT_FALSE(file.ok());
    EXPECT_TRUE(file.error().starts_with("프록시 요청 실패: ")) << file.error();
}

// What the caller is told depends on how far the answer got. Before the status it is a failed
// request; after a 200 it is a parsing failure; after a 500 it is the refusal with an empty body.
TEST_F(ProxyClientTest, TimeOutInEachPhaseAndBrokenBodies) {
    // The scripted delays are 3000 ms, ten times this limit, so the time-out comes well before the
    // server goes on.
    const CallOptions quick{milliseconds(300)};
    ScriptedAnswer silent = ScriptedAnswer::json(200, kAnyAnswer);
    silent.delay_before_headers = milliseconds(3000);
    ScriptedAnswer slow_body = ScriptedAnswer::json(200, kAnyAnswer);
    slow_body.delay_mid_body = milliseconds(3000);
    // The status arrives before the stall, so the 500 must still be reported. No part of "half and
    // half" may appear in the text.
    ScriptedAnswer slow_refusal = ScriptedAnswer::text(500, "half and half");
    slow_refusal.delay_mid_body = milliseconds(3000);
    ScriptedAnswer reset_body = ScriptedAnswer::json(200, kAnyAnswer);
    reset_body.reset_mid_body = true;
    ScriptedAnswer reset_refusal = ScriptedAnswer::text(500, "half and half");
    reset_refusal.reset_mid_body = true;
    ScriptedAnswer truncated = ScriptedAnswer::json(200, kAnyAnswer);
    // The body sent is complete, valid JSON but shorter than the 1000 bytes announced. The call
    // must therefore fail on the length, as the parser alone would have accepted it.
    truncated.declared_length = 1000;
    ScriptedAnswer truncated_refusal = ScriptedAnswer::text(500, "cut");
    truncated_refusal.declared_length = 1000;
    ScriptedAnswer reset_early;
    reset_early.reset_before_headers = true;

    struct Case {
        const char* name;
        ScriptedAnswer answer;
        std::string text;  // the expected text, or its start when it ends in ": "
    };
    const Case cases[] = {
        {"time-out before the status", silent, "프록시 요청 실패: "},
        {"time-out in a good answer's body", slow_body, "응답 파싱 실패: "},
        {"time-out in a refusal's body", slow_refusal, "프록시 에러 (500 Internal Server Error): "},
        {"reset in a good answer's body", reset_body, "응답 파싱 실패: "},
        {"reset in a refusal's body", reset_refusal, "프록시 에러 (500 Internal Server Error): "},
        {"good answer cut short", truncated, "응답 파싱 실패: "},
        {"refusal cut short", truncated_refusal, "프록시 에러 (500 Internal Server Error): "},
        {"reset before the status", reset_early, "프록시 요청 실패: "},
    };
    for (const auto& c : cases) {
        server_.enqueue(kPath, c.answer);
        // Detection is used because its refusal text puts the status in parentheses, which is the
        // form the table expects.
        auto result = kDetect.call(*session_, std::nullopt, quick);
        ASSERT_FALSE(result.ok()) << c.name;
        // Refusals are compared whole, since the text must end right after the colon. The other
        // two kinds must carry a reason after the prefix, hence the check that they are longer
        // than it.
        if (c.text.starts_with("프록시 에러"))
            EXPECT_EQ(result.error(), c.text) << c.name;  // the unread body counts as empty
        else
            EXPECT_TRUE(result.error().starts_with(c.text) && result.error().size() > c.text.size())
                << c.name << ": " << result.error();
    }
}

TEST_F(ProxyClientTest, MegabyteBodiesBothWays) {
    // The image is 8,388,608 bytes and the answer's text 4,194,304. Both repeat a letter that JSON
    // does not escape, so their sizes carry over unchanged.
    std::string image(8 << 20, 'A');
    std::string long_text(4 << 20, 'z');
    server_.route(kPath, ScriptedAnswer::json(200, R"({"patches":[{"text":")" + long_text +
                                                       R"(","x":0,"y":0,"w":1,"h":1}]})"));
    auto result = proxy_translate_image(*session_, std::nullopt, image, "ko", false);
    // The message is cut to 200 bytes so that a failure cannot print megabytes.
    ASSERT_TRUE(result.ok()) << result.error().substr(0, 200);
    EXPECT_EQ(result->patches.at(0).text.size(), long_text.size());
    auto request = only_request();
    // The expected size is the image plus the same body with an empty image: 8,388,608 + 66 =
    // 8,388,674 bytes.
    EXPECT_EQ(request.body.size(), image.size() + std::string(R"({"image_base64":"","target_lang":"ko","detect_and_translate":true})").size());
}

TEST_F(ProxyClientTest, RegionsGoOutTogetherAndComeBackInOrder) {
    // The handler answers only once all three requests are in: they must be in flight together.
    LoopbackServer* server = &server_;
    server_.route(kPath, test::Handler([server](const test::RecordedRequest& request) {
        // Each handler blocks here until three requests have been recorded. Were they sent one
        // after another, the first would wait five seconds and then answer with the 500 below,
        // failing the test.
        bool together = server->wait_for_requests(3, milliseconds(5000));
        if (!together) return ScriptedAnswer::text(500, "not together");
        // The requests arrive in no fixed order, so the handler tells the regions apart by their
        // image text. The quotes make it match a whole JSON value.
        if (request.body.find("\"cjI=\"") != std::string::npos)  // the second region
            return ScriptedAnswer::json(500, R"({"error":"bad region"})");
        if (request.body.find("\"cjE=\"") != std::string::npos) {
            // Answer the first region last.
            std::this_thread::sleep_for(milliseconds(200));
            return ScriptedAnswer::json(200, R"({"patches":[{"text":"one","x":1,"y":1,"w":1,"h":1}]})");
        }
        return ScriptedAnswer::json(200, R"({"patches":[],"warning":"w3"})");
    }));
    // A job holds the region, its index and the image text. The first region's negative,
    // fractional and zero values have to be accepted.
    std::vector<RegionJob> calls = {
        {{-5, 10.7f, 20.9f, 0}, 0, "cjE="},
        {{1, 2, 3, 4}, 1, "cjI="},
        {{5, 6, 7, 8}, 2, "cjM="},
    };
    // One region's refusal must not spoil the others: outcomes one and three succeed while the
    // second carries its own error. The delay on the first also shows that the order follows the
    // jobs, not the arrival of answers.
    auto outcomes = translate_regions_together(*session_, std::nullopt, calls, "en");
    ASSERT_EQ(outcomes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[i].index, i);
        EXPECT_EQ(outcomes[i].region.x, calls[i].region.x);
    }
    ASSERT_TRUE(outcomes[0].outcome.ok()) << outcomes[0].outcome.error();
    EXPECT_EQ(outcomes[0].outcome->patches.at(0).text, "one");
    ASSERT_FALSE(outcomes[1].outcome.ok());
    EXPECT_EQ(outcomes[1].outcome.error(), "프록시 에러 (500 Internal Server Error): bad region ");
    ASSERT_TRUE(outcomes[2].outcome.ok()) << outcomes[2].outcome.error();
    EXPECT_EQ(outcomes[2].outcome->warning, "w3");

    auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 3u);
    // Arrival order varies, so only what the three requests share is checked: the bearer and the
    // end of the body after the image.
    for (const auto& request : seen) {
        EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kAnonKey);
        EXPECT_TRUE(request.body.ends_with(R"("target_lang":"en","detect_and_translate":true,"force_claude_full":true})"))
            << request.body;
    }

    // A single region keeps its own index and region, and carries the signed-in token.
    server_.reset();
    server_.route(kPath, ScriptedAnswer::json(200, R"({"patches":[]})"));
    // The job's index is 7 although it is the only one, so the index must be copied from the job
    // and not taken from its position.
    auto single = translate_regions_together(*session_, std::string("tok"), {{{1, 2, 3, 4}, 7, "aW1n"}}, "jp");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].index, 7u);
    EXPECT_EQ(single[0].region.w, 3.0f);
    ASSERT_TRUE(single[0].outcome.ok()) << single[0].outcome.error();
    auto request = only_request();
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    EXPECT_EQ(request.body, R"({"image_base64":"aW1n","target_lang":"jp","detect_and_translate":true,"force_claude_full":true})");
}

TEST_F(ProxyClientTest, EachRegionRequestHasItsOwnTimeOut) {
    server_.route(kPath, test::Handler([](const test::RecordedRequest& request) {
        ScriptedAnswer answer = ScriptedAnswer::json(200, R"({"patches":[]})");
        // 3000 ms is far above the 500 ms limit, so only the middle region runs out of time.
        if (request.body.find("\"c2xvdw==\"") != std::string::npos) answer.delay_before_headers = milliseconds(3000);
        return answer;
    }));
    std::vector<RegionJob> calls = {{{0, 0, 1, 1}, 0, "ZmFzdA=="}, {{0, 0, 1, 1}, 1, "c2xvdw=="}, {{0, 0, 1, 1}, 2, "ZmFzdA=="}};
    // The limit applies to each request by itself: regions 0 and 2 keep their answers although
    // region 1 times out.
    auto outcomes = translate_regions_together(*session_, std::nullopt, calls, "en", CallOptions{milliseconds(500)});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].outcome.ok());
    ASSERT_FALSE(outcomes[1].outcome.ok());
    EXPECT_TRUE(outcomes[1].outcome.error().starts_with("프록시 요청 실패: ")) << outcomes[1].outcome.error();
    EXPECT_TRUE(outcomes[2].outcome.ok());
}

TEST_F(ProxyClientTest, OperationsRunFromManyThreadsAtOnce) {
    LoopbackServer* server = &server_;
    server_.route(kPath, test::Handler([server](const test::RecordedRequest&) {
        // Holds back the answers until four requests are in, so the threads really overlap. Calls
        // that waited for each other would get the 500 instead.
        return server->wait_for_requests(4, milliseconds(5000)) ? ScriptedAnswer::json(200, kAnyAnswer)
                                                                : ScriptedAnswer::text(500, "not together");
    }));
    const Operation ops[] = {kImage, kSearch, kText, kReason};
    // Sized in advance so that each thread writes only its own element; no lock is needed and the
    // vector never moves.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // The four threads share one session, passed by const reference, but use different
            // tokens and operations. The index is captured by value because the loop goes on
            // changing it.
            auto r = ops[i].call(*session_, std::string("token-") + std::to_string(i), {});
            results[i] = r.ok() ? *r : r.error();
        });
    // Joining before the results are read makes the threads' writes visible here.
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, "ok");
}

TEST_F(ProxyClientTest, RegionRequestThatCannotBeBuiltFailsAlone) {
    server_.route(kPath, ScriptedAnswer::json(200, R"({"patches":[]})"));
    std::vector<RegionJob> calls = {{{0, 0, 1, 1}, 0, "YQ=="}, {{0, 0, 1, 1}, 1, "Yg=="}};
    // The language belongs to the shared session, so both requests fail to build. Each region
    // still gets its own outcome with an error, and the call itself returns normally.
    session_->store_lang("bad\nlang");
    auto outcomes = translate_regions_together(*session_, std::nullopt, calls, "en");
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& o : outcomes) {
        ASSERT_FALSE(o.outcome.ok());
        EXPECT_TRUE(o.outcome.error().starts_with("프록시 요청 실패: "));
    }
    EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(ProxyClientTest, NoConnectionIsKeptAfterARequest) {
    server_.route(kPath, ScriptedAnswer::json(200, kAnyAnswer));
    // The three calls run one after another on the same session, so a connection kept for reuse
    // would still be open when the count is taken.
    for (const auto& op : {kImage, kDetect, kText}) ASSERT_TRUE(op.call(*session_, std::nullopt, {}).ok()) << op.name;
    // The client closes its connection when the request ends; the server notices shortly after.
    for (int i = 0; i < 100 && server_.open_connections() > 0; ++i) std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(server_.open_connections(), 0u);
}

}  // namespace
}  // namespace qorvel::cloud
