#pragma once
// A rectangle on the screen in physical pixels: its top-left corner in root coordinates and its
// size. Windows' outer geometry and monitors both come as one.
#include <cstdint>

namespace qorvel {

struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Rect&) const = default;
};

}  // namespace qorvel
