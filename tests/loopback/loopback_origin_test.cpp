#include "tests/support/service/loopback_origin.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qorvel::test {
namespace {

// An accepted origin comes back in lower case with its port kept, even port 80. The port may be
// left out, but a colon must be followed by a number from 1 to 65535 and nothing else. The host
// has to match as a whole, so 127.0.0.1.evil.example is refused.
TEST(LoopbackOrigin, OnlyHttpOriginsOnTheLoopbackInterfaceCount) {
    struct Case {
        const char* text;
        std::optional<std::string> origin;
    } cases[] = {
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"http://localhost:1", "http://localhost:1"},
        {"http://[::1]:65535", "http://[::1]:65535"},
        {"http://127.0.0.1", "http://127.0.0.1"},
        {"HTTP://LocalHost:80", "http://localhost:80"},
        {"https://127.0.0.1:8123", std::nullopt},
        {"http://127.0.0.1:8123/", std::nullopt},
        {"http://127.0.0.1:8123/path", std::nullopt},
        {"http://127.0.0.1:0", std::nullopt},
        {"http://127.0.0.1:65536", std::nullopt},
        {"http://127.0.0.1:", std::nullopt},
        {"http://127.0.0.1:80x", std::nullopt},
        {"http://127.0.0.1.evil.example", std::nullopt},
        {"http://localhost.evil.example:80", std::nullopt},
        {"http://user@127.0.0.1:80", std::nullopt},
        {"http://10.0.0.1:80", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(loopback_origin(c.text), c.origin) << c.text;
}

// Mixes addresses that must move with some that must not. loopback.invalid.example begins with the
// whole placeholder, so a bare prefix test would move it wrongly.
Settings placeholder_settings() {
    Settings s;
    s.cloud_base = "http://loopback.invalid";
    s.gemini_base = "http://loopback.invalid";
    s.website = "http://loopback.invalid/site";
    s.company_site = "https://qorvel.com";
    s.manual_download_url = "http://loopback.invalid.example/x";
    s.update_host = "http://loopback.invalid";
    s.font_urls = {{"KO", {"http://loopback.invalid/fonts/a.ttf", "https://cdn.example/b.ttf"}}};
    return s;
}

TEST(LoopbackOrigin, RebaseMovesOnlyAddressesOnThePlaceholderOrigin) {
    Settings s = placeholder_settings();
    rebase_settings(s, "http://127.0.0.1:9000");
    EXPECT_EQ(s.cloud_base, "http://127.0.0.1:9000");
    EXPECT_EQ(s.gemini_base, "http://127.0.0.1:9000");
    EXPECT_EQ(s.website, "http://127.0.0.1:9000/site");
    EXPECT_EQ(s.company_site, "https://qorvel.com");
    EXPECT_EQ(s.manual_download_url, "http://loopback.invalid.example/x");  // another host
    EXPECT_EQ(s.update_host, "http://127.0.0.1:9000");
    EXPECT_EQ(s.font_urls[0].second, (std::vector<std::string>{"http://127.0.0.1:9000/fonts/a.ttf",
                                                               "https://cdn.example/b.ttf"}));
}

TEST(LoopbackOrigin, TheEnvironmentRebasesOrIsIgnored) {
    struct Case {
        const char* value;  // nullptr: unset
        const char* cloud_base;
        // Whether a notice on stderr is expected: a refused value is reported, an unset variable
        // is not.
        bool line;
    } cases[] = {
        {nullptr, "http://loopback.invalid", false},
        {"http://localhost:4321", "http://localhost:4321", false},
        {"https://api.example.com", "http://loopback.invalid", true},
        {"http://127.0.0.1:4321/x", "http://loopback.invalid", true},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv("QORVEL_TEST_LOOPBACK", c.value, 1);
        else
            unsetenv("QORVEL_TEST_LOOPBACK");
        // Built afresh in each round, since settings already moved no longer hold the placeholder.
        Settings s = placeholder_settings();
        testing::internal::CaptureStderr();
        rebase_on_loopback_from_environment(s);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.cloud_base, c.cloud_base) << (c.value ? c.value : "unset");
        EXPECT_EQ(err.find("[Settings] QORVEL_TEST_LOOPBACK ignored") != std::string::npos, c.line) << err;
    }
    // The environment belongs to the whole process, so a value left behind would reach later
    // tests.
    unsetenv("QORVEL_TEST_LOOPBACK");
}

}  // namespace
}  // namespace qorvel::test
