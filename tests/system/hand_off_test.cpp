// The hand-off frame and the deep-link rule.
#include <gtest/gtest.h>

#include "platform/system/single_instance.hpp"

using namespace qorvel::platform::system;

namespace {

TEST(HandOffFrame, RoundTripsAnyBytes) {
    // The length 10 in the NUL case counts 3 + 1 + 6 bytes; without it the string would end at the
    // NUL and the case would test nothing special. The last case has no arguments at all, which
    // must come back as an empty list and not as one empty argument.
    const HandOff cases[] = {
        {"/home/u", {"/usr/bin/qorvel"}},
        {"", {"/usr/bin/qorvel", "qorvel://auth/callback?code=x"}},
        {"/a|b", {"/q", "x|y", "|", "||", ""}},            // the old separator inside fields
        {"/w", {"/q", std::string("nul\0inside", 10)}},     // NUL bytes survive too
        {"/한국어", {"/q", "日本語", "\xff\xfe"}},              // non-ASCII and non-UTF-8 bytes
        {"/w", {}},
    };
    for (const auto& h : cases) {
        std::string frame = encode_hand_off(h);
        auto back = decode_hand_off(frame);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, h);
    }
}

TEST(HandOffFrame, StartsWithTheTagAndTheBodyLength) {
    std::string frame = encode_hand_off(HandOff{"/w", {"/q"}});
    ASSERT_GE(frame.size(), 8u);
    // The tag is read low byte first: 6 | (6 << 8) = 1542.
    EXPECT_EQ(static_cast<unsigned char>(frame[0]) | (static_cast<unsigned char>(frame[1]) << 8), 1542);
    // The length at byte 4 counts what follows the eight-byte header. Comparing its lowest byte is
    // enough here because this body is far shorter than 256 bytes.
    EXPECT_EQ(static_cast<size_t>(static_cast<unsigned char>(frame[4])), frame.size() - 8);
}

// Each frame starts from a good one and breaks a single rule where it can, so a refusal points at
// that rule.
TEST(HandOffFrame, MalformedFramesAreRefused) {
    std::string good = encode_hand_off(HandOff{"/w", {"/q", "arg"}});
    std::string other_tag = good;
    // Turns the tag from 1542 into 1543.
    other_tag[0] = 0x07;
    std::string longer_than_said = good + "x";
    std::string field_past_end = good;
    // Byte 8 is the first of the body and begins the working directory's length, which now claims
    // 64 bytes, more than this short body holds.
    field_past_end[8] = 0x40;
    std::string half_length = good.substr(0, 8) + std::string("\x02\x00", 2);
    // The header is made to agree with the two-byte body, so the frame can only fail on the field
    // length that ends too early.
    half_length[4] = 2;
    // All four length bytes are 0xff, which claims 4294967295 bytes. The decoder has to refuse the
    // number itself and not try to make room for it.
    std::string huge = good.substr(0, 4) + std::string("\xff\xff\xff\xff", 4);
    // A body length of zero matches the empty body, yet the working directory field is required.
    std::string no_fields = good.substr(0, 4) + std::string(4, '\0');

    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"shorter than the header", good.substr(0, 7)},
        {"another tag", other_tag},
        {"cut off", good.substr(0, good.size() - 1)},
        {"trailing bytes", longer_than_said},
        {"field runs past the end", field_past_end},
        {"half a length", half_length},
        {"length beyond the limit", huge},
        {"no working directory", no_fields},
        {"old text form", std::string("/w|/q|arg\0", 10)},
    };
    for (const auto& [name, frame] : cases) EXPECT_FALSE(decode_hand_off(frame).ok()) << name;
}

TEST(DeepLink, OnlyOneArgumentOfOurSchemeIsALink) {
    const std::vector<std::string> schemes = {"qorvel"};
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> link;
    };
    // The first argument is the program path, so a link needs exactly one more. Accepted links
    // come back normalized: outer spaces and inner line breaks are dropped, the scheme is
    // lowercased, and a space or non-ASCII character after the host is percent-encoded from its
    // UTF-8 bytes, as 한 becomes %ED%95%9C.
    const Case cases[] = {
        {{"/q", "qorvel://auth/callback?code=x"}, "qorvel://auth/callback?code=x"},
        {{"/q", "qorvel:"}, "qorvel:"},
        {{"/q", "qorvel:opaque/path#frag"}, "qorvel:opaque/path#frag"},
        {{"/q", "QORVEL://auth/callback?code=x"}, "qorvel://auth/callback?code=x"},  // schemes are case-blind
        {{"/q", "  qorvel://auth/callback\n?code=x "}, "qorvel://auth/callback?code=x"},
        {{"/q", "qorvel://auth/callback?q=a b"}, "qorvel://auth/callback?q=a%20b"},
        {{"/q", "qorvel://auth/callback?name=한"}, "qorvel://auth/callback?name=%ED%95%9C"},
        {{"/q", "qorvel://[::1]:8080/x"}, "qorvel://[::1]:8080/x"},
        {{"/q"}, std::nullopt},                                               // no argument
        {{}, std::nullopt},
        {{"/q", "qorvel://a", "qorvel://b"}, std::nullopt},                   // two arguments
        {{"/q", "https://qorvel.app/auth/callback"}, std::nullopt},           // another scheme
        {{"/q", "qorvelx://auth"}, std::nullopt},
        {{"/q", "qorve://auth"}, std::nullopt},
        {{"/q", "xqorvel://auth"}, std::nullopt},
        {{"/q", "/home/u/comic.pdf"}, std::nullopt},                          // a file
        {{"/q", "comic.pdf"}, std::nullopt},
        {{"/q", ""}, std::nullopt},
        {{"/q", "qorvel"}, std::nullopt},
        {{"/q", ":qorvel"}, std::nullopt},
        {{"/q", "qor vel://x"}, std::nullopt},
        {{"/q", "1qorvel://x"}, std::nullopt},
        {{"/q", "qorvel://bad host/x"}, std::nullopt},                        // host with a space
        {{"/q", "qorvel://host:99999/x"}, std::nullopt},                      // port out of range
        {{"/q", "qorvel://host:8a/x"}, std::nullopt},
        {{"/q", "qorvel://[::1/x"}, std::nullopt},
        {{"/q", "qorvel://a<b/x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string shown = c.args.size() > 1 ? c.args[1] : "(none)";
        EXPECT_EQ(deep_link_from_args(c.args, schemes), c.link) << shown;
    }
}

TEST(DeepLink, AnyConfiguredSchemeMatches) {
    EXPECT_EQ(deep_link_from_args({"/q", "other:x"}, {"qorvel", "other"}), "other:x");
    // With no schemes configured nothing matches, even a well-formed link.
    EXPECT_EQ(deep_link_from_args({"/q", "qorvel://x"}, {}), std::nullopt);
}

}  // namespace
