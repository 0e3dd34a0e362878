#pragma once
// One tick of the docking follower, with the memory it keeps between ticks: the last overlay
// rectangle placed, the last click-through state sent to "main", and the left button's state.
#include <optional>

#include "capture/geometry.hpp"
#include "capture/layout_state.hpp"
#include "platform/x11/x11_desktop.hpp"

namespace qorvel::platform {
class App;
class Window;
}  // namespace qorvel::platform

namespace qorvel::capture {

class DockFollower {
public:
    // `x` may be null (no display): then nothing is read from or placed by X.
    DockFollower(platform::App& app, platform::Window& main, platform::x11::Connection* x)
        : app_(app), main_(main), x_(x) {}

    void tick(const LayoutState& layout);

    const std::optional<PlacedRect>& last_rect() const { return last_rect_; }
    const std::optional<bool>& last_click_through() const { return last_ignore_; }

private:
    platform::x11::PointerState read_pointer();
    void place_overlay(const LayoutState& layout, const std::optional<Rect>& main, double scale);
    void follow_pointer(const LayoutState& layout, const std::optional<SlotRect>& slot,
                        const platform::x11::PointerState& pointer);
    void snap_released(const LayoutState& layout, const std::optional<SlotRect>& slot,
                       const platform::x11::PointerState& pointer);
    void snap_foreground(const SlotRect& slot);

    platform::App& app_;
    platform::Window& main_;
    platform::x11::Connection* x_;
    std::optional<PlacedRect> last_rect_;
    std::optional<bool> last_ignore_;  // unknown at start
    bool button_was_down_ = false;
};

}  // namespace qorvel::capture
