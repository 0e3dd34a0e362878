/*
 * Checks how a capture file gets its name, its folder and its content, from the timestamp through
 * the path to the write. The folder comes from a non-blank saveDir, else from USERPROFILE, HOME or
 * /tmp; the write then creates missing folders and picks a free name. Environment variables are
 * state of the whole process, so EnvScope restores them when a test ends, and TempDir removes what
 * the write tests leave on disk.
 */
#include "tests/support/files.hpp"
#include "capture/capture_files.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace qorvel::capture {
namespace {

using qorvel::test::read_file;

namespace fs = std::filesystem;

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvScope {
public:
    void set(const char* name, const char* value) {
        // Saved on the first change alone: on a second set of the same name, the current value is
        // the test's own and must not replace the original.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvScope() {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    // nullopt means the variable was not set, which is different from set to an empty string.
    std::map<std::string, std::optional<std::string>> saved_;
};

class TempDir {
public:
    // mkdtemp fills in the X's in place, so the template is a local array and not a literal.
    TempDir() {
        char tmpl[] = "/tmp/qv_capture_files_XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        // Gives the owner access again in case a test took it away, so that the removal can work.
        // The error_code forms keep the destructor from throwing.
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(CaptureFiles, TimestampIsLocalTime) {
    EnvScope env;
    // A change of TZ reaches the C library through tzset, so each set is followed by that call
    // before a timestamp is made.
    env.set("TZ", "Asia/Seoul");
    ::tzset();
    // 2025-01-31 14:59:59 UTC is 23:59:59 in Seoul.
    EXPECT_EQ(capture_timestamp(1738335599), "20250131_235959");
    env.set("TZ", "UTC");
    ::tzset();
    // The same instant as above, nine hours earlier on the clock, so the zone and not the input
    // makes the difference.
    EXPECT_EQ(capture_timestamp(1738335599), "20250131_145959");
    EXPECT_EQ(capture_timestamp(0), "19700101_000000");
}

TEST(CaptureFiles, PathDropsTrailingSeparators) {
    struct Case {
        const char* dir;
        const char* want;
    };
    // Trailing backslashes are removed in one pass, then trailing slashes in another. In "/caps\/"
    // the first pass finds nothing at the end, the second takes the slash, and the backslash
    // before it stays. "" and "/" both end up empty and so name the root.
    const Case cases[] = {
        {"/caps", "/caps/qorvel_capture_20250131_235959.png"},
        {"/caps/", "/caps/qorvel_capture_20250131_235959.png"},
        {"/caps//", "/caps/qorvel_capture_20250131_235959.png"},
        {"D:\\caps\\", "D:\\caps/qorvel_capture_20250131_235959.png"},
        {"D:\\caps\\\\", "D:\\caps/qorvel_capture_20250131_235959.png"},
        {"D:/caps/", "D:/caps/qorvel_capture_20250131_235959.png"},
        // Backslashes go first, then slashes: a slash before a backslash stays.
        {"/caps/\\", "/caps/qorvel_capture_20250131_235959.png"},
        {"/caps\\/", "/caps\\/qorvel_capture_20250131_235959.png"},
        {"", "/qorvel_capture_20250131_235959.png"},
        {"/", "/qorvel_capture_20250131_235959.png"},
        {"  spaced  ", "  spaced  /qorvel_capture_20250131_235959.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture_file_path(c.dir, kCapturePrefix, "20250131_235959"), c.want) << c.dir;
    EXPECT_EQ(capture_file_path("/v", kViewerPrefix, "20250131_235959"),
              "/v/qorvel_viewer_20250131_235959.png");
}

TEST(CaptureFiles, BlankFolderTexts) {
    struct Case {
        const char* dir;
        bool non_empty;
    };
    // Blank covers Unicode spaces as well as ASCII ones: U+3000, U+00A0 and U+2003 count as
    // nothing. The last case shows that bytes outside ASCII are not blank in themselves.
    const Case cases[] = {
        {"", false},           {"   ", false},          {"\t\n\r", false},
        {"\u3000", false},     {" \u00a0 \u2003", false}, {"a", true},
        {"  /x  ", true},      {"\u3000x", true},       {"\xea\xb0\x80", true},
    };
    for (const Case& c : cases) EXPECT_EQ(non_empty_dir(c.dir), c.non_empty) << "[" << c.dir << "]";
}

TEST(CaptureFiles, DefaultFolderFallsBackThroughTheBases) {
    EnvScope env;
    struct Case {
        const char* userprofile;
        const char* home;
        const char* want;
    };
    // A base that is unset, empty or not valid UTF-8 is passed over for the next one. The byte FF
    // never occurs in UTF-8, and C3 alone is a sequence without its second byte. A trailing slash
    // on the base is dropped before "/Downloads" is added.
    const Case cases[] = {
        {"/profile", "/home/u", "/profile/Downloads"},
        {"/profile/", "/home/u", "/profile/Downloads"},
        {nullptr, "/home/u", "/home/u/Downloads"},
        {"", "/home/u", "/home/u/Downloads"},
        {"/bad\xff", "/home/u", "/home/u/Downloads"},
        {nullptr, nullptr, "/tmp/Downloads"},
        {nullptr, "\xc3", "/tmp/Downloads"},
    };
    for (const Case& c : cases) {
        env.set("USERPROFILE", c.userprofile);
        env.set("HOME", c.home);
        // Null pointers are replaced by "(unset)" in the message, since streaming a null char
        // pointer is undefined.
        EXPECT_EQ(default_save_dir(), c.want)
            << (c.userprofile ? c.userprofile : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

TEST(CaptureFiles, ChosenFolderTakesOnlyNonBlankSaveDir) {
    EnvScope env;
    env.set("USERPROFILE", "/profile");
    EXPECT_EQ(chosen_dir(std::nullopt), "/profile/Downloads");
    EXPECT_EQ(chosen_dir(std::string("   ")), "/profile/Downloads");
    EXPECT_EQ(chosen_dir(std::string("")), "/profile/Downloads");
    // Trimming serves the blank test alone; a folder that passes it is used with its spaces.
    EXPECT_EQ(chosen_dir(std::string(" /caps ")), " /caps ");  // untrimmed
}

TEST(CaptureFiles, WriteCreatesMissingFoldersAndNeverOverwrites) {
    TempDir tmp;
    // Neither "a" nor "b" exists, so the first write has to create both.
    const std::string path = capture_file_path(tmp.path() + "/a/b", kCapturePrefix, "20250131_235959");
    auto first = write_new_file(path, "first");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, path);
    auto second = write_new_file(path, "second");
    ASSERT_TRUE(second.ok()) << second.error();
    // A taken name gets a number before the extension, starting at 2; the third write finds _2
    // taken as well and goes on to _3.
    EXPECT_EQ(*second, tmp.path() + "/a/b/qorvel_capture_20250131_235959_2.png");
    auto third = write_new_file(path, "");
    ASSERT_TRUE(third.ok()) << third.error();
    EXPECT_EQ(*third, tmp.path() + "/a/b/qorvel_capture_20250131_235959_3.png");
    // Read after all three writes, so a later one that replaced an earlier file would show here.
    EXPECT_EQ(read_file(*first), "first");
    EXPECT_EQ(read_file(*second), "second");
    EXPECT_EQ(read_file(*third), "");
    // An empty file has to exist too; its empty content alone might not tell it from a missing
    // one.
    EXPECT_TRUE(fs::exists(*third));
}

TEST(CaptureFiles, WriteFailures) {
    TempDir tmp;
    std::ofstream(tmp.path() + "/blocker") << "x";
    fs::create_directory(tmp.path() + "/existing");
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string path;
        const char* want;
    };
    // The s suffix keeps the characters after the NUL; as a plain literal the appended text would
    // end there and the case would test another path.
    const Case cases[] = {
        // A plain file where a folder should be: the folder cannot be made, the write reports it.
        {"file in the way", tmp.path() + "/blocker/sub/x.png", "Not a directory"},
        // Cut at the NUL the path would name "existing" (a folder) or a new folder "made".
        {"NUL in the folder", tmp.path() + "/existing\0/x.png"s, "the path contains a NUL character"},
        {"NUL in a new folder", tmp.path() + "/made\0/sub/x.png"s, "the path contains a NUL character"},
    };
    for (const Case& c : cases) {
        auto r = write_new_file(c.path, "data");
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.want) << c.what;
    }
    // The NUL is refused before any folder is created or any file opened.
    EXPECT_FALSE(fs::exists(tmp.path() + "/made"));
    EXPECT_TRUE(fs::is_empty(tmp.path() + "/existing"));
}

}  // namespace
}  // namespace qorvel::capture
