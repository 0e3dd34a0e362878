// WebP through libwebp: still images, and the first frame of an animation on its canvas.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <webp/decode.h>

#include "common/image_formats.hpp"

namespace qorvel::image_detail {
namespace {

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
            return err(over_limit_text(canvas_w, canvas_h));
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

}  // namespace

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

}  // namespace qorvel::image_detail
