/*
 * Checks the pixel arithmetic that turns a window rectangle, a scale and a sidebar width into the
 * areas used for docking, click-through and capture. Logical lengths become whole pixels first,
 * and the dock slot, the overlay and the capture area are built from them. The capture area is
 * then set against the monitor found for the window, which gives a crop in image coordinates. The
 * tests are tables of worked numbers and need no display. Several share kMain, so a change to it
 * shifts their expected values.
 */
#include "capture/geometry.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace qorvel::capture {
namespace {

// A NaN in either factor gives 0 and a value past the range stops at the nearer limit, since a
// plain cast of such a double to int32_t is undefined behaviour. The last two rows lie less than
// one unit past a limit, so dropping the fraction already lands on it.
TEST(ToPhysical, TruncatesTowardZeroAndSaturates) {
    struct Case {
        double logical, scale;
        int32_t want;
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {28, 1.0, 28},
        {28, 1.1, 30},      // 30.8, not rounded up
        {412, 1.1, 453},    // 453.2
        {28, 1.25, 35},
        {412, 1.25, 515},
        {-2.7, 1.0, -2},    // toward zero, not floor
        {0.999, 1.0, 0},
        {nan, 1.0, 0},
        {28, nan, 0},
        {inf, 1.0, std::numeric_limits<int32_t>::max()},
        {-inf, 1.0, std::numeric_limits<int32_t>::min()},
        {3e9, 1.0, std::numeric_limits<int32_t>::max()},
        {-3e9, 1.0, std::numeric_limits<int32_t>::min()},
        {2147483647.9, 1.0, std::numeric_limits<int32_t>::max()},
        {-2147483648.9, 1.0, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(to_physical(c.logical, c.scale), c.want) << c.logical << " x " << c.scale;
}

const Rect kMain{100, 50, 1280, 800};

// The numbers come from a title band of 28 and from the sidebar's 400 plus 12, scaled and
// truncated. At 1.25 these are 35 and 515, so the slot's top is 50 + 35 = 85 and its right edge
// 1380 - 515 = 865. The slot holds four edges, the overlay a position and a size: 865 - 100 = 765
// wide.
TEST(DockSlot, OverlayAndSlotAtTheWorkedScales) {
    struct Case {
        double scale;
        SlotRect slot;
        PlacedRect overlay;
    };
    const Case cases[] = {
        {1.0, {100, 78, 968, 850}, {100, 78, 868, 772}},
        {1.25, {100, 85, 1380 - 515, 850}, {100, 85, 1280 - 515, 800 - 35}},
        {1.1, {100, 80, 1380 - 453, 850}, {100, 80, 1280 - 453, 800 - 30}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dock_slot_rect(kMain, c.scale, 400), c.slot) << c.scale;
        auto placed = overlay_rect(kMain, c.scale, 400);
        // Has to stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(placed.has_value()) << c.scale;
        EXPECT_EQ(*placed, c.overlay) << c.scale;
    }
}

// A sidebar of 1268 plus 12 uses up all 1280 columns, while 1267 leaves one. A window 28 high is
// filled by the title band alone. The huge width has to saturate on its way to the empty result.
TEST(DockSlot, NoOverlayWhenTheSlotIsEmpty) {
    EXPECT_FALSE(overlay_rect(kMain, 1.0, 1268).has_value());   // width exactly 0
    EXPECT_TRUE(overlay_rect(kMain, 1.0, 1267).has_value());    // width 1
    EXPECT_FALSE(overlay_rect({0, 0, 1280, 28}, 1.0, 400).has_value());  // height 0
    EXPECT_FALSE(overlay_rect(kMain, 1.0, 1e300).has_value());
    // A slot of no width holds no cursor position, so nothing can be snapped into it.
    const SlotRect slot = dock_slot_rect(kMain, 1.0, 5000);
    // Row 400 lies between the slot's top and bottom, so only the horizontal test can reject.
    // Unclamped, the right edge would be 1380 - 5012 = -3632; the sweep covers both sides of that
    // and of the left edge at 100.
    for (int x = -6000; x < 2000; x += 7) EXPECT_FALSE(slot.contains(x, 400));
}

// The right edge still exceeds the int32_t limit after the 12 is taken off, so it must equal the
// limit. Saturating before that subtraction would give max - 12, which is left of the slot's left
// edge at max - 10 and fails both checks.
TEST(DockSlot, FarOffWindowsSaturateInsteadOfWrapping) {
    const Rect far{std::numeric_limits<int32_t>::max() - 10, 0, 4000, 800};
    const SlotRect slot = dock_slot_rect(far, 1.0, 0);
    EXPECT_EQ(slot.right, std::numeric_limits<int32_t>::max());
    EXPECT_GE(slot.right, slot.left);
}

// Inside the slot the cursor passes through except in the first 8 rows, the last 8 columns and a
// toolbar strip that begins 248 columns from the right and 12 rows down. With right at 968, column
// 960 is held and 959 passes. The left and bottom sides have no inset, and outside the slot
// nothing passes.
TEST(ClickThrough, CursorCasesAroundTheSlotEdges) {
    const SlotRect s = dock_slot_rect(kMain, 1.0, 400);  // 100, 78, 968, 850
    struct Case {
        const char* what;
        int32_t x, y;
        bool through;
    };
    const Case cases[] = {
        {"right - 8", s.right - 8, s.top + 100, false},
        {"right - 9", s.right - 9, s.top + 100, true},
        {"toolbar strip", s.right - 100, s.top + 30, false},
        {"toolbar strip left edge", s.right - 248, s.top + 12, false},
        {"left of the toolbar strip", s.right - 249, s.top + 30, true},
        {"below the toolbar strip", s.right - 100, s.top + 60, true},
        {"above the toolbar strip", s.right - 100, s.top + 11, true},
        {"top inset", s.left + 10, s.top + 7, false},
        {"just below the top inset", s.left + 10, s.top + 8, true},
        {"left edge", s.left, s.top + 100, true},
        {"left of the slot", s.left - 1, s.top + 100, false},
        {"last row", s.left + 10, s.bottom - 1, true},
        {"bottom edge", s.left + 10, s.bottom, false},
        {"title band", s.left + 10, s.top - 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(cursor_passes_through(s, c.x, c.y), c.through) << c.what;
}

// Containment ignores the insets used for click-through. Left and top are inclusive, right and
// bottom exclusive: column 967 is in, 968 is out.
TEST(ClickThrough, SnapUsesTheWholeSlot) {
    const SlotRect s = dock_slot_rect(kMain, 1.0, 400);
    EXPECT_TRUE(s.contains(s.right - 1, s.top));
    EXPECT_TRUE(s.contains(s.left, s.bottom - 1));
    EXPECT_FALSE(s.contains(s.right, s.top));
    EXPECT_FALSE(s.contains(s.left, s.top - 1));
}

// The name may stand anywhere in the title, but it must be unbroken and in exact case.
TEST(Title, ProductNameIsCaseSensitive) {
    EXPECT_TRUE(title_mentions_product("Qorvel"));
    EXPECT_TRUE(title_mentions_product("Qorvel 2.1 - overlay"));
    EXPECT_TRUE(title_mentions_product("about Qorvel"));
    EXPECT_FALSE(title_mentions_product("qorvel"));
    EXPECT_FALSE(title_mentions_product("QORVEL viewer"));
    EXPECT_FALSE(title_mentions_product("Qorve l"));
    EXPECT_FALSE(title_mentions_product(""));
}

// The last argument cuts a further strip from the left: x0 = 100 + 80 and width = 1280 - 412 - 80
// = 788.
TEST(CaptureGeometry, WorkedCropAtScaleOne) {
    const Rect w{100, 50, 1280, 800};
    const CaptureArea a = capture_area(w, 1.0, 400, 80);
    EXPECT_EQ(a.x0, 180);
    EXPECT_EQ(a.y0, 78);
    EXPECT_EQ(a.width, 788);
    EXPECT_EQ(a.height, 772);
    const std::vector<Rect> mons{{0, 0, 1920, 1080}};
    const Rect* m = monitor_for_window(mons, w);
    // Compared by address: the result points into the caller's vector, which must outlive it.
    ASSERT_EQ(m, &mons[0]);
    EXPECT_EQ(capture_crop(a, *m, 1920, 1080), (Crop{180, 78, 788, 772}));
}

TEST(CaptureGeometry, ScaleOnePointFive) {
    const CaptureArea a = capture_area({100, 50, 1280, 800}, 1.5, 400, 80);
    EXPECT_EQ(a.x0, 100 + 120);
    EXPECT_EQ(a.y0, 50 + 42);
    EXPECT_EQ(a.width, 1280 - 738);
    EXPECT_EQ(a.height, 800 - 42);
}

// Where overlay_rect gives an empty optional, this returns a size of zero or less, so the size has
// to be checked before use. Here 1280 - 412 - 868 = 0, and one less on the left strip leaves one
// column.
TEST(CaptureGeometry, AreaOfNoSize) {
    EXPECT_LE(capture_area({0, 0, 1280, 800}, 1.0, 1268, 0).width, 0);
    EXPECT_LE(capture_area({0, 0, 1280, 800}, 1.0, 400, 868).width, 0);
    EXPECT_GT(capture_area({0, 0, 1280, 800}, 1.0, 400, 867).width, 0);
    EXPECT_LE(capture_area({0, 0, 1280, 28}, 1.0, 400, 0).height, 0);
}

// Monitor ranges are half open, so a centre at x 1920 belongs to the second. A centre on no
// monitor falls back to the first entry, which makes the order of the list matter. An empty list
// gives null.
TEST(CaptureGeometry, MonitorChosenByTheCentre) {
    const std::vector<Rect> mons{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        Rect w;
        size_t monitor;
    };
    const Case cases[] = {
        {"on the first", {100, 50, 1280, 800}, 0},
        {"centre on the second", {1800, 100, 800, 600}, 1},   // centre x 2200
        {"centre exactly on the border", {1280, 0, 1280, 800}, 1},  // centre x 1920
        {"centre one pixel left of the border", {1279, 0, 1280, 800}, 0},
        {"centre below both", {0, 2000, 100, 100}, 0},
        {"centre between (gap in y)", {2000, 1000, 100, 100}, 0},  // second ends at 1024? centre y 1050
        {"odd size rounds toward zero", {1919, 0, 3, 2}, 1},     // 1919 + 1 = 1920
        {"negative position", {-500, -500, 1001, 1001}, 0},      // centre (0, 0)
    };
    for (const Case& c : cases) {
        const Rect* m = monitor_for_window(mons, c.w);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m - mons.data(), static_cast<ptrdiff_t>(c.monitor)) << c.what;
    }
    EXPECT_EQ(monitor_for_window({}, {0, 0, 10, 10}), nullptr);
}

// The area is moved by the monitor's origin, 2000 - 1920 = 80, then cut to the image: from 1700
// only 220 of 500 columns remain. A negative start becomes 0 without shortening the size, so 500
// stays 500. A start on or past the far edge gives a default Crop.
TEST(CaptureGeometry, CropAgainstMonitorEdges) {
    const Rect first{0, 0, 1920, 1080};
    const Rect second{1920, 0, 1280, 1024};
    struct Case {
        const char* what;
        CaptureArea area;
        Rect mon;
        uint32_t img_w, img_h;
        Crop want;
    };
    const Case cases[] = {
        {"second monitor", {2000, 78, 500, 400}, second, 1280, 1024, {80, 78, 500, 400}},
        {"cut at the right edge", {1700, 100, 500, 400}, first, 1920, 1080, {1700, 100, 220, 400}},
        {"cut at the bottom edge", {100, 900, 500, 400}, first, 1920, 1080, {100, 900, 500, 180}},
        {"starts left of the monitor", {-100, -50, 500, 400}, first, 1920, 1080, {0, 0, 500, 400}},
        {"starts at the right edge", {1920, 100, 500, 400}, first, 1920, 1080, {}},
        {"starts beyond the right edge", {2500, 100, 500, 400}, first, 1920, 1080, {}},
        {"starts at the bottom edge", {100, 1080, 500, 400}, first, 1920, 1080, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture_crop(c.area, c.mon, c.img_w, c.img_h), c.want) << c.what;
}

}  // namespace
}  // namespace qorvel::capture
