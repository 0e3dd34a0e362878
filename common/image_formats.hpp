#pragma once
// Inside the image codec: one decoder per format family, each in its own file
// (image_png.cpp, image_jpeg.cpp, image_webp.cpp, image_pnm.cpp, image_stb.cpp for GIF and BMP),
// and the checks they share. Only common/image*.cpp include this.
#include <cstdint>
#include <span>
#include <string>

#include "common/image.hpp"

namespace qorvel::image_detail {

enum class Format { Png, Jpeg, Gif, WebP, Bmp, Pnm, Unknown };

Format detect_format(std::span<const std::uint8_t> bytes);

// Refuses an empty image and one whose decoding would hold more than kImageDecodeLimit bytes at
// once (the RGBA result and the decoder's own planes, per format).
Status check_size(Format format, std::uint64_t width, std::uint64_t height);

// "image of {w}x{h} exceeds the decoding memory limit of {limit} bytes"
std::string over_limit_text(std::uint64_t width, std::uint64_t height);

// Each pair decodes the whole file; the measure form keeps no pixels, or as few as its decoder
// allows, and fails exactly where decoding would.
Result<Image> decode_png(std::span<const std::uint8_t> bytes);
Result<ImageSize> measure_png(std::span<const std::uint8_t> bytes);
Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes);
Result<ImageSize> measure_jpeg(std::span<const std::uint8_t> bytes);
Result<Image> decode_pnm(std::span<const std::uint8_t> bytes);
Result<ImageSize> measure_pnm(std::span<const std::uint8_t> bytes);
Result<Image> decode_webp(std::span<const std::uint8_t> bytes);
Result<Image> decode_gif_or_bmp(Format format, std::span<const std::uint8_t> bytes);

}  // namespace qorvel::image_detail
