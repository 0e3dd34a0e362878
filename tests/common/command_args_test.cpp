// Reading a call's arguments: taking a text out reads like copying it, and leaves it behind empty.
#include <gtest/gtest.h>

#include <string>

#include "common/command.hpp"

namespace qorvel {
namespace {

TEST(CommandArgs, TakeStringReadsLikeStringAndMovesTheText) {
    // 1 MiB of text.
    const std::string large(1 << 20, 'A');
    CommandArgs args("translate_image_b64", {{"imageB64", large}, {"targetLang", "KO"}, {"count", 3}});
    auto copied = args.string("imageB64");
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(*copied, large);
    auto taken = args.take_string("imageB64");
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(*taken, large);
    // The key stays in the object with an empty string as its value; it is not erased.
    EXPECT_EQ(args.object()["imageB64"], "");
    EXPECT_EQ(*args.string("targetLang"), "KO");

    // A wrong type and an absent key must give the same message whichever way the text is read, so
    // callers can switch between the two methods without changing their errors.
    for (const char* key : {"count", "missing"}) {
        auto by_copy = args.string(key);
        auto by_take = args.take_string(key);
        ASSERT_FALSE(by_copy.ok()) << key;
        ASSERT_FALSE(by_take.ok()) << key;
        EXPECT_EQ(by_take.error(), by_copy.error()) << key;
    }
    EXPECT_EQ(args.take_string("count").error(),
              "invalid args `count` for command `translate_image_b64`: invalid type: integer `3`, expected a string");
    // A refused take must leave the value in place: the number is still 3 after two failed
    // attempts.
    EXPECT_EQ(args.object()["count"], 3);
}

}  // namespace
}  // namespace qorvel
