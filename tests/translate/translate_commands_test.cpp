/*
 * Runs the translate commands end to end against a loopback server that stands in for the proxy. A
 * test scripts the server's answer first, since the run blocks until the child process has ended,
 * then invokes the command and compares three things: the JSON answer, the diagnostic lines and
 * the requests the server recorded. Recorded requests add up over a test, so a second run is found
 * at index 1. Refusals are checked with a request count of 0, which shows that they happen before
 * anything is sent.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "common/base64.hpp"
#include "common/image.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/tools/run_invoke.hpp"

namespace qorvel {
namespace {

using json = nlohmann::ordered_json;
using test::LoopbackServer;
using test::ScriptedAnswer;

// Answers are scripted under this path, so a command that posted elsewhere would not get them.
constexpr const char* kProxy = "/functions/v1/quick-action";
// Expected as the bearer token whenever a run has no --jwt option.
constexpr const char* kAnonKey = "anon-key-for-tests";

// A width x height image whose pixel (x, y) is (x, y, 7, 255): a crop tells where it came from.
std::string png_b64(std::uint32_t width, std::uint32_t height) {
    // The casts keep only the low 8 bits, so coordinates are unique only up to 255; the images
    // made here stay within 100 x 50.
    Image image{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            image.rgba.insert(image.rgba.end(), {std::uint8_t(x), std::uint8_t(y), 7, 255});
    return base64_encode(*encode_png(image.view()));
}

// Adds the options that point the runner at the loopback server. Tests that need further options,
// such as --jwt, call run_invoke themselves.
test::Invocation invoke(const LoopbackServer& server, const std::string& name, const json& args,
                        test::ArgsBy by = test::ArgsBy::CommandLine) {
    return test::run_invoke({"--cloud-base", server.base_url(), "--anon-key", kAnonKey}, name, args, by);
}

// Arguments of real page size go in through standard input.
test::Invocation invoke_large(const LoopbackServer& server, const std::string& name, const json& args) {
    return invoke(server, name, args, test::ArgsBy::StandardInput);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// callers have to check for the content they expect.
std::string fixture_text(const std::string& name) {
    std::ifstream in(std::string(QORVEL_SOURCE_DIR) + "/tests/common/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 16-bit P6 file of width x height whose pixel (x, y) has the samples (257x, 257y, 0xFFFF), so
// that it decodes to (x, y, 255) for x, y below 256.
std::string ppm16(std::uint32_t width, std::uint32_t height) {
    // A maximum value of 65535 makes each sample two bytes long, hence 6 bytes per RGB pixel in
    // the reserve below.
    std::string file = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 65535\n";
    file.reserve(file.size() + std::size_t{width} * height * 6);
    // 257 * v puts v in both bytes of the sample, and 65535 / 257 is 255, so scaling to 8 bits
    // gives back exactly v: x = 3 is stored as 771 = 0x0303 and decodes to 3.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t v : {257 * (x % 256), 257 * (y % 256), 0xFFFFu}) {
                // PNM stores the high byte of a 16-bit sample first.
                file.push_back(static_cast<char>(v >> 8));
                file.push_back(static_cast<char>(v & 0xFF));
            }
    return file;
}

json body_of(const test::RecordedRequest& request) { return json::parse(request.body); }

// The decoded image a region request carried.
Image sent_image(const test::RecordedRequest& request) {
    // Meant for requests that carry image_base64; the pdf requests have no such key.
    auto bytes = base64_decode(body_of(request)["image_base64"].get<std::string>());
    return *decode_image(*bytes);
}

// The pattern has to cover the whole line. It serves the lines that contain an elapsed time, which
// differs from run to run.
bool matches(const std::string& line, const std::string& pattern) { return std::regex_match(line, std::regex(pattern)); }

// The numbers are written as integers and the optional align and line_count are left out, so an
// answer with 3.0 and explicit nulls shows that the patch was parsed and written anew.
const std::string kPatch = R"({"text":"안녕","x":3,"y":4,"w":10,"h":5,"font_size":12,"original":"hi"})";

// The two queued answers are used up in order, one for each run below.
TEST(TranslateImage, SendsTheTextAsReceivedAndAnswersTheDecodedSize) {
    LoopbackServer server;
    server.enqueue(kProxy, ScriptedAnswer::json(200, R"({"patches":[)" + kPatch + R"(],"extra":1})"));
    server.enqueue(kProxy, ScriptedAnswer::json(200, R"({"patches":[],"warning":"blurry","stats":{"count":2}})"));
    const std::string image = png_b64(100, 50);

    auto run = invoke(server, "translate_image_b64", {{"imageB64", image}, {"targetLang", "KO"}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    // Comparing the dumped text also pins the order of the keys. The unknown "extra" is dropped, a
    // missing warning leaves its key out, but missing stats are written as null. Width and height
    // come from the decoded image, as the proxy sent none.
    EXPECT_EQ(run.answer.dump(),
              R"({"patches":[{"text":"안녕","x":3.0,"y":4.0,"w":10.0,"h":5.0,"font_size":12.0,"original":"hi","align":null,"line_count":null}],"width":100,"height":50,"stats":null})");
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], "[Translate] 100x50 이미지, target_lang=KO");
    EXPECT_TRUE(matches(run.lines[1], R"(\[Translate\] 1 patches in \d+ms)")) << run.lines[1];

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    // The Base64 text goes out exactly as it came in; decoding serves to check the image and learn
    // its size, and the image is not encoded again.
    EXPECT_EQ(seen[0].body, R"({"image_base64":")" + image + R"(","target_lang":"KO","detect_and_translate":true})");
    EXPECT_EQ(seen[0].header("Authorization"), std::string("Bearer ") + kAnonKey);

    // With a user token given, it takes the place of the anon key in the Authorization header.
    auto second = test::run_invoke({"--cloud-base", server.base_url(), "--anon-key", kAnonKey, "--jwt", "user-token"},
                                   "translate_image_b64", {{"imageB64", image}, {"targetLang", "JP"}});
    ASSERT_TRUE(second.ok) << second.raw_stdout;
    EXPECT_EQ(second.answer["warning"], "blurry");
    EXPECT_EQ(second.answer["stats"]["count"], 2);
    EXPECT_EQ(second.answer["width"], 100);
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer user-token");
}

// Base64 is checked first and the image second, and each step has its own message prefix. The
// route would answer successfully, so a payload that slipped through would show as an ok run.
TEST(TranslateImage, RefusesUndecodablePayloadsBeforeSending) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"patches":[]})"));
    const std::string good = png_b64(8, 8);
    // Ten bytes encode to 16 characters ending in two '='. Cutting at the first '=' leaves 14
    // correct characters, so only the padding is missing.
    std::string unpadded = base64_encode(std::string("\x89PNG\r\n\x1a\nXY", 10));
    unpadded.erase(unpadded.find('='));
    auto bytes = base64_decode(good);
    // Half of the file still begins with the PNG signature, so Base64 and format detection succeed
    // and only the pixel decoding fails.
    std::string truncated_png = base64_encode(std::string(bytes->begin(), bytes->begin() + bytes->size() / 2));
    const struct {
        const char* name;
        std::string image;
        std::string prefix;
    } cases[] = {
        {"data-URL prefix", "data:image/png;base64," + good, "base64 디코딩 실패: "},
        {"unpadded", unpadded, "base64 디코딩 실패: "},
        {"line breaks", good.substr(0, 8) + "\n" + good.substr(8), "base64 디코딩 실패: "},
        {"not an image", base64_encode(std::string("plain text, no image")), "이미지 로드 실패: "},
        {"truncated PNG", truncated_png, "이미지 로드 실패: "},
    };
    // detect_boxes_only has no use for targetLang but gets it too; surplus arguments are ignored,
    // which lets both commands share one argument object.
    for (const char* command : {"translate_image_b64", "detect_boxes_only"}) {
        for (const auto& c : cases) {
            auto run = invoke(server, command, {{"imageB64", c.image}, {"targetLang", "KO"}});
            EXPECT_FALSE(run.ok) << command << " " << c.name;
            EXPECT_TRUE(run.error().starts_with(c.prefix)) << command << " " << c.name << ": " << run.error();
            EXPECT_GT(run.error().size(), c.prefix.size()) << "the decoder's own text follows";
            // The line with the image size needs a decoded image, so a refused payload prints
            // nothing.
            EXPECT_TRUE(run.lines.empty()) << command << " " << c.name;
        }
    }
    EXPECT_EQ(server.request_count(), 0u);
}

// The status 429 with its two counters becomes a message for the user. The opening line is printed
// before the request, and the closing line with patches and milliseconds only after a success, so
// one line remains.
TEST(TranslateImage, PassesTheProxyRefusalOnWithoutASecondLine) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(429, R"({"error":"limit","daily_used":5,"daily_limit":5})"));
    auto run = invoke(server, "translate_image_b64", {{"imageB64", png_b64(4, 4)}, {"targetLang", "KO"}});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.answer, "일일 사용량 초과 (5/5). 내일 다시 시도해주세요.");
    EXPECT_EQ(run.lines, (std::vector<std::string>{"[Translate] 4x4 이미지, target_lang=KO"}));
}

// The request has no target_lang and sets detect_only instead of detect_and_translate. Unlike
// translation, this command prints no lines.
TEST(DetectBoxes, SendsTheImageAndAnswersBoxesWithTheDecodedSize) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"boxes":[{"x":1,"y":2.5,"w":3,"h":4}]})"));
    const std::string image = png_b64(30, 20);
    auto run = invoke(server, "detect_boxes_only", {{"imageB64", image}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    EXPECT_EQ(run.answer.dump(), R"({"boxes":[{"x":1.0,"y":2.5,"w":3.0,"h":4.0}],"width":30,"height":20,"stats":null})");
    EXPECT_TRUE(run.lines.empty());
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].body, R"({"image_base64":")" + image + R"(","detect_only":true})");
}

// There is no image here, so width and height are answered as 0. Each item is rebuilt from its
// known fields: the key "ignored" disappears and the integer 2 is sent as 2.0.
TEST(PdfTextTranslate, SendsTheItemsInOrderAndAnswersNoSize) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"patches":[)" + kPatch + R"(],"warning":"w"})"));
    json items = json::array({{{"text", "첫째"}, {"x", 1.5}, {"y", 2}, {"w", 3}, {"h", 4}},
                              {{"text", "second"}, {"x", 5}, {"y", 6}, {"w", 7}, {"h", 8}, {"ignored", true}}});
    auto run = invoke(server, "pdf_text_translate", {{"items", items}, {"targetLang", "EN"}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    EXPECT_EQ(run.answer["width"], 0);
    EXPECT_EQ(run.answer["height"], 0);
    EXPECT_EQ(run.answer["warning"], "w");
    EXPECT_EQ(run.answer["stats"], nullptr);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], "[PdfTextTranslate] items=2, target=EN");
    EXPECT_TRUE(matches(run.lines[1], R"(\[PdfTextTranslate\] 1 patches in \d+ms)")) << run.lines[1];
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].body,
              R"({"target_lang":"EN","pdf_text_translate":true,"pdf_items":[{"text":"첫째","x":1.5,"y":2.0,"w":3.0,"h":4.0},{"text":"second","x":5.0,"y":6.0,"w":7.0,"h":8.0}]})");

    // An empty item list is not an error: the request is still made, with pdf_items as an empty
    // array and not left out. The region command, in contrast, refuses an empty list.
    auto empty = invoke(server, "pdf_text_translate", {{"items", json::array()}, {"targetLang", "EN"}});
    ASSERT_TRUE(empty.ok) << empty.raw_stdout;
    EXPECT_EQ(empty.lines.front(), "[PdfTextTranslate] items=0, target=EN");
    ASSERT_EQ(server.request_count(), 2u);
    EXPECT_EQ(body_of(server.requests()[1])["pdf_items"], json::array());
}

// The message names the argument and the command first and then the missing field, here h. No
// answer is scripted because no request may arrive.
TEST(PdfTextTranslate, RejectsABadItemBeforeAnyLine) {
    LoopbackServer server;
    auto run = invoke(server, "pdf_text_translate",
                      {{"items", json::array({{{"text", "a"}, {"x", 1}, {"y", 2}, {"w", 3}}})}, {"targetLang", "EN"}});
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.error().starts_with("invalid args `items` for command `pdf_text_translate`")) << run.error();
    EXPECT_NE(run.error().find("missing field `h`"), std::string::npos) << run.error();
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(TranslateCommands, RejectBadArgumentsBeforeAnyStep) {
    LoopbackServer server;
    // A well-formed region, so that the rows using it fail for another reason: a bad second entry
    // in one, a missing targetLang in the other.
    const json region = {{"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}};
    const struct {
        const char* command;
        json args;
        const char* key;
    } cases[] = {
        {"translate_image_b64", {{"targetLang", "KO"}}, "imageB64"},
        {"translate_image_b64", {{"imageB64", "QUJD"}, {"targetLang", 1}}, "targetLang"},
        {"translate_image_b64", {{"imageB64", nullptr}, {"targetLang", "KO"}}, "imageB64"},
        {"detect_boxes_only", {{"imageB64", json::array()}}, "imageB64"},
        {"pdf_text_translate", {{"items", json::object()}, {"targetLang", "KO"}}, "items"},
        {"pdf_text_translate", {{"items", json::array()}}, "targetLang"},
        {"translate_image_regions", {{"imageB64", "QUJD"}, {"targetLang", "KO"}}, "regions"},
        {"translate_image_regions", {{"imageB64", "QUJD"}, {"regions", json::array({region, {{"x", "1"}}})}, {"targetLang", "KO"}}, "regions"},
        {"translate_image_regions", {{"imageB64", "QUJD"}, {"regions", json::array({region})}}, "targetLang"},
    };
    // The rows cover a missing key, a wrong type, null and a bad element inside a list. In each
    // the error has to name the argument at fault, and no line may have been printed by then.
    for (const auto& c : cases) {
        auto run = invoke(server, c.command, c.args);
        EXPECT_FALSE(run.ok) << c.command;
        const std::string expected = std::string("invalid args `") + c.key + "` for command `" + c.command + "`";
        EXPECT_TRUE(run.error().starts_with(expected)) << run.error();
        EXPECT_TRUE(run.lines.empty()) << c.command;
    }
    EXPECT_EQ(server.request_count(), 0u);
}

// ---- partial re-translation -------------------------------------------------------------------

TEST(TranslateRegions, RefusesAnEmptyListBeforeLookingAtTheImage) {
    // The image text is invalid as well, so the message shows which check runs first: the empty
    // list wins.
    LoopbackServer server;
    auto run = invoke(server, "translate_image_regions",
                      {{"imageB64", "not base64 at all"}, {"regions", json::array()}, {"targetLang", "KO"}});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.answer, "선택된 영역이 없습니다");
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(server.request_count(), 0u);

    // With one region in the list the image is looked at, and its missing padding is reported.
    auto bad = invoke(server, "translate_image_regions",
                      {{"imageB64", "Zg"}, {"regions", json::array({{{"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}}})},
                       {"targetLang", "KO"}});
    EXPECT_TRUE(bad.error().starts_with("base64 디코딩 실패: ")) << bad.error();
}

TEST(TranslateRegions, CropsClampedRegionsAndMovesPatchesByTheRegion) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"patches":[)" + kPatch + R"(],"stats":{"count":1}})"));
    // In a 100 x 50 image these clamp to the crops (0, 10, 20, 1) and (99, 0, 1, 30). The
    // different sizes let the loop below tell the requests apart.
    json regions = json::array({{{"x", -5}, {"y", 10.7}, {"w", 20.9}, {"h", 0}}, {{"x", 150}, {"y", 0}, {"w", 30}, {"h", 30}}});
    auto run = invoke(server, "translate_image_regions", {{"imageB64", png_b64(100, 50)}, {"regions", regions}, {"targetLang", "KO"}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The regions are sent in parallel, so the requests may be recorded in either order. They are
    // recognised by crop size, and the two flags make sure that both were seen.
    bool saw_strip = false, saw_edge = false;
    for (const auto& request : seen) {
        json body = body_of(request);
        EXPECT_EQ(body["force_claude_full"], true);
        EXPECT_EQ(body["detect_and_translate"], true);
        EXPECT_EQ(body["target_lang"], "KO");
        EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kAnonKey);
        Image crop = sent_image(request);
        const std::uint8_t* first = crop.rgba.data();
        if (crop.width == 20 && crop.height == 1) {
            saw_strip = true;  // (0, 10, 20, 1)
            // The first pixel holds its own source coordinates in red and green, which proves
            // where the crop was cut.
            EXPECT_EQ(first[0], 0);
            EXPECT_EQ(first[1], 10);
        } else if (crop.width == 1 && crop.height == 30) {
            saw_edge = true;  // (99, 0, 1, 30)
            EXPECT_EQ(first[0], 99);
            EXPECT_EQ(first[1], 0);
        }
    }
    EXPECT_TRUE(saw_strip);
    EXPECT_TRUE(saw_edge);

    EXPECT_EQ(run.answer["succeeded"], 2);
    EXPECT_EQ(run.answer["failed"], 0);
    EXPECT_EQ(run.answer["warnings"], json::array());
    ASSERT_EQ(run.answer["patches"].size(), 2u);
    // The 32-bit sums 3 - 5 and 4 + 10.7, written in their shortest form.
    EXPECT_EQ(run.answer["patches"][0].dump(),
              R"({"text":"안녕","x":-2.0,"y":14.7,"w":10.0,"h":5.0,"font_size":12.0,"original":"hi","align":null,"line_count":null})");
    // 150 + 3: the patch moves by the region's x as received, although the crop was cut from
    // column 99.
    EXPECT_EQ(run.answer["patches"][1]["x"], 153.0);
    EXPECT_EQ(run.answer["patches"][1]["y"], 4.0);
    // The proxy sent stats for each region, but the merged answer has no place for them.
    EXPECT_EQ(run.answer.dump().find("stats"), std::string::npos);

    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], "[PartialRetrans] 전체 이미지 100x50, regions=2");
    EXPECT_TRUE(matches(run.lines[1], R"(\[PartialRetrans\] \d+ms, 성공 2, 실패 0, patches 2)")) << run.lines[1];
}

// Regions told apart by the width of their crops: 10, 20, 30... pixels for regions 0, 1, 2...
json regions_by_width(int count) {
    // Each y equals the region's number, so merged patches show their region too. Widths stay
    // distinct only while 10 * count fits the image width, since wider regions would be clamped to
    // the same crop.
    json regions = json::array();
    for (int i = 0; i < count; ++i) regions.push_back({{"x", 0}, {"y", i}, {"w", 10 * (i + 1)}, {"h", 2}});
    return regions;
}

TEST(TranslateRegions, SendsAllAtOnceAndMergesInRegionOrder) {
    LoopbackServer server;
    // Every request waits until all three have arrived; the first region answers last.
    server.route(kProxy, [&server](const test::RecordedRequest& request) {
        // If regions were sent one after another, the first would wait here in vain for the
        // others. After ten seconds it would get the 500 below, and the counts at the end would
        // not match.
        const bool together = server.wait_for_requests(3, std::chrono::seconds(10));
        const int region = static_cast<int>(sent_image(request).width / 10) - 1;
        // Delays of 240, 120 and 0 ms for regions 0, 1 and 2 make the answers finish in reverse,
        // so the expected order can only come from sorting by region, not from arrival.
        std::this_thread::sleep_for(std::chrono::milliseconds(120 * (2 - region)));
        if (!together) return ScriptedAnswer::json(500, "not together");
        if (region == 1) return ScriptedAnswer::text(500, "backend down");
        std::string text = "r" + std::to_string(region);
        std::string warning = region == 2 ? R"(,"warning":"w3")" : "";
        return ScriptedAnswer::json(200, R"({"patches":[{"text":")" + text + R"(","x":1,"y":1,"w":1,"h":1}])" + warning + "}");
    });
    auto run = invoke(server, "translate_image_regions", {{"imageB64", png_b64(100, 50)}, {"regions", regions_by_width(3)}, {"targetLang", "KO"}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    const std::string failure = "프록시 에러 500 Internal Server Error: backend down";
    EXPECT_EQ(run.answer["succeeded"], 2);
    EXPECT_EQ(run.answer["failed"], 1);
    // The same failure is region 2 in the answer's warnings, which count from 1, and region 1 in
    // the diagnostic line, which counts from 0.
    EXPECT_EQ(run.answer["warnings"], json::array({"region 2 실패: " + failure, "region 3: w3"}));
    ASSERT_EQ(run.answer["patches"].size(), 2u);
    EXPECT_EQ(run.answer["patches"][0]["text"], "r0");
    EXPECT_EQ(run.answer["patches"][1]["text"], "r2");
    EXPECT_EQ(run.answer["patches"][1]["y"], 3.0);  // 1 + the region's y of 2

    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0], "[PartialRetrans] 전체 이미지 100x50, regions=3");
    EXPECT_EQ(run.lines[1], "[PartialRetrans] region 1 실패: " + failure);
    EXPECT_TRUE(matches(run.lines[2], R"(\[PartialRetrans\] \d+ms, 성공 2, 실패 1, patches 2)")) << run.lines[2];
}

// The command still ends with "ok" when nothing succeeded; callers have to look at the counts and
// warnings to notice.
TEST(TranslateRegions, AnswersWhenEveryRegionFails) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(401, R"({"error":"Unauthorized"})"));
    auto run = invoke(server, "translate_image_regions", {{"imageB64", png_b64(100, 50)}, {"regions", regions_by_width(2)}, {"targetLang", "KO"}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    // The space at the end is part of the expected message.
    const std::string failure = "프록시 에러 (401 Unauthorized): Unauthorized ";
    EXPECT_EQ(run.answer.dump(), json({{"patches", json::array()}, {"succeeded", 0}, {"failed", 2},
                                       {"warnings", {"region 1 실패: " + failure, "region 2 실패: " + failure}}}).dump());
    // One line for the image, one for each failed region in region order, then the summary.
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[1], "[PartialRetrans] region 0 실패: " + failure);
    EXPECT_EQ(run.lines[2], "[PartialRetrans] region 1 실패: " + failure);
    EXPECT_TRUE(matches(run.lines[3], R"(\[PartialRetrans\] \d+ms, 성공 0, 실패 2, patches 0)")) << run.lines[3];
}

// ---- large and hostile page images ------------------------------------------------------------

TEST(TranslateImage, TakesAPageImageLargerThanOneCommandLineArgument) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"patches":[]})"));
    // Noise does not compress: about 1 MB of Base64, far above the 128 KiB of one argument.
    Image noise{600, 400, {}};
    // A fixed start value gives the same picture on every run. The pixels use the upper bytes of
    // the state, because the low bits of such a generator repeat after short periods and would
    // compress.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < std::size_t{600} * 400; ++i) {
        state = state * 1103515245u + 12345u;
        noise.rgba.insert(noise.rgba.end(), {std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8), 255});
    }
    const std::string image = base64_encode(*encode_png(noise.view()));
    // Guards the premise: if the image became smaller, the run could pass without exercising a
    // large argument.
    ASSERT_GT(image.size(), 512u * 1024);
    auto run = invoke_large(server, "translate_image_b64", {{"imageB64", image}, {"targetLang", "KO"}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    EXPECT_EQ(run.answer["width"], 600);
    EXPECT_EQ(run.answer["height"], 400);
    ASSERT_EQ(server.request_count(), 1u);
    // Comparing the full text shows that nothing was cut or changed on the way through standard
    // input and the request.
    EXPECT_EQ(body_of(server.requests()[0])["image_base64"], image);
}

TEST(TranslateImage, SixteenBitPnmPagesDecodeWhole) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"boxes":[]})"));
    // 24 MB of samples: read with an 8-bit conversion this overran its buffer by as much again.
    auto run = invoke_large(server, "detect_boxes_only", {{"imageB64", base64_encode(ppm16(2000, 2000))}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    EXPECT_EQ(run.answer["width"], 2000);
    EXPECT_EQ(run.answer["height"], 2000);
    EXPECT_EQ(server.request_count(), 1u);
}

TEST(TranslateImage, RefusesAJpegWhoseDecodingBreaksTheMemoryLimit) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"boxes":[],"patches":[]})"));
    // The progressive 4:4:4 fixture with a frame header claiming 7500 x 7500: its 225 MB of
    // pixels fit the limit, its coefficients beside them do not.
    std::string jpeg = fixture_text("pattern_progressive.jpg");
    // FF C2 marks the frame header of a progressive JPEG. After the two marker bytes come a
    // two-byte length and one byte of precision, so the height is at offset 5 and the width at
    // offset 7, both with the high byte first: 7500 is 0x1D4C.
    const std::size_t sof = jpeg.find("\xFF\xC2");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = static_cast<char>(7500 >> 8);
        jpeg[at + 1] = static_cast<char>(7500 & 0xFF);
    }
    // One argument object serves the three commands, as each ignores the keys it does not know.
    // Three components of 7500 x 7500 coefficients at two bytes each take about 337 MB, which
    // together with the 225 MB of pixels is more than 536870912 bytes.
    for (const char* command : {"translate_image_b64", "detect_boxes_only", "translate_image_regions"}) {
        auto run = invoke_large(server, command,
                                {{"imageB64", base64_encode(jpeg)}, {"targetLang", "KO"},
                                 {"regions", json::array({{{"x", 0}, {"y", 0}, {"w", 10}, {"h", 10}}})}});
        EXPECT_FALSE(run.ok) << command;
        EXPECT_EQ(run.error(), "이미지 로드 실패: image of 7500x7500 exceeds the decoding memory limit of 536870912 bytes")
            << command;
    }
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(TranslateRegions, CropsOfASixteenBitPnmCarryItsPixels) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"patches":[]})"));
    // The region lies wholly inside the 8 x 6 page, so no clamping takes part: crop pixel (0, 0)
    // is page pixel (1, 2).
    const json regions = json::array({{{"x", 1}, {"y", 2}, {"w", 3}, {"h", 2}}});
    auto run = invoke_large(server, "translate_image_regions",
                            {{"imageB64", base64_encode(ppm16(8, 6))}, {"regions", regions}, {"targetLang", "KO"}});
    ASSERT_TRUE(run.ok) << run.raw_stdout;
    ASSERT_EQ(server.request_count(), 1u);
    Image crop = sent_image(server.requests()[0]);
    ASSERT_EQ(crop.width, 3u);
    ASSERT_EQ(crop.height, 2u);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) {
            const std::uint8_t* p = crop.rgba.data() + (y * 3 + x) * 4;
            // Red and green are the crop position plus the region's offset, blue is the full
            // sample, and alpha is 255 because PNM has none. The values are compared as int so
            // that a failure prints numbers and not characters.
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{int(x + 1), int(y + 2), 255, 255}))
                << x << "," << y;
        }
}

TEST(TranslateRegions, RefusesCropsThatTogetherBreakTheMemoryLimit) {
    LoopbackServer server;
    server.route(kProxy, ScriptedAnswer::json(200, R"({"patches":[]})"));
    // A 4000 x 4000 page (64 MB of pixels) and nine regions covering it: 576 MB of crops.
    Image page{4000, 4000, std::vector<std::uint8_t>(std::size_t{4000} * 4000 * 4, 0xFF)};
    const std::string image = base64_encode(*encode_png(page.view(), PngSpeed::Fast));
    // Releases the 64 MB of pixels before the child process starts; only the encoded text is
    // needed from here on.
    page = {};
    json regions = json::array();
    // The huge sizes clamp to the full page, so each crop takes 4000 * 4000 * 4 = 64,000,000
    // bytes. Eight would make 512,000,000 and fit under 536,870,912; the ninth goes over.
    for (int i = 0; i < 9; ++i) regions.push_back({{"x", 0}, {"y", 0}, {"w", 1e9}, {"h", 1e9}});
    auto run = invoke_large(server, "translate_image_regions", {{"imageB64", image}, {"regions", regions}, {"targetLang", "KO"}});
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error(), "선택된 영역이 너무 큽니다: 잘라낸 영역의 합계 576000000 bytes가 한도 536870912 bytes를 넘습니다");
    // The page line is already printed, since the limit is checked after decoding, but no crop is
    // sent, not even those that would fit.
    EXPECT_EQ(run.lines, (std::vector<std::string>{"[PartialRetrans] 전체 이미지 4000x4000, regions=9"}));
    EXPECT_EQ(server.request_count(), 0u);
}

// ---- answers of any size ------------------------------------------------------------------------

TEST(CloudAnswers, StopBeingReadAtTheirCaps) {
    LoopbackServer server;
    // Holds the arguments of both commands used below: the image for translate_image_b64, the
    // items for pdf_text_translate.
    const json page = {{"imageB64", png_b64(4, 4)}, {"targetLang", "KO"}, {"items", json::array()}};

    // A success announcing 3 GB is refused once its headers are in, as unreadable.
    ScriptedAnswer huge = ScriptedAnswer::json(200, R"({"patches":[)");
    // Only the announced length is huge; the body itself is a few bytes. The refusal therefore
    // rests on the header, compared with the cap of 256 MiB.
    huge.declared_length = 3'000'000'000ull;
    server.route(kProxy, huge);
    auto run = invoke_large(server, "translate_image_b64", page);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error(), "응답 파싱 실패: answer body is larger than 268435456 bytes");

    // A 300 MB refusal keeps its first MiB; the text of an operation that shows the body whole is
    // that MiB decoded, the last character cut by the cap becoming U+FFFD.
    std::string unit;
    for (int i = 0; i < 349525; ++i) unit += "에";  // 1,048,575 bytes
    // The added "x" brings the unit to 1,048,576 bytes, exactly 1 MiB, so the cap falls between
    // two characters and nothing is replaced.
    ScriptedAnswer refusal = ScriptedAnswer::text(500, unit + "x", "text/plain; charset=utf-8");
    // A chunked answer announces no length, so here the cap has to take effect while the body is
    // being read.
    refusal.chunked = true;
    refusal.repeat = 300;
    server.route(kProxy, refusal);
    run = invoke_large(server, "pdf_text_translate", page);
    EXPECT_FALSE(run.ok);
    const std::string expected = "프록시 에러 500 Internal Server Error: " + unit + "x";
    EXPECT_EQ(run.error().size(), expected.size());
    // Compared inside EXPECT_TRUE, so that a mismatch prints a short excerpt and not two texts of
    // a megabyte each.
    EXPECT_TRUE(run.error() == expected) << run.error().substr(0, 200);

    unit += "에";  // now the cap falls inside the last character of the first MiB
    refusal.body = unit;
    server.route(kProxy, refusal);
    run = invoke_large(server, "pdf_text_translate", page);
    // The unit is now 1,048,578 bytes, so the first MiB ends with just one byte of the last
    // three-byte character. That byte becomes U+FFFD, written here as EF BF BD, after the 349525
    // whole characters.
    const std::string cut = "프록시 에러 500 Internal Server Error: " + unit.substr(0, unit.size() - 3) + "\xEF\xBF\xBD";
    EXPECT_EQ(run.error().size(), cut.size());
    EXPECT_TRUE(run.error() == cut) << run.error().substr(run.error().size() - 20);
}

}  // namespace
}  // namespace qorvel
