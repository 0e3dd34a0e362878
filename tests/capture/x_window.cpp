/*
 * Drives one X window over a connection of its own. Requests are followed by XSync, so the server
 * has processed them when a method returns. Mapping and destroying also involve the window
 * manager, which acts in its own time, so those two poll for the result as well. outer() builds on
 * geometry() and adds the frame. The destructor destroys the window before closing the connection.
 */
#include "x_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>
#include <stdexcept>

namespace qorvel::test {

XTestWindow::XTestWindow(const std::string& display, int x, int y, int width, int height) {
    dpy_ = XOpenDisplay(display.c_str());
    // The destructor does not run after this throw, and nothing has been acquired yet.
    if (!dpy_) throw std::runtime_error("no display " + display);
    const int screen = DefaultScreen(dpy_);
    window_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, screen), x, y, width, height, 0,
                                  BlackPixel(dpy_, screen), BlackPixel(dpy_, screen));
    // Ask the window manager for the position given, as a user-placed window.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x, hints.y = y, hints.width = width, hints.height = height;
    XSetWMNormalHints(dpy_, window_, &hints);
    XSelectInput(dpy_, window_, StructureNotifyMask | ExposureMask);
    XSync(dpy_, False);
}

void XTestWindow::make_undecorated() {
    // _MOTIF_WM_HINTS: flags = decorations, decorations = none.
    const long hints[5] = {2, 0, 0, 0, 0};
    Atom motif = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
    // Format 32 makes Xlib read an array of long, even where long has 64 bits, so the hints must
    // not become int32_t.
    XChangeProperty(dpy_, window_, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XSync(dpy_, False);
}

void XTestWindow::make_unmanaged() {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    // The mask names the one attribute to change; the other zeroed fields are ignored.
    XChangeWindowAttributes(dpy_, window_, CWOverrideRedirect, &attrs);
    XSync(dpy_, False);
}

XTestWindow::~XTestWindow() {
    if (dpy_) {
        destroy();
        XCloseDisplay(dpy_);
    }
}

void XTestWindow::set_utf8_title(const std::string& title) {
    XChangeProperty(dpy_, window_, XInternAtom(dpy_, "_NET_WM_NAME", False),
                    XInternAtom(dpy_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XSync(dpy_, False);
}

void XTestWindow::set_latin1_title(const std::string& title) {
    XChangeProperty(dpy_, window_, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XSync(dpy_, False);
}

void XTestWindow::map_and_wait() {
    XMapWindow(dpy_, window_);
    XSync(dpy_, False);
    // Under a window manager the map request is redirected to it, so the sync above does not prove
    // that the window is mapped.
    eventually([&] {
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, window_, &a);
        return a.map_state == IsViewable;
    });
}

void XTestWindow::paint(const std::vector<Block>& blocks) {
    GC gc = XCreateGC(dpy_, window_, 0, nullptr);
    for (const Block& b : blocks) {
        XSetForeground(dpy_, gc, b.rgb);  // TrueColor 24-bit: the pixel is the RGB value
        XFillRectangle(dpy_, window_, gc, b.x, b.y, b.width, b.height);
    }
    XFreeGC(dpy_, gc);
    XSync(dpy_, False);
}

namespace {

// Tells whether the window manager lists w among its clients. Without the property there is no
// data and the answer is false, so destroy() does not wait when no window manager runs.
bool managed(Display* d, Window w) {
    Atom type;
    int fmt;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 4096, False,
                           XA_WINDOW, &type, &fmt, &n, &after, &data) == Success && data) {
        // Format 32 items arrive as long, whatever its width.
        for (unsigned long i = 0; i < n; ++i) found = found || Window(reinterpret_cast<long*>(data)[i]) == w;
    }
    if (data) XFree(data);
    return found;
}

}  // namespace

void XTestWindow::destroy() {
    // Lets the destructor call this again after a test has destroyed the window itself.
    if (!window_) return;
    XDestroyWindow(dpy_, window_);
    XSync(dpy_, False);
    // Window ids come back to the next client: wait until the window manager has let go of this
    // one, so that it never acts on a newer window of the same id.
    eventually([&] { return !managed(dpy_, window_); });
    // Cleared only now, because the wait above still needs the id.
    window_ = 0;
}

XTestWindow::Geometry XTestWindow::geometry() {
    XSync(dpy_, False);
    XWindowAttributes a{};
    XGetWindowAttributes(dpy_, window_, &a);
    int rx = 0, ry = 0;
    Window child;
    // The attributes give a position relative to the parent, which is the frame once the window is
    // managed; translating the client's origin gives root coordinates.
    XTranslateCoordinates(dpy_, window_, DefaultRootWindow(dpy_), 0, 0, &rx, &ry, &child);
    return {rx, ry, a.width, a.height};
}

XTestWindow::Outer XTestWindow::outer() {
    long ext[4] = {0, 0, 0, 0};
    Atom type;
    int fmt;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, window_, XInternAtom(dpy_, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &fmt, &n, &after, &data) == Success &&
        n == 4)
        std::memcpy(ext, data, sizeof ext);
    if (data) XFree(data);
    const Geometry g = geometry();
    // Extents come as left, right, top, bottom. A client of 200 x 100 at (105, 125) with extents
    // 5, 5, 25, 5 gives an outer rectangle of 210 x 130 at (100, 100).
    return {g.x - int(ext[0]), g.y - int(ext[2]), g.width + int(ext[0] + ext[1]), g.height + int(ext[2] + ext[3])};
}

}  // namespace qorvel::test
