// The docking follower: every 20 ms it applies the layout to the windows. It keeps the overlay
// over the dock slot of "main", lets the pointer through "main" over the slot while live mode or
// docking is on, and snaps another application's window released over the slot into it.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "capture/commands.hpp"
#include "capture/diagnostics.hpp"
#include "capture/dock_follower.hpp"
#include "capture/geometry.hpp"
#include "capture/layout_state.hpp"
#include "platform/app.hpp"
#include "platform/x11/x11_desktop.hpp"

namespace qorvel::capture {
namespace {

using platform::x11::Stacking;

std::optional<Rect> geometry_of(platform::Window& main) {
    auto pos = main.outer_position();
    if (!pos.ok()) return std::nullopt;
    auto size = main.outer_size();
    if (!size.ok()) return std::nullopt;
    return Rect{pos->x, pos->y, size->width, size->height};
}

double scale_of(platform::Window& w) {
    auto s = w.scale_factor();
    return s.ok() ? *s : 1.0;
}

}  // namespace

void DockFollower::tick(const LayoutState& layout) {
    // The main window's geometry and the pointer are read once per tick and shared by the steps:
    // each read is a round trip (to the event loop, or to the X server), and a tick works on one
    // picture of the desktop anyway.
    const bool following = layout.lens_active || layout.scan_on;
    std::optional<Rect> main_geometry;
    double scale = 1.0;
    if (following) {
        main_geometry = geometry_of(main_);
        if (main_geometry) scale = scale_of(main_);
    }
    const bool wants_pointer =
        layout.lens_active || (following && !layout.boxes_active && layout.open_modal_count == 0);
    const platform::x11::PointerState pointer = wants_pointer ? read_pointer() : platform::x11::PointerState{};

    place_overlay(layout, main_geometry, scale);

    std::optional<SlotRect> slot;
    if (main_geometry) slot = dock_slot_rect(*main_geometry, scale, layout.sidebar_width);

    follow_pointer(layout, slot, pointer);
    snap_released(layout, slot, pointer);
}

platform::x11::PointerState DockFollower::read_pointer() {
    if (!x_) return {};
    auto p = x_->pointer();
    return p.ok() ? *p : platform::x11::PointerState{};  // a failed read counts as (0, 0), up
}

void DockFollower::place_overlay(const LayoutState& layout, const std::optional<Rect>& main,
                                 double scale) {
    auto overlay = app_.window("overlay");
    if (!overlay) return;
    if (!layout.lens_active) {
        auto visible = overlay->is_visible();
        if (visible.ok() && *visible) (void)overlay->hide();
        last_rect_.reset();
        return;
    }
    if (!main) return;
    auto rect = overlay_rect(*main, scale, layout.sidebar_width);
    if (!rect || rect == last_rect_) return;
    if (auto handle = overlay->native_handle(); handle.ok() && x_) {
        // Shown through the shell first, so that the toolkit maps its own window and the window
        // manager's placement of a newly mapped window comes before ours, not after.
        auto visible = overlay->is_visible();
        if (visible.ok() && !*visible) (void)overlay->show();
        (void)x_->place_window(*handle, rect->x, rect->y, static_cast<uint32_t>(rect->width),
                               static_cast<uint32_t>(rect->height), Stacking::Topmost);
    }
    // Recorded even when the placement could not be made: it is retried once the rectangle changes.
    last_rect_ = rect;
}

void DockFollower::follow_pointer(const LayoutState& layout, const std::optional<SlotRect>& slot,
                                  const platform::x11::PointerState& p) {
    if ((layout.lens_active || layout.scan_on) && !layout.boxes_active && layout.open_modal_count == 0) {
        if (!slot) return;
        const bool ignore = cursor_passes_through(*slot, p.x, p.y);
        if (last_ignore_ != ignore) {
            (void)main_.set_ignore_cursor_events(ignore);
            last_ignore_ = ignore;
        }
        return;
    }
    if (last_ignore_ != false) {
        (void)main_.set_ignore_cursor_events(false);
        last_ignore_ = false;
    }
}

void DockFollower::snap_released(const LayoutState& layout, const std::optional<SlotRect>& slot,
                                 const platform::x11::PointerState& p) {
    if (!layout.lens_active) {
        button_was_down_ = false;
        return;
    }
    const bool down = p.left_down;
    if (button_was_down_ && !down && x_ && slot && slot->contains(p.x, p.y)) snap_foreground(*slot);
    button_was_down_ = down;
}

void DockFollower::snap_foreground(const SlotRect& slot) {
    auto fg = x_->foreground_window();
    if (!fg) return;
    std::string title = x_->window_title(*fg);
    while (!title.empty() && title.back() == '\0') title.pop_back();
    // Another program's text goes into our one-line log: its line breaks and other control
    // characters become spaces, so that it cannot forge lines of its own.
    for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    const int64_t width = int64_t{slot.right} - slot.left;
    const int64_t height = int64_t{slot.bottom} - slot.top;
    if (title.empty() || title_mentions_product(title) || width <= 0 || height <= 0) return;
    (void)x_->place_window(*fg, slot.left, slot.top, static_cast<uint32_t>(width),
                           static_cast<uint32_t>(height), Stacking::Bottom);
    print_line("[Docking] '" + title + "' → 슬롯 " + std::to_string(width) + "x" + std::to_string(height) +
               " 정렬");
}

void dock_follower_loop(platform::App& app, std::shared_ptr<Guarded<LayoutState>> layout) {
    auto main = app.window("main");
    if (!main || !layout) return;
    // Without a display connection the follower still places nothing by X, but keeps the
    // click-through of "main" right through the shell.
    auto conn = platform::x11::Connection::open();
    DockFollower follower(app, *main, conn.ok() ? conn->get() : nullptr);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::optional<LayoutState> snapshot = layout->read();
        if (!snapshot) continue;  // poisoned for good: nothing more happens
        follower.tick(*snapshot);
    }
}

}  // namespace qorvel::capture
