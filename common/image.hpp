#pragma once
// The image codec: decode image files from memory, crop, and encode PNG into memory.
//
//   Result<Image> image = decode_image(bytes);          // format from the data's signature
//   Result<ImageSize> size = measure_image(bytes);      // reads the whole image, keeps only its size
//   ImageView part = crop(image->view(), x, y, w, h);   // no copy
//   Result<std::vector<uint8_t>> png = encode_png(part, PngSpeed::Fast);
//
// Pixels are always RGBA, 8 bits per channel, rows top to bottom. Decoding recognises PNG,
// JPEG, GIF (first frame), WebP (of an animation, the first frame on its canvas), BMP and PNM
// (P5, P6, 8 or 16 bits per sample) by their signatures; anything else is refused. Decoding is whole: a truncated or corrupt file fails
// even when only its size is wanted. Before any pixel memory is taken, the size the file claims
// is checked against kImageDecodeLimit, so a small file claiming a huge image fails at once.
// Error texts are plain descriptions of the fault, for callers to place in their own messages.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.hpp"

namespace qorvel {

// Most bytes that one decoding may produce (width x height x 4).
inline constexpr std::uint64_t kImageDecodeLimit = 536870912;  // 512 MiB

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A rectangle of RGBA pixels owned by someone else. `stride` is the distance between rows in
// bytes (at least width * 4).
struct ImageView {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t stride = 0;
};

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    ImageView view() const { return {rgba.data(), width, height, std::size_t{width} * 4}; }
};

Result<Image> decode_image(std::span<const std::uint8_t> bytes);

// Same checks and failures as decode_image, without keeping the pixels (PNG and JPEG are
// verified row by row with one row of memory, PNM without any).
Result<ImageSize> measure_image(std::span<const std::uint8_t> bytes);

// The part (x, y, w, h) of the view. The rectangle must lie inside it (callers clamp first).
ImageView crop(const ImageView& view, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

enum class PngSpeed {
    Small,  // default zlib level and adaptive filters: smaller files
    Fast,   // run-length matching and one cheap filter: for large screenshots
};

// A complete PNG file (8-bit RGBA). Fails for an empty view or one too large for PNG.
Result<std::vector<std::uint8_t>> encode_png(const ImageView& view, PngSpeed speed = PngSpeed::Small);

}  // namespace qorvel
