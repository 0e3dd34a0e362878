// URL-scheme registration as a desktop entry, with the XDG folders in a temporary folder.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/files.hpp"
#include "platform/system/url_scheme.hpp"
#include "tests/system/second_start.hpp"

using namespace qorvel::platform::system;
namespace fs = std::filesystem;

namespace {

using qorvel::test::read_file;

// Creates the missing parent folders first, because an ofstream does not make them. The stream is
// a temporary, so the text is flushed and the file closed before the function returns; any earlier
// content is replaced.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Gives each test its own XDG folders. The environment belongs to the whole process, so SetUp
// records the old values and TearDown puts them back; otherwise later tests would inherit paths to
// a deleted folder.
class UrlSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/qv-xdg-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = fs::path(tmpl) / "home with spaces";
        fs::create_directories(root_);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            // nullopt records that the variable was unset, which TearDown must tell apart from one
            // set to an empty string.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        // root_ lies one level below the folder made by mkdtemp, so its parent is what has to go.
        fs::remove_all(root_.parent_path());
    }

    UrlSchemeRegistration registration(std::string exe) {
        return {"com.qorvel.app", "Qorvel", {"qorvel"}, std::move(exe)};
    }
    // Both paths come from root_ and not from the environment, so a test that changes the XDG
    // variables has to spell out its own paths.
    fs::path entry() const { return root_ / "data/applications/com.qorvel.app.desktop"; }
    fs::path mimeapps() const { return root_ / "config/mimeapps.list"; }

    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(UrlSchemeTest, WritesTheDesktopEntryAndTheDefaultHandler) {
    // No file is created at this path: registration has to succeed without the program being
    // there. The space in the folder name makes the quotes in the Exec line necessary.
    std::string exe = (root_ / "Qorvel App/qorvel").string();
    auto status = register_url_schemes(registration(exe));
    ASSERT_TRUE(status.ok()) << status.error();

    std::string text = read_file(entry());
    // The later patterns start with a newline to pin each key to the start of a line. The group
    // header has none, since it may open the file.
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"" + exe + "\" %u\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=x-scheme-handler/qorvel;\n"), std::string::npos);
    EXPECT_NE(text.find("\nComment=URL:com.qorvel.app protocol\n"), std::string::npos);
    EXPECT_EQ(read_file(mimeapps()), "[Default Applications]\nx-scheme-handler/qorvel=com.qorvel.app.desktop;\n");

    struct stat st {};
    ASSERT_EQ(::stat(entry().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(UrlSchemeTest, RewritesAMovedProgramAndKeepsOtherHandlers) {
    // The qorvelx line guards against matching by prefix: only the exact key
    // x-scheme-handler/qorvel may be replaced, and the http handler and the other group must
    // survive.
    write(mimeapps(),
          "[Added Associations]\n"
          "text/plain=gedit.desktop;\n"
          "\n"
          "[Default Applications]\n"
          "x-scheme-handler/http=firefox.desktop;\n"
          "x-scheme-handler/qorvel=old-qorvel.desktop;\n"
          "x-scheme-handler/qorvelx=other.desktop;\n");
    ASSERT_TRUE(register_url_schemes(registration("/opt/old/qorvel")).ok());
    // The second call must overwrite the entry of the first, so no trace of /opt/old may remain
    // and mimeapps.list must hold a single qorvel line.
    ASSERT_TRUE(register_url_schemes(registration("/opt/new/qorvel")).ok());

    EXPECT_NE(read_file(entry()).find("Exec=\"/opt/new/qorvel\" %u"), std::string::npos);
    EXPECT_EQ(read_file(entry()).find("/opt/old"), std::string::npos);
    // The new line is expected directly below the group header, not where the old qorvel line
    // stood.
    EXPECT_EQ(read_file(mimeapps()),
              "[Added Associations]\n"
              "text/plain=gedit.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "x-scheme-handler/qorvel=com.qorvel.app.desktop;\n"
              "x-scheme-handler/http=firefox.desktop;\n"
              "x-scheme-handler/qorvelx=other.desktop;\n");
}

// Renaming a new file over mimeapps.list would turn the link into a regular file, and a freshly
// created file could lose the 0600 mode. The test therefore checks the link, the text of its
// target and the target's mode.
TEST_F(UrlSchemeTest, LinkedOrPrivateMimeappsStaysAsItIs) {
    fs::path dotfiles = root_ / "dotfiles/mimeapps.list";
    write(dotfiles, "[Default Applications]\nx-scheme-handler/http=firefox.desktop;\n");
    fs::create_directories(root_ / "config");
    fs::create_symlink(dotfiles, mimeapps());
    ::chmod(dotfiles.c_str(), 0600);
    ASSERT_TRUE(register_url_schemes(registration("/opt/q")).ok());

    EXPECT_TRUE(fs::is_symlink(mimeapps()));
    EXPECT_EQ(read_file(dotfiles),
              "[Default Applications]\nx-scheme-handler/qorvel=com.qorvel.app.desktop;\n"
              "x-scheme-handler/http=firefox.desktop;\n");
    struct stat st {};
    ASSERT_EQ(::stat(dotfiles.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UrlSchemeTest, AddsTheDefaultsGroupWhenMissing) {
    // The seed has no final newline. The expected text ends that line first, then adds a blank
    // line and the new group; otherwise the header would be glued to the gedit entry.
    write(mimeapps(), "[Added Associations]\ntext/plain=gedit.desktop;");
    ASSERT_TRUE(register_url_schemes(registration("/opt/q")).ok());
    EXPECT_EQ(read_file(mimeapps()),
              "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
              "[Default Applications]\nx-scheme-handler/qorvel=com.qorvel.app.desktop;\n");
}

// Covers two reasons to fall back to HOME: a variable that is unset and one that holds a relative
// path.
TEST_F(UrlSchemeTest, FallsBackToHomeFolders) {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", root_.c_str(), 1);
    ASSERT_TRUE(register_url_schemes(registration("/opt/q")).ok());
    EXPECT_TRUE(fs::exists(root_ / ".local/share/applications/com.qorvel.app.desktop"));
    EXPECT_TRUE(fs::exists(root_ / ".config/mimeapps.list"));
}

TEST_F(UrlSchemeTest, UnwritableFolderIsAnErrorAndLeavesNothingBehind) {
    if (::geteuid() == 0) {
        // Root writes anywhere; a file where the folder should be fails for everyone.
        write(root_ / "data/applications", "not a folder");
    } else {
        fs::create_directories(root_ / "data/applications");
        // The folder stays empty, so TearDown can still delete it: removing an empty folder needs
        // write permission on its parent only.
        fs::permissions(root_ / "data/applications", fs::perms::owner_read | fs::perms::owner_exec);
    }
    auto status = register_url_schemes(registration("/opt/q"));
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().find((root_ / "data/applications").string()), std::string::npos) << status.error();
    // After a failed desktop entry no default handler may be written, as it would name a desktop
    // file that does not exist.
    EXPECT_FALSE(fs::exists(mimeapps()));
}

// Only the folder loses its write permission; the file keeps its own, so writing in place would
// still work. The test expects a refusal with the old text intact.
TEST_F(UrlSchemeTest, ReadOnlyMimeappsFolderKeepsTheOldFile) {
    const std::string old_text = "[Default Applications]\nx-scheme-handler/http=firefox.desktop;\n";
    write(mimeapps(), old_text);
    // Root ignores folder permissions: as root, the registration runs in a child as nobody, who
    // owns the folders.
    const bool as_root = ::geteuid() == 0;
    // mkdtemp makes its folder with mode 0700, which nobody could not enter, hence the chmod. The
    // recursive walk does not yield root_ itself, so that gets its own lchown.
    if (as_root) {
        ::chmod(root_.parent_path().c_str(), 0755);
        for (const auto& e : fs::recursive_directory_iterator(root_)) ::lchown(e.path().c_str(), 65534, 65534);
        ::lchown(root_.c_str(), 65534, 65534);
    }
    fs::permissions(root_ / "config", fs::perms::owner_read | fs::perms::owner_exec);
    // Zero stands for two cases: the forked child when run as root, and this very process
    // otherwise. Both take the branch that registers.
    pid_t pid = as_root ? ::fork() : 0;
    if (pid == 0) {
        bool refused = true;
        // The group has to change first, because after setuid the process may no longer have the
        // right to do so. If either call fails, refused becomes false and the child exits with 1,
        // so the test cannot pass while still running as root.
        if (!as_root || (::setgid(65534) == 0 && ::setuid(65534) == 0))
            refused = !register_url_schemes(registration("/opt/q")).ok();
        else
            refused = false;
        // _exit ends the child without running TearDown, which would delete the folders the parent
        // still checks.
        if (as_root) ::_exit(refused ? 0 : 1);
        EXPECT_TRUE(refused);
    } else {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the registration did not fail";
    }
    // Write permission has to return before TearDown, which cannot delete mimeapps.list from a
    // read-only folder.
    fs::permissions(root_ / "config", fs::perms::owner_all);
    EXPECT_EQ(read_file(mimeapps()), old_text);
    // Catches a temporary file left beside the list by the failed attempt.
    for (const auto& e : fs::directory_iterator(root_ / "config"))
        EXPECT_EQ(e.path(), mimeapps()) << "left behind: " << e.path();
}

TEST(DesktopExecArgument, QuotesAndEscapes) {
    // Two escapings stack up. Inside the quotes a quote, dollar, backtick or backslash gets a
    // backslash, then each backslash is doubled for the desktop file's string value: a"b becomes
    // a\"b and then a\\"b, and a single backslash ends up as four. A percent sign is doubled
    // because it introduces field codes such as %u.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/qorvel", R"("/usr/bin/qorvel")"},
        {"/opt/My Apps/qorvel", R"("/opt/My Apps/qorvel")"},
        {"/opt/a\"b", R"("/opt/a\\"b")"},
        {"/opt/$HOME/`x`", R"("/opt/\\$HOME/\\`x\\`")"},
        {"/opt/a\\b", R"("/opt/a\\\\b")"},
        {"/opt/100%/q", R"("/opt/100%%/q")"},
        {"/opt/만화/q", R"("/opt/만화/q")"},
    };
    for (const auto& [path, want] : cases) {
        auto got = desktop_exec_argument(path);
        ASSERT_TRUE(got.ok()) << path;
        EXPECT_EQ(*got, want) << path;
    }
    // A line break, a control character and a byte that is not valid UTF-8 are refused instead of
    // escaped.
    EXPECT_FALSE(desktop_exec_argument("/opt/a\nb").ok());
    EXPECT_FALSE(desktop_exec_argument("/opt/\x01").ok());
    EXPECT_FALSE(desktop_exec_argument("/opt/\xff").ok());
}

TEST(CurrentExecutablePath, IsThisProgram) {
    auto path = current_executable_path();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(fs::path(*path).filename(), "test_system");
    EXPECT_TRUE(fs::path(*path).is_absolute());
}

// An update renames the new program over the running one; the restart that follows must start
// the file now at that path, not the removed one the kernel's link still names.
TEST(CurrentExecutablePath, NamesTheNewFileAfterTheProgramWasReplaced) {
    char tmpl[] = "/tmp/qv-exe-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    fs::path dir = tmpl;
    // The kernel appends " (deleted)" to the link of a removed program. The second name really
    // ends that way, so cutting the suffix blindly would give the wrong path.
    for (const char* name : {"qorvel", "Qorvel (deleted)"}) {
        fs::path copy = dir / name;
        // The copy is this test program itself, started again with a flag that makes it take the
        // part of the replaced program.
        fs::copy_file("/proc/self/exe", copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all);

        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::string program = copy.string();
            char* argv[] = {program.data(), const_cast<char*>(kReplacedProgramFlag), nullptr};
            ::execv(program.c_str(), argv);
            ::_exit(98);
        }
        ::close(out[1]);
        std::string printed;
        char buf[512];
        // Reading ends only once no write end is open, so the parent closes its own copy first.
        // Draining the pipe before waitpid also keeps a child with much output from blocking
        // forever.
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<size_t>(n));
        ::close(out[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        EXPECT_EQ(printed, copy.string()) << name;
        // Proves that the file really was replaced during the run; without that the path check
        // would show nothing.
        EXPECT_EQ(read_file(copy), "new program\n") << name;
    }
    fs::remove_all(dir);
}

}  // namespace
