// The update service end to end: the real libcurl client against a loopback update host, real
// minisign signatures, and a temporary file standing in for the program.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/updater/updater.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/updater/signing.hpp"

using namespace qorvel::updater;
using qorvel::test::LoopbackServer;
using qorvel::test::ScriptedAnswer;
namespace fs = std::filesystem;

namespace {

// Written before each test and compared afterwards, so a refused update can be shown to have left
// the program as it was.
const std::string kOldProgram = "#!/bin/sh\necho old program 2.1.10\n";

// Gives each test its own loopback host, configuration and folder with an old program; the key
// pairs are shared by the suite. A test usually calls offer() for the feed, serve_package() for
// the download, checked() to run the check, and then download_and_install() on the result. offer()
// and serve_package() are independent, so a test can pair a signature with a package it does not
// fit.
class UpdateFlowTest : public TwoKeysTest {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-update-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        program_ = dir_ / "qorvel";
        write_file(program_, kOldProgram);
        // An uncommon mode set explicitly, so the umask has no say in it and an install that fell
        // back to a usual default such as 0755 would be noticed.
        ASSERT_EQ(::chmod(program_.c_str(), 0751), 0);

        // The feed address is plain http, which the updater accepts because the host is this
        // machine.
        config_.feed_url = server_.url("/updater/latest.json");
        config_.pubkey = ours_->setting;
        // One release below the 2.1.11 that offer() announces; with an equal or higher version the
        // check would find nothing.
        config_.current_version = "2.1.10";
        config_.target = program_;
        config_.connect_timeout_seconds = 5;
        config_.feed_timeout_seconds = 10;
        config_.stall_timeout_seconds = 5;

        // A new program of a few hundred KiB, so the download comes in several chunks.
        new_program_ = "#!/bin/sh\necho new program 2.1.11\n#";
        // The header is 35 bytes and ends in #, so the letters a to z that follow form one shell
        // comment. One letter is added per pass, which makes the final size exactly 307200 bytes.
        for (int i = 0; new_program_.size() < 300 * 1024; ++i) new_program_ += static_cast<char>('a' + i % 26);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The feed offering 2.1.11 at /packages/qorvel with this signature.
    void offer(const std::string& signature) {
        nlohmann::json feed = {{"version", "2.1.11"},
                               {"notes", "Faster export."},
                               {"pub_date", "2026-12-01T09:00:00Z"},
                               {"url", server_.url("/packages/qorvel")}};
        // An empty signature leaves the key out of the feed altogether; the unsigned case relies
        // on this.
        if (!signature.empty()) feed["signature"] = signature;
        server_.route("/updater/latest.json", ScriptedAnswer::json(200, feed.dump()));
    }
    void serve_package(ScriptedAnswer answer) { server_.route("/packages/qorvel", std::move(answer)); }

    UpdateInfo checked() {
        auto found = check_for_update(config_);
        // error() is asked for just when the check failed, since a successful result has none to
        // give.
        EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error());
        EXPECT_TRUE(found.ok() && found->has_value());
        // Fatal gtest assertions need a void function, so a failed check is recorded with EXPECT
        // above and the test goes on with an empty UpdateInfo instead of dereferencing nothing.
        return found.ok() && found->has_value() ? **found : UpdateInfo{};
    }

    // Checks contents, mode and folder, so it catches a replaced program, a changed permission and
    // a leftover download. The ASSERT leaves this helper, not the calling test.
    void expect_old_program_untouched() {
        EXPECT_EQ(read_file(program_), kOldProgram);
        struct stat st {};
        ASSERT_EQ(::stat(program_.c_str(), &st), 0);
        // The mask drops the file type bits of st_mode and keeps the permissions with the setuid,
        // setgid and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0751u);
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path(), program_) << "left behind: " << entry.path();
    }

    LoopbackServer server_;
    UpdaterConfig config_;
    fs::path dir_;
    fs::path program_;
    std::string new_program_;
};

TEST_F(UpdateFlowTest, SignedPackageIsInstalledWithItsPermissionsAndProgress) {
    offer(folder_->sign(*ours_, new_program_));
    serve_package(ScriptedAnswer::text(200, new_program_, "application/octet-stream"));

    UpdateInfo update = checked();
    EXPECT_EQ(update.version, "2.1.11");
    EXPECT_EQ(update.notes, "Faster export.");
    EXPECT_EQ(update.pub_date, "2026-12-01T09:00:00Z");
    auto seen = server_.requests();
    // One request so far: the check reads the feed and does not fetch the package.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/updater/latest.json");

    std::vector<DownloadEvent> events;
    auto status = download_and_install(update, config_, [&](const DownloadEvent& e) { events.push_back(e); });
    ASSERT_TRUE(status.ok()) << status.error();

    EXPECT_EQ(read_file(program_), new_program_);
    struct stat st {};
    ASSERT_EQ(::stat(program_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // One entry in the folder means the program alone is left, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // Started, at least one Progress and Finished make three, and the loop below relies on there
    // being a first and a last event to skip.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
    EXPECT_EQ(events.front().content_length, new_program_.size());
    EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
    uint64_t total = 0;
    // Writing i + 1 < size() avoids size() - 1, which would wrap around for an empty list.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
        total += events[i].chunk_length;
    }
    // chunk_length is the size of one chunk and not a running total, so the sum has to reach the
    // 307200 bytes of the package.
    EXPECT_EQ(total, new_program_.size());
}

TEST_F(UpdateFlowTest, ChunkedDownloadWithoutLengthStartsWithoutOne) {
    offer(folder_->sign(*ours_, new_program_, /*legacy=*/true));
    ScriptedAnswer answer = ScriptedAnswer::text(200, new_program_, "application/octet-stream");
    // A chunked answer carries no Content-Length, so the client cannot know the size when the
    // download starts.
    answer.chunked = true;
    serve_package(answer);

    std::vector<DownloadEvent> events;
    // checked() is an argument here, so the feed is read before the download begins. The legacy
    // signature offered above also takes this full path to an installed program.
    auto status = download_and_install(checked(), config_, [&](const DownloadEvent& e) { events.push_back(e); });
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(read_file(program_), new_program_);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
    // An unknown size is reported as no value and not as zero, so a listener can tell it from an
    // empty package.
    EXPECT_EQ(events.front().content_length, std::nullopt);
}

TEST_F(UpdateFlowTest, BadPackagesAreNeverInstalled) {
    std::string tampered = new_program_;
    // Index 100 falls in the letters: 100 - 35 = 65, and 65 % 26 = 13 gives n, which becomes N.
    // The size is unchanged, so the signature is what has to catch it.
    tampered[100] ^= 0x20;
    ScriptedAnswer truncated = ScriptedAnswer::text(200, new_program_.substr(0, 1000), "application/octet-stream");
    // The host promises 307200 bytes and sends 1000, so the client has to notice the shortfall
    // itself.
    truncated.declared_length = new_program_.size();
    ScriptedAnswer reset = ScriptedAnswer::text(200, new_program_, "application/octet-stream");
    reset.reset_mid_body = true;

    struct Case {
        const char* name;
        std::string signature;
        ScriptedAnswer package;
        std::string error_start;
    };
    // The first four downloads arrive whole and fail on the signature; the last three fail in the
    // transfer, with a signature that would fit the full package. Each case is named so that a
    // failure in the loop can be traced.
    const Case cases[] = {
        {"unsigned", "", ScriptedAnswer::text(200, new_program_), "update signature is missing"},
        {"foreign key", folder_->sign(*theirs_, new_program_), ScriptedAnswer::text(200, new_program_),
         "update was signed with another key"},
        {"tampered bytes", folder_->sign(*ours_, new_program_), ScriptedAnswer::text(200, tampered),
         "update signature does not match the package"},
        {"malformed signature", "untrusted comment: x\nnot base64\n", ScriptedAnswer::text(200, new_program_),
         "update signature is malformed"},
        {"truncated download", folder_->sign(*ours_, new_program_), truncated, "update download was cut off"},
        {"connection reset", folder_->sign(*ours_, new_program_), reset, "update download"},
        {"package not found", folder_->sign(*ours_, new_program_), ScriptedAnswer::text(404, "no such file"),
         "update download answered HTTP 404"},
    };
    for (const auto& c : cases) {
        // Both routes get this case's answers before checked() runs, because the signature travels
        // in the feed and not with the package.
        offer(c.signature);
        serve_package(c.package);
        std::vector<DownloadEvent> events;
        auto status = download_and_install(checked(), config_, [&](const DownloadEvent& e) { events.push_back(e); });
        ASSERT_FALSE(status.ok()) << c.name;
        // rfind with position 0 can match at the very start alone, so this tests for a prefix. The
        // rest of the message may vary, as it does for a reset connection.
        EXPECT_EQ(status.error().rfind(c.error_start, 0), 0u) << c.name << ": " << status.error();
        expect_old_program_untouched();
        // An error page is not a package, so its bytes must not show up as download progress. The
        // other cases may have sent events before they failed, so nothing is asked of them.
        if (c.package.status == 404) {
            EXPECT_TRUE(events.empty()) << c.name;
        }
    }
}

TEST_F(UpdateFlowTest, OversizedPackagesAreRefusedButErrorPagesKeepTheirStatus) {
    // 64 * 1024 is the 65536 named in the messages; the package has 307200 bytes.
    config_.max_package_bytes = 64 * 1024;
    ScriptedAnswer announced = ScriptedAnswer::text(200, new_program_, "application/octet-stream");
    ScriptedAnswer unannounced = announced;
    // Without a declared length the limit can be applied just to the bytes as they arrive, so this
    // case covers a different path from the announced one.
    unannounced.chunked = true;
    const std::pair<ScriptedAnswer, std::string> cases[] = {
        {announced, "update package is larger than 65536 bytes"},
        {unannounced, "update package is larger than 65536 bytes"},
        {ScriptedAnswer::text(404, new_program_, "text/html"), "update download answered HTTP 404"},
    };
    // The third answer is as large as the others, yet the status must win: a message about size
    // would hide that the package was not found.
    for (const auto& [answer, error] : cases) {
        offer(folder_->sign(*ours_, new_program_));
        serve_package(answer);
        // An empty callback is passed, so the download must also work with nobody listening to its
        // progress.
        auto status = download_and_install(checked(), config_, {});
        ASSERT_FALSE(status.ok()) << error;
        EXPECT_EQ(status.error(), error);
        expect_old_program_untouched();
    }
}

TEST_F(UpdateFlowTest, ChecksThatFindNothingOrFail) {
    struct Case {
        const char* name;
        ScriptedAnswer feed;
        std::optional<std::string> error;  // nothing: the check succeeds and offers no update
    };
    // The large error page has 3 << 20 = 3145728 bytes and must still be reported by its status.
    // The last case carries a newer version, 9.9.9, in a 500 answer, which must not count as an
    // offer.
    const Case cases[] = {
        {"same version", ScriptedAnswer::json(200, R"({"version":"2.1.10","url":"http://x/q"})"), std::nullopt},
        {"older version", ScriptedAnswer::json(200, R"({"version":"2.0.3","url":"http://x/q"})"), std::nullopt},
        {"not JSON", ScriptedAnswer::text(200, "<html>down for maintenance</html>", "text/html"),
         "update feed is not valid JSON"},
        {"feed missing", ScriptedAnswer::text(404, "not found"), "update feed answered HTTP 404"},
        {"large error page", ScriptedAnswer::text(503, std::string(3 << 20, 'x'), "text/html"),
         "update feed answered HTTP 503"},
        {"server error", ScriptedAnswer::json(500, R"({"version":"9.9.9"})"), "update feed answered HTTP 500"},
    };
    for (const auto& c : cases) {
        server_.route("/updater/latest.json", c.feed);
        auto found = check_for_update(config_);
        // Finding no update is a success that holds an empty optional; a failed check is an error.
        // The two must not be mixed up, so they are asserted separately.
        if (c.error) {
            ASSERT_FALSE(found.ok()) << c.name;
            EXPECT_EQ(found.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(found.ok()) << c.name << ": " << found.error();
            EXPECT_FALSE(found->has_value()) << c.name;
        }
    }
}

TEST_F(UpdateFlowTest, UnreachableHostIsAnError) {
    // SetUp has already put this server's address into the configuration, so the check now asks a
    // port where nobody answers.
    server_.stop();
    auto found = check_for_update(config_);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().rfind("update check failed: ", 0), 0u) << found.error();
}

TEST_F(UpdateFlowTest, ServiceInstallsWhatItsLastCheckFound) {
    UpdateService service(config_);
    // No check has run yet, so the service has no update on record.
    auto nothing = service.download_and_install({});
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.error(), "no update to install");

    offer(folder_->sign(*ours_, new_program_));
    serve_package(ScriptedAnswer::text(200, new_program_));
    auto found = service.check();
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found->has_value());
    auto status = service.download_and_install({});
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(read_file(program_), new_program_);

    // Installed once; a second request has nothing left to install.
    EXPECT_EQ(service.download_and_install({}).error(), "no update to install");
}

TEST_F(UpdateFlowTest, StalledDownloadTimesOut) {
    // One second runs out well before the 5000 ms of silence below. The fixture's five seconds
    // would end at about the same time as the delay and make the outcome a matter of chance.
    config_.stall_timeout_seconds = 1;
    offer(folder_->sign(*ours_, new_program_));
    ScriptedAnswer slow = ScriptedAnswer::text(200, new_program_);
    slow.delay_before_headers = std::chrono::milliseconds(5000);  // the host accepts, then says nothing
    serve_package(slow);
    auto status = download_and_install(checked(), config_, {});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().rfind("update download failed: ", 0), 0u) << status.error();
    expect_old_program_untouched();
}

TEST_F(UpdateFlowTest, PackagesSignedForAnotherReleaseAreRefused) {
    // Each package is validly signed with our key; only the release its trusted comment names
    // differs from the offered 2.1.11 (running: 2.1.10).
    const std::pair<std::string, std::string> cases[] = {
        {"qorvel version:2.1.9", "update was signed as version 2.1.9, not the offered 2.1.11"},
        {"qorvel version:2.1.10", "update was signed as version 2.1.10, not the offered 2.1.11"},
        {"qorvel version:2.1.12", "update was signed as version 2.1.12, not the offered 2.1.11"},
        {"qorvel test build", "update signature's trusted comment names no version"},
        {"version: 2.1.11", "update signature's trusted comment names no version"},
        {"version:2.1.11 version:2.1.9", "update signature's trusted comment names more than one version"},
    };
    // The signed version must equal the offered one: 2.1.9 and 2.1.12 are refused alike. A space
    // after the colon leaves the word without a version, and two version words are refused even
    // though the first one matches.
    for (const auto& [comment, error] : cases) {
        offer(folder_->sign(*ours_, new_program_, false, comment));
        serve_package(ScriptedAnswer::text(200, new_program_, "application/octet-stream"));
        auto status = download_and_install(checked(), config_, {});
        ASSERT_FALSE(status.ok()) << comment;
        EXPECT_EQ(status.error(), error) << comment;
        expect_old_program_untouched();
    }

    // An old package offered as new from a feed that claims the running version is newer still.
    config_.current_version = "2.1.11";
    // 2.1.12 is newer than the running 2.1.11, so the check accepts the offer. The feed's version
    // is not covered by the signature, but the trusted comment is, and it still says 2.1.11.
    nlohmann::json feed = {{"version", "2.1.12"}, {"url", server_.url("/packages/qorvel")},
                           {"signature", folder_->sign(*ours_, new_program_, false, "version:2.1.11")}};
    server_.route("/updater/latest.json", ScriptedAnswer::json(200, feed.dump()));
    auto status = download_and_install(checked(), config_, {});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "update was signed as version 2.1.11, not the offered 2.1.12");
    expect_old_program_untouched();

    // The same comment among other words, as minisign's own timestamped comments look.
    config_.current_version = "2.1.10";
    // The running version had to go back to 2.1.10 first, or an offer of 2.1.11 would count as no
    // update. Other words with colons, such as timestamp: and file:, must not be taken for the
    // version.
    offer(folder_->sign(*ours_, new_program_, false, "timestamp:1765000000\tfile:qorvel version:2.1.11 hashed"));
    auto good = download_and_install(checked(), config_, {});
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_EQ(read_file(program_), new_program_);
}

// Builds a 302 answer; location goes into the header unchanged, so callers can pass a full address
// or just a path.
ScriptedAnswer redirect_to(const std::string& location) {
    ScriptedAnswer answer = ScriptedAnswer::text(302, "moved");
    answer.headers.push_back({"Location", location});
    return answer;
}

TEST_F(UpdateFlowTest, EveryRedirectHopIsCheckedLikeTheFirstAddress) {
    // Within this machine a redirect is followed, for the feed and for the package.
    offer(folder_->sign(*ours_, new_program_));
    config_.feed_url = server_.url("/moved/latest.json");
    server_.route("/moved/latest.json", redirect_to(server_.url("/updater/latest.json")));
    UpdateInfo update = checked();
    // The address is swapped after the check, so the package redirect is tested apart from the
    // feed's.
    update.url = server_.url("/moved/qorvel");
    // A path without a host, which the client has to resolve against the address it just asked.
    server_.route("/moved/qorvel", redirect_to("/packages/qorvel"));
    serve_package(ScriptedAnswer::text(200, new_program_, "application/octet-stream"));
    auto status = download_and_install(update, config_, {});
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(read_file(program_), new_program_);

    // A hop out of loopback over plain http is refused before it is asked; so is a sixth hop.
    server_.clear_requests();
    server_.route("/moved/latest.json", redirect_to("http://198.51.100.7/updater/latest.json"));
    auto away = check_for_update(config_);
    ASSERT_FALSE(away.ok());
    // The full message shows that the address rule stopped the hop; a failed connection would read
    // differently.
    EXPECT_EQ(away.error(), "update check failed: redirected to an address that is not https: "
                            "http://198.51.100.7/updater/latest.json");
    // The host here is localhost.example: user@ is login data, and a name that merely begins with
    // localhost is not this machine.
    server_.route("/moved/qorvel", redirect_to("http://user@localhost.example/qorvel"));
    // download_package returns the bytes and installs nothing. The program already holds the new
    // bytes from the install above, so the remaining cases look at the returned value and not at
    // the file.
    auto package = download_package(update, config_, {});
    ASSERT_FALSE(package.ok());
    EXPECT_EQ(package.error(), "update download failed: redirected to an address that is not https: "
                               "http://user@localhost.example/qorvel");

    // Chains /hop/0 to /hop/1 and so on up to /hop/5 to /hop/6, where the package waits. The
    // starting number sets the count of redirects: 6 - 1 = 5 is allowed, 6 - 0 = 6 is one too
    // many.
    for (int i = 0; i < 6; ++i) server_.route("/hop/" + std::to_string(i), redirect_to("/hop/" + std::to_string(i + 1)));
    server_.route("/hop/6", ScriptedAnswer::text(200, new_program_));
    update.url = server_.url("/hop/1");  // five hops to /hop/6
    auto five = download_package(update, config_, {});
    ASSERT_TRUE(five.ok()) << five.error();
    EXPECT_EQ(*five, new_program_);
    update.url = server_.url("/hop/0");  // six
    auto six = download_package(update, config_, {});
    ASSERT_FALSE(six.ok());
    EXPECT_EQ(six.error(), "update download failed: more than 5 redirects");
}

TEST(InstallPackage, ReplacesTheFileBehindALinkAndRefusesOddTargets) {
    char tmpl[] = "/tmp/qv-install-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    fs::path dir = tmpl;
    // The folder name contains a space, so the path must be handled as one piece.
    fs::path real = dir / "Qorvel 2/qorvel";
    fs::create_directories(real.parent_path());
    write_file(real, "old");
    ::chmod(real.c_str(), 0700);
    fs::path link = dir / "qorvel-link";
    fs::create_symlink(real, link);

    ASSERT_TRUE(install_package("new", link).ok());
    // The link has to survive: replacing the link itself would leave the real program old and cut
    // the connection between the two.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The new file takes over the old one's mode, 0700 here.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // The target must be an existing file; installing does not create a program where there was
    // none.
    EXPECT_FALSE(install_package("new", dir / "missing").ok());
    EXPECT_FALSE(install_package("new", dir).ok());  // a folder
    EXPECT_EQ(install_package("", real).error(), "update package is empty");
    // After the three refusals the file still holds the earlier install, so a failed call does not
    // empty or remove it.
    EXPECT_EQ(read_file(real), "new");
    fs::remove_all(dir);
}

}  // namespace
