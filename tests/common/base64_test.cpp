/*
 * Checks Base64 encoding and strict decoding against each other and against fixed pairs. One table
 * of bytes and text drives both directions, and a longer generated sequence then goes through
 * encode and decode at each tail length. The last test feeds texts that must be refused and looks
 * for a part of the error message, so the wording of those parts matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base64.hpp"

namespace qorvel {
namespace {

struct Pair {
    std::string bytes;
    std::string text;
};

// Lengths 0 to 6 go through each tail: one byte left over gives "==", two give "=", none gives no
// padding. FB FF FE splits into 62, 63, 63, 62, the two symbols outside letters and digits. The
// explicit lengths keep zero bytes in the string.
const Pair kPairs[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\xFB\xFF\xFE", 3), "+//+"},
    {std::string("\x00\x00", 2), "AAA="},
};

TEST(Base64, EncodesStandardPadded) {
    for (const auto& p : kPairs) EXPECT_EQ(base64_encode(p.bytes), p.text) << p.text;
}

TEST(Base64, DecodesCanonicalText) {
    for (const auto& p : kPairs) {
        auto decoded = base64_decode(p.text);
        ASSERT_TRUE(decoded.ok()) << p.text << ": " << decoded.error();
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), p.bytes) << p.text;
    }
}

TEST(Base64, RoundTripsEveryByteAtEveryTailLength) {
    std::vector<std::uint8_t> bytes;
    // Since 7 is odd, each run of 256 steps yields every byte value once; i >> 8 shifts the second
    // and third runs.
    for (int i = 0; i < 256 * 3; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + (i >> 8)));
    // 768, 767 and 766 bytes leave tails of 0, 2 and 1.
    for (std::size_t cut : {bytes.size(), bytes.size() - 1, bytes.size() - 2}) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + cut);
        auto decoded = base64_decode(base64_encode(part));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, part);
    }
}

struct BadText {
    const char* name;
    std::string text;
    std::string fault;  // part of the description
};

TEST(Base64, RejectsNonCanonicalText) {
    // In "Zh==" the h is 33 (100001), whose low four bits belong to no byte and must be zero. A
    // bad symbol is expected by its offset even when the length is wrong too, as in the five
    // characters of "Zm 9v".
    const BadText cases[] = {
        {"unpadded", "Zg", "length"},
        {"short padding", "Zg=", "length"},
        {"unpadded three", "Zm9vYg", "length"},
        {"trailing bits in one-byte tail", "Zh==", "trailing bits"},
        {"trailing bits in two-byte tail", "Zm9=", "trailing bits"},
        {"inner blank", "Zm 9v", "offset 2"},
        {"line break", "Zm9v\nZm9v", "offset 4"},
        {"trailing line feed", "Zm9vYmFy\n", "offset 8"},
        {"data-URL prefix", "data:image/png;base64,Zm9v", "offset 4"},
        {"url-safe alphabet", "Zm-v", "offset 2"},
        {"padding inside", "Zg==Zm9v", "padding"},
        {"padding only", "====", "padding"},
        {"three padding symbols", "Z===", "padding"},
        {"non-ASCII byte", "Zm9\xC3\xA9v==", "offset 3"},
    };
    for (const auto& c : cases) {
        auto decoded = base64_decode(c.text);
        ASSERT_FALSE(decoded.ok()) << c.name;
        EXPECT_NE(decoded.error().find(c.fault), std::string::npos) << c.name << ": " << decoded.error();
    }
}

}  // namespace
}  // namespace qorvel
