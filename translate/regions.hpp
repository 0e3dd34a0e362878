#pragma once
// The pure steps of a partial re-translation: fitting each requested rectangle into the image,
// and merging the regions' outcomes into one result.
#include <cstdint>
#include <string>
#include <vector>

#include "cloud/proxy_client.hpp"
#include "cloud/records.hpp"

namespace qorvel::translate {

// A float converted to an unsigned 32-bit integer by truncation toward zero, saturating at both
// ends; NaN gives 0.
std::uint32_t to_u32_saturating(float value);

// The crop rectangle of a region, always inside a width x height image. `w` or `h` is 0 only
// when the image has no width or no height.
struct CropRect {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
};

CropRect clamp_region(const cloud::RegionInput& region, std::uint32_t width, std::uint32_t height);

// The merged result and the diagnostic lines of the failed regions, both in job order.
struct MergedRegions {
    cloud::RegionTranslateResult result;
    std::vector<std::string> failure_lines;
};

// Goes through the outcomes in order: a failure counts in `failed` with the warning
// "region {i+1} 실패: {e}"; an answer counts in `succeeded`, adds "region {i+1}: {warning}" when
// it has one, and contributes its patches moved by the region's own x and y. Stats are dropped.
MergedRegions merge_region_outcomes(std::vector<cloud::RegionOutcome> outcomes);

}  // namespace qorvel::translate
