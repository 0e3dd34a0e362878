// The image codec's entry points: the format from the data's signature, the shared size check,
// and the crop. Each format's decoder has a file of its own (see image_formats.hpp).
#include "common/image.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "common/image_formats.hpp"

namespace qorvel {
namespace image_detail {
namespace {

bool starts_with(std::span<const std::uint8_t> b, std::string_view sig) {
    return b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
}

// Peak bytes per pixel the decoder holds at once: the RGBA result plus the decoder's own planes.
// JPEG counts only its result here: libjpeg's own buffers are held to the rest of the limit by
// its memory manager.
std::uint64_t working_bytes_per_pixel(Format f) {
    switch (f) {
        case Format::Png:
        case Format::WebP:
        case Format::Jpeg:
        case Format::Pnm: return 4;
        case Format::Bmp: return 8;
        case Format::Gif: return 9;
        case Format::Unknown: break;
    }
    return 4;
}

}  // namespace

Format detect_format(std::span<const std::uint8_t> b) {
    if (starts_with(b, "\x89PNG\r\n\x1a\n")) return Format::Png;
    if (starts_with(b, "\xFF\xD8\xFF")) return Format::Jpeg;
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return Format::Gif;
    if (b.size() >= 12 && starts_with(b, "RIFF") && std::memcmp(b.data() + 8, "WEBP", 4) == 0) return Format::WebP;
    if (starts_with(b, "BM")) return Format::Bmp;
    if (starts_with(b, "P5") || starts_with(b, "P6")) return Format::Pnm;
    return Format::Unknown;
}

std::string over_limit_text(std::uint64_t width, std::uint64_t height) {
    return "image of " + std::to_string(width) + "x" + std::to_string(height) +
           " exceeds the decoding memory limit of " + std::to_string(kImageDecodeLimit) + " bytes";
}

Status check_size(Format f, std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return err("image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return err("image dimensions are out of range");
    const std::uint64_t need = width * height * working_bytes_per_pixel(f);
    if (width * height > kImageDecodeLimit || need > kImageDecodeLimit) return err(over_limit_text(width, height));
    return {};
}

}  // namespace image_detail

using image_detail::Format;

Result<Image> decode_image(std::span<const std::uint8_t> bytes) {
    switch (image_detail::detect_format(bytes)) {
        case Format::Png: return image_detail::decode_png(bytes);
        case Format::Jpeg: return image_detail::decode_jpeg(bytes);
        case Format::Pnm: return image_detail::decode_pnm(bytes);
        case Format::WebP: return image_detail::decode_webp(bytes);
        case Format::Gif: return image_detail::decode_gif_or_bmp(Format::Gif, bytes);
        case Format::Bmp: return image_detail::decode_gif_or_bmp(Format::Bmp, bytes);
        case Format::Unknown: break;
    }
    return err("the image format could not be determined");
}

Result<ImageSize> measure_image(std::span<const std::uint8_t> bytes) {
    switch (image_detail::detect_format(bytes)) {
        case Format::Png: return image_detail::measure_png(bytes);
        case Format::Jpeg: return image_detail::measure_jpeg(bytes);
        case Format::Pnm: return image_detail::measure_pnm(bytes);
        default: break;
    }
    QV_TRY(Image image, decode_image(bytes));
    return ImageSize{image.width, image.height};
}

ImageView crop(const ImageView& view, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    return {view.pixels + y * view.stride + std::size_t{x} * 4, w, h, view.stride};
}

}  // namespace qorvel
