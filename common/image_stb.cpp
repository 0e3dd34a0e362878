// GIF (first frame) and BMP through stb_image. Nothing else is compiled into stb_image here:
// PNG, JPEG, WebP and PNM have decoders of their own, so no stb path yields 16-bit samples.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/image_formats.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
// Zeroed allocations: on corrupt data stb_image can read tables the file never defined, which
// then hold zeros (a deterministic, in-bounds failure) instead of leftover heap contents.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace qorvel::image_detail {
namespace {

std::uint32_t read_le(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// stb_image reads missing BMP pixels as zeros: uncompressed pixel data must be all there.
Status check_bmp_complete(std::span<const std::uint8_t> b) {
    if (b.size() < 34) return err("truncated BMP header");
    const std::uint32_t header = read_le(b.data() + 14, 4);
    if (header < 40) return {};  // the old OS/2 header: left to the decoder
    const std::uint32_t compression = read_le(b.data() + 30, 4);
    if (compression != 0 && compression != 3 && compression != 6) return {};  // run-length data has no fixed size
    const std::uint64_t offset = read_le(b.data() + 10, 4);
    const std::uint64_t width = read_le(b.data() + 18, 4);
    const auto height = static_cast<std::int32_t>(read_le(b.data() + 22, 4));
    const std::uint64_t rows = height < 0 ? 0ull - static_cast<std::int64_t>(height) : static_cast<std::uint64_t>(height);
    const std::uint64_t bits = read_le(b.data() + 28, 2);
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    if (offset + stride * rows > b.size()) return err("truncated BMP data");
    return {};
}

// stb_image stops a GIF frame quietly where the data ends: walk the blocks up to the end of the
// first image's data.
Status check_gif_complete(std::span<const std::uint8_t> b) {
    const Error truncated = err("truncated GIF data");
    std::size_t pos = 13;
    if (b.size() < pos) return truncated;
    if (b[10] & 0x80) pos += 3u << ((b[10] & 7) + 1);
    auto skip_sub_blocks = [&]() {
        while (pos < b.size()) {
            const std::size_t length = b[pos++];
            if (length == 0) return true;
            pos += length;
        }
        return false;
    };
    while (pos < b.size()) {
        const std::uint8_t block = b[pos++];
        if (block == 0x21) {  // extension: label, then sub-blocks
            ++pos;
            if (!skip_sub_blocks()) return truncated;
        } else if (block == 0x2C) {  // image descriptor
            if (b.size() - pos < 9) return truncated;
            const std::uint8_t flags = b[pos + 8];
            pos += 9;
            if (flags & 0x80) pos += 3u << ((flags & 7) + 1);
            ++pos;  // LZW minimum code size
            return skip_sub_blocks() ? Status{} : Status{truncated};
        } else {
            return err("corrupt GIF data (no image)");
        }
    }
    return truncated;
}

// stb_image's reason for the last failure, or a text of our own when it left none (it finds no
// frame in a GIF whose blocks add up, for instance).
std::string stb_failure(const char* fallback) {
    const char* reason = stbi_failure_reason();
    return reason && *reason ? std::string(reason) : std::string(fallback);
}

}  // namespace

Result<Image> decode_gif_or_bmp(Format format, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > 0x7FFFFFFF) return err("image file too large");
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    stbi__g_failure_reason = nullptr;  // no earlier failure's text
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels))
        return err("invalid image header: " + stb_failure("unreadable"));
    QV_TRY_STATUS(check_size(format, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)));
    if (format == Format::Bmp) QV_TRY_STATUS(check_bmp_complete(bytes));
    if (format == Format::Gif) QV_TRY_STATUS(check_gif_complete(bytes));
    stbi__g_failure_reason = nullptr;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
    if (!pixels) return err(stb_failure(format == Format::Gif ? "GIF without a readable frame" : "corrupt BMP data"));
    Image image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
    image.rgba.assign(pixels, pixels + std::size_t{image.width} * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace qorvel::image_detail
