/*
 * Turns window rectangles and logical lengths into the physical-pixel areas used for docking,
 * click-through and window capture. Logical insets go through to_physical, sums are made in 64
 * bits, and saturate brings them back to 32 bits, so extreme coordinates clamp instead of
 * overflowing. For a capture, capture_area gives the area on the desktop and capture_crop then
 * cuts it to one monitor's image.
 */
#include "capture/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorvel::capture {
namespace {

int32_t saturate(int64_t v) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(v, lo, hi));
}

}  // namespace

int32_t to_physical(double logical, double scale) {
    const double product = logical * scale;
    // Tested before the bounds: comparisons with NaN are false, so it would otherwise reach the
    // cast, which is undefined for it.
    if (std::isnan(product)) return 0;
    if (product >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (product <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::trunc(product));
}

// With main at (100, 50), 1200x800, scale 1.5 and a sidebar of 300, the band is 42 and the right
// inset 312 * 1.5 = 468, so the slot runs from (100, 92) to (832, 850).
SlotRect dock_slot_rect(const Rect& main, double scale, double sidebar_width) {
    const int64_t band = to_physical(kTitleBand, scale);
    const int64_t right_inset = to_physical(sidebar_width + kSplitter, scale);
    return SlotRect{
        .left = main.x,
        .top = saturate(int64_t{main.y} + band),
        .right = saturate(int64_t{main.x} + main.width - right_inset),
        .bottom = saturate(int64_t{main.y} + main.height),
    };
}

std::optional<PlacedRect> overlay_rect(const Rect& main, double scale, double sidebar_width) {
    const int64_t right_inset = to_physical(sidebar_width + kSplitter, scale);
    const int64_t width = int64_t{main.width} - right_inset;
    if (width <= 0) return std::nullopt;
    const int64_t band = to_physical(kTitleBand, scale);
    const int64_t height = int64_t{main.height} - band;
    if (height <= 0) return std::nullopt;
    return PlacedRect{main.x, saturate(int64_t{main.y} + band), saturate(width), saturate(height)};
}

bool cursor_passes_through(const SlotRect& slot, int32_t cx, int32_t cy) {
    // The insets are physical pixels and deliberately unscaled.
    const int64_t x = cx, y = cy, left = slot.left, top = slot.top, right = slot.right,
                  bottom = slot.bottom;
    const bool inside = left <= x && x < right - 8 && top + 8 <= y && y < bottom;
    // For that slot the strip covers x 584 to 823 and y 104 to 151: a pointer at (700, 120) stays
    // with "main", one at (700, 200) passes through.
    const bool toolbar = right - 248 <= x && x < right - 8 && top + 12 <= y && y < top + 60;
    return inside && !toolbar;
}

bool title_mentions_product(std::string_view title) {
    return title.find("Qorvel") != std::string_view::npos;
}

const Rect* monitor_for_window(std::span<const Rect> monitors, const Rect& window) {
    if (monitors.empty()) return nullptr;
    // Integer division truncates toward zero, as the centre is defined.
    const int64_t cx = int64_t{window.x} + window.width / 2;
    const int64_t cy = int64_t{window.y} + window.height / 2;
    for (const Rect& m : monitors) {
        if (m.x <= cx && cx < int64_t{m.x} + m.width && m.y <= cy && cy < int64_t{m.y} + m.height)
            return &m;
    }
    // Reached when the centre lies on no monitor, for instance for a window dragged mostly off the
    // desktop.
    return &monitors.front();
}

CaptureArea capture_area(const Rect& window, double scale, double sidebar_width,
                         double left_inset) {
    const int64_t top = to_physical(kTitleBand, scale);
    const int64_t right = to_physical(sidebar_width + kSplitter, scale);
    const int64_t left = to_physical(left_inset, scale);
    return CaptureArea{
        .x0 = saturate(int64_t{window.x} + left),
        .y0 = saturate(int64_t{window.y} + top),
        .width = saturate(int64_t{window.width} - right - left),
        .height = saturate(int64_t{window.height} - top),
    };
}

Crop capture_crop(const CaptureArea& area, const Rect& monitor, uint32_t img_w, uint32_t img_h) {
    const int64_t cx = std::max<int64_t>(int64_t{area.x0} - monitor.x, 0);
    const int64_t cy = std::max<int64_t>(int64_t{area.y0} - monitor.y, 0);
    // On a 1920-wide image of a monitor at x 1920, an area from x 3000 with width 1200 gives cx
    // 1080 and is cut to 840. The img_w < cx test keeps the difference from going negative.
    const int64_t cw = img_w < cx ? 0 : std::min<int64_t>(img_w - cx, std::max(area.width, 0));
    const int64_t ch = img_h < cy ? 0 : std::min<int64_t>(img_h - cy, std::max(area.height, 0));
    // One empty side empties the whole crop, offsets included.
    if (cw == 0 || ch == 0) return Crop{};
    return Crop{static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), static_cast<uint32_t>(cw),
                static_cast<uint32_t>(ch)};
}

}  // namespace qorvel::capture
