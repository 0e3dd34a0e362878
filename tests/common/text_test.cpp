/*
 * Runs the text helpers over tables of literal cases. first_scalars has to count Unicode scalar
 * values and cut only between them, mend_utf8 has to replace malformed bytes under three rules,
 * and read_utf8 has to report one character with its length and validity. The loops print a row's
 * label or text on failure, so a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/text.hpp"

namespace qorvel {
namespace {

TEST(Text, CutsToWholeScalarValues) {
    // One hundred characters of three bytes: a limit of 40 must keep 40 * 3 = 120 bytes, while a
    // cut counted in bytes would end inside the fourteenth character.
    std::string korean;
    for (int i = 0; i < 100; ++i) korean += "가";  // three bytes each
    const struct {
        std::string text;
        std::size_t n;
        std::string out;
    } cases[] = {
        {"", 40, ""},
        {"short", 40, "short"},
        {"exactly", 7, "exactly"},
        {"abcdef", 3, "abc"},
        {"abc", 0, ""},
        {korean, 40, korean.substr(0, 120)},
        {"a가😀b", 3, "a가😀"},   // one, three and four bytes
        {"😀😀😀", 2, "😀😀"},
        {"e\xCC\x81x", 2, "e\xCC\x81"},  // a combining mark is a scalar value of its own
    };
    for (const auto& c : cases) EXPECT_EQ(first_scalars(c.text, c.n), c.out) << c.text << " / " << c.n;
}

// Every byte sequence of the UTF-8 reader, under each of its three replacement rules.
TEST(Utf8, ReadsWellFormedTextAndMendsTheRest) {
    using namespace std::string_literals;
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        const char* what;
        std::string in;
        bool valid;
        // No two rules agree on every row. For the cut form E2 82 they give 1, 2 and 1
        // replacements, for the overlong E0 80 AF 3, 3 and 1.
        std::string maximal_subpart, each_byte, whole_sequence;
    };
    // The s suffix keeps the NUL that would end a plain literal, and "\x80" "b" is split because b
    // would be read as another hex digit.
    const Case cases[] = {
        {"empty", "", true, "", "", ""},
        {"ascii with NUL", "a\0b"s, true, "a\0b"s, "a\0b"s, "a\0b"s},
        {"two, three and four bytes", "é € 한 😀", true, "é € 한 😀", "é € 한 😀", "é € 한 😀"},
        {"largest scalar value", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"stray continuation", "a\x80" "b", false, "a" + r + "b", "a" + r + "b", "a" + r + "b"},
        {"byte that is never UTF-8", "\xFF", false, r, r, r},
        {"cut at the end", "cut \xE2\x82", false, "cut " + r, "cut " + r + r, "cut " + r},
        {"cut before ascii", "\xE2\x82" "A", false, r + "A", r + r + "A", r + "A"},
        {"cut four-byte form", "\xF0\x9F\x98", false, r, r + r + r, r},
        {"lead before ascii", "ab\xC3(", false, "ab" + r + "(", "ab" + r + "(", "ab" + r + "("},
        {"overlong two bytes", "\xC0\xAF", false, r + r, r + r, r},
        {"overlong three bytes", "\xE0\x80\xAF", false, r + r + r, r + r + r, r},
        {"encoded surrogate", "\xED\xA0\x80x", false, r + r + r + "x", r + r + r + "x", r + "x"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, r + r + r + r, r + r + r + r, r},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, r + r + r + r + r, r + r + r + r + r,
         r + r + r + r + r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.in), c.valid) << c.what;
        EXPECT_EQ(mend_utf8(c.in, Utf8Repair::MaximalSubpart), c.maximal_subpart) << c.what;
        EXPECT_EQ(mend_utf8(c.in, Utf8Repair::EachByte), c.each_byte) << c.what;
        EXPECT_EQ(mend_utf8(c.in, Utf8Repair::WholeSequence), c.whole_sequence) << c.what;
    }
}

TEST(Utf8, ReadsOneCharacterWithItsLength) {
    struct Case {
        std::string text;
        std::size_t at;
        Utf8Char want;
    };
    // Malformed input gives U+FFFD and the bytes it covers: 2 for E2 82, a good start cut short,
    // but 1 for ED A0 80, since A0 cannot follow ED.
    const Case cases[] = {
        {"a한", 1, {U'한', 3, true}},
        {"😀", 0, {U'😀', 4, true}},
        {"\xE2\x82", 0, {0xFFFD, 2, false}},
        {"\xED\xA0\x80", 0, {0xFFFD, 1, false}},
    };
    for (const auto& c : cases) {
        const Utf8Char got = read_utf8(c.text, c.at);
        EXPECT_EQ(got.scalar, c.want.scalar) << c.text;
        EXPECT_EQ(got.length, c.want.length) << c.text;
        EXPECT_EQ(got.valid, c.want.valid) << c.text;
    }
}

}  // namespace
}  // namespace qorvel
