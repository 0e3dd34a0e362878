/*
 * Runs the generate_chat command against a loopback HTTP server and checks both ends: the request
 * that arrives and the answer or error text that comes back. A test scripts the server's answer
 * first, then calls chat(), which passes the server's address as --gemini-base, and finally looks
 * at the recorded requests. Failures come from several stages, namely arguments, key, connection,
 * status and body, and the tests tell them apart by the start of the error text. Since the key
 * travels in the URL, several tests also check that it never shows up in an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/loopback_server.hpp"
#include "tests/tools/run_invoke.hpp"

namespace qorvel {
namespace {

using test::LoopbackServer;
using test::ScriptedAnswer;

// The tier shows in the request only through the model named in the path, so these two paths are
// how a test sees which model was picked.
constexpr const char* kFlashPath = "/v1beta/models/gemini-3-flash-preview:generateContent";
constexpr const char* kProPath = "/v1beta/models/gemini-3-pro-preview:generateContent";

test::Invocation chat(const LoopbackServer& server, const nlohmann::json& args) {
    return test::run_invoke({"--gemini-base", server.base_url()}, "generate_chat", args);
}

// The quotes and the line break in the prompt force JSON escaping, which the comparison of the
// request body then checks.
nlohmann::json chat_args(std::string tier, std::string key = "k-123") {
    return {{"prompt", "Hi \"there\"\n"}, {"apiKey", key}, {"modelTier", tier}};
}

TEST(GenerateChat, SendsThePromptToTheModelOfTheTier) {
    LoopbackServer server;
    const std::string hello = R"({"candidates":[{"content":{"parts":[{"text":"Hello"}]}}]})";
    server.route(kFlashPath, ScriptedAnswer::json(200, hello));
    server.route(kProPath, ScriptedAnswer::json(200, hello));
    // Only the exact text PRO selects the pro model. Lower case, a trailing space or an empty tier
    // all end at the flash model without an error.
    const struct {
        const char* tier;
        const char* path;
    } cases[] = {{"PRO", kProPath}, {"pro", kFlashPath}, {"Pro", kFlashPath}, {"PRO ", kFlashPath}, {"", kFlashPath}};
    for (const auto& c : cases) {
        // Without this, seen[0] would still be the request of the first round.
        server.clear_requests();
        auto run = chat(server, chat_args(c.tier));
        ASSERT_TRUE(run.ok) << c.tier << ": " << run.raw_stdout;
        EXPECT_EQ(run.answer, "Hello");
        EXPECT_TRUE(run.lines.empty()) << "generate_chat prints no line";
        auto seen = server.requests();
        // An ASSERT, because the lines below index seen[0], which must not happen on an empty
        // list.
        ASSERT_EQ(seen.size(), 1u) << c.tier;
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].target, std::string(c.path) + "?key=k-123") << c.tier;
        // Compared as raw text, so key order and the absence of spaces count too. In the raw
        // string \" and \n are the escape sequences as sent, not the characters they stand for.
        EXPECT_EQ(seen[0].body, R"({"contents":[{"parts":[{"text":"Hi \"there\"\n"}]}]})");
        EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
        EXPECT_FALSE(seen[0].header("Authorization").has_value());
        EXPECT_FALSE(seen[0].header("X-User-Lang").has_value());
        EXPECT_FALSE(seen[0].header("apikey").has_value());
    }
}

TEST(GenerateChat, RefusesAnEmptyKeyBeforeAnyRequest) {
    LoopbackServer server;
    auto run = chat(server, chat_args("PRO", ""));
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.answer, "API Key is missing");
    // A count of zero shows that the refusal came before anything was sent, not from a server
    // without a route.
    EXPECT_EQ(server.request_count(), 0u);
    // A key of blanks is a key.
    server.route(kFlashPath, ScriptedAnswer::json(200, "{}"));
    auto blanks = chat(server, chat_args("flash", "  "));
    EXPECT_TRUE(blanks.ok) << blanks.raw_stdout;
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].target, std::string(kFlashPath) + "?key=%20%20");
}

// Unescaped, the & would start a second parameter and the # would cut off the rest as a fragment.
// So a&b=c#d has to arrive as a%26b%3Dc%23d.
TEST(GenerateChat, KeepsAKeyWithQuerySyntaxInsideTheQueryValue) {
    LoopbackServer server;
    server.route(kFlashPath, ScriptedAnswer::json(200, "{}"));
    auto run = chat(server, chat_args("flash", "a&b=c#d"));
    EXPECT_TRUE(run.ok) << run.raw_stdout;
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].target, std::string(kFlashPath) + "?key=a%26b%3Dc%23d");
}

TEST(GenerateChat, AnswersTheFirstPartsTextOrNoResponse) {
    // Only the first part of the first candidate counts, so A wins over B and C. An empty text is
    // a real answer and stays empty. Valid JSON with no string at that place, whatever its shape,
    // gives "No response" and still counts as success.
    const struct {
        const char* body;
        nlohmann::ordered_json answer;
    } cases[] = {
        {R"({"candidates":[{"content":{"parts":[{"text":"A"},{"text":"B"}]}},{"content":{"parts":[{"text":"C"}]}}]})", "A"},
        {R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})", ""},
        {R"({"candidates":[]})", "No response"},
        {R"({"other":1})", "No response"},
        {R"({"candidates":[{"content":{"parts":[{"inline":"x"}]}}]})", "No response"},
        {R"({"candidates":[{"content":{"parts":[{"text":42}]}}]})", "No response"},
        {R"({"candidates":[{"content":{"parts":[]}}]})", "No response"},
        {R"({"candidates":{"content":1}})", "No response"},
        {R"([1,2])", "No response"},
        {R"("text")", "No response"},
    };
    LoopbackServer server;
    for (const auto& c : cases) {
        server.enqueue(kFlashPath, ScriptedAnswer::json(200, c.body));
        auto run = chat(server, chat_args("flash"));
        ASSERT_TRUE(run.ok) << c.body << ": " << run.raw_stdout;
        EXPECT_EQ(run.answer, c.answer) << c.body;
    }
}

TEST(GenerateChat, RefusesAStatusOutside2xxWithoutReadingTheBody) {
    LoopbackServer server;
    // The reason phrase comes from the status code: 599 has none and gets a placeholder. The 302
    // shows that a redirect status is reported as a refusal like the others.
    const struct {
        int status;
        const char* text;
    } cases[] = {{400, "API Error: 400 Bad Request (Check API Key)"},
                 {403, "API Error: 403 Forbidden (Check API Key)"},
                 {302, "API Error: 302 Found (Check API Key)"},
                 {599, "API Error: 599 <unknown status code> (Check API Key)"}};
    for (const auto& c : cases) {
        // The long body is not JSON, yet the message depends on the status alone and holds none of
        // it.
        ScriptedAnswer answer = ScriptedAnswer::json(c.status, std::string(200000, 'x'));
        server.enqueue(kFlashPath, answer);
        auto run = chat(server, chat_args("flash", "secret-key"));
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.answer, c.text);
    }
    // A refusal whose body breaks off is still the status's refusal.
    ScriptedAnswer broken = ScriptedAnswer::json(500, std::string(1000, 'x'));
    broken.reset_mid_body = true;
    server.enqueue(kFlashPath, broken);
    EXPECT_EQ(chat(server, chat_args("flash")).answer, "API Error: 500 Internal Server Error (Check API Key)");
}

TEST(GenerateChat, ReportsAnUnreadableBodyWithTheClientsTextAlone) {
    LoopbackServer server;
    const std::string hello = R"({"candidates":[{"content":{"parts":[{"text":"Hello"}]}}]})";
    // HTML, valid JSON behind a byte order mark, and valid JSON followed by junk. The explicit
    // length 5 is needed because the junk starts with a NUL, at which a plain C string would end
    // and append nothing.
    const std::string not_json[] = {"<html>oops</html>", "\xEF\xBB\xBF" + hello, hello + std::string("\0junk", 5)};
    for (const auto& body : not_json) {
        server.enqueue(kFlashPath, ScriptedAnswer::text(200, body, "application/json"));
        auto run = chat(server, chat_args("flash"));
        EXPECT_FALSE(run.ok) << body;
        EXPECT_TRUE(run.error().starts_with("error decoding response body")) << run.error();
    }

    ScriptedAnswer cut = ScriptedAnswer::json(200, R"({"candidates":[)");
    // The header promises 5000 bytes but the body has 15, so the transfer breaks after a good
    // status. The error must then carry neither the network prefix nor the status prefix.
    cut.declared_length = 5000;
    server.enqueue(kFlashPath, cut);
    auto truncated = chat(server, chat_args("flash", "secret-key"));
    EXPECT_FALSE(truncated.ok);
    EXPECT_FALSE(truncated.error().starts_with("Network Error")) << truncated.error();
    EXPECT_FALSE(truncated.error().starts_with("API Error")) << truncated.error();
    EXPECT_FALSE(truncated.error().empty());
    // The key and the address are both part of the request URL, so an error that quoted the URL
    // would reveal them.
    EXPECT_EQ(truncated.error().find("secret-key"), std::string::npos);
    EXPECT_EQ(truncated.error().find("127.0.0.1"), std::string::npos);
}

TEST(GenerateChat, NetworkErrorsNameNeitherTheAddressNorTheKey) {
    std::string base;
    {
        // Using a server that has just closed yields an address with a real port that now refuses
        // connections.
        LoopbackServer gone;
        base = gone.base_url();
    }  // nothing listens there any more
    auto refused = test::run_invoke({"--gemini-base", base}, "generate_chat", chat_args("PRO", "secret-key-42"));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error().starts_with("Network Error: ")) << refused.error();
    for (const std::string& hidden : {base, std::string("127.0.0.1"), std::string("secret-key-42"),
                                      std::string("generateContent")})
        EXPECT_EQ(refused.error().find(hidden), std::string::npos) << refused.error();

    // The .invalid domain is reserved and never resolves, so this fails at name lookup, a step
    // earlier than the refused connection above.
    auto unresolvable = test::run_invoke({"--gemini-base", "http://no-such-host.invalid"}, "generate_chat",
                                         chat_args("PRO", "secret-key-42"));
    EXPECT_TRUE(unresolvable.error().starts_with("Network Error: ")) << unresolvable.error();
    EXPECT_EQ(unresolvable.error().find("no-such-host"), std::string::npos) << unresolvable.error();
    EXPECT_EQ(unresolvable.error().find("secret-key-42"), std::string::npos) << unresolvable.error();

    LoopbackServer server;
    ScriptedAnswer reset;
    // The third stage: the connection is made but drops before a status arrives, so it still
    // counts as a network error and not as an API error.
    reset.reset_before_headers = true;
    server.enqueue(kFlashPath, reset);
    auto dropped = chat(server, chat_args("flash", "secret-key-42"));
    EXPECT_TRUE(dropped.error().starts_with("Network Error: ")) << dropped.error();
    EXPECT_EQ(dropped.error().find("secret-key-42"), std::string::npos);
}

TEST(GenerateChat, RejectsMissingArgumentsBeforeAnyRequest) {
    LoopbackServer server;
    // Three cases each lack one argument; the last has a number where the prompt must be a string.
    // All must fail while the arguments are read.
    const nlohmann::json cases[] = {
        {{"apiKey", "k"}, {"modelTier", "PRO"}},
        {{"prompt", "p"}, {"modelTier", "PRO"}},
        {{"prompt", "p"}, {"apiKey", "k"}},
        {{"prompt", 3}, {"apiKey", "k"}, {"modelTier", "PRO"}},
    };
    for (const auto& args : cases) {
        auto run = chat(server, args);
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(run.error().starts_with("invalid args `")) << run.error();
    }
    EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
}  // namespace qorvel
