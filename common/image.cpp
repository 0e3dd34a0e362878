#include "common/image.hpp"

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <png.h>
#include <webp/decode.h>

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
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_PNM
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace qorvel {
namespace {

enum class Format { Png, Jpeg, Gif, WebP, Bmp, Pnm, Unknown };

bool starts_with(std::span<const std::uint8_t> b, std::string_view sig) {
    return b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
}

Format detect_format(std::span<const std::uint8_t> b) {
    if (starts_with(b, "\x89PNG\r\n\x1a\n")) return Format::Png;
    if (starts_with(b, "\xFF\xD8\xFF")) return Format::Jpeg;
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return Format::Gif;
    if (b.size() >= 12 && starts_with(b, "RIFF") && std::memcmp(b.data() + 8, "WEBP", 4) == 0) return Format::WebP;
    if (starts_with(b, "BM")) return Format::Bmp;
    if (starts_with(b, "P5") || starts_with(b, "P6")) return Format::Pnm;
    return Format::Unknown;
}

// Peak bytes per pixel the decoder holds at once: the RGBA result plus the decoder's own planes.
std::uint64_t working_bytes_per_pixel(Format f) {
    switch (f) {
        case Format::Png:
        case Format::WebP: return 4;
        case Format::Jpeg:
        case Format::Pnm: return 7;
        case Format::Bmp: return 8;
        case Format::Gif: return 9;
        case Format::Unknown: break;
    }
    return 4;
}

Status check_size(Format f, std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return err("image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return err("image dimensions are out of range");
    const std::uint64_t need = width * height * working_bytes_per_pixel(f);
    if (width * height > kImageDecodeLimit || need > kImageDecodeLimit)
        return err("image of " + std::to_string(width) + "x" + std::to_string(height) +
                   " exceeds the decoding memory limit of " + std::to_string(kImageDecodeLimit) + " bytes");
    return {};
}

// ---- PNG (libpng) --------------------------------------------------------------------------

std::uint32_t read_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// One PNG read in two steps (header, then rows). libpng reports errors by longjmp, so each step
// is a function that holds only plain C data and sets its own return point.
struct PngRead {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t row_bytes = 0;
    char message[200] = {};

    ~PngRead() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void png_on_error(png_structp png, png_const_charp msg) {
    auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", msg ? msg : "PNG error");
    png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) {}

void png_read_memory(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (n > r->size - r->pos) png_error(png, "truncated PNG data (unexpected end of file)");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

// Reads the chunks up to the image data. With `to_rgba` the rows come out as 8-bit RGBA, the
// samples as stored (no gamma or colour-space conversion).
bool png_read_header(PngRead* r, bool to_rgba) {
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, png_on_error, png_on_warning);
    if (r->png) r->info = png_create_info_struct(r->png);
    if (!r->png || !r->info) {
        std::snprintf(r->message, sizeof r->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_set_user_limits(r->png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_read_fn(r->png, r, png_read_memory);
    png_read_info(r->png, r->info);
    r->width = png_get_image_width(r->png, r->info);
    r->height = png_get_image_height(r->png, r->info);
    if (to_rgba) {
        png_set_expand(r->png);
        png_set_scale_16(r->png);
        png_set_gray_to_rgb(r->png);
        png_set_add_alpha(r->png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    r->row_bytes = png_get_rowbytes(r->png, r->info);
    return true;
}

// Reads every row (all passes of an interlaced image) and the chunks after the image data up to
// IEND. Row y goes to first + y * stride; a stride of 0 reads every row into one row's memory and
// drops the pixels. (No table of row pointers: for a tall, narrow image it would outgrow the
// pixels themselves.)
bool png_read_rows(PngRead* r, png_bytep first, std::size_t stride) {
    if (setjmp(png_jmpbuf(r->png))) return false;
    const int passes = png_set_interlace_handling(r->png);
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < r->height; ++y) png_read_row(r->png, first + y * stride, nullptr);
    png_read_end(r->png, nullptr);
    return true;
}

// The size an IHDR chunk claims, checked before libpng reads any further.
Status check_png_claim(std::span<const std::uint8_t> b) {
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return {};
    return check_size(Format::Png, read_be32(b.data() + 16), read_be32(b.data() + 20));
}

Result<ImageSize> measure_png(std::span<const std::uint8_t> bytes) {
    QV_TRY_STATUS(check_png_claim(bytes));
    PngRead r;
    r.data = bytes.data();
    r.size = bytes.size();
    if (!png_read_header(&r, false)) return err(r.message);
    QV_TRY_STATUS(check_size(Format::Png, r.width, r.height));
    std::vector<std::uint8_t> row(r.row_bytes);
    if (!png_read_rows(&r, row.data(), 0)) return err(r.message);
    return ImageSize{r.width, r.height};
}

Result<Image> decode_png(std::span<const std::uint8_t> bytes) {
    QV_TRY_STATUS(check_png_claim(bytes));
    PngRead r;
    r.data = bytes.data();
    r.size = bytes.size();
    if (!png_read_header(&r, true)) return err(r.message);
    QV_TRY_STATUS(check_size(Format::Png, r.width, r.height));
    if (r.row_bytes != std::size_t{r.width} * 4) return err("unexpected PNG row layout");
    Image image{r.width, r.height, {}};
    image.rgba.resize(r.row_bytes * r.height);
    if (!png_read_rows(&r, image.rgba.data(), r.row_bytes)) return err(r.message);
    return image;
}

// ---- WebP (libwebp) ------------------------------------------------------------------------

std::string webp_status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "corrupt WebP bitstream";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported WebP feature (animation?)";
        case VP8_STATUS_SUSPENDED: return "WebP decoding suspended";
        case VP8_STATUS_USER_ABORT: return "WebP decoding aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "truncated WebP data (not enough data)";
        default: return "WebP decoding failed";
    }
}

// A still WebP file into width x height RGBA pixels.
Status decode_webp_into(std::span<const std::uint8_t> bytes, Image& image) {
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    const int stride = static_cast<int>(image.width * 4);
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.rgba.data(), image.rgba.size(), stride)) {
        // The feature probe accepted the header, so the body is at fault.
        WebPDecoderConfig config;
        if (WebPInitDecoderConfig(&config)) {
            config.output.colorspace = MODE_RGBA;
            config.output.is_external_memory = 1;
            config.output.u.RGBA.rgba = image.rgba.data();
            config.output.u.RGBA.stride = stride;
            config.output.u.RGBA.size = image.rgba.size();
            VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
            WebPFreeDecBuffer(&config.output);
            if (status != VP8_STATUS_OK) return err(webp_status_text(status));
        }
        return err("WebP decoding failed");
    }
    return {};
}

std::uint32_t webp_le(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void webp_put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The first frame of an animated WebP on a transparent canvas of the file's size, as libwebp's
// own animation decoder starts it. The frame's chunks are put in a still file of their own for
// libwebp's still-image decoder.
Result<Image> decode_webp_first_frame(std::span<const std::uint8_t> b, std::uint32_t canvas_w,
                                      std::uint32_t canvas_h) {
    const Error truncated = err("truncated WebP data (not enough data)");
    const Error corrupt = err("corrupt WebP animation frame");
    // The whole file is there, chunk by chunk, although only the first frame is decoded.
    const std::size_t end = std::size_t{webp_le(b.data() + 4, 4)} + 8;
    if (end > b.size()) return truncated;
    std::optional<std::size_t> first_frame;
    for (std::size_t pos = 12; pos < end;) {  // after "RIFF", the size and "WEBP"
        if (end - pos < 8) return truncated;
        const std::size_t size = webp_le(b.data() + pos + 4, 4);
        if (size > end - pos - 8) return truncated;
        if (!first_frame && std::memcmp(b.data() + pos, "ANMF", 4) == 0) first_frame = pos;
        pos += 8 + size + (size & 1);
    }
    if (!first_frame) return err("WebP animation without frames");
    {
        const std::uint8_t* chunk = b.data() + *first_frame;
        const std::size_t size = webp_le(chunk + 4, 4);
        if (size < 16) return corrupt;
        const std::uint8_t* frame = chunk + 8;
        const std::uint64_t x = 2ull * webp_le(frame, 3), y = 2ull * webp_le(frame + 3, 3);
        const std::uint32_t w = webp_le(frame + 6, 3) + 1, h = webp_le(frame + 9, 3) + 1;
        if (x + w > canvas_w || y + h > canvas_h) return corrupt;
        // The frame and the canvas are held at once.
        if ((std::uint64_t{w} * h + std::uint64_t{canvas_w} * canvas_h) * 4 > kImageDecodeLimit)
            return err("image of " + std::to_string(canvas_w) + "x" + std::to_string(canvas_h) +
                       " exceeds the decoding memory limit of " + std::to_string(kImageDecodeLimit) + " bytes");
        const std::span<const std::uint8_t> data(frame + 16, size - 16);
        std::vector<std::uint8_t> still = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
        webp_put_le(still, 10, 4);
        const bool alpha = data.size() >= 4 && std::memcmp(data.data(), "ALPH", 4) == 0;
        webp_put_le(still, alpha ? 0x10 : 0, 4);
        webp_put_le(still, w - 1, 3);
        webp_put_le(still, h - 1, 3);
        still.insert(still.end(), data.begin(), data.end());
        const std::uint32_t riff_size = static_cast<std::uint32_t>(still.size() - 8);
        std::memcpy(still.data() + 4, &riff_size, 4);  // little-endian, as every target here

        WebPBitstreamFeatures features;
        if (auto status = WebPGetFeatures(still.data(), still.size(), &features); status != VP8_STATUS_OK)
            return err(webp_status_text(status));
        if (features.width != static_cast<int>(w) || features.height != static_cast<int>(h)) return corrupt;
        Image picture{w, h, {}};
        QV_TRY_STATUS(decode_webp_into(still, picture));
        Image canvas{canvas_w, canvas_h, std::vector<std::uint8_t>(std::size_t{canvas_w} * canvas_h * 4, 0)};
        for (std::uint32_t row = 0; row < h; ++row)
            std::memcpy(canvas.rgba.data() + ((y + row) * canvas_w + x) * 4, picture.rgba.data() + std::size_t{row} * w * 4,
                        std::size_t{w} * 4);
        return canvas;
    }
}

Result<Image> decode_webp(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    if (auto status = WebPGetFeatures(bytes.data(), bytes.size(), &features); status != VP8_STATUS_OK)
        return err(webp_status_text(status));
    QV_TRY_STATUS(check_size(Format::WebP, features.width, features.height));
    const auto width = static_cast<std::uint32_t>(features.width), height = static_cast<std::uint32_t>(features.height);
    if (features.has_animation) return decode_webp_first_frame(bytes, width, height);
    Image image{width, height, {}};
    QV_TRY_STATUS(decode_webp_into(bytes, image));
    return image;
}

// ---- formats of stb_image ------------------------------------------------------------------

// The segments of a JPEG file, walked without decoding: their lengths, the entropy-coded data
// after each scan header, up to the end-of-image marker. Huffman tables are checked here because
// the stb_image decoder trusts their symbol counts (more than 256 symbols overrun its tables).
Status check_jpeg_segments(std::span<const std::uint8_t> b) {
    const Error truncated = err("truncated JPEG data");
    const std::size_t n = b.size();
    std::size_t pos = 2;  // after SOI
    while (true) {
        // The next marker, past fill bytes (and past stray bytes, as decoders do).
        const void* ff = pos < n ? std::memchr(b.data() + pos, 0xFF, n - pos) : nullptr;
        if (!ff) return truncated;
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - b.data());
        while (pos < n && b[pos] == 0xFF) ++pos;
        if (pos >= n) return truncated;
        const std::uint8_t marker = b[pos++];
        if (marker == 0xD9) return {};
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (n - pos < 2) return truncated;
        const std::size_t length = (std::size_t{b[pos]} << 8) | b[pos + 1];
        if (length < 2) return err("corrupt JPEG data (bad segment length)");
        if (length > n - pos) return truncated;
        if (marker == 0xC4) {
            std::size_t at = pos + 2;
            const std::size_t end = pos + length;
            while (at < end) {
                if (end - at < 17) return err("corrupt JPEG data (bad Huffman table)");
                std::size_t symbols = 0;
                for (std::size_t i = 1; i <= 16; ++i) symbols += b[at + i];
                if (symbols > 256 || end - at - 17 < symbols) return err("corrupt JPEG data (bad Huffman table)");
                at += 17 + symbols;
            }
        }
        pos += length;
        if (marker != 0xDA) continue;
        // Entropy-coded data: inside it, FF is followed by 00 (a stuffed byte) or a restart marker.
        while (true) {
            const void* next = pos < n ? std::memchr(b.data() + pos, 0xFF, n - pos) : nullptr;
            if (!next) return truncated;
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - b.data());
            if (pos + 1 >= n) return truncated;
            const std::uint8_t after = b[pos + 1];
            if (after != 0x00 && !(after >= 0xD0 && after <= 0xD7)) break;
            pos += 2;
        }
    }
}

// stb_image reads missing PNM samples as zeros: the header's size must be backed by data.
Status check_pnm_complete(std::span<const std::uint8_t> b) {
    std::size_t pos = 2;
    std::uint64_t values[3] = {0, 0, 0};
    for (auto& value : values) {
        while (pos < b.size()) {
            if (b[pos] == '#') {
                while (pos < b.size() && b[pos] != '\n' && b[pos] != '\r') ++pos;
            } else if (std::isspace(b[pos])) {
                ++pos;
            } else {
                break;
            }
        }
        if (pos >= b.size() || !std::isdigit(b[pos])) return err("invalid PNM header");
        while (pos < b.size() && std::isdigit(b[pos]) && value < 0xFFFFFFFFull) value = value * 10 + (b[pos++] - '0');
    }
    ++pos;  // the single white-space character before the samples
    const std::uint64_t channels = b[1] == '6' ? 3 : 1;
    const std::uint64_t sample_bytes = values[2] > 255 ? 2 : 1;
    const std::uint64_t need = values[0] * values[1] * channels * sample_bytes;
    if (pos > b.size() || b.size() - pos < need) return err("truncated PNM data");
    return {};
}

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

Result<Image> decode_stb(Format format, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > 0x7FFFFFFF) return err("image file too large");
    const int length = static_cast<int>(bytes.size());
    // Checked before stb_image reads any JPEG header, since reading the headers builds the tables.
    if (format == Format::Jpeg) QV_TRY_STATUS(check_jpeg_segments(bytes));
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels))
        return err(std::string("invalid image header: ") + stbi_failure_reason());
    QV_TRY_STATUS(check_size(format, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)));
    if (format == Format::Pnm) QV_TRY_STATUS(check_pnm_complete(bytes));
    if (format == Format::Bmp) QV_TRY_STATUS(check_bmp_complete(bytes));
    if (format == Format::Gif) QV_TRY_STATUS(check_gif_complete(bytes));
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
    if (!pixels) return err(stbi_failure_reason());
    Image image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
    image.rgba.assign(pixels, pixels + std::size_t{image.width} * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

Result<Image> decode_known(Format format, std::span<const std::uint8_t> bytes) {
    switch (format) {
        case Format::Png: return decode_png(bytes);
        case Format::WebP: return decode_webp(bytes);
        case Format::Unknown: return err("the image format could not be determined");
        default: return decode_stb(format, bytes);
    }
}

// ---- PNG encoding --------------------------------------------------------------------------

struct PngWriter {
    std::uint8_t* data;
    std::size_t size;
    std::size_t capacity;
    char message[200];
};

void png_write_error(png_structp png, png_const_charp msg) {
    auto* w = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(w->message, sizeof w->message, "%s", msg ? msg : "PNG error");
    png_longjmp(png, 1);
}

void png_write_memory(png_structp png, png_bytep in, png_size_t n) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    if (n > w->capacity - w->size) {
        std::size_t capacity = w->capacity ? w->capacity : 64 * 1024;
        while (capacity - w->size < n) capacity *= 2;
        auto* grown = static_cast<std::uint8_t*>(std::realloc(w->data, capacity));
        if (!grown) png_error(png, "out of memory");
        w->data = grown;
        w->capacity = capacity;
    }
    std::memcpy(w->data + w->size, in, n);
    w->size += n;
}

void png_flush_memory(png_structp) {}

bool png_write(PngWriter* w, const ImageView* view, bool fast) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w, png_write_error, png_on_warning);
    if (!png) {
        std::snprintf(w->message, sizeof w->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(w->message, sizeof w->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, w, png_write_memory, png_flush_memory);
    // libpng's default cap of a million rows or columns is its own; PNG allows 2^31 - 1.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, view->width, view->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (fast) {
        // Run-length matching over the "up" filter: measured on desktop frames at about 60% of the
        // time of zlib level 1, for files about a fifth larger.
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, 3 /* Z_RLE */);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    }
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < view->height; ++y)
        png_write_row(png, view->pixels + y * view->stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Result<Image> decode_image(std::span<const std::uint8_t> bytes) {
    return decode_known(detect_format(bytes), bytes);
}

Result<ImageSize> measure_image(std::span<const std::uint8_t> bytes) {
    const Format format = detect_format(bytes);
    if (format == Format::Png) return measure_png(bytes);
    QV_TRY(Image image, decode_known(format, bytes));
    return ImageSize{image.width, image.height};
}

ImageView crop(const ImageView& view, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    return {view.pixels + y * view.stride + std::size_t{x} * 4, w, h, view.stride};
}

Result<std::vector<std::uint8_t>> encode_png(const ImageView& view, PngSpeed speed) {
    if (view.width == 0 || view.height == 0) return err("cannot encode an empty image");
    if (view.width > 0x7FFFFFFF || view.height > 0x7FFFFFFF) return err("image too large for PNG");
    PngWriter w{nullptr, 0, 0, {}};
    const bool ok = png_write(&w, &view, speed == PngSpeed::Fast);
    std::vector<std::uint8_t> out;
    if (ok) out.assign(w.data, w.data + w.size);
    std::free(w.data);
    if (!ok) return err(w.message);
    return out;
}

}  // namespace qorvel
