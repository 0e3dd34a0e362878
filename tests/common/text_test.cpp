#include <gtest/gtest.h>

#include <string>

#include "common/text.hpp"

namespace qorvel {
namespace {

TEST(Text, CutsToWholeScalarValues) {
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

}  // namespace
}  // namespace qorvel
