#pragma once
// Window geometry of docking, click-through and the window capture, in physical pixels.
// Pure functions: no display, no locks, so every rule is testable with plain numbers.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/rect.hpp"

namespace qorvel::capture {

// A logical length in physical pixels: the product with the scale factor, truncated toward zero
// to a signed 32-bit integer, saturating at its bounds, NaN giving 0. Never rounded.
int32_t to_physical(double logical, double scale);

// A half-open rectangle: left <= px < right, top <= py < bottom.
struct SlotRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const SlotRect&) const = default;
    bool contains(int32_t px, int32_t py) const {
        return left <= px && px < right && top <= py && py < bottom;
    }
};

struct PlacedRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PlacedRect&) const = default;
};

// The title band above the slot and the panel with its splitter right of it, in logical pixels.
inline constexpr double kTitleBand = 28.0;
inline constexpr double kSplitter = 12.0;

// The part of the main window below the title band and left of the panel and its splitter.
SlotRect dock_slot_rect(const Rect& main, double scale, double sidebar_width);

// Where the overlay goes: the slot as position and size; none when its width or height is 0 or
// less (the overlay then stays where it was).
std::optional<PlacedRect> overlay_rect(const Rect& main, double scale, double sidebar_width);

// Whether "main" lets the pointer through at this cursor position: inside the slot (less 8 px on
// the right and at the top) and not over the shape toolbar strip at the slot's top right.
bool cursor_passes_through(const SlotRect& slot, int32_t cx, int32_t cy);

// The program's own windows carry the product name in their title.
bool title_mentions_product(std::string_view title);

// The monitor holding the window's centre (x + w/2, y + h/2, toward zero), else the first one.
// Null when the list is empty.
const Rect* monitor_for_window(std::span<const Rect> monitors, const Rect& window);

// The area behind the window's viewer: below the band, left of panel and splitter, right of the
// optional left strip.
struct CaptureArea {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t width = 0;   // W, may be <= 0 (nothing to capture)
    int32_t height = 0;  // H, likewise
};
CaptureArea capture_area(const Rect& window, double scale, double sidebar_width,
                         double left_inset);

// The crop of a monitor image of img_w x img_h taken at (mx, my); width or height 0 when the
// area lies outside the image.
struct Crop {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const Crop&) const = default;
};
Crop capture_crop(const CaptureArea& area, const Rect& monitor, uint32_t img_w, uint32_t img_h);

}  // namespace qorvel::capture
