#pragma once
// A plain X window of the test's own, standing in for another application: it can be titled,
// filled with a pattern of coloured blocks, and destroyed.
#include <X11/Xlib.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace qorvel::test {

struct Block {
    int x, y, width, height;
    uint32_t rgb;  // 0xRRGGBB
};

class XTestWindow {
public:
    XTestWindow(const std::string& display, int x, int y, int width, int height);
    ~XTestWindow();

    Window id() const { return window_; }
    Display* display() const { return dpy_; }

    void set_utf8_title(const std::string& title);   // _NET_WM_NAME
    void set_latin1_title(const std::string& title); // WM_NAME as STRING
    void map_and_wait();
    // Override-redirect: no frame, exactly where it is put (a pattern source for captures).
    void make_unmanaged();
    // No frame from the window manager, as the program's own windows.
    void make_undecorated();
    void paint(const std::vector<Block>& blocks);
    void destroy();

    // The client area's position in root coordinates and its size.
    struct Geometry {
        int x, y, width, height;
    };
    Geometry geometry();

    // The outer rectangle of the window as managed: its frame, from the client area and the
    // window manager's _NET_FRAME_EXTENTS (the client area alone when it has none).
    struct Outer {
        int x, y, width, height;
        bool operator==(const Outer&) const = default;
    };
    Outer outer();

private:
    Display* dpy_ = nullptr;
    Window window_ = 0;
};

// Waits until pred() holds, polling every 10 ms for up to `ms`.
template <class F>
bool eventually(F pred, int ms = 3000) {
    for (int waited = 0; waited <= ms; waited += 10) {
        if (pred()) return true;
        struct timespec ts {0, 10'000'000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

}  // namespace qorvel::test
