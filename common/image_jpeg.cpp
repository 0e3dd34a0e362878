// JPEG through libjpeg, straight into the RGBA result. libjpeg's own buffers (a progressive
// file keeps every coefficient of the image until its last scan) are held by its memory manager
// to what the limit leaves beside the result.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "common/image_formats.hpp"

namespace qorvel::image_detail {
namespace {

// The segments of a JPEG file, walked without decoding: their lengths, the entropy-coded data
// after each scan header, up to the end-of-image marker. Huffman tables are checked here too: more than
// 256 symbols in one table is refused before any decoder builds it.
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

// One JPEG read in two steps (header, then rows). libjpeg reports errors by longjmp, so each step
// is a function that holds only plain C data and sets its own return point.
struct JpegRead {
    jpeg_decompress_struct info{};
    struct Errors {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
        int code;
        char message[JMSG_LENGTH_MAX];
    } errors{};
    bool created = false;
    bool cmyk = false;

    ~JpegRead() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

[[noreturn]] void jpeg_on_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegRead::Errors*>(info->err);
    errors->code = errors->manager.msg_code;
    (*errors->manager.format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are ignored (stray bytes between segments are common in real files), except the end
// of the data in the middle of the image: libjpeg would fill the rest with grey.
void jpeg_on_message(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpeg_on_error(info);
}

bool jpeg_read_head(JpegRead* r, const std::uint8_t* data, std::size_t size) {
    r->info.err = jpeg_std_error(&r->errors.manager);
    r->errors.manager.error_exit = jpeg_on_error;
    r->errors.manager.emit_message = jpeg_on_message;
    if (setjmp(r->errors.jump)) return false;
    jpeg_create_decompress(&r->info);
    r->created = true;
    jpeg_mem_src(&r->info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&r->info, TRUE);
    return true;
}

// Starts the decompression to RGBA under the memory left beside the result: this is where libjpeg
// takes its whole-image buffers (a progressive file's coefficients), or refuses them.
bool jpeg_start(JpegRead* r, long memory_left) {
    if (setjmp(r->errors.jump)) return false;
    r->info.mem->max_memory_to_use = memory_left;
    r->cmyk = r->info.jpeg_color_space == JCS_CMYK || r->info.jpeg_color_space == JCS_YCCK;
    r->info.out_color_space = r->cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&r->info);
    if (r->info.output_width != r->info.image_width || r->info.output_height != r->info.image_height ||
        r->info.output_components != 4)
        ERREXIT(&r->info, JERR_BAD_LIB_VERSION);
    return true;
}

// Decodes every row; row y goes to first + y * stride. A stride of 0 reads every row into one
// row's memory (at `first`) and drops the pixels.
bool jpeg_read_rows(JpegRead* r, std::uint8_t* first, std::size_t stride) {
    if (setjmp(r->errors.jump)) return false;
    while (r->info.output_scanline < r->info.output_height) {
        std::uint8_t* row = first + std::size_t{r->info.output_scanline} * stride;
        jpeg_read_scanlines(&r->info, &row, 1);
        if (r->cmyk) {
            // Adobe's inverted CMYK (and YCCK, which libjpeg turns into it): each colour times K.
            for (std::uint32_t x = 0; x < r->info.output_width; ++x) {
                std::uint8_t* p = row + std::size_t{x} * 4;
                const unsigned k = p[3];
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * k + 127) / 255);
                p[3] = 0xFF;
            }
        }
    }
    jpeg_finish_decompress(&r->info);
    return true;
}

std::string jpeg_failure(const JpegRead& r) {
    // Out of the memory the limit leaves: libjpeg would have needed a temporary file.
    if (r.errors.code == JERR_NO_BACKING_STORE || r.errors.code == JERR_OUT_OF_MEMORY)
        return over_limit_text(r.info.image_width, r.info.image_height);
    return r.errors.message;
}

// Decodes into `into`, or without keeping the pixels when it is null; the image's size.
Result<ImageSize> read_jpeg(std::span<const std::uint8_t> bytes, Image* into) {
    QV_TRY_STATUS(check_jpeg_segments(bytes));
    JpegRead r;
    if (!jpeg_read_head(&r, bytes.data(), bytes.size())) return err(jpeg_failure(r));
    const std::uint32_t width = r.info.image_width, height = r.info.image_height;
    QV_TRY_STATUS(check_size(Format::Jpeg, width, height));
    const std::uint64_t result_bytes = std::uint64_t{width} * height * 4;
    // The result counts against the limit whether or not it is kept, so that measuring refuses
    // what decoding would; it is taken only once libjpeg has its own buffers.
    if (!jpeg_start(&r, static_cast<long>(kImageDecodeLimit - result_bytes))) return err(jpeg_failure(r));
    std::vector<std::uint8_t> row;
    std::uint8_t* first = nullptr;
    std::size_t stride = 0;
    if (into) {
        into->width = width;
        into->height = height;
        into->rgba.resize(result_bytes);
        first = into->rgba.data();
        stride = std::size_t{width} * 4;
    } else {
        row.resize(std::size_t{width} * 4);
        first = row.data();
    }
    if (!jpeg_read_rows(&r, first, stride)) return err(jpeg_failure(r));
    return ImageSize{width, height};
}

}  // namespace

Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes) {
    Image image;
    QV_TRY_STATUS(read_jpeg(bytes, &image));
    return image;
}

Result<ImageSize> measure_jpeg(std::span<const std::uint8_t> bytes) { return read_jpeg(bytes, nullptr); }

}  // namespace qorvel::image_detail
