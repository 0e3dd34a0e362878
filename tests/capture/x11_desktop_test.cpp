// Our X11 layer against a real X server (Xvfb with openbox, and one without a window manager).
#include "platform/x11/x11_desktop.hpp"

#include <X11/Xatom.h>

#include <cstring>

#include <gtest/gtest.h>

#include "x_server.hpp"
#include "x_window.hpp"

namespace qorvel::platform::x11 {
namespace {

using test::Block;
using test::eventually;
using test::shared_x_server;
using test::XServer;
using test::XTestWindow;

// The limit counts UTF-16 units while input and result are UTF-8. 510 letters and a pair make
// exactly 512 and stay whole; after 511 letters only half the pair fits, and that half becomes
// U+FFFD. A malformed sequence becomes one U+FFFD and the text after it is kept, as with the "("
// that follows a lone lead byte.
TEST(CutTitle, KeepsAtMostTheBufferOfUtf16Units) {
    const std::string emoji = "\xF0\x9F\x8E\xA8";  // U+1F3A8, two UTF-16 units
    // One UTF-16 unit, so 511 letters plus this still fill exactly 512.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string in;
        size_t units;
        std::string want;
    };
    const Case cases[] = {
        {"short", "Notepad", 512, "Notepad"},
        {"korean counts one unit each", "한국어", 2, "한국"},
        {"cut inside ascii", std::string(600, 'a'), 512, std::string(512, 'a')},
        {"pair that fits", std::string(510, 'a') + emoji, 512, std::string(510, 'a') + emoji},
        {"pair split by the cut", std::string(511, 'a') + emoji, 512, std::string(511, 'a') + fffd},
        {"malformed utf-8", "ab\xC3(", 512, "ab" + fffd + "("},
        {"truncated sequence at the end", "ab\xE2\x82", 512, "ab" + fffd},
        {"encoded surrogate", "\xED\xA0\x80x", 512, fffd + "x"},
        {"empty", "", 512, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_title(c.in, c.units), c.want) << c.what;
}

// Each test gets a connection of its own but shares the server, so pointer position, held buttons
// and focus carry over from one test to the next.
class X11Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = &shared_x_server();
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        // No display name is passed, so the default display has to be the shared server. The test
        // without a window manager names its own.
        auto c = Connection::open();
        ASSERT_TRUE(c.ok()) << c.error();
        conn_ = std::move(*c);
    }
    XServer* server_ = nullptr;
    std::unique_ptr<Connection> conn_;
};

TEST_F(X11Desktop, PointerPositionAndLeftButton) {
    // xdotool's requests may still be queued in the server when it exits, hence the waiting.
    auto pointer_is = [&](int x, int y, bool down) {
        return eventually([&] {
            auto p = conn_->pointer();
            return p.ok() && p->x == x && p->y == y && p->left_down == down;
        });
    };
    ASSERT_EQ(server_->run({"xdotool", "mousemove", "123", "456"}), 0);
    EXPECT_TRUE(pointer_is(123, 456, false));
    ASSERT_EQ(server_->run({"xdotool", "mousedown", "1"}), 0);
    EXPECT_TRUE(pointer_is(123, 456, true));
    ASSERT_EQ(server_->run({"xdotool", "mouseup", "1"}), 0);
    EXPECT_TRUE(pointer_is(123, 456, false));
    // Another button held is not the left one.
    ASSERT_EQ(server_->run({"xdotool", "mousedown", "3"}), 0);
    // Waits on the raw button mask first. Without this, left_down could be false simply because
    // the press had not arrived yet.
    ASSERT_TRUE(eventually([&] {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned int mask = 0;
        XQueryPointer(static_cast<Display*>(conn_->display()), DefaultRootWindow(static_cast<Display*>(conn_->display())),
                      &root, &child, &rx, &ry, &wx, &wy, &mask);
        return (mask & Button3Mask) != 0;
    }));
    EXPECT_FALSE(conn_->pointer()->left_down);
    // Released again, because the server outlives this test.
    ASSERT_EQ(server_->run({"xdotool", "mouseup", "3"}), 0);
}

// Both windows are activated in turn, so the answer has to follow the change and can't just be the
// window mapped last.
TEST_F(X11Desktop, ForegroundIsTheActiveWindow) {
    EXPECT_TRUE(conn_->window_manager_running());
    XTestWindow a(server_->display(), 50, 50, 200, 150);
    XTestWindow b(server_->display(), 400, 50, 200, 150);
    a.map_and_wait();
    b.map_and_wait();
    for (XTestWindow* w : {&a, &b}) {
        ASSERT_EQ(server_->run({"xdotool", "windowactivate", "--sync", std::to_string(w->id())}), 0);
        EXPECT_TRUE(eventually([&] { return conn_->foreground_window() == std::optional<uint64_t>(w->id()); }));
    }
}

// A window without a title gives an empty string. WM_NAME is converted from Latin-1 to UTF-8, and
// the cut to 512 units applies to titles read from a window too.
TEST_F(X11Desktop, TitlesFromEitherProperty) {
    XTestWindow w(server_->display(), 10, 10, 100, 100);
    EXPECT_EQ(conn_->window_title(w.id()), "");
    w.set_latin1_title("caf\xe9");
    EXPECT_EQ(conn_->window_title(w.id()), "café");
    // _NET_WM_NAME wins over WM_NAME.
    w.set_utf8_title("메모장 — 문서 \xF0\x9F\x8E\xA8");
    EXPECT_EQ(conn_->window_title(w.id()), "메모장 — 문서 \xF0\x9F\x8E\xA8");
    w.set_utf8_title(std::string(700, 'x'));
    EXPECT_EQ(conn_->window_title(w.id()), std::string(512, 'x'));
}

// Makes any error that reaches the process-wide handler end the test run at once.
int fatal_x_error(Display*, XErrorEvent*) {
    std::abort();  // what Xlib's default does (it exits), and what a toolkit's handler may do
}

TEST_F(X11Desktop, VanishedWindowFailsWithoutEndingTheProcess) {
    // Errors on our connections never reach the process-wide handler, whoever installed it.
    XErrorHandler previous = XSetErrorHandler(fatal_x_error);
    // Puts the old handler back even when an ASSERT leaves the test early; the handler is global
    // and would affect later tests.
    struct Restore {
        XErrorHandler h;
        ~Restore() { XSetErrorHandler(h); }
    } restore{previous};
    XTestWindow w(server_->display(), 10, 10, 100, 100);
    w.set_utf8_title("soon gone");
    // Kept because the calls below use the id after the window is gone.
    const uint64_t id = w.id();
    w.map_and_wait();
    w.destroy();
    EXPECT_EQ(conn_->window_title(id), "");
    EXPECT_FALSE(conn_->place_window(id, 0, 0, 50, 50, Stacking::Bottom).ok());
    // An id this test never created, placed with the other stacking value, so both paths meet a
    // bad window.
    EXPECT_FALSE(conn_->place_window(0x7ffffff, 0, 0, 50, 50, Stacking::Topmost).ok());
    // The connection still answers.
    EXPECT_TRUE(conn_->pointer().ok());
    EXPECT_TRUE(conn_->monitors().ok());
}


// The managed clients from bottom to top.
std::vector<Window> stacking(Display* d) {
    // These are filled in by the call below and read only on Success. A missing property also
    // counts as Success, with n at 0, and gives an empty list.
    Atom type;
    int fmt;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::vector<Window> out;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False),
                           0, 1024, False, XA_WINDOW, &type, &fmt, &n, &after, &data) == Success) {
        // Xlib hands out 32-bit properties as an array of long, which is 8 bytes wide on 64-bit
        // Linux. Reading them as uint32_t would split each id.
        auto* ids = reinterpret_cast<long*>(data);
        for (unsigned long i = 0; i < n; ++i) out.push_back(static_cast<Window>(ids[i]));
    }
    // The buffer can be set even when it holds no items, so it is freed outside the branch.
    if (data) XFree(data);
    return out;
}

// The requested rectangle is that of the window with its frame, not of the client area. A window
// manager carries out moves and restacking in its own time, so each result is polled.
TEST_F(X11Desktop, PlaceUnderWindowManagerSetsTheOuterRectangleAndStacking) {
    XTestWindow target(server_->display(), 20, 20, 200, 150);
    XTestWindow other(server_->display(), 500, 500, 200, 150);
    target.set_utf8_title("target");
    target.map_and_wait();
    other.map_and_wait();
    // Brings target to the front first, so that finding it at the bottom afterwards proves a move.
    ASSERT_EQ(server_->run({"xdotool", "windowactivate", "--sync", std::to_string(target.id())}), 0);

    ASSERT_TRUE(conn_->place_window(target.id(), 300, 200, 400, 300, Stacking::Bottom).ok());
    EXPECT_TRUE(eventually([&] {
        const XTestWindow::Outer o = target.outer();
        return o.x == 300 && o.y == 200 && o.width == 400 && o.height == 300;
    })) << "outer " << target.outer().x << "," << target.outer().y << " " << target.outer().width
        << "x" << target.outer().height;
    EXPECT_TRUE(eventually([&] {
        auto s = stacking(target.display());
        return !s.empty() && s.front() == target.id();
    }));

    ASSERT_TRUE(conn_->place_window(target.id(), 10, 10, 300, 200, Stacking::Topmost).ok());
    EXPECT_TRUE(eventually([&] {
        auto s = stacking(target.display());
        return !s.empty() && s.back() == target.id();
    }));
}

// The window is never mapped by the test, so becoming viewable is the work of place_window itself.
TEST_F(X11Desktop, PlaceMapsAnUnmappedWindow) {
    // Undecorated and hidden, as the overlay is before docking starts.
    XTestWindow w(server_->display(), 0, 0, 50, 50);
    // Without a frame, the outer rectangle and the client area are the same.
    w.make_undecorated();
    ASSERT_TRUE(conn_->place_window(w.id(), 100, 120, 320, 240, Stacking::Topmost).ok());
    EXPECT_TRUE(eventually([&] {
        XWindowAttributes a;
        XGetWindowAttributes(w.display(), w.id(), &a);
        const XTestWindow::Outer o = w.outer();
        return a.map_state == IsViewable && o.x == 100 && o.y == 120 && o.width == 320 && o.height == 240;
    })) << w.outer().x << "," << w.outer().y << " " << w.outer().width << "x" << w.outer().height;
    auto s = stacking(w.display());
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back(), w.id());
}

// With no window manager there is no active-window property to ask, so the foreground window comes
// from the input focus, and placement acts on the window directly.
TEST(X11NoWindowManager, ForegroundFromFocusAndExactPlacement) {
    auto server = XServer::start(false, 800, 600);
    ASSERT_FALSE(server->display().empty());
    auto c = Connection::open(server->display().c_str());
    ASSERT_TRUE(c.ok()) << c.error();
    Connection& conn = **c;
    EXPECT_FALSE(conn.window_manager_running());

    XTestWindow a(server->display(), 10, 10, 100, 100);
    XTestWindow b(server->display(), 300, 10, 100, 100);
    a.map_and_wait();
    b.map_and_wait();
    // Focus can only be given to a viewable window, hence map_and_wait above. XSync makes the
    // server process the request before conn, a different connection, asks about it.
    XSetInputFocus(a.display(), a.id(), RevertToPointerRoot, CurrentTime);
    XSync(a.display(), False);
    EXPECT_EQ(conn.foreground_window(), std::optional<uint64_t>(a.id()));
    // PointerRoot: the top-level window under the pointer.
    XSetInputFocus(a.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(a.display(), False);
    // x 350, y 50 lies inside b, which covers 300 to 399 and 10 to 109.
    ASSERT_EQ(server->run({"xdotool", "mousemove", "350", "50"}), 0);
    EXPECT_TRUE(eventually([&] { return conn.foreground_window() == std::optional<uint64_t>(b.id()); }));

    ASSERT_TRUE(conn.place_window(b.id(), 40, 60, 300, 200, Stacking::Bottom).ok());
    // Read once without polling: nothing stands between the request and the server here.
    const auto g = b.geometry();
    EXPECT_EQ(g.x, 40);
    EXPECT_EQ(g.y, 60);
    EXPECT_EQ(g.width, 300);
    EXPECT_EQ(g.height, 200);
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    // XQueryTree lists children from bottom to top, so index 0 is the lowest window. The array
    // belongs to the caller and is freed with XFree.
    XQueryTree(b.display(), DefaultRootWindow(b.display()), &root, &parent, &children, &n);
    ASSERT_GE(n, 2u);
    EXPECT_EQ(children[0], b.id());  // bottom of the stack
    XFree(children);
}

TEST_F(X11Desktop, MonitorsOfTheScreen) {
    auto m = conn_->monitors();
    ASSERT_TRUE(m.ok()) << m.error();
    ASSERT_EQ(m->size(), 1u);
    EXPECT_EQ((*m)[0].x, 0);
    EXPECT_EQ((*m)[0].y, 0);
    EXPECT_EQ((*m)[0].width, 1280u);
    EXPECT_EQ((*m)[0].height, 1024u);
}

// Packs the first three bytes as 0xRRGGBB: 12 34 56 FF in memory reads as 0x123456. The index is
// widened to size_t before multiplying. x and y must lie inside the image, as they are not
// checked.
uint32_t pixel_at(const Image& img, int x, int y) {
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    EXPECT_EQ(p[3], 255) << "alpha at " << x << "," << y;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST_F(X11Desktop, GrabReturnsThePixelsOnScreen) {
    XTestWindow w(server_->display(), 200, 100, 64, 32);
    // Keeps the window manager from moving or framing it, so that the pixels sit at the position
    // asserted below.
    w.make_unmanaged();
    w.map_and_wait();
    const auto g = w.geometry();
    ASSERT_EQ(g.x, 200);
    ASSERT_EQ(g.y, 100);
    // Four blocks of 32 by 16 fill the 64 by 32 window. The first two colours vary, so a later
    // grab can be told from an earlier one.
    auto paint = [&](uint32_t a, uint32_t b) {
        // Expose may clear the window; paint until the screen shows the pattern.
        w.paint({{0, 0, 32, 16, a}, {32, 0, 32, 16, b}, {0, 16, 32, 16, 0x0000FF}, {32, 16, 32, 16, 0x123456}});
    };
    // Copied, because the list it comes from is gone at the end of this statement.
    const Rect mon = (*conn_->monitors())[0];
    Image img;
    paint(0xFF0000, 0x00FF00);
    ASSERT_TRUE(eventually([&] {
        paint(0xFF0000, 0x00FF00);
        return conn_->grab(mon, img).ok() && pixel_at(img, g.x + 5, g.y + 5) == 0xFF0000;
    }));
    EXPECT_EQ(img.width, 1280u);
    EXPECT_EQ(img.height, 1024u);
    EXPECT_EQ(pixel_at(img, g.x + 40, g.y + 5), 0x00FF00u);
    EXPECT_EQ(pixel_at(img, g.x + 5, g.y + 20), 0x0000FFu);
    EXPECT_EQ(pixel_at(img, g.x + 63, g.y + 31), 0x123456u);
    // A second grab through the same segment sees new contents.
    paint(0xABCDEF, 0x00FF00);
    // The same Image is filled again; stale contents would still show 0xFF0000.
    ASSERT_TRUE(conn_->grab(mon, img).ok());
    EXPECT_EQ(pixel_at(img, g.x + 5, g.y + 5), 0xABCDEFu);
    // A part of the screen as a monitor of its own.
    ASSERT_TRUE(conn_->grab({g.x + 32, g.y + 16, 32, 16}, img).ok());
    EXPECT_EQ(img.width, 32u);
    EXPECT_EQ(pixel_at(img, 0, 0), 0x123456u);
    EXPECT_EQ(pixel_at(img, 31, 15), 0x123456u);
}

}  // namespace
}  // namespace qorvel::platform::x11
