// PNG through libpng: decoding (whole, or row by row to learn the size) and encoding.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "common/image_formats.hpp"

namespace qorvel {
namespace image_detail {
namespace {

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

}  // namespace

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

}  // namespace image_detail

namespace {

using image_detail::png_on_warning;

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
