/*
 * Checks the arithmetic that turns float regions into pixel crops, and the merging of per-region
 * outcomes into one answer. It calls the functions directly, without an image or a server. The
 * merge tests build their outcomes with small helpers, move the list into merge_region_outcomes
 * and then read both halves of what comes back: the result and the failure lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "translate/regions.hpp"

namespace qorvel::translate {
namespace {

// Negative values and NaN give 0, and values from 2^32 upwards give the largest 32-bit number,
// because a plain cast of any of these would be undefined. 4294967040 is the largest float below
// 2^32, so it must still convert exactly.
TEST(Regions, ConvertsFloatsByTruncationWithSaturation) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        std::uint32_t out;
    } cases[] = {{0.0f, 0},          {0.99f, 0},      {1.0f, 1},         {10.7f, 10},
                 {-0.5f, 0},         {-1e30f, 0},     {-inf, 0},         {NAN, 0},
                 {4294967040.0f, 4294967040u},        {4294967296.0f, 4294967295u},
                 {1e20f, 4294967295u},                {inf, 4294967295u}};
    for (const auto& c : cases) EXPECT_EQ(to_u32_saturating(c.in), c.out) << c.in;
}

// The position is limited to the last pixel first, then the size to what remains from there, with
// at least 1. For x 150 and w 30 in a width of 100, x0 becomes 99 and w becomes min(30, 100 - 99)
// = 1. An image side of 0 overrides that minimum and gives 0.
TEST(Regions, ClampsEveryRegionIntoTheImage) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        cloud::RegionInput region;
        std::uint32_t width, height;
        CropRect crop;
    } cases[] = {
        {{-5, 10.7f, 20.9f, 0}, 100, 50, {0, 10, 20, 1}},       // negative x, no height
        {{150, 0, 30, 30}, 100, 50, {99, 0, 1, 30}},             // past the right edge: one column
        {{10, 20, 200, 200}, 100, 50, {10, 20, 90, 30}},         // too big: cut at the edges
        {{0, 0, 100, 50}, 100, 50, {0, 0, 100, 50}},             // the whole image
        {{NAN, NAN, NAN, NAN}, 100, 50, {0, 0, 1, 1}},           // NaN position 0, NaN size 1
        {{-inf, inf, inf, -inf}, 100, 50, {0, 49, 100, 1}},
        {{1e30f, 1e30f, 1e30f, 1e30f}, 100, 50, {99, 49, 1, 1}},
        {{5, 5, 0.5f, -3}, 100, 50, {5, 5, 1, 1}},               // sizes below one pixel
        {{3, 3, 4, 4}, 0, 50, {0, 3, 0, 4}},                     // no width: nothing to crop
        {{3, 3, 4, 4}, 100, 0, {3, 0, 4, 0}},
    };
    for (const auto& c : cases) {
        CropRect got = clamp_region(c.region, c.width, c.height);
        EXPECT_EQ(got.x0, c.crop.x0) << c.region.x;
        EXPECT_EQ(got.y0, c.crop.y0) << c.region.y;
        EXPECT_EQ(got.w, c.crop.w) << c.region.w;
        EXPECT_EQ(got.h, c.crop.h) << c.region.h;
    }
}

// The size, font size and line count are fixed, distinct values, so a merge that changes anything
// besides x and y shows up.
cloud::CloudPatch patch(std::string text, float x, float y) {
    cloud::CloudPatch p;
    p.text = std::move(text);
    p.x = x;
    p.y = y;
    p.w = 7;
    p.h = 8;
    p.font_size = 12;
    p.line_count = 2;
    return p;
}

// The index is the zero-based job number, which the merge uses to name the region in its messages.
cloud::RegionOutcome answered(cloud::RegionInput region, std::size_t index, std::vector<cloud::CloudPatch> patches,
                              std::optional<std::string> warning = std::nullopt) {
    cloud::CloudResponse response;
    response.patches = std::move(patches);
    response.warning = std::move(warning);
    response.stats = cloud::CloudStats{};
    return {region, index, std::move(response)};
}

cloud::RegionOutcome failed(cloud::RegionInput region, std::size_t index, std::string error) {
    return {region, index, err(std::move(error))};
}

// The offset is the region before clamping: x is 3 - 5 = -2, while the crop itself would start at
// column 0 and give 3.
TEST(Regions, MovesPatchesByTheRegionAsReceived) {
    std::vector<cloud::RegionOutcome> outcomes;
    outcomes.push_back(answered({-5, 10.7f, 20.9f, 0}, 0, {patch("a", 3, 4)}));
    MergedRegions merged = merge_region_outcomes(std::move(outcomes));
    ASSERT_EQ(merged.result.patches.size(), 1u);
    const auto& p = merged.result.patches[0];
    EXPECT_EQ(p.x, -2.0f);
    EXPECT_EQ(p.y, 4.0f + 10.7f);  // a 32-bit sum, written as 14.7
    EXPECT_EQ(p.w, 7.0f);
    EXPECT_EQ(p.h, 8.0f);
    EXPECT_EQ(p.font_size, 12.0f);
    EXPECT_EQ(p.line_count, 2u);
    EXPECT_EQ(merged.result.succeeded, 1u);
    EXPECT_TRUE(merged.result.warnings.empty());
}

// Index 2 is left out on purpose: the third outcome has index 3 and is reported as region 4, so
// numbers come from the index and not from the place in the list. Warnings count from 1, failure
// lines from 0.
TEST(Regions, MergesFailuresAndWarningsInJobOrder) {
    std::vector<cloud::RegionOutcome> outcomes;
    outcomes.push_back(answered({10, 20, 5, 5}, 0, {patch("a", 1, 1), patch("b", 2, 2)}));
    outcomes.push_back(failed({0, 0, 5, 5}, 1, "프록시 요청 실패: timeout"));
    outcomes.push_back(answered({100, 200, 5, 5}, 3, {patch("c", 0, 0)}, "low contrast"));
    MergedRegions merged = merge_region_outcomes(std::move(outcomes));
    const auto& r = merged.result;
    EXPECT_EQ(r.succeeded, 2u);
    EXPECT_EQ(r.failed, 1u);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"region 2 실패: 프록시 요청 실패: timeout", "region 4: low contrast"}));
    EXPECT_EQ(merged.failure_lines, (std::vector<std::string>{"[PartialRetrans] region 1 실패: 프록시 요청 실패: timeout"}));
    ASSERT_EQ(r.patches.size(), 3u);
    EXPECT_EQ(r.patches[0].text, "a");
    EXPECT_EQ(r.patches[0].x, 11.0f);
    EXPECT_EQ(r.patches[1].text, "b");
    EXPECT_EQ(r.patches[2].text, "c");
    EXPECT_EQ(r.patches[2].x, 100.0f);
    EXPECT_EQ(r.patches[2].y, 200.0f);
}

// Failures are data in the merged result, so there is no error path even with nothing succeeded.
TEST(Regions, AnswersEvenWhenEveryRegionFailed) {
    std::vector<cloud::RegionOutcome> outcomes;
    outcomes.push_back(failed({0, 0, 1, 1}, 0, "e0"));
    outcomes.push_back(failed({0, 0, 1, 1}, 1, "e1"));
    MergedRegions merged = merge_region_outcomes(std::move(outcomes));
    EXPECT_EQ(merged.result.succeeded, 0u);
    EXPECT_EQ(merged.result.failed, 2u);
    EXPECT_EQ(merged.result.warnings, (std::vector<std::string>{"region 1 실패: e0", "region 2 실패: e1"}));
    EXPECT_TRUE(merged.result.patches.empty());
}

}  // namespace
}  // namespace qorvel::translate
