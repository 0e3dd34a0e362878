// Version order and the feed's manifest.
#include <gtest/gtest.h>

#include "common/settings.hpp"
#include "shell/updater/updater.hpp"

using namespace qorvel::updater;

namespace {

TEST(CompareVersions, OrdersLikeReleases) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Missing parts count as zero, so 2.2 equals 2.2.0, and text after + is ignored. In a
    // pre-release, numeric parts compare as numbers (beta.2 before beta.10), a number comes before
    // a word, and a longer list comes after its own beginning.
    const Case cases[] = {
        {"2.1.10", "2.1.11", -1},
        {"2.1.11", "2.2.0", -1},
        {"2.1.9", "2.1.10", -1},  // numbers, not text
        {"2.1.10", "2.1.10", 0},
        {"v2.1.10", "2.1.10", 0},
        {"2.2", "2.2.0", 0},
        {"3.0.0", "2.99.99", 1},
        {"2.1.10+build.7", "2.1.10", 0},
        {"2.1.11-beta.1", "2.1.11", -1},  // a pre-release comes before its release
        {"2.1.11-beta.1", "2.1.10", 1},
        {"2.1.11-alpha", "2.1.11-beta", -1},
        {"2.1.11-beta.2", "2.1.11-beta.10", -1},
        {"2.1.11-beta", "2.1.11-beta.1", -1},
        {"2.1.11-1", "2.1.11-alpha", -1},
    };
    for (const auto& c : cases) {
        auto got = compare_versions(c.a, c.b);
        ASSERT_TRUE(got.ok()) << c.a << " " << c.b << ": " << got.error();
        EXPECT_EQ(*got, c.order) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign: -1 becomes 1, and 0 stays 0. This spares the
        // table a mirrored row for each case.
        EXPECT_EQ(*compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(CompareVersions, RefusesWhatIsNotAVersion) {
    // Empty parts, five parts, a dash with nothing after it and a space inside the pre-release are
    // all refused. The last entry has twenty nines, more than a 64-bit integer can hold, and must
    // be an error instead of wrapping round to some small version.
    for (const char* bad : {"", "latest", "2..1", "2.1.", ".2.1", "2.1.x", "2.1.10-", "2.1.10-be ta", "-1.0.0",
                            "1.2.3.4.5", "99999999999999999999.0.0"})
        EXPECT_FALSE(compare_versions(bad, "2.1.10").ok()) << bad;
}

TEST(ParseFeed, NewerVersionIsOffered) {
    // The unknown key "extra" must not make the feed fail. Inside the raw string, \n is a JSON
    // escape, which the parser turns into a real line break.
    auto found = parse_feed(R"({"version":"2.1.11","notes":"Faster export.\nFixes.","pub_date":"2026-12-01T09:00:00Z",
                               "url":"https://update.qorvel.app/qorvel-2.1.11","signature":"sig","extra":1})",
                            "2.1.10");
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found->has_value());
    // The first star opens the result and the second the optional inside it; both were asserted
    // above.
    const UpdateInfo& u = **found;
    EXPECT_EQ(u.current_version, "2.1.10");
    EXPECT_EQ(u.version, "2.1.11");
    EXPECT_EQ(u.notes, "Faster export.\nFixes.");
    EXPECT_EQ(u.pub_date, "2026-12-01T09:00:00Z");
    EXPECT_EQ(u.url, "https://update.qorvel.app/qorvel-2.1.11");
    EXPECT_EQ(u.signature, "sig");
    // The answer uses other names than the feed: notes becomes body and pub_date becomes date. The
    // address and the signature are left out.
    EXPECT_EQ(check_answer_json(*found),
              nlohmann::json::parse(R"({"currentVersion":"2.1.10","version":"2.1.11",
                                        "date":"2026-12-01T09:00:00Z","body":"Faster export.\nFixes."})"));
}

TEST(ParseFeed, SameOrOlderVersionOffersNothing) {
    // The first feed has no url and is still no error, because the url is needed just for a newer
    // version. 2.1.10-rc.1 counts as older than the running 2.1.10.
    for (const char* feed : {R"({"version":"2.1.10"})", R"({"version":"2.1.9","url":"https://x/q"})",
                             R"({"version":"2.1.10-rc.1","url":"https://x/q"})"}) {
        auto found = parse_feed(feed, "2.1.10");
        ASSERT_TRUE(found.ok()) << feed << ": " << found.error();
        EXPECT_FALSE(found->has_value()) << feed;
    }
    // No update becomes a JSON null and not an empty object.
    EXPECT_EQ(check_answer_json(std::nullopt), nullptr);
}

TEST(ParseFeed, BadFeedsAreErrors) {
    // The version 2.2 without quotes is a JSON number and is refused, not converted. Feeds may
    // leave out notes and signature, but a value of the wrong type is still an error. The entries
    // about url, notes and signature use 2.1.11, which is newer than 2.1.10, so parsing gets as
    // far as those fields.
    const std::pair<const char*, const char*> cases[] = {
        {"<html>maintenance</html>", "update feed is not valid JSON"},
        {"", "update feed is not valid JSON"},
        {R"({"version":"2.1.11")", "update feed is not valid JSON"},
        {R"(["2.1.11"])", "update feed is not a JSON object"},
        {R"({"url":"https://x/q"})", "update feed: \"version\" is missing"},
        {R"({"version":2.2})", "update feed: \"version\" is not a text"},
        {R"({"version":"soon"})", "update feed: not a version: \"soon\""},
        {R"({"version":"2.1.11"})", "update feed: \"url\" is missing"},
        {R"({"version":"2.1.11","url":"file:///etc/passwd"})", "update feed: \"url\" is not an https address"},
        {R"({"version":"2.1.11","url":"http://update.qorvel.app/q"})", "update feed: \"url\" is not an https address"},
        {R"({"version":"2.1.11","url":"https://x/q","notes":["a"]})", "update feed: \"notes\" is not a text"},
        {R"({"version":"2.1.11","url":"https://x/q","signature":7})", "update feed: \"signature\" is not a text"},
    };
    for (const auto& [feed, text] : cases) {
        auto found = parse_feed(feed, "2.1.10");
        ASSERT_FALSE(found.ok()) << feed;
        EXPECT_EQ(found.error(), text) << feed;
    }
}

TEST(DefaultConfig, ReadsTheFeedFromTheUpdateHostAndReplacesThisProgram) {
    auto config = default_config("2.1.10");
    ASSERT_TRUE(config.ok()) << config.error();
    // The setting may end in slashes; they are cut here so that the expected address has a single
    // one before updater.
    std::string host = qorvel::settings().update_host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    EXPECT_EQ(config->feed_url, host + "/updater/latest.json");
    EXPECT_TRUE(allowed_address(config->feed_url)) << config->feed_url;
    EXPECT_EQ(config->pubkey, qorvel::settings().update_pubkey);
    EXPECT_EQ(config->current_version, "2.1.10");
    // The target is the running executable, which here is the test program itself, so this line
    // depends on the binary being named test_updater.
    EXPECT_EQ(config->target.filename(), "test_updater");
}

TEST(AllowedAddress, HttpsOrThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://update.qorvel.app/updater/latest.json", true},
        {"http://127.0.0.1:8080/updater/latest.json", true},
        {"http://localhost/q", true},
        {"http://[::1]:9/q", true},
        {"http://update.qorvel.app/q", false},
        {"http://127.0.0.1.evil.example/q", false},
        {"http://127.0.0.1@evil.example/q", false},
        {"http://localhost.evil.example/q", false},
        {"ftp://update.qorvel.app/q", false},
        {"file:///usr/bin/qorvel", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(allowed_address(url), allowed) << url;
}

TEST(ProgressEvents, CarryWhatTheDialogReads) {
    using K = DownloadEvent::Kind;
    // The braces fill kind, content_length and chunk_length in that order. An unknown length drops
    // the contentLength key instead of sending null or zero, and the chunk size appears in
    // Progress events alone.
    EXPECT_EQ(progress_event_json({K::Started, 1234, 0}),
              nlohmann::json::parse(R"({"event":"Started","data":{"contentLength":1234}})"));
    EXPECT_EQ(progress_event_json({K::Started, std::nullopt, 0}),
              nlohmann::json::parse(R"({"event":"Started","data":{}})"));
    EXPECT_EQ(progress_event_json({K::Progress, std::nullopt, 512}),
              nlohmann::json::parse(R"({"event":"Progress","data":{"chunkLength":512}})"));
    // Finished has no data object, unlike a Started event of unknown length, which keeps an empty
    // one.
    EXPECT_EQ(progress_event_json({K::Finished, std::nullopt, 0}), nlohmann::json::parse(R"({"event":"Finished"})"));
}

}  // namespace
