// The docking follower's ticks against a real X server with openbox: the program's windows are
// plain X windows, the other application is another X window, the pointer is moved by xdotool.
#include "capture/dock_follower.hpp"

#include <X11/Xatom.h>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "capture/commands.hpp"
#include "x_app.hpp"
#include "x_server.hpp"

namespace qorvel::capture {
namespace {

using test::eventually;
using test::shared_x_server;
using test::XApp;
using test::XAppWindow;
using test::XTestWindow;

// "main" at (100, 50), 640 x 400; sidebar 200: the slot is (100, 78) to (528, 450).
constexpr int kMainX = 100, kMainY = 50, kMainW = 640, kMainH = 400;
constexpr double kSidebar = 200;
// Derived from the window: right is 100 + 640 - (200 + 12) = 528, top is 50 + 28 = 78, bottom is
// 50 + 400 = 450.
const SlotRect kSlot{100, 78, 528, 450};

// Drives the follower by hand: a test changes layout_, the pointer or the windows, calls tick and
// looks at the result. No loop thread runs here, so nothing happens between two ticks except what
// the window manager does.
class Follower : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(shared_x_server().display().empty());
        auto c = platform::x11::Connection::open();
        ASSERT_TRUE(c.ok()) << c.error();
        conn_ = std::move(*c);
        app_.add(main_);
        app_.add(overlay_);
        ASSERT_TRUE(overlay_->set_ignore_cursor_events(true).ok());  // as the program's setup step leaves it
        follower_ = std::make_unique<DockFollower>(app_, *main_, conn_.get());
        layout_.sidebar_width = kSidebar;
        // Starts each test with the pointer at a known place outside the slot, whatever the test
        // before it left behind.
        move_to(5, 1000);
    }
    // Empty arguments are left out of the command line. The ASSERT ends this helper and not the
    // calling test, though the failure is still recorded.
    void mouse(const std::string& what, const std::string& a = "", const std::string& b = "") {
        std::vector<std::string> argv{"xdotool", what};
        if (!a.empty()) argv.push_back(a);
        if (!b.empty()) argv.push_back(b);
        ASSERT_EQ(shared_x_server().run(argv), 0);
    }
    // xdotool's requests may still be queued in the server when it exits: wait until our own
    // connection sees the pointer where it was put.
    void move_to(int x, int y) {
        mouse("mousemove", std::to_string(x), std::to_string(y));
        ASSERT_TRUE(eventually([&] {
            auto p = conn_->pointer();
            return p.ok() && p->x == x && p->y == y;
        }));
    }
    void button(bool down) {
        mouse(down ? "mousedown" : "mouseup", "1");
        // Polled for the same reason as in move_to: a tick before the server reports the new
        // button state would miss it.
        ASSERT_TRUE(eventually([&] {
            auto p = conn_->pointer();
            return p.ok() && p->left_down == down;
        }));
    }
    test::XTestWindow::Geometry overlay_geometry() { return overlay_->x().geometry(); }

    std::unique_ptr<platform::x11::Connection> conn_;
    std::shared_ptr<XAppWindow> main_ =
        std::make_shared<XAppWindow>("main", shared_x_server().display(), kMainX, kMainY, kMainW, kMainH);
    std::shared_ptr<XAppWindow> overlay_ =
        std::make_shared<XAppWindow>("overlay", shared_x_server().display(), 0, 0, 50, 50);
    XApp app_;
    LayoutState layout_;
    // Declared last and so destroyed first, while the connection, app and window it was given
    // still exist.
    std::unique_ptr<DockFollower> follower_;
};

// The first tick sends its decision even though the window is already clickable; the other four
// find it unchanged and send nothing.
TEST_F(Follower, IdleSendsClickableOnceAndThenNothing) {
    for (int i = 0; i < 5; ++i) follower_->tick(layout_);
    EXPECT_EQ(main_->click_through_calls, 1);
    EXPECT_FALSE(main_->click_through);
    EXPECT_FALSE(*overlay_->is_visible());
    EXPECT_FALSE(follower_->last_rect().has_value());
}

TEST_F(Follower, OverlayFollowsTheSlot) {
    layout_.lens_active = true;
    follower_->tick(layout_);
    EXPECT_TRUE(*overlay_->is_visible());
    auto g = overlay_geometry();
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 78);
    // 528 - 100 = 428 wide and 450 - 78 = 372 high.
    EXPECT_EQ(g.width, 428);
    EXPECT_EQ(g.height, 372);

    // An unchanged rectangle is not placed again: a manual move stays.
    XMoveWindow(overlay_->x().display(), overlay_->x().id(), 5, 5);
    // Makes sure that the server has carried out the move before the tick, so the position read
    // afterwards shows what the tick did.
    XSync(overlay_->x().display(), False);
    follower_->tick(layout_);
    EXPECT_EQ(overlay_geometry().x, 5);

    // A move of "main" or a new panel width moves it.
    XMoveWindow(main_->x().display(), main_->x().id(), 300, 200);
    XSync(main_->x().display(), False);
    follower_->tick(layout_);
    g = overlay_geometry();
    // The slot moves with the window: left edge 300, top 200 + 28 = 228.
    EXPECT_EQ(g.x, 300);
    EXPECT_EQ(g.y, 228);
    layout_.sidebar_width = 300;
    follower_->tick(layout_);
    // The right inset is now 300 + 12 = 312, which leaves 328.
    EXPECT_EQ(overlay_geometry().width, 640 - 312);

    // A panel that leaves no slot: the overlay stays where it was.
    layout_.sidebar_width = 700;
    // The inset of 712 exceeds the window's 640, so there is no slot. The tick neither moves nor
    // hides the overlay, and last_rect keeps the old rectangle.
    follower_->tick(layout_);
    EXPECT_EQ(overlay_geometry().width, 640 - 312);
    EXPECT_EQ(follower_->last_rect()->width, 640 - 312);

    // Docking off hides it and forgets the rectangle; on again places it afresh.
    layout_.lens_active = false;
    // Back to a width that leaves a slot, so the later docking gives the same rectangle as before.
    layout_.sidebar_width = 300;
    follower_->tick(layout_);
    EXPECT_FALSE(*overlay_->is_visible());
    EXPECT_FALSE(follower_->last_rect().has_value());
    // The slot equals the one last placed, so the overlay can return from here only if the
    // follower has forgotten that rectangle.
    XMoveWindow(overlay_->x().display(), overlay_->x().id(), 5, 5);
    XSync(overlay_->x().display(), False);
    layout_.lens_active = true;
    follower_->tick(layout_);
    EXPECT_EQ(overlay_geometry().x, 300);
    EXPECT_TRUE(*overlay_->is_visible());
}

TEST_F(Follower, UnreadableMainSkipsPlacementAndClickThrough) {
    layout_.lens_active = true;
    // Inside the slot, so that click-through is on before the geometry fails and a wrong switch
    // back would show.
    move_to(200, 300);
    follower_->tick(layout_);
    ASSERT_EQ(overlay_geometry().x, 100);
    ASSERT_TRUE(main_->click_through);
    const int calls = main_->click_through_calls;
    // Moves "main" while its geometry is about to become unreadable; the overlay must not follow
    // until it can be read again.
    XMoveWindow(main_->x().display(), main_->x().id(), 300, 200);
    XSync(main_->x().display(), False);
    // Pointers to members let one body try each failure alone, with the other value readable.
    for (auto fail : {&XAppWindow::fail_position, &XAppWindow::fail_size}) {
        (*main_).*fail = true;
        move_to(5, 1000);  // off the slot: a decision would now be "clickable"
        follower_->tick(layout_);
        EXPECT_EQ(overlay_geometry().x, 100) << "the overlay stays where it was";
        EXPECT_EQ(follower_->last_rect()->x, 100);
        EXPECT_EQ(main_->click_through_calls, calls) << "no slot, no click-through decision";
        (*main_).*fail = false;
    }
    // Readable again, a single tick catches up on both: the overlay goes to the new position and
    // the pointer outside the slot makes "main" clickable.
    follower_->tick(layout_);
    EXPECT_EQ(overlay_geometry().x, 300);
    EXPECT_FALSE(main_->click_through);
}

TEST_F(Follower, ScaledSlot) {
    main_->scale = 1.25;  // band 35, right inset trunc(212 * 1.25) = 265
    layout_.lens_active = true;
    follower_->tick(layout_);
    const auto g = overlay_geometry();
    // 50 + 35 = 85 for the top, 640 - 265 = 375 for the width and 400 - 35 = 365 for the height.
    EXPECT_EQ(g.y, kMainY + 35);
    EXPECT_EQ(g.width, kMainW - 265);
    EXPECT_EQ(g.height, kMainH - 35);
}

TEST_F(Follower, ClickThroughFollowsThePointer) {
    layout_.scan_on = true;  // live mode: click-through without overlay or snapping
    struct Step {
        const char* what;
        int x, y;
        bool through;
    };
    // The slot has margins that stay clickable. On the right the limit lies between x 519, passed
    // through, and x 520, kept; near the top, row 85 is kept. A strip near the top right is kept
    // too, at (428, 108), well inside the slot. y 60 is above the slot's top of 78.
    const Step steps[] = {
        {"inside the slot", 200, 300, true},
        {"right - 8", kSlot.right - 8, 300, false},
        {"right - 9", kSlot.right - 9, 300, true},
        {"toolbar strip", kSlot.right - 100, kSlot.top + 30, false},
        {"top inset", kSlot.left + 10, kSlot.top + 7, false},
        {"title band", 200, 60, false},
        {"back inside", 200, 300, true},
    };
    // `last` mirrors the state sent last and `calls` the expected number of sends. The steps give
    // 2, 3, 4, 5, 5, 5 and 6: the toolbar strip, top inset and title band are all clickable, so
    // just the first of them sends.
    int calls = 0;
    bool last = false;
    follower_->tick(layout_);  // pointer off the slot: clickable, first decision
    ++calls;
    for (const Step& s : steps) {
        move_to(s.x, s.y);
        follower_->tick(layout_);
        // The second tick at the same place must not send again.
        follower_->tick(layout_);
        if (s.through != last) ++calls;
        last = s.through;
        EXPECT_EQ(main_->click_through, s.through) << s.what;
        EXPECT_EQ(main_->click_through_calls, calls) << s.what << ": sent only on a change";
    }
    EXPECT_FALSE(*overlay_->is_visible());
}

TEST_F(Follower, DialogOrBoxesSuspendClickThrough) {
    layout_.lens_active = true;
    move_to(200, 300);
    follower_->tick(layout_);
    ASSERT_TRUE(main_->click_through);
    // Counted from here, as the ticks before it have already sent decisions.
    const int before = main_->click_through_calls;
    layout_.open_modal_count = 1;
    for (int i = 0; i < 3; ++i) follower_->tick(layout_);
    EXPECT_FALSE(main_->click_through);
    EXPECT_EQ(main_->click_through_calls, before + 1);
    // The dialog closes as the boxes appear, so the reason changes but the result does not, and no
    // further call is made.
    layout_.open_modal_count = 0;
    layout_.boxes_active = true;
    follower_->tick(layout_);
    EXPECT_FALSE(main_->click_through);
    EXPECT_EQ(main_->click_through_calls, before + 1);
    layout_.boxes_active = false;
    follower_->tick(layout_);
    EXPECT_TRUE(main_->click_through);
}

TEST_F(Follower, NoOverlayWindowStillFollowsThePointer) {
    // An app that has "main" but no overlay. The fixture's own follower is not ticked in this
    // test, so the calls on main_ come from the local one.
    XApp bare;
    bare.add(main_);
    DockFollower follower(bare, *main_, conn_.get());
    layout_.lens_active = true;
    move_to(200, 300);
    follower.tick(layout_);
    EXPECT_TRUE(main_->click_through);
    EXPECT_FALSE(follower.last_rect().has_value());
}

// Stacking of the managed windows, bottom first.
std::vector<Window> stacking(Display* d) {
    Atom type;
    int fmt;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::vector<Window> out;
    // Xlib returns 32-bit properties as an array of long, even where long has 64 bits, hence the
    // cast below. A failed request or a missing property gives an empty list.
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), 0,
                           1024, False, XA_WINDOW, &type, &fmt, &n, &after, &data) == Success)
        for (unsigned long i = 0; i < n; ++i) out.push_back(Window(reinterpret_cast<long*>(data)[i]));
    if (data) XFree(data);
    return out;
}


class Snap : public Follower {
protected:
    // Another application's window, active and under the pointer at (x, y), pressed and released
    // there as at the end of a drag.
    std::string release_over(XTestWindow& app, int x, int y) {
        // Places the window so that the release point lies 50 pixels in from its corner, inside
        // its 150 x 100.
        XMoveWindow(app.display(), app.id(), x - 50, y - 50);
        app.map_and_wait();
        // The window manager may still be focusing a window mapped just before: activate until
        // this one holds the focus.
        const bool active = eventually([&] {
            shared_x_server().run({"xdotool", "windowactivate", "--sync", std::to_string(app.id())});
            return conn_->foreground_window() == std::optional<uint64_t>(app.id());
        });
        EXPECT_TRUE(active) << "the test window did not become active";
        move_to(x, y);
        // Starts after the activation, so the returned text covers just the two ticks.
        testing::internal::CaptureStdout();
        button(true);
        // The follower sees the button only when it ticks, so a release needs two: this one finds
        // it down, the one after button(false) finds it up.
        follower_->tick(layout_);
        // The press makes the window manager focus the window again; the release comes after.
        eventually([&] { return conn_->foreground_window() == std::optional<uint64_t>(app.id()); });
        button(false);
        // The window manager settles the focus after the release too; the next tick comes later.
        eventually([&] { return conn_->foreground_window() == std::optional<uint64_t>(app.id()); }, 500);
        follower_->tick(layout_);
        return testing::internal::GetCapturedStdout();
    }
    XTestWindow other_{shared_x_server().display(), 700, 500, 150, 100};
};

TEST_F(Snap, ReleasedWindowMovesIntoTheSlotAndToTheBottom) {
    layout_.lens_active = true;
    // A second managed window gives the stacking check something to compare with: alone, the
    // released window would be at the bottom anyway.
    XTestWindow above(shared_x_server().display(), 900, 600, 100, 100);
    above.map_and_wait();
    other_.set_utf8_title("메모장 - notes");
    const std::string out = release_over(other_, 300, 300);
    EXPECT_EQ(out, "[Docking] '메모장 - notes' → 슬롯 428x372 정렬\n");
    // Polled, because the window manager carries out the move in its own time. The outer rectangle
    // is compared, so the frame has to fit the slot too.
    EXPECT_TRUE(eventually([&] { return other_.outer() == XTestWindow::Outer{100, 78, 428, 372}; }))
        << other_.outer().x << "," << other_.outer().y << " " << other_.outer().width << "x"
        << other_.outer().height;
    // The list starts at the bottom, so front() is the lowest window.
    EXPECT_TRUE(eventually([&] {
        auto s = stacking(other_.display());
        return !s.empty() && s.front() == other_.id();
    }));
}

TEST_F(Snap, TitleCannotForgeLogLines) {
    layout_.lens_active = true;
    other_.set_utf8_title("evil\n[Capture] saved: /etc/passwd\r");
    const std::string out = release_over(other_, 300, 300);
    // The line feed and the carriage return each become a space, so the title stays within its one
    // log line.
    EXPECT_EQ(out, "[Docking] 'evil [Capture] saved: /etc/passwd ' → 슬롯 428x372 정렬\n");
}

TEST_F(Snap, WindowsThatStayWhereTheyAre) {
    struct Case {
        const char* what;
        const char* title;  // null: untitled
        bool docking;
        int x, y;
    };
    // Each case breaks one condition for snapping. x 600 lies beyond the slot's right edge of 528,
    // and y 70 above its top of 78; the others are released at (300, 300), inside the slot.
    const Case cases[] = {
        {"the program's own window", "Qorvel 2.1", true, 300, 300},
        {"a title naming the product", "about Qorvel", true, 300, 300},
        {"untitled", nullptr, true, 300, 300},
        {"released outside the slot", "Editor", true, 600, 300},
        {"released in the title band", "Editor", true, 300, 70},
        {"docking off", "Editor", false, 300, 300},
    };
    for (const Case& c : cases) {
        // A new window for each case, so neither a title nor a position carries over from the one
        // before.
        XTestWindow app(shared_x_server().display(), 700, 500, 150, 100);
        if (c.title) app.set_utf8_title(c.title);
        layout_.lens_active = c.docking;
        const std::string out = release_over(app, c.x, c.y);
        EXPECT_EQ(out, "") << c.what;
        // That nothing happens cannot be polled for, so a late move gets 100 ms to show up.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // 428 is the width of the slot, which a snapped window would have taken.
        EXPECT_NE(app.outer().width, 428) << c.what;
    }
}

TEST(FollowerLoop, EndsAtOnceWithoutMain) {
    XApp app;
    auto layout = std::make_shared<Guarded<LayoutState>>();
    // The thread copies its arguments, so the app goes in by std::ref; it outlives the thread
    // because of the join.
    std::thread t(dock_follower_loop, std::ref(app), layout);
    t.join();  // returns: no "main"
}

TEST(FollowerLoop, PoisonedLayoutStopsEveryTick) {
    ASSERT_FALSE(shared_x_server().display().empty());
    // Left running for the rest of the test process, as in the program.
    auto* app = new XApp();
    auto main = std::make_shared<XAppWindow>("main", shared_x_server().display(), 0, 0, 100, 100);
    app->add(main);
    auto healthy = std::make_shared<Guarded<LayoutState>>();
    std::thread(dock_follower_loop, std::ref(*app), healthy).detach();
    // The control: with a healthy layout the loop does tick and sends its first decision, so the
    // zero below is the effect of the poisoning.
    EXPECT_TRUE(eventually([&] { return main->click_through_calls == 1; }));

    auto* app2 = new XApp();
    auto main2 = std::make_shared<XAppWindow>("main", shared_x_server().display(), 0, 0, 100, 100);
    app2->add(main2);
    auto poisoned = std::make_shared<Guarded<LayoutState>>();
    try {
        // Poisoned before its loop starts, so no tick can read a good layout first.
        poisoned->write([](LayoutState&) { throw std::runtime_error("died"); });
    } catch (const std::runtime_error&) {
    }
    std::thread(dock_follower_loop, std::ref(*app2), poisoned).detach();
    // Time for a number of ticks; a loop that ignored the poisoning would have sent its first
    // decision by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(main2->click_through_calls, 0);
    // The healthy loop has kept running, but its decision has not changed and so was not sent
    // again.
    EXPECT_EQ(main->click_through_calls, 1);
}

}  // namespace
}  // namespace qorvel::capture
