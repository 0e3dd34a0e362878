// The live-mode switch and the window-facing layout commands on a window of the program.
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "capture/layout_state.hpp"
#include "shell/dispatch/dispatch.hpp"
#include "x_app.hpp"
#include "x_server.hpp"

namespace qorvel::capture {
namespace {

using nlohmann::json;
using test::shared_x_server;
using test::XApp;
using test::XAppWindow;

// The windows are members, so they are built on the shared server's display before SetUp checks
// that it started. app_ is declared last and is therefore destroyed before the windows it was
// given.
class WindowCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(shared_x_server().display().empty());
        app_.add(main_);
        app_.add(overlay_);
    }
    // Each command is sent as if from main_. The promise lets the reply come later or from another
    // thread, and get() keeps the referenced locals alive until then. Exactly one reply is needed:
    // a second set_value would throw, and without one get() would not return.
    Result<JsonText> call(std::string_view name, json args) {
        shell::CommandContext ctx;
        ctx.layout = layout_;
        ctx.app = &app_;
        ctx.window = main_;
        std::promise<Result<JsonText>> answer;
        auto future = answer.get_future();
        shell::dispatch_command(name, std::move(args), ctx,
                                [&](Result<JsonText> r) { answer.set_value(std::move(r)); });
        return future.get();
    }
    std::shared_ptr<Guarded<LayoutState>> layout_ = std::make_shared<Guarded<LayoutState>>();
    std::shared_ptr<XAppWindow> main_ =
        std::make_shared<XAppWindow>("main", shared_x_server().display(), 0, 0, 100, 100);
    std::shared_ptr<XAppWindow> overlay_ =
        std::make_shared<XAppWindow>("overlay", shared_x_server().display(), 0, 0, 100, 100);
    XApp app_;
};

// Click-through is set beforehand so that both halves show something: switching on must leave it
// true, switching off must clear it.
TEST_F(WindowCommands, ScanModeOnAndOff) {
    ASSERT_TRUE(main_->set_ignore_cursor_events(true).ok());
    testing::internal::CaptureStdout();
    auto on = call("toggle_scan_mode", {{"scanOn", true}});
    ASSERT_TRUE(on.ok()) << on.error();
    EXPECT_EQ(on->text, "null");
    EXPECT_TRUE(main_->always_on_top);
    EXPECT_TRUE(main_->resizable);
    EXPECT_TRUE(main_->click_through);  // untouched when switching on
    EXPECT_TRUE(layout_->read()->scan_on);
    auto off = call("toggle_scan_mode", {{"scanOn", false}});
    ASSERT_TRUE(off.ok()) << off.error();
    EXPECT_FALSE(main_->always_on_top);
    EXPECT_FALSE(main_->click_through);
    EXPECT_FALSE(layout_->read()->scan_on);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ScanMode] scan_on=true\n[ScanMode] scan_on=false\n");
}

// Always-on-top has to be tried before the rest. When it fails, its own text is the reply, and
// there is no log line, no stored flag and no change to resizable.
TEST_F(WindowCommands, ScanModeFailsWithTheWindowsTextAndChangesNothing) {
    main_->fail_always_on_top = true;
    testing::internal::CaptureStdout();
    auto r = call("toggle_scan_mode", {{"scanOn", true}});
    // Read before the ASSERT below, which could otherwise leave the capture running into the next
    // test.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "window not found");
    EXPECT_FALSE(layout_->read()->scan_on);
    EXPECT_FALSE(main_->resizable);
}

TEST_F(WindowCommands, LensSetsTheWindowsClickThrough) {
    ASSERT_TRUE(main_->set_ignore_cursor_events(true).ok());
    // Counted after the setup call above. The flag is already true, so only the counter can show
    // whether switching on called "main" again.
    const int main_calls = main_->click_through_calls;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(call("set_lens_active", {{"active", true}}).ok());
    EXPECT_TRUE(overlay_->click_through);
    EXPECT_EQ(main_->click_through_calls, main_calls);  // "main" only when docking ends
    // Put back to false, so that a true below can only come from the second command.
    ASSERT_TRUE(overlay_->set_ignore_cursor_events(false).ok());
    ASSERT_TRUE(call("set_lens_active", {{"active", false}}).ok());
    EXPECT_TRUE(overlay_->click_through);  // on and off alike
    EXPECT_FALSE(main_->click_through);
    // The text is not checked here; the call ends the capture.
    testing::internal::GetCapturedStdout();
}

// Storing the state and changing the windows are separate steps, and losing the first must not
// stop the second. The scan line is still printed, unlike the lens line, because it doesn't depend
// on the write.
TEST_F(WindowCommands, PoisonedLayoutStillChangesTheWindows) {
    try {
        layout_->write([](LayoutState&) { throw std::runtime_error("holder died"); });
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(layout_->poisoned());
    ASSERT_TRUE(main_->set_ignore_cursor_events(true).ok());
    testing::internal::CaptureStdout();
    // The lens line is skipped with the write; the window calls are made all the same.
    auto lens = call("set_lens_active", {{"active", false}});
    ASSERT_TRUE(lens.ok()) << lens.error();
    EXPECT_EQ(lens->text, "null");
    EXPECT_TRUE(overlay_->click_through);
    EXPECT_FALSE(main_->click_through);
    auto scan = call("toggle_scan_mode", {{"scanOn", true}});
    ASSERT_TRUE(scan.ok()) << scan.error();
    EXPECT_EQ(scan->text, "null");
    EXPECT_TRUE(main_->always_on_top);
    EXPECT_TRUE(main_->resizable);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ScanMode] scan_on=true\n");
}

// The context's window is main_, so the overlay must stay as it was.
TEST_F(WindowCommands, IgnoreCursorEventsActsOnTheCallingWindow) {
    ASSERT_TRUE(call("set_ignore_cursor_events", {{"ignore", true}}).ok());
    EXPECT_TRUE(main_->click_through);
    EXPECT_FALSE(overlay_->click_through);
    ASSERT_TRUE(call("set_ignore_cursor_events", {{"ignore", false}}).ok());
    EXPECT_FALSE(main_->click_through);
}

}  // namespace
}  // namespace qorvel::capture
