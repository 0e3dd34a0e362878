// The page extension is written where the engine loads it only into folders of the user's own,
// whole, once per build, and alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gtk/page_extension.hpp"
#include "tests/support/files.hpp"

namespace qorvel::platform::gtk {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch root of its own under /tmp and removes it afterwards, so folders left
// by one test can't satisfy another.
class PageExtension : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-page-extension-XXXXXX";
        // mkdtemp replaces the X characters in place, so the template has to be a writable array,
        // and root_ is read from it only after the call.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { fs::remove_all(root_); }

    static std::vector<unsigned char> module(const std::string& text) { return {text.begin(), text.end()}; }
    // Keeps the set-id and sticky bits along with the permissions, so an exact comparison notices
    // those too. A failed stat gives 0, which matches none of the modes expected here.
    static unsigned mode(const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
    }
    // Directory order is unspecified, so the result can be compared directly only while a single
    // name is expected. A missing folder throws.
    std::vector<std::string> folders() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_ / "cache" / "qorvel")) names.push_back(entry.path().filename());
        return names;
    }

    fs::path root_;
};

TEST_F(PageExtension, IsWrittenAloneIntoPrivateFoldersMadeAsNeeded) {
    auto bytes = module("first build");
    auto folder = install_page_extension((root_ / "cache" / "qorvel").string(), bytes);
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(test::read_file(fs::path(*folder) / "qorvel-page-memory.so"), "first build");
    EXPECT_EQ(mode(*folder), 0700u);
    // This folder did not exist before the call either, so the check covers the parents made on
    // the way and not just the last folder.
    EXPECT_EQ(mode(root_ / "cache"), 0700u);
    // 0500 lets the owner read and execute but not write.
    EXPECT_EQ(mode(fs::path(*folder) / "qorvel-page-memory.so"), 0500u);
    // directory_iterator leaves out the dot entries, so a count of one means that no temporary
    // file stayed beside the module.
    std::vector<fs::path> inside{fs::directory_iterator(*folder), fs::directory_iterator()};
    EXPECT_EQ(inside.size(), 1u);
}

TEST_F(PageExtension, AnUnchangedModuleStaysAndAnotherBuildsReplacesTheOld) {
    std::string parent = (root_ / "cache" / "qorvel").string();
    auto first = install_page_extension(parent, module("first build"));
    ASSERT_TRUE(first.ok()) << first.error();
    fs::path file = fs::path(*first) / "qorvel-page-memory.so";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    auto again = install_page_extension(parent, module("first build"));
    ASSERT_TRUE(again.ok()) << again.error();
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(*again, *first);
    // A module written to a new file and renamed over the old one would have another inode number,
    // even with the same bytes.
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged module is not written again";

    auto next = install_page_extension(parent, module("next build"));
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_NE(*next, *first);
    EXPECT_EQ(test::read_file(fs::path(*next) / "qorvel-page-memory.so"), "next build");
    EXPECT_EQ(folders(), std::vector<std::string>{fs::path(*next).filename()}) << "the old build's folder is gone";
}

TEST_F(PageExtension, AModuleDamagedInPlaceIsWrittenAgain) {
    std::string parent = (root_ / "cache" / "qorvel").string();
    auto folder = install_page_extension(parent, module("whole module"));
    ASSERT_TRUE(folder.ok()) << folder.error();
    fs::path file = fs::path(*folder) / "qorvel-page-memory.so";
    // The module is installed without write permission, so the owner's write bit is added before
    // the stream can truncate it. What remains, "whole", is only the start of "whole module":
    // finding a file by that name is not enough to keep it.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    std::ofstream(file, std::ios::trunc) << "whole";
    auto again = install_page_extension(parent, module("whole module"));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(test::read_file(file), "whole module");
}

TEST_F(PageExtension, FoldersOthersMayWriteToOrThatAreNoFoldersAreRefused) {
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& parent);
    };
    // The modes are set with chmod after the folders are made, because the umask could otherwise
    // take away the very write bits under test. No lambda captures anything, so each converts to
    // the plain function pointer in Case.
    const Case cases[] = {
        {"a parent the group may write to", [](const fs::path& p) { fs::create_directories(p); ::chmod(p.c_str(), 0770); }},
        {"a parent anyone may write to", [](const fs::path& p) { fs::create_directories(p); ::chmod(p.c_str(), 0777); }},
        {"a parent that is a file", [](const fs::path& p) { fs::create_directories(p.parent_path()); std::ofstream(p) << "x"; }},
        {"a parent that is a link",
         [](const fs::path& p) { fs::create_directories(p.parent_path() / "elsewhere"); fs::create_directory_symlink(p.parent_path() / "elsewhere", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The description doubles as a folder name, so each case prepares a separate parent and is
        // unaffected by the ones before it.
        fs::path parent = root_ / c.what / "qorvel";
        c.prepare(parent);
        auto folder = install_page_extension(parent.string(), module("module"));
        EXPECT_FALSE(folder.ok());
    }
    EXPECT_FALSE(install_page_extension((root_ / "empty").string(), {}).ok()) << "no module, nothing to load";
}

}  // namespace
}  // namespace qorvel::platform::gtk
