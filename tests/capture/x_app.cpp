/*
 * Implements the program's window interface on a real X window, so that commands act on something
 * an X server can confirm. Showing, hiding, the input shape and the geometry go through the
 * window's own Display connection under one mutex, while the always-on-top and resizable setters
 * only store the flag for a test to read. The failure switches are tested before any X call. XApp
 * finds these windows by label.
 */
#include "x_app.hpp"

#include <X11/extensions/shape.h>

namespace qorvel::test {

XAppWindow::XAppWindow(std::string label, const std::string& display, int x, int y, int w, int h)
    : label_(std::move(label)), window_(display, x, y, w, h) {
    window_.make_unmanaged();  // frameless and exactly where it is put, as our windows are
}

Result<void> XAppWindow::show() {
    std::lock_guard lock(mutex_);
    window_.map_and_wait();
    return {};
}

Result<void> XAppWindow::hide() {
    std::lock_guard lock(mutex_);
    XUnmapWindow(window_.display(), window_.id());
    // The round trip makes the server carry out the unmap before hide() returns, so other clients
    // see it too.
    XSync(window_.display(), False);
    return {};
}

Result<void> XAppWindow::set_always_on_top(bool on) {
    // A refused call leaves the recorded flag at its former value.
    if (fail_always_on_top) return err("window not found");
    always_on_top = on;
    return {};
}

Result<void> XAppWindow::set_resizable(bool on) {
    resizable = on;
    return {};
}

Result<void> XAppWindow::set_ignore_cursor_events(bool ignore) {
    std::lock_guard lock(mutex_);
    ++click_through_calls;
    click_through = ignore;
    Display* d = window_.display();
    // An empty rectangle list gives an empty input region, so clicks fall through to whatever lies
    // below; a mask of None restores the default region.
    if (ignore)
        XShapeCombineRectangles(d, window_.id(), ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    else
        XShapeCombineMask(d, window_.id(), ShapeInput, 0, 0, None, ShapeSet);
    XSync(d, False);
    return {};
}

Result<platform::Position> XAppWindow::outer_position() {
    if (fail_position) return err("position of " + label_ + " unreadable");
    std::lock_guard lock(mutex_);
    const auto g = window_.geometry();
    return platform::Position{g.x, g.y};
}

Result<platform::Size> XAppWindow::outer_size() {
    if (fail_size) return err("size of " + label_ + " unreadable");
    std::lock_guard lock(mutex_);
    const auto g = window_.geometry();
    return platform::Size{uint32_t(g.width), uint32_t(g.height)};
}

Result<bool> XAppWindow::is_visible() {
    std::lock_guard lock(mutex_);
    XWindowAttributes a{};
    XGetWindowAttributes(window_.display(), window_.id(), &a);
    // IsViewable also requires mapped ancestors, so a mapped window under an unmapped parent
    // counts as not visible.
    return a.map_state == IsViewable;
}

std::shared_ptr<platform::Window> XApp::window(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

}  // namespace qorvel::test
