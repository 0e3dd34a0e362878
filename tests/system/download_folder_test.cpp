// Names and placement of the page's downloads, in a temporary folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/files.hpp"
#include "platform/system/download_folder.hpp"

using namespace qorvel::platform::system;
namespace fs = std::filesystem;

namespace {

using qorvel::test::read_file;

struct NameCase {
    std::string suggested;
    std::string expected;
};

TEST(SafeDownloadName, StaysAPlainNameOfTheFolder) {
    // Separators and control characters become underscores, and leading dots and spaces go:
    // "../../.bashrc" turns into ".._.._.bashrc" and then "_.._.bashrc". A name with nothing left
    // becomes "download", and a byte that is not UTF-8 becomes the three-byte replacement
    // character.
    const NameCase cases[] = {
        {"report_KO_translated.pdf", "report_KO_translated.pdf"},
        {"보고서_KO_translated.pdf", "보고서_KO_translated.pdf"},
        {"../../.bashrc", "_.._.bashrc"},
        {"/etc/passwd", "_etc_passwd"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"   ", "download"},
        {".hidden.pdf", "hidden.pdf"},
        {" . .x.pdf ", "x.pdf"},
        {"a\\b.pdf", "a_b.pdf"},
        {"line\nbreak\t.pdf", "line_break_.pdf"},
        {"bad\xFFutf8.pdf", "bad\xEF\xBF\xBDutf8.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.expected) << c.suggested;
}

TEST(SafeDownloadName, LongNamesAreCutOnACharacterAndKeepTheirExtension) {
    std::string stem;
    // The full name is 120 * 3 + 4 = 364 bytes, more than the 255 that common Linux file systems
    // take for one name.
    for (int i = 0; i < 120; ++i) stem += "가";  // 3 bytes each
    std::string name = safe_download_name(stem + ".pdf");
    EXPECT_LE(name.size(), kMaxDownloadNameBytes);
    // Stops the test here for a shorter name, since size() - 4 below is unsigned and would wrap
    // around.
    ASSERT_GE(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
    // Without the four bytes of ".pdf" only whole three-byte characters may remain; a cut inside
    // one would leave a remainder of 1 or 2.
    EXPECT_EQ((name.size() - 4) % 3, 0u) << "a character was split";
}

// Candidate 1 is the name itself, so the first number seen in a folder is 2. Only the last dot
// starts the extension, and a name without a dot gets its number at the end.
TEST(UnusedNameCandidate, CountsBeforeTheExtension) {
    EXPECT_EQ(unused_name_candidate("report.pdf", 1), "report.pdf");
    EXPECT_EQ(unused_name_candidate("report.pdf", 2), "report (2).pdf");
    EXPECT_EQ(unused_name_candidate("a.b.pdf", 3), "a.b (3).pdf");
    EXPECT_EQ(unused_name_candidate("README", 2), "README (2)");
}

class DownloadPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-downloads-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        folder_ = root_ / "Downloads";
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // A finished download of `content` under `name`, as the shell places it.
    std::string land(const std::string& name, const std::string& content) {
        // Uses EXPECT throughout because ASSERT returns without a value and cannot stand in a
        // function that returns a string. Failures therefore show up as an empty path to the
        // caller.
        auto partial = make_partial_file(folder_.string(), name);
        EXPECT_TRUE(partial.ok()) << (partial.ok() ? "" : partial.error());
        if (!partial) return {};
        EXPECT_EQ(fs::path(*partial).parent_path(), folder_);
        EXPECT_EQ(fs::path(*partial).filename().string().front(), '.');
        // The temporary stream closes at the end of this statement, so the content is on file
        // before place_download runs.
        std::ofstream(*partial) << content;
        auto placed = place_download(*partial, folder_.string(), name);
        EXPECT_TRUE(placed.ok()) << (placed.ok() ? "" : placed.error());
        EXPECT_FALSE(fs::exists(*partial));
        return placed.ok() ? *placed : std::string();
    }

    // The directory iterator also reports dot files, so a partial file left behind would raise the
    // count.
    std::size_t entries() const { return std::distance(fs::directory_iterator(folder_), fs::directory_iterator()); }

    fs::path root_;
    fs::path folder_;
};

TEST_F(DownloadPlacement, LaterDownloadsOfOneNameGetNumbersAndNothingIsReplaced) {
    EXPECT_EQ(land("report.pdf", "first"), (folder_ / "report.pdf").string());
    EXPECT_EQ(land("report.pdf", "second"), (folder_ / "report (2).pdf").string());
    EXPECT_EQ(land("report.pdf", "third"), (folder_ / "report (3).pdf").string());
    EXPECT_EQ(read_file(folder_ / "report.pdf"), "first");
    EXPECT_EQ(read_file(folder_ / "report (2).pdf"), "second");
    EXPECT_EQ(read_file(folder_ / "report (3).pdf"), "third");
    EXPECT_EQ(entries(), 3u) << "no partial file is left behind";
}

TEST_F(DownloadPlacement, AFileThatAppearedWhileDownloadingIsKept) {
    auto partial = make_partial_file(folder_.string(), "a.pdf");
    ASSERT_TRUE(partial.ok());
    std::ofstream(*partial) << "download";
    // The name was free when the partial file was made and is taken now, so the choice has to be
    // made at placement: "a.pdf" is occupied and "a (2).pdf" is next.
    std::ofstream(folder_ / "a.pdf") << "the user's own";
    auto placed = place_download(*partial, folder_.string(), "a.pdf");
    ASSERT_TRUE(placed.ok()) << placed.error();
    EXPECT_EQ(*placed, (folder_ / "a (2).pdf").string());
    EXPECT_EQ(read_file(folder_ / "a.pdf"), "the user's own");
    EXPECT_EQ(read_file(folder_ / "a (2).pdf"), "download");
}

TEST_F(DownloadPlacement, AHostileNameLandsInsideTheFolder) {
    std::string name = safe_download_name("../../escape.pdf");
    std::string placed = land(name, "x");
    EXPECT_EQ(fs::path(placed).parent_path(), folder_);
    EXPECT_FALSE(fs::exists(root_ / "escape.pdf"));
}

TEST_F(DownloadPlacement, AFolderThatCannotTakeFilesIsAnError) {
    // A plain file in the folder's place fails for root as well, which taking away write
    // permission would not.
    fs::path not_a_folder = folder_ / "plain-file";
    std::ofstream(not_a_folder) << "x";
    auto partial = make_partial_file(not_a_folder.string(), "a.pdf");
    EXPECT_FALSE(partial.ok());
    auto placed = place_download((folder_ / "missing.part").string(), folder_.string(), "a.pdf");
    EXPECT_FALSE(placed.ok()) << "a partial file that is gone is no success";
    EXPECT_FALSE(fs::exists(folder_ / "a.pdf"));
}

TEST(DownloadFolder, TakesTheDesktopsFolderElseHomeDownloadsAndMakesIt) {
    char tmpl[] = "/tmp/qv-dlhome-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    fs::path root = tmpl;
    const char* old_home = std::getenv("HOME");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    std::string saved = old_home ? old_home : "";
    ::setenv("HOME", root.c_str(), 1);

    // Only an absolute path is taken as given; null and a relative path both lead to Downloads
    // under HOME. None of these folders exists yet, so the checks below also show that they get
    // made.
    auto own = download_folder((root / "Chosen").c_str());
    auto fallback = download_folder(nullptr);
    auto relative = download_folder("relative/folder");

    // HOME is put back before the first ASSERT, so a failure cannot leave later tests with a
    // folder that is gone.
    if (old_home) ::setenv("HOME", saved.c_str(), 1);
    else ::unsetenv("HOME");
    ASSERT_TRUE(own.ok() && fallback.ok() && relative.ok());
    EXPECT_EQ(*own, (root / "Chosen").string());
    EXPECT_EQ(*fallback, (root / "Downloads").string());
    EXPECT_EQ(*relative, (root / "Downloads").string());
    EXPECT_TRUE(fs::is_directory(root / "Chosen"));
    EXPECT_TRUE(fs::is_directory(root / "Downloads"));
    fs::remove_all(root);
}

}  // namespace
