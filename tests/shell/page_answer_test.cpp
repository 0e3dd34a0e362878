// Texts that go back to the page must be UTF-8: the engine makes an empty string of anything else.
#include <gtest/gtest.h>

#include <string>

#include "platform/gtk/desktop.hpp"

namespace qorvel::platform::gtk {
namespace {

TEST(PageAnswer, TextThatIsNotUtf8IsMendedByteByByte) {
    using namespace std::string_literals;
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"cannot create /home/user/Downloads", "cannot create /home/user/Downloads"},
        {"é € 한 😀", "é € 한 😀"},
        {"a\0b"s, "a\0b"s},
        {"/home/\xFF" "user", "/home/" + r + "user"},
        {"cut \xE2\x82", "cut " + r + r},
        {"\xE2\x82" "A", r + r + "A"},
        {"overlong \xC0\xAF", "overlong " + r + r},
        {"surrogate \xED\xA0\x80", "surrogate " + r + r + r},
        {"beyond \xF4\x90\x80\x80", "beyond " + r + r + r + r},
        {"stray \x80 continuation", "stray " + r + " continuation"},
        {"\xF0\x9F\x98", r + r + r},
    };
    for (const auto& c : cases) EXPECT_EQ(well_formed_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qorvel::platform::gtk
