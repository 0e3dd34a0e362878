// The cloud records' JSON writer and strict reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cloud/record_io.hpp"

namespace qorvel::cloud {
namespace {

// What a command hands back for an image-translation answer: the answer's patches, statistics
// and warning written inside the result record.
Result<std::string> answer_as_result(std::string_view body) {
    // A reading error is returned as it is, so a caller sees the reader's own message with its
    // position.
    auto answer = read_json<CloudResponse>(body);
    if (!answer.ok()) return answer.take_error();
    // The two zeros are the width and height, which the answer does not supply, so the expected
    // texts below show both as 0.
    ImageTranslateResult result{std::move(answer->patches), 0, 0, std::move(answer->stats),
                                std::move(answer->warning)};
    return write_json(result);
}

// Compares whole texts, so the order of the keys is part of the check. Changing the order of a
// record's fields would show up here.
TEST(RecordWriter, KeysOrderOmissionsAndNulls) {
    struct Case {
        const char* name;
        // Filled while the table is being built; the loop at the end only compares.
        std::string written;
        std::string expected;
    };
    const Case cases[] = {
        {"image request without the flag", write_json(TranslateImageRequest{"aGk=", "ko", true, false}),
         R"({"image_base64":"aGk=","target_lang":"ko","detect_and_translate":true})"},
        {"image request with the flag last", write_json(TranslateImageRequest{"aGk=", "ko", true, true}),
         R"({"image_base64":"aGk=","target_lang":"ko","detect_and_translate":true,"force_claude_full":true})"},
        {"text request without source language", write_json(TextTranslateRequest{true, "hi", "en", std::nullopt}),
         R"({"text_translate":true,"source_text":"hi","target_lang":"en"})"},
        {"text request with empty source language", write_json(TextTranslateRequest{true, "hi", "en", ""}),
         R"({"text_translate":true,"source_text":"hi","target_lang":"en","source_lang":""})"},
        {"result without warning or statistics", write_json(ImageTranslateResult{{}, 3, 4, std::nullopt, std::nullopt}),
         R"({"patches":[],"width":3,"height":4,"stats":null})"},
        {"result with warning", write_json(ImageTranslateResult{{}, 3, 4, CloudStats{}, "careful"}),
         R"({"patches":[],"width":3,"height":4,"stats":{"elapsed_ms":0,"count":0,"daily_used":0,"daily_limit":0,)"
         R"("input_tokens":0,"output_tokens":0,"cost_usd":0.0,"cost_krw":0.0,"model":""},"warning":"careful"})"},
        {"detect result keeps null statistics", write_json(DetectBoxesResult{{{1, 2, 3, 4}}, 5, 6, std::nullopt}),
         R"({"boxes":[{"x":1.0,"y":2.0,"w":3.0,"h":4.0}],"width":5,"height":6,"stats":null})"},
        {"patch with absent optional fields",
         write_json(CloudPatch{"t", 0.1f, -2.5f, 1e-7f, 3e38f, 12.0f, "o", std::nullopt, std::nullopt}),
         R"({"text":"t","x":0.1,"y":-2.5,"w":1e-07,"h":3e+38,"font_size":12.0,"original":"o","align":null,"line_count":null})"},
        {"non-finite floats are null",
         write_json(CloudPatch{"", std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::nanf(""), 0, 0, "", "left", 3}),
         R"({"text":"","x":null,"y":null,"w":null,"h":0.0,"font_size":0.0,"original":"","align":"left","line_count":3})"},
        {"float64 and uint64 extremes",
         write_json(CloudStats{18446744073709551615ull, 4294967295u, 0, 0, 0, 0, 0.1, 1e300, "m"}),
         R"({"elapsed_ms":18446744073709551615,"count":4294967295,"daily_used":0,"daily_limit":0,)"
         R"("input_tokens":0,"output_tokens":0,"cost_usd":0.1,"cost_krw":1e+300,"model":"m"})"},
        {"escapes and UTF-8", write_json(SuggestToolRequest{"q\"b\\s/\n\r\t\b\f\x01\x1f\x7f é 한", true}),
         "{\"user_prompt\":\"q\\\"b\\\\s/\\n\\r\\t\\b\\f\\u0001\\u001f\x7f é 한\",\"suggest_tool\":true}"},
        {"nested lists", write_json(SearchRequest{"i", "p", {{1, 2, 3, 4, "rect"}, {0, 0, 0, 0, ""}}, true, "fast"}),
         R"({"image_base64":"i","user_prompt":"p","regions":[{"x":1.0,"y":2.0,"w":3.0,"h":4.0,"kind":"rect"},)"
         R"({"x":0.0,"y":0.0,"w":0.0,"h":0.0,"kind":""}],"search":true,"model_tier":"fast"})"},
        {"region result", write_json(RegionTranslateResult{{}, 2, 1, {"region 2 실패: x"}}),
         R"({"patches":[],"succeeded":2,"failed":1,"warnings":["region 2 실패: x"]})"},
        {"pdf items", write_json(PdfTextTranslateRequest{"en", true, {{"a", 1, 2, 3, 4}}}),
         R"({"target_lang":"en","pdf_text_translate":true,"pdf_items":[{"text":"a","x":1.0,"y":2.0,"w":3.0,"h":4.0}]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
}

TEST(RecordWriter, EscapesAtEveryOffsetOfALongText) {
    // Texts are scanned in blocks; a character to escape must be found wherever it falls.
    for (char special : {'"', '\\', '\n', '\x01', '\x1f'}) {
        // Forty positions cover the first byte, the last, and the places in between where one
        // scanned block would meet the next.
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text(40, 'a');
            text[at] = special;
            // A multi-byte character after the escape checks that copying goes on correctly up to
            // the end of the text.
            text += "한";
            // The JSON library's own output serves as the reference. By default it leaves UTF-8
            // text unescaped, as the record writer does.
            std::string expected = R"({"user_prompt":)" + nlohmann::json(text).dump() + R"(,"suggest_tool":true})";
            // The character is shown as a number, because the control characters would be
            // unreadable in a failure message.
            EXPECT_EQ(write_json(SuggestToolRequest{text, true}), expected) << int(special) << " at " << at;
        }
    }
}

TEST(RecordWriter, Float32IsWrittenInItsOwnShortestForm) {
    // Every written float reads back as the same 32-bit value, with no 64-bit digits.
    const float values[] = {0.1f, 1.0f / 3.0f, 16777217.0f, 1.17549435e-38f, 1e-45f, 3.4028235e38f, 123.456f};
    for (float v : values) {
        std::string text = write_json(DetectBox{v, 0, 0, 0});
        auto back = read_json<DetectBox>(text);
        ASSERT_TRUE(back.ok()) << text << ": " << back.error();
        // Exact equality is intended: the shortest form is only right if it reads back as the
        // identical float.
        EXPECT_EQ(back->x, v) << text;
        // Allows the number 14 characters. The longest here, such as 3.4028235e+38, need 13,
        // whereas 0.1f written as a 64-bit value would be 0.10000000149011612, which is 19.
        EXPECT_LE(text.size(), std::string(R"({"x":,"y":0.0,"w":0.0,"h":0.0})").size() + 14) << text;
    }
    // The same float widened to 64 bits would come out as 0.30000001192092896.
    EXPECT_EQ(write_json(DetectBox{0.3f, 0, 0, 0}), R"({"x":0.3,"y":0.0,"w":0.0,"h":0.0})");
}

// Reads an answer and writes it again, so the defaults the reader fills in become visible as text.
TEST(RecordReader, AnswersAsTheCommandReturnsThem) {
    struct Case {
        const char* name;
        std::string body;
        std::string result;
    };
    // An absent text becomes "", an absent number 0 and an absent optional null, while undeclared
    // keys are skipped however deeply they nest. Numbers outside the float range are no error:
    // 1e39 lies above the largest float, about 3.4e38, and becomes infinite, while 1e-50 is too
    // small and becomes 0.0. The last case uses 4294967295, the largest 32-bit count, which must
    // still be accepted.
    const Case cases[] = {
        {"defaults and nulls for what is absent",
         R"({"patches":[{"text":"a","x":12,"y":1.5,"w":1,"h":2}]})",
         R"({"patches":[{"text":"a","x":12.0,"y":1.5,"w":1.0,"h":2.0,"font_size":0.0,"original":"","align":null,)"
         R"("line_count":null}],"width":0,"height":0,"stats":null})"},
        {"null statistics and undeclared keys dropped",
         R"({"extra":{"deep":[1,{"x":[null,true,"s"]}],"e":-1e5},"patches":[],"stats":null,"warning":"w"})",
         R"({"patches":[],"width":0,"height":0,"stats":null,"warning":"w"})"},
        {"statistics with an undeclared count",
         R"({"patches":[],"stats":{"search_count":3,"elapsed_ms":7,"model":"m","cost_usd":1}})",
         R"({"patches":[],"width":0,"height":0,"stats":{"elapsed_ms":7,"count":0,"daily_used":0,"daily_limit":0,)"
         R"("input_tokens":0,"output_tokens":0,"cost_usd":1.0,"cost_krw":0.0,"model":"m"}})"},
        {"a float beyond the 32-bit range is infinite, written as null",
         R"({"patches":[{"text":"","x":1e39,"y":-1e39,"w":3.4028235e38,"h":1e-50}]})",
         R"({"patches":[{"text":"","x":null,"y":null,"w":3.4028235e+38,"h":0.0,"font_size":0.0,"original":"",)"
         R"("align":null,"line_count":null}],"width":0,"height":0,"stats":null})"},
        {"white space around the value and escapes decoded",
         " \r\n\t{ \"patches\" : [ {\"text\":\"\\u00e9\\n\\ud55c\",\"x\":0,\"y\":0,\"w\":0,\"h\":0,\"line_count\":4294967295} ] }\n ",
         R"({"patches":[{"text":"é\n한","x":0.0,"y":0.0,"w":0.0,"h":0.0,"font_size":0.0,"original":"","align":null,)"
         R"("line_count":4294967295}],"width":0,"height":0,"stats":null})"},
    };
    for (const auto& c : cases) {
        auto written = answer_as_result(c.body);
        ASSERT_TRUE(written.ok()) << c.name << ": " << written.error();
        // The result record leaves out a missing warning, so compare without it.
        std::string got = *written;
        EXPECT_EQ(got, c.result) << c.name;
    }
}

// Each body carries little more than the required keys, so the output shows which fields have
// defaults and how an absent one is written.
TEST(RecordReader, OtherAnswersFillTheirDefaults) {
    auto search = read_json<SearchResponse>(R"({"text":"t"})");
    ASSERT_TRUE(search.ok()) << search.error();
    EXPECT_EQ(write_json(*search), R"({"text":"t","citations":[],"search_queries":[],"stats":null})");

    // Inside a match nothing is required: its texts default to "". The price 5 is a float and
    // comes back as 5.0, while image_width stays a plain 7. The absent lists at the top level are
    // null here, unlike the empty citations of a search.
    auto lens = read_json<SimilarImageResponse>(R"({"matches":[{"price":5,"image_width":7}]})");
    ASSERT_TRUE(lens.ok()) << lens.error();
    EXPECT_EQ(write_json(*lens),
              R"({"matches":[{"title":"","link":"","source":"","thumbnail":"","image":"","image_width":7,)"
              R"("image_height":null,"price":5.0,"currency":null}],"labels":null,"entities":null,)"
              R"("full_matching_count":null,"partial_matching_count":null,"source_image_url":null,"stats":null})");

    auto text = read_json<TextTranslateResponse>(R"({"translated":"x"})");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(write_json(*text), R"({"translated":"x","truncated":false})");

    auto tool = read_json<ToolSuggestion>(R"({"tool":"search","confirm_message":"ok?"})");
    ASSERT_TRUE(tool.ok());
    EXPECT_EQ(write_json(*tool), R"({"tool":"search","reason":"","confirm_message":"ok?"})");

    auto proxy = read_json<ProxyError>(R"({"error":"e","daily_used":5})");
    ASSERT_TRUE(proxy.ok());
    // Absent counts stay empty rather than turning into 0, so a caller can tell "not sent" from
    // zero and has to choose its own fallback.
    EXPECT_EQ(proxy->daily_used, 5u);
    EXPECT_FALSE(proxy->daily_limit.has_value());
    EXPECT_FALSE(proxy->details.has_value());
}

// The column counts from 1 and names the last character read when the fault became certain: the
// end of a wrong scalar, the opening bracket of a wrong list or object, the closing quote of a
// repeated key, or the closing brace when a field is missing.
TEST(RecordReader, FaultsGiveOneMessageWithPosition) {
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    // In the first case both `x` and `h` are missing and only `x` is named, at column 36, the
    // patch's closing brace. A number with a fraction or exponent is refused for an integer field
    // even if it is whole, so 1e2 is reported as 100.0. 4294967296 is one above the 32-bit
    // maximum, and 18446744073709551616 one above the 64-bit maximum, which makes it count as
    // floating point.
    const Case cases[] = {
        {"first missing field in declaration order", R"({"patches":[{"text":"a","y":1,"w":1}]})",
         "missing field `x` at line 1 column 36"},
        {"duplicate field", R"({"patches":[{"text":"a","text":"b"}]})", "duplicate field `text` at line 1 column 30"},
        {"integer field with a fraction", R"({"patches":[{"text":"","x":0,"y":0,"w":0,"h":0,"line_count":3.0}]})",
         "invalid type: floating point `3.0`, expected u32 at line 1 column 63"},
        {"integer field with an exponent", R"({"patches":[{"text":"","x":0,"y":0,"w":0,"h":0,"line_count":1e2}]})",
         "invalid type: floating point `100.0`, expected u32 at line 1 column 63"},
        {"negative integer", R"({"patches":[{"text":"","x":0,"y":0,"w":0,"h":0,"line_count":-1}]})",
         "invalid value: integer `-1`, expected u32 at line 1 column 62"},
        {"integer above the 32-bit range",
         R"({"patches":[{"text":"","x":0,"y":0,"w":0,"h":0,"line_count":4294967296}]})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 70"},
        {"literal beyond 64 bits counts as a fraction", R"({"patches":[],"stats":{"elapsed_ms":18446744073709551616}})",
         "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 56"},
        {"null for a defaulted text", R"({"patches":[],"stats":{"model":null}})",
         "invalid type: null, expected a string at line 1 column 35"},
        {"null for a required list", R"({"patches":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {"number as a string", R"({"patches":[{"text":"","x":"12"}]})",
         "invalid type: string \"12\", expected f32 at line 1 column 31"},
        {"text as a number", R"({"patches":[{"text":5}]})", "invalid type: integer `5`, expected a string at line 1 column 21"},
        {"flag as a number", R"({"patches":[],"stats":{},"warning":true})",
         "invalid type: boolean `true`, expected a string at line 1 column 39"},
        {"keys are case-sensitive", R"({"Patches":[]})", "missing field `patches` at line 1 column 14"},
        {"record as an array", R"([])", "invalid type: sequence, expected struct CloudResponse at line 1 column 1"},
        {"list as an object", R"({"patches":{}})", "invalid type: map, expected a sequence at line 1 column 12"},
        {"element as a number", R"({"patches":[1]})",
         "invalid type: integer `1`, expected struct CloudPatch at line 1 column 13"},
        {"line and column on later lines", "{\n  \"patches\": [\n    {\"text\": 1}\n  ]\n}",
         "invalid type: integer `1`, expected a string at line 3 column 14"},
    };
    for (const auto& c : cases) {
        auto read = read_json<CloudResponse>(c.body);
        ASSERT_FALSE(read.ok()) << c.name;
        // The message is compared whole: a body with several faults reports only the first one
        // found.
        EXPECT_EQ(read.error(), c.message) << c.name;
    }
}

TEST(RecordReader, SyntaxFaultsAreReportedWithPosition) {
    struct Case {
        const char* name;
        std::string body;
        // Only the end is fixed, because the wording before it describes the syntax error and is
        // not part of this check.
        std::string position;  // how the message ends
    };
    // An empty body gives column 0, as no character was read. A byte-order mark is not skipped by
    // this reader. The string with a NUL in the middle needs its length of 17 (14 + 1 + 2), since
    // otherwise it would end at the NUL. The lone surrogate is reported at column 19, the closing
    // quote, where its second half should have begun.
    const Case cases[] = {
        {"empty body", "", " at line 1 column 0"},
        {"trailing garbage", R"({"patches":[]} x)", " at line 1 column 16"},
        {"two values", R"({"patches":[]}{})", " at line 1 column 15"},
        {"byte-order mark before the value", "\xEF\xBB\xBF{\"patches\":[]}", " at line 1 column 1"},
        {"NUL byte after the value", std::string("{\"patches\":[]}\0{}", 17), " at line 1 column 15"},
        {"NUL byte alone", std::string("\0", 1), " at line 1 column 1"},
        {"HTML error page", "<html>bad gateway</html>", " at line 1 column 1"},
        {"unterminated", "{\"patches\":[", " at line 1 column 12"},
        {"invalid UTF-8 in a string", "{\"warning\":\"\xff\"}", " at line 1 column 13"},
        {"lone surrogate escape", R"({"warning":"\ud800"})", " at line 1 column 19"},
        {"64-bit overflow", R"({"patches":[],"stats":{"cost_usd":1e400}})", " at line 1 column 39"},
    };
    for (const auto& c : cases) {
        auto read = read_json<CloudResponse>(c.body);
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_TRUE(read.error().ends_with(c.position)) << c.name << ": " << read.error();
        // The JSON library starts its exception texts this way. The messages are shown to users,
        // so the reader has to give them without that prefix.
        EXPECT_FALSE(read.error().starts_with("[json.exception")) << c.name << ": " << read.error();
    }
    // A broken string of many megabytes is not repeated in the message.
    std::string huge = "{\"warning\":\"" + std::string(5 << 20, 'a') + "\x01\"}";
    // The raw control byte comes after 5 MiB of text and is not allowed inside a JSON string, so
    // the fault appears only once the whole text has been scanned.
    auto read = read_json<CloudResponse>(huge);
    ASSERT_FALSE(read.ok());
    EXPECT_LT(read.error().size(), 400u) << read.error().substr(0, 400);
    // Nor is a long text of the wrong kind.
    auto wrong = read_json<DetectBox>(R"({"x":")" + std::string(1 << 20, 'b') + "\"}");
    ASSERT_FALSE(wrong.ok());
    // The text's opening quote is at column 6, so its closing quote is at 7 + 1,048,576 =
    // 1,048,583.
    EXPECT_EQ(wrong.error(), "invalid type: string \"" + std::string(100, 'b') + "...\", expected f32 at line 1 column " +
                                 std::to_string(7 + (1 << 20)));
}

TEST(RecordReader, ProxyErrorRejectsWhatIsNotOne) {
    // The last three are valid JSON, but `error` is absent, null, or there is no object at all.
    // Such a failed read is what makes the client quote the body itself in its refusal text.
    const std::string bodies[] = {"", "<html>Bad Gateway</html>", R"({"details":"x"})", R"({"error":null})", "null"};
    for (const auto& body : bodies) EXPECT_FALSE(read_json<ProxyError>(body).ok()) << body;
}

TEST(RecordValueReader, ArgumentRecords) {
    using nlohmann::json;
    // read_value works on JSON that is already parsed. It follows the same rules as the text
    // reader: undeclared keys are skipped and an absent kind becomes "".
    auto region = read_value<SearchRegion>(json::parse(R"({"x":1,"y":2.5,"w":3,"h":4,"extra":[1]})"));
    ASSERT_TRUE(region.ok()) << region.error();
    EXPECT_EQ(write_json(*region), R"({"x":1.0,"y":2.5,"w":3.0,"h":4.0,"kind":""})");

    struct Case {
        const char* name;
        std::string value;
        std::string message;
    };
    // The messages match those of the text reader but carry no line or column, since a parsed
    // value no longer knows where it stood. An absent kind is accepted, yet an explicit null is
    // not.
    const Case cases[] = {
        {"kind null", R"({"x":1,"y":2,"w":3,"h":4,"kind":null})", "invalid type: null, expected a string"},
        {"missing h", R"({"x":1,"y":2,"w":3})", "missing field `h`"},
        {"x as text", R"({"x":"1","y":2,"w":3,"h":4})", "invalid type: string \"1\", expected f32"},
        {"not an object", R"([1,2,3,4])", "invalid type: sequence, expected struct SearchRegion"},
        {"a number", R"(7)", "invalid type: integer `7`, expected struct SearchRegion"},
    };
    for (const auto& c : cases) {
        auto read = read_value<SearchRegion>(json::parse(c.value));
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.error(), c.message) << c.name;
    }

    auto item = read_value<PdfTextTranslateInput>(json::parse(R"({"text":"가","x":1e39,"y":0,"w":0,"h":-0.5})"));
    ASSERT_TRUE(item.ok());
    // 1e39 fits a 64-bit number but not a float, so it turns infinite instead of being refused.
    // Writing the record then gives null for it, so such a value does not survive a round trip.
    EXPECT_TRUE(std::isinf(item->x));
    EXPECT_EQ(write_json(*item), R"({"text":"가","x":null,"y":0.0,"w":0.0,"h":-0.5})");

    auto input = read_value<RegionInput>(json::parse(R"({"x":-5,"y":10.7,"w":20.9,"h":0})"));
    ASSERT_TRUE(input.ok());
    // The parsed 64-bit 10.7 is narrowed to a float, so it has to be compared with 10.7f; the
    // double 10.7 would not be equal. The negative x and the zero height pass, as the reader
    // checks types and not sizes.
    EXPECT_EQ(input->y, 10.7f);
}

}  // namespace
}  // namespace qorvel::cloud
