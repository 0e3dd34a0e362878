/*
 * Runs the image, suggestion and translation commands against a loopback server that stands in for
 * the cloud proxy. Each test scripts an answer, invokes a command by name and compares three
 * things: the JSON body sent, the answer handed back with its defaults filled in, and the lines
 * printed. The image commands print one line before the request and a second with the duration
 * after a success, so the number of lines tells how far a run got. Bodies are compared as exact
 * text, which makes the order of keys part of the check.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/loopback_server.hpp"
#include "tests/tools/run_invoke.hpp"

namespace qorvel {
namespace {

using json = nlohmann::ordered_json;
using test::LoopbackServer;
using test::ScriptedAnswer;

// The commands share this one path; the proxy can tell them apart only by the body, for example by
// "search":true or "reason":true.
constexpr const char* kProxy = "/functions/v1/quick-action";

test::Invocation invoke(const LoopbackServer& server, const std::string& name, const json& args) {
    return test::run_invoke({"--cloud-base", server.base_url(), "--anon-key", "anon"}, name, args);
}

// regex_match has to cover the whole line, so extra text at either end fails. Patterns are used
// for the closing lines because the milliseconds differ from run to run.
bool matches(const std::string& line, const std::string& pattern) { return std::regex_match(line, std::regex(pattern)); }

// The unit is a string and not a char, so that a character of several UTF-8 bytes can be repeated:
// n counts characters, and repeat("가", 100) is 300 bytes long.
std::string repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

// A discarded tier leaves the key out, while a null tier sends it as null, so both forms can be
// tested. The regions mix whole and fractional numbers, and only the second has a kind.
json search_args(json tier) {
    json args = {{"imageB64", "QUJD"}, {"userPrompt", "what is this?"},
                 {"regions", json::array({{{"x", 1}, {"y", 2.5}, {"w", 3}, {"h", 4}}, {{"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}, {"kind", "pen"}}})}};
    if (!tier.is_discarded()) args["modelTier"] = tier;
    return args;
}

TEST(Search, FillsTheTierAndSendsTheBodyInOrder) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"text":"a cat","citations":[{"url":"u"}],"search_queries":["q1","q2"],"stats":{"search_count":3,"count":1}})"));
    // A missing and a null tier both become flash. An empty string counts as given and is passed
    // on unchanged, as is opus.
    const struct {
        json tier;
        const char* sent;
    } cases[] = {{json(json::value_t::discarded), "flash"}, {nullptr, "flash"}, {"", ""}, {"opus", "opus"}};
    for (const auto& c : cases) {
        server.clear_requests();
        auto run = invoke(server, "search_image_b64", search_args(c.tier));
        ASSERT_TRUE(run.ok) << run.raw_stdout;
        ASSERT_EQ(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[0], std::string("[Search] tier=") + c.sent + ", prompt='what is this?', regions=2");
        EXPECT_TRUE(matches(run.lines[1], R"(\[Search\] done in \d+ms, citations=1, queries=2)")) << run.lines[1];
        ASSERT_EQ(server.request_count(), 1u);
        // Coordinates go out as floating-point numbers, so 1 becomes 1.0, and the region without a
        // kind gets an empty one.
        EXPECT_EQ(server.requests()[0].body,
                  std::string(R"({"image_base64":"QUJD","user_prompt":"what is this?","regions":[{"x":1.0,"y":2.5,"w":3.0,"h":4.0,"kind":""},{"x":0.0,"y":0.0,"w":1.0,"h":1.0,"kind":"pen"}],"search":true,"model_tier":")") +
                      c.sent + R"("})");
        // Declared keys only reach the caller.
        EXPECT_EQ(run.answer["stats"].find("search_count"), run.answer["stats"].end());
        EXPECT_EQ(run.answer["stats"]["count"], 1);
        // The proxy sent only the url; the other citation fields are filled in as null.
        EXPECT_EQ(run.answer["citations"][0].dump(), R"({"url":"u","title":null,"cited_text":null})");
    }
}

TEST(Search, CountsEmptyListsAndCutsTheQuestionInTheLineOnly) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"text":"t"})"));
    // The printed line keeps 40 of the 100 characters, which is 120 of 300 bytes, so the cut must
    // count characters and not split one. The request still carries the whole question.
    const std::string question = repeat("가", 100);
    json args = {{"imageB64", "QUJD"}, {"userPrompt", question}, {"regions", json::array()}};
    auto run = invoke(server, "search_image_b64", args);
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    EXPECT_EQ(run.lines[0], "[Search] tier=flash, prompt='" + repeat("가", 40) + "', regions=0");
    EXPECT_TRUE(matches(run.lines[1], R"(\[Search\] done in \d+ms, citations=0, queries=0)")) << run.lines[1];
    // Lists absent from the reply become empty arrays, whereas absent stats become null.
    EXPECT_EQ(run.answer.dump(), R"({"text":"t","citations":[],"search_queries":[],"stats":null})");
    json body = json::parse(server.requests()[0].body);
    EXPECT_EQ(body["user_prompt"], question);
    EXPECT_EQ(body["regions"], json::array());
}

TEST(Search, RejectsBadRegionsBeforeAnyLine) {
    LoopbackServer server;
    // Regions left out, an object, a string that merely looks like a list, and a region whose kind
    // is null. Leaving the kind out is accepted, as search_args shows, but an explicit null is
    // not.
    const json bad_regions[] = {json(json::value_t::discarded), json::object(), "[]",
                                json::array({{{"x", 1}, {"y", 1}, {"w", 1}, {"h", 1}, {"kind", nullptr}}})};
    for (const auto& regions : bad_regions) {
        json args = {{"imageB64", "QUJD"}, {"userPrompt", "p"}};
        if (!regions.is_discarded()) args["regions"] = regions;
        auto run = invoke(server, "search_image_b64", args);
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(run.error().starts_with("invalid args `regions` for command `search_image_b64`")) << run.error();
        EXPECT_TRUE(run.lines.empty());
    }
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(Search, RefusalPrintsOnlyTheFirstLine) {
    LoopbackServer server;
    const std::string body = repeat("한", 1000);
    server.route(kProxy, ScriptedAnswer::text(500, body, "text/plain; charset=utf-8"));
    auto run = invoke(server, "search_image_b64", search_args("flash"));
    EXPECT_FALSE(run.ok);
    // The body has 1000 characters, of which the message keeps the first 400.
    EXPECT_EQ(run.answer, "프록시 에러 (500 Internal Server Error): " + repeat("한", 400));
    // The opening line is printed before the request, so it stays; the closing line belongs to a
    // success only.
    EXPECT_EQ(run.lines.size(), 1u);
}

TEST(SimilarImage, ShowsTheKeywordAndWholeKilobytes) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"matches":[{"title":"t","image_width":640}]})"));
    // The size is the length of the base64 text divided by 1024 and rounded down: 1023 gives 0KB
    // and 2048 gives 2KB.
    const struct {
        std::size_t length;
        const char* keyword;
        const char* line;
    } cases[] = {{1023, "", "[SimilarImage] keyword='', image_size=0KB"},
                 {2048, "shoes", "[SimilarImage] keyword='shoes', image_size=2KB"}};
    for (const auto& c : cases) {
        server.clear_requests();
        const std::string image(c.length, 'A');
        auto run = invoke(server, "similar_image_via_lens", {{"imageB64", image}, {"userKeyword", c.keyword}});
        ASSERT_TRUE(run.ok) << run.raw_stdout;
        ASSERT_EQ(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[0], c.line);
        EXPECT_TRUE(matches(run.lines[1], R"(\[SimilarImage\] done in \d+ms, matches=1)")) << run.lines[1];
        EXPECT_EQ(server.requests()[0].body,
                  R"({"image_base64":")" + image + R"(","user_keyword":")" + c.keyword + R"(","similar_image":true})");
        // Missing text fields become empty strings, but a missing height, price or currency
        // becomes null.
        EXPECT_EQ(run.answer["matches"][0].dump(),
                  R"({"title":"t","link":"","source":"","thumbnail":"","image":"","image_width":640,"image_height":null,"price":null,"currency":null})");
    }
    // The keyword may be empty, as in the first case above, but not absent: that fails before the
    // opening line is printed.
    auto missing = invoke(server, "similar_image_via_lens", {{"imageB64", "QUJD"}});
    EXPECT_TRUE(missing.error().starts_with("invalid args `userKeyword`")) << missing.error();
    EXPECT_TRUE(missing.lines.empty());
}

TEST(Reason, DefaultsToSonnetAndShowsTheLength) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"text":"because"})"));
    const std::string image(100000, 'B');
    // Ten characters over the limit of 60 for this command's line; the body below still expects
    // all 70.
    const std::string prompt = repeat("日", 70);
    auto run = invoke(server, "reason_image_b64", {{"imageB64", image}, {"userPrompt", prompt}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    ASSERT_EQ(run.lines.size(), 2u);
    // With no tier given this command picks sonnet, where the search command picks flash. The
    // length shown is that of the base64 text, not of the decoded image.
    EXPECT_EQ(run.lines[0], "[Reason] tier=sonnet, prompt='" + repeat("日", 60) + "', len(b64)=100000");
    EXPECT_TRUE(matches(run.lines[1], R"(\[Reason\] done in \d+ms)")) << run.lines[1];
    EXPECT_EQ(server.requests()[0].body,
              R"({"image_base64":")" + image + R"(","user_prompt":")" + prompt + R"(","reason":true,"model_tier":"sonnet"})");
    EXPECT_EQ(run.answer.dump(), R"({"text":"because","stats":null})");
}

TEST(SuggestTool, PrintsOneLineWhateverTheOutcome) {
    LoopbackServer server;
    // The two answers are used up in this order: the first lacks the optional fields, the second
    // lacks the required tool.
    server.enqueue(kProxy, ScriptedAnswer::json(200, R"({"tool":"search"})"));
    server.enqueue(kProxy, ScriptedAnswer::json(200, R"({"reason":"no tool"})"));
    const std::string prompt = repeat("x", 90);
    auto good = invoke(server, "suggest_tool", {{"userPrompt", prompt}});
    ASSERT_TRUE(good.ok) << good.raw_stdout;
    EXPECT_EQ(good.answer.dump(), R"({"tool":"search","reason":"","confirm_message":""})");
    // The prompt is cut from 90 to 80 characters in the line only. No closing line follows, even
    // after a success.
    EXPECT_EQ(good.lines, (std::vector<std::string>{"[Suggest] '" + repeat("x", 80) + "'"}));
    EXPECT_EQ(server.requests()[0].body, R"({"user_prompt":")" + prompt + R"(","suggest_tool":true})");

    auto bad = invoke(server, "suggest_tool", {{"userPrompt", "hi"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.error().starts_with("응답 파싱 실패: ")) << bad.error();
    // Unlike reason and confirm_message, tool has no default, so a reply without it is a parse
    // failure that names the field.
    EXPECT_NE(bad.error().find("missing field `tool`"), std::string::npos) << bad.error();
    EXPECT_EQ(bad.lines, (std::vector<std::string>{"[Suggest] 'hi'"}));
}

TEST(TranslateText, SendsTheSourceLanguageOnlyWhenGiven) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"translated":"hello"})"));
    const std::string text(20000, 'a');
    // The tail is what must follow target_lang in the body. Missing and null both leave
    // source_lang out, while an empty string is sent as it is.
    const struct {
        json source_lang;
        std::string tail;
    } cases[] = {{json(json::value_t::discarded), ""}, {nullptr, ""}, {"", R"(,"source_lang":"")"}, {"ko", R"(,"source_lang":"ko")"}};
    for (const auto& c : cases) {
        server.clear_requests();
        json args = {{"sourceText", text}, {"targetLang", "en"}};
        if (!c.source_lang.is_discarded()) args["sourceLang"] = c.source_lang;
        auto run = invoke(server, "translate_text", args);
        ASSERT_TRUE(run.ok) << run.raw_stdout;
        // The reply has no truncated field, so it defaults to false.
        EXPECT_EQ(run.answer.dump(), R"({"translated":"hello","truncated":false})");
        EXPECT_TRUE(run.lines.empty());
        EXPECT_EQ(server.requests()[0].body,
                  R"({"text_translate":true,"source_text":")" + text + R"(","target_lang":"en")" + c.tail + "}");
    }
}

TEST(TranslateText, RefusalCutsTheBodyTo300Characters) {
    LoopbackServer server;
    // Each é takes two bytes, so the 300 characters kept are 600 bytes; a cut by bytes would leave
    // only 150 of them.
    server.route(kProxy, ScriptedAnswer::text(401, repeat("é", 500)));
    auto run = invoke(server, "translate_text", {{"sourceText", "x"}, {"targetLang", "en"}});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.answer, "프록시 에러 401 Unauthorized: " + repeat("é", 300));
}

}  // namespace
}  // namespace qorvel
