/*
 * Fits requested rectangles into an image and folds region outcomes into one record, with no input
 * or output of its own. clamp_region converts its floats through to_u32_saturating first, so the
 * rest of its arithmetic is unsigned.
 */
#include "translate/regions.hpp"

#include <algorithm>
#include <cmath>

namespace qorvel::translate {

std::uint32_t to_u32_saturating(float value) {
    if (std::isnan(value) || value <= 0.0f) return 0;
    // Casting a float outside the target range is undefined, so such values are settled before the
    // cast. The bound is 2^32, which a float holds exactly, unlike 2^32 - 1.
    if (value >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

CropRect clamp_region(const cloud::RegionInput& region, std::uint32_t width, std::uint32_t height) {
    CropRect rect;
    // fmax picks the number over a NaN, so a NaN position counts as 0 and a NaN size as 1.
    rect.x0 = std::min(to_u32_saturating(std::fmax(region.x, 0.0f)), width == 0 ? 0u : width - 1);
    rect.y0 = std::min(to_u32_saturating(std::fmax(region.y, 0.0f)), height == 0 ? 0u : height - 1);
    // With width 100, x 90 and w 50, x0 is 90, the room is 10 and w becomes 10. An x of 250 gives
    // x0 99 and w 1.
    const std::uint32_t room_x = width > rect.x0 ? width - rect.x0 : 0;
    const std::uint32_t room_y = height > rect.y0 ? height - rect.y0 : 0;
    rect.w = std::min(room_x, to_u32_saturating(std::fmax(region.w, 1.0f)));
    rect.h = std::min(room_y, to_u32_saturating(std::fmax(region.h, 1.0f)));
    return rect;
}

MergedRegions merge_region_outcomes(std::vector<cloud::RegionOutcome> outcomes) {
    MergedRegions merged;
    auto& result = merged.result;
    for (auto& entry : outcomes) {
        // Warnings number regions from 1, while the failure lines keep the index from 0.
        const std::string number = std::to_string(entry.index + 1);
        if (!entry.outcome.ok()) {
            const std::string& error = entry.outcome.error();
            ++result.failed;
            result.warnings.push_back("region " + number + " 실패: " + error);
            merged.failure_lines.push_back("[PartialRetrans] region " + std::to_string(entry.index) +
                                           " 실패: " + error);
            continue;
        }
        cloud::CloudResponse& answer = entry.outcome.value();
        ++result.succeeded;
        if (answer.warning) result.warnings.push_back("region " + number + ": " + *answer.warning);
        for (auto& patch : answer.patches) {
            // Moves the patch from crop to page coordinates: x 5 in a region at x 100 becomes 105.
            patch.x = patch.x + entry.region.x;
            patch.y = patch.y + entry.region.y;
            result.patches.push_back(std::move(patch));
        }
    }
    return merged;
}

}  // namespace qorvel::translate
