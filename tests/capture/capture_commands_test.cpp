// The capture commands against a real X server: the screen commands through qorvel-invoke (a real
// process), the window capture in process with the program's window as a plain X window.
#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "capture/layout_state.hpp"
#include "common/base64.hpp"
#include "common/image.hpp"
#include "shell/dispatch/dispatch.hpp"
#include "x_app.hpp"
#include "x_server.hpp"

namespace qorvel::capture {
namespace {

using qorvel::test::read_file;

namespace fs = std::filesystem;
using nlohmann::json;
using test::Block;
using test::shared_x_server;
using test::XAppWindow;
using test::XTestWindow;

// Sorted, because directory order is unspecified. A path that is missing or is not a folder gives
// an empty list instead of an exception, since the error_code form of the iterator then starts at
// its end.
std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

struct Invoked {
    std::vector<std::string> lines;  // the diagnostic lines
    bool ok = false;
    json value;  // the answer (a JSON value, or the error text as a string)
};

// Runs qorvel-invoke on the shared X server and splits its output: the last line is the answer, a
// status word and a JSON value, and the lines before it are diagnostics. `env` holds extra
// environment entries for that process.
Invoked invoke(const std::string& name, const json& args, const std::vector<std::string>& env = {}) {
    const std::string out = shared_x_server().output(
        {std::string(QORVEL_BINARY_DIR) + "/qorvel-invoke", name, args.dump()}, env);
    Invoked r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) r.lines.push_back(line);
    // No output at all leaves ok false and value null, so a caller's check on ok fails rather than
    // back() being called on an empty vector.
    if (r.lines.empty()) return r;
    const std::string last = r.lines.back();
    r.lines.pop_back();
    r.ok = last.rfind("ok ", 0) == 0;
    // With exceptions off, text that is not JSON becomes a discarded value instead of ending the
    // test with a throw.
    r.value = json::parse(last.substr(last.find(' ') + 1), nullptr, false);
    return r;
}

// Packs a pixel as 0xRRGGBB and drops alpha. Rows are stored top to bottom, four bytes a pixel; x
// and y are not checked, so they must lie inside the image.
uint32_t rgb_at(const Image& img, uint32_t x, uint32_t y) {
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

Image decode_b64_png(const std::string& b64) {
    auto bytes = base64_decode(b64);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    // A failure is recorded and an empty image handed back.
    EXPECT_TRUE(bytes.ok());
    if (!bytes.ok()) return {};
    auto img = decode_image(*bytes);
    EXPECT_TRUE(img.ok()) << img.error();
    return img.ok() ? std::move(*img) : Image{};
}

// Gives each test its own temporary folder and a two-coloured window at a known place on the
// screen, so a test can tell from a few pixels whether the right area was captured.
class CaptureCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(shared_x_server().display().empty());
        // mkdtemp writes the final name into this buffer, so it has to be a writable array.
        char tmpl[] = "/tmp/qv_capture_cmd_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        // A pattern on screen, outside any window manager's reach.
        pattern_ = std::make_unique<XTestWindow>(shared_x_server().display(), 300, 200, 80, 40);
        // Must come before the map, because a window manager takes charge of a window when it is
        // mapped and could then move or frame it.
        pattern_->make_unmanaged();
        pattern_->map_and_wait();
        paint();
    }
    void TearDown() override { fs::remove_all(dir_); }
    void paint() {
        // On screen the red half covers x 300 to 339 and the green half x 340 to 379, both over y
        // 200 to 239.
        pattern_->paint({{0, 0, 40, 40, 0xFF0000}, {40, 0, 40, 40, 0x00FF00}});
    }
    fs::path dir_;
    std::unique_ptr<XTestWindow> pattern_;
};

TEST_F(CaptureCommands, ScreenToB64AnswersTheScreenAndSavesTheSameBytes) {
    const Invoked r = invoke("capture_screen_to_b64", {{"saveDir", dir_.string() + "/"}});
    ASSERT_TRUE(r.ok) << r.value;
    const Image img = decode_b64_png(r.value.get<std::string>());
    ASSERT_EQ(img.width, 1280u);
    ASSERT_EQ(img.height, 1024u);
    EXPECT_EQ(rgb_at(img, 305, 205), 0xFF0000u);
    // The last pixel of the pattern: 300 + 80 - 1 and 200 + 40 - 1.
    EXPECT_EQ(rgb_at(img, 379, 239), 0x00FF00u);
    EXPECT_EQ(img.rgba[3], 255);

    const auto files = files_in(dir_);
    ASSERT_EQ(files.size(), 1u);
    // Compares the encoded forms, so the saved file must match the answer byte for byte, not
    // merely show the same picture.
    EXPECT_EQ(base64_encode(read_file(files[0])), r.value.get<std::string>());
    const std::string name = files[0].filename().string();
    EXPECT_TRUE(name.starts_with("qorvel_capture_") && name.ends_with(".png")) << name;
    // The order is fixed: the save is reported first, then the size of the PNG in whole kilobytes,
    // rounded down.
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], "[Capture] saved: " + files[0].string());
    EXPECT_EQ(r.lines[1], "[Capture] PNG " + std::to_string(fs::file_size(files[0]) / 1024) + "KB → base64");
}

TEST_F(CaptureCommands, CapturesInTheSameSecondKeepEachFile) {
    // Each capture is a separate process, so a counter in memory could not keep the names apart; a
    // name already on disk has to be noticed.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(invoke("capture_screen_to_file", {{"saveDir", dir_.string()}}).ok);
    const auto files = files_in(dir_);
    ASSERT_EQ(files.size(), 3u);
    // The trip through base64 turns the file's content into the byte type that decode_image takes.
    for (const auto& f : files) EXPECT_TRUE(decode_image(base64_decode(base64_encode(read_file(f))).value()).ok());
}

TEST_F(CaptureCommands, ScreenToFileAnswersThePath) {
    const fs::path sub = dir_ / "new" / "deeper";
    // Neither "new" nor "deeper" exists yet, and the trailing backslash must be dropped: otherwise
    // the parent of the answered path would not equal `sub`.
    const Invoked r = invoke("capture_screen_to_file", {{"saveDir", sub.string() + "\\"}});
    ASSERT_TRUE(r.ok) << r.value;
    const std::string path = r.value.get<std::string>();
    EXPECT_EQ(fs::path(path).parent_path(), sub);
    ASSERT_EQ(r.lines, std::vector<std::string>{"[Capture] saved: " + path});
    auto img = decode_image(base64_decode(base64_encode(read_file(path))).value());
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(rgb_at(*img, 301, 201), 0xFF0000u);
}

TEST_F(CaptureCommands, FolderChoiceAndFallbacks) {
    // Points the default folder into the temporary one, so the fallback cases do not write to a
    // real Downloads folder.
    const std::string profile = "USERPROFILE=" + dir_.string() + "/profile";
    struct Case {
        const char* what;
        std::string name;
        json args;
        fs::path folder;
    };
    const Case cases[] = {
        {"blank saveDir", "capture_screen_to_b64", {{"saveDir", "   "}}, dir_ / "profile" / "Downloads"},
        {"null saveDir", "save_image_b64", {{"imageB64", "AAEC"}, {"saveDir", nullptr}}, dir_ / "profile" / "Downloads"},
        {"empty saveDir", "save_image_b64", {{"imageB64", "AAEC"}, {"saveDir", ""}}, dir_ / "profile" / "Downloads"},
    };
    for (const Case& c : cases) {
        // The cases share one folder. Clearing it first means that the single file counted below
        // comes from this run.
        fs::remove_all(c.folder);
        const Invoked r = invoke(c.name, c.args, {profile});
        ASSERT_TRUE(r.ok) << c.what << ": " << r.value;
        EXPECT_EQ(files_in(c.folder).size(), 1u) << c.what;
    }
    // Without USERPROFILE the base is HOME.
    const Invoked r = invoke("save_image_b64", {{"imageB64", "AAEC"}}, {"USERPROFILE", "HOME=" + dir_.string() + "/home"});
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(fs::path(r.value.get<std::string>()).parent_path(), dir_ / "home" / "Downloads");
}

// The command does not check that the data is an image: any valid base64 is written as it decodes,
// and empty input makes an empty file.
TEST_F(CaptureCommands, SaveImageWritesTheBytesAsSent) {
    struct Case {
        const char* what;
        std::string b64;
        std::string bytes;
    };
    // The binary case gives its length of 4 explicitly, since a string built from the bare literal
    // would stop at its leading NUL.
    const Case cases[] = {
        {"not an image at all", "aGVsbG8=", "hello"},
        {"empty", "", ""},
        {"binary", "AP8A/w==", std::string("\x00\xff\x00\xff", 4)},
    };
    for (const Case& c : cases) {
        const Invoked r = invoke("save_image_b64", {{"imageB64", c.b64}, {"saveDir", dir_.string()}});
        ASSERT_TRUE(r.ok) << c.what << ": " << r.value;
        const std::string path = r.value.get<std::string>();
        EXPECT_TRUE(fs::path(path).filename().string().starts_with("qorvel_viewer_")) << path;
        EXPECT_EQ(read_file(path), c.bytes) << c.what;
        EXPECT_EQ(r.lines, std::vector<std::string>{"[ViewerCapture] saved: " + path});
    }
}

TEST_F(CaptureCommands, Failures) {
    // A plain file where a folder is needed makes the save fail with "Not a directory" for any
    // user, root included, which permission bits would not do.
    std::ofstream(dir_ / "file") << "x";
    const std::string blocked = (dir_ / "file" / "sub").string();
    struct Case {
        const char* what;
        std::string name;
        json args;
        // Compared as a prefix, so the detail that follows "base64 디코딩 실패: " is left open.
        std::string error_prefix;
    };
    const Case cases[] = {
        {"not base64", "save_image_b64", {{"imageB64", "abc"}}, "base64 디코딩 실패: "},
        {"white space in base64", "save_image_b64", {{"imageB64", "aGVs bG8="}}, "base64 디코딩 실패: "},
        {"data-URL prefix", "save_image_b64", {{"imageB64", "data:image/png;base64,AAEC"}}, "base64 디코딩 실패: "},
        {"snapshot folder blocked", "save_image_b64", {{"imageB64", "AAEC"}, {"saveDir", blocked}}, "저장 실패: Not a directory"},
        {"capture folder blocked", "capture_screen_to_file", {{"saveDir", blocked}}, "저장 실패: Not a directory"},
        {"missing image", "save_image_b64", json::object(),
         "invalid args `imageB64` for command `save_image_b64`: command save_image_b64 missing required key imageB64"},
        {"no calling window", "capture_window_to_b64", json::object(), "the calling window is not available"},
    };
    for (const Case& c : cases) {
        const Invoked r = invoke(c.name, c.args);
        EXPECT_FALSE(r.ok) << c.what;
        // Must hold before get<std::string>(), which throws on any other JSON type.
        ASSERT_TRUE(r.value.is_string()) << c.what;
        EXPECT_TRUE(r.value.get<std::string>().starts_with(c.error_prefix)) << c.what << ": " << r.value;
        // A refused command prints no diagnostic line; its error text is the whole report.
        EXPECT_TRUE(r.lines.empty()) << c.what;
    }
    EXPECT_TRUE(files_in(dir_ / "file").empty());
}

// For this command the picture is the answer and the file an extra: a blocked folder turns into a
// log line, while capture_screen_to_file fails on the same folder.
TEST_F(CaptureCommands, ScreenToB64StillAnswersWhenTheSaveFails) {
    std::ofstream(dir_ / "file") << "x";
    const Invoked r = invoke("capture_screen_to_b64", {{"saveDir", (dir_ / "file" / "sub").string()}});
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(decode_b64_png(r.value.get<std::string>()).width, 1280u);
    // The failed save takes the place of the "saved" line, and the size line still follows it.
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], "[Capture] 저장 실패 (계속 진행): Not a directory");
    EXPECT_TRUE(r.lines[1].starts_with("[Capture] PNG ")) << r.lines[1];
}

TEST_F(CaptureCommands, NoDisplayIsTheFacilitysError) {
    for (const char* name : {"capture_screen_to_b64", "capture_screen_to_file"}) {
        // Overrides the display for this process alone; the shared server keeps running for the
        // other tests.
        const Invoked r = invoke(name, {{"saveDir", dir_.string()}}, {"DISPLAY=:1999"});
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.value, "cannot open X display :1999") << name;
    }
    // The capture fails before any saving starts, so the folder stays empty.
    EXPECT_TRUE(files_in(dir_).empty());
}

// ---- The window capture -------------------------------------------------------------------------

class WindowCapture : public CaptureCommands {
protected:
    // Runs the command in this process, with the test's layout and window as its context, and
    // blocks until the callback delivers the result. There is no timeout: a command that never
    // answers hangs the test.
    Result<JsonText> capture(const json& args) {
        shell::CommandContext ctx;
        ctx.layout = layout_;
        ctx.window = main_;
        std::optional<Result<JsonText>> answer;
        std::promise<void> done;
        shell::dispatch_command("capture_window_to_b64", args, ctx, [&](Result<JsonText> r) {
            answer.emplace(std::move(r));
            // Signalled after the answer is stored. The promise also orders the two threads if the
            // callback runs elsewhere, so the waiting side sees a complete value.
            done.set_value();
        });
        done.get_future().wait();
        return std::move(*answer);
    }
    void set_sidebar(double w) {
        layout_->write([w](LayoutState& s) { s.sidebar_width = w; });
    }
    // Shared with every command that capture() starts, so a width set by set_sidebar, or a
    // poisoning, carries over to the later captures of the same test.
    std::shared_ptr<Guarded<LayoutState>> layout_ = std::make_shared<Guarded<LayoutState>>();
    // "main" at (250, 150), 200 x 120; with sidebar 38 the viewer area is (250, 178) 150 x 92.
    std::shared_ptr<XAppWindow> main_ =
        std::make_shared<XAppWindow>("main", shared_x_server().display(), 250, 150, 200, 120);
};

TEST_F(WindowCapture, CropsTheAreaBehindTheViewer) {
    // The panel width plus 12 is taken off the right and a band of 28 off the top: 200 - (38 + 12)
    // = 150 wide and 120 - 28 = 92 high.
    set_sidebar(38);
    struct Case {
        const char* what;
        json args;
        uint32_t width, height;
        uint32_t x0;  // the area's left edge on screen
    };
    // A left inset moves the left edge and leaves the right one: 20 gives x 270 and a width of 150
    // - 20 = 130. Null counts the same as leaving it out.
    const Case cases[] = {
        {"no left inset", {{"skipSave", true}}, 150, 92, 250},
        {"null left inset", {{"leftInset", nullptr}, {"skipSave", true}}, 150, 92, 250},
        {"left inset 20", {{"leftInset", 20}, {"skipSave", true}}, 130, 92, 270},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        auto r = capture(c.args);
        // Read before the ASSERT below, which could leave the test with stdout still redirected.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;  // skipSave: no line
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
        const Image img = decode_b64_png(json::parse(r->text).get<std::string>());
        // ASSERT, because rgb_at below reads without a bounds check and needs the full size.
        ASSERT_EQ(img.width, c.width) << c.what;
        ASSERT_EQ(img.height, c.height) << c.what;
        // The pattern at (300, 200) lies at (300 - x0, 200 - 178) in the crop.
        EXPECT_EQ(rgb_at(img, 300 - c.x0 + 2, 200 - 178 + 2), 0xFF0000u) << c.what;
        // Two pixels into the green half, which starts 40 pixels into the pattern. With x0 = 250
        // this reads (92, 24), with x0 = 270 it reads (72, 24).
        EXPECT_EQ(rgb_at(img, 300 - c.x0 + 42, 200 - 178 + 2), 0x00FF00u) << c.what;
    }
    EXPECT_TRUE(files_in(dir_).empty());
}

TEST_F(WindowCapture, SavesTheAnsweredBytes) {
    set_sidebar(38);
    testing::internal::CaptureStdout();
    auto r = capture({{"saveDir", dir_.string()}, {"skipSave", false}});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.ok()) << r.error();
    const auto files = files_in(dir_);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(base64_encode(read_file(files[0])), json::parse(r->text).get<std::string>());
    // The size in the line is that of the cropped area, not of the window, and the kilobytes are
    // rounded down.
    EXPECT_EQ(out, "[CaptureWindow] saved: " + files[0].string() + " (" +
                       std::to_string(fs::file_size(files[0]) / 1024) + "KB, 150x92)\n");
}

TEST_F(WindowCapture, StillAnswersWhenTheSaveFails) {
    set_sidebar(38);
    std::ofstream(dir_ / "file") << "x";
    testing::internal::CaptureStdout();
    // Without skipSave the command tries to save, so the blocked folder is reached and reported.
    auto r = capture({{"saveDir", (dir_ / "file" / "sub").string()}});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(decode_b64_png(json::parse(r->text).get<std::string>()).width, 150u);
    EXPECT_EQ(out, "[CaptureWindow] 저장 실패 (계속 진행): Not a directory\n");
}

TEST_F(WindowCapture, ScaleAndPoisonedLayout) {
    main_->scale = 1.5;  // band 42, right inset trunc(50 * 1.5) = 75
    set_sidebar(38);
    auto r = capture({{"skipSave", true}});
    ASSERT_TRUE(r.ok()) << r.error();
    Image img = decode_b64_png(json::parse(r->text).get<std::string>());
    // 200 - 75 = 125 wide, and 120 - 42 = 78 high.
    EXPECT_EQ(img.width, 125u);
    EXPECT_EQ(img.height, 78u);
    // A poisoned layout counts as a panel width of 0: right inset trunc(12 * 1.5) = 18.
    try {
        // An exception leaving the write callback is what poisons the Guarded. It also reaches the
        // test, which catches it and goes on.
        layout_->write([](LayoutState&) { throw std::runtime_error("died"); });
    } catch (const std::runtime_error&) {
    }
    r = capture({{"skipSave", true}});
    ASSERT_TRUE(r.ok()) << r.error();
    img = decode_b64_png(json::parse(r->text).get<std::string>());
    // 200 - 18 = 182. The width of 38 set earlier no longer counts, though nothing has reset it.
    EXPECT_EQ(img.width, 182u);
}

TEST_F(WindowCapture, Refusals) {
    struct Case {
        const char* what;
        double sidebar;
        int x, y;
        std::string want;
    };
    // In the first case the right inset is 188 + 12 = 200, the full window width, so no column is
    // left. In the others the window starts beyond the 1280 x 1024 screen, to the right or below.
    const Case cases[] = {
        {"panel wider than the window", 188, 250, 150, "메인 영역 크기가 0입니다 (사이드바 폭이 너무 큼?)"},
        {"area right of the monitor", 38, 1300, 150, "메인 영역이 모니터 밖에 있습니다"},
        {"area below the monitor", 38, 250, 1100, "메인 영역이 모니터 밖에 있습니다"},
    };
    for (const Case& c : cases) {
        set_sidebar(c.sidebar);
        XMoveWindow(main_->x().display(), main_->x().id(), c.x, c.y);
        // XSync returns once the server has handled the move, so the capture, which may ask over
        // another connection, finds the new position.
        XSync(main_->x().display(), False);
        testing::internal::CaptureStdout();
        auto r = capture({{"saveDir", dir_.string()}});
        // A refusal comes before any save, so neither a "saved" line nor a failed-save line is
        // printed.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.want) << c.what;
    }
    EXPECT_TRUE(files_in(dir_).empty());
}

TEST_F(WindowCapture, UnreadableGeometryIsTheWindowsError) {
    set_sidebar(38);
    struct Case {
        bool position, size;
        const char* want;
    };
    const Case cases[] = {
        {true, false, "position of main unreadable"},
        {false, true, "size of main unreadable"},
    };
    for (const Case& c : cases) {
        // Both flags are set in each round, which also clears the one left from the round before.
        main_->fail_position = c.position;
        main_->fail_size = c.size;
        testing::internal::CaptureStdout();
        auto r = capture({{"saveDir", dir_.string()}});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.want;
        ASSERT_FALSE(r.ok()) << c.want;
        // The window's own error text is passed on unchanged.
        EXPECT_EQ(r.error(), c.want);
    }
    EXPECT_TRUE(files_in(dir_).empty());
}

TEST_F(WindowCapture, AreaPastTheBottomEdgeIsCut) {
    set_sidebar(38);
    XMoveWindow(main_->x().display(), main_->x().id(), 250, 1000);  // area rows 1028..1119
    XSync(main_->x().display(), False);
    auto r = capture({{"skipSave", true}});
    ASSERT_FALSE(r.ok());  // the centre (350, 1060) is off the monitor, the area starts below it
    XMoveWindow(main_->x().display(), main_->x().id(), 250, 950);  // area rows 978..1069
    XSync(main_->x().display(), False);
    r = capture({{"skipSave", true}});
    ASSERT_TRUE(r.ok()) << r.error();
    // The area starts at 950 + 28 = 978, so 46 of its 92 rows are on the screen. The window's
    // centre, 950 + 60 = 1010, is still on the monitor, which is why this capture succeeds.
    EXPECT_EQ(decode_b64_png(json::parse(r->text).get<std::string>()).height, 1024u - 978u);
}

}  // namespace
}  // namespace qorvel::capture
