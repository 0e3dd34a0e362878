// Binary PNM: P5 (grey) and P6 (RGB), with a maximum sample value from 1 to 65535. Samples above
// 255 take two bytes, most significant first; every sample is scaled to 0..255.
#include <cctype>
#include <string>

#include "common/image_formats.hpp"

namespace qorvel::image_detail {
namespace {

struct PnmHeader {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t max_value = 0;
    std::uint32_t channels = 0;
    std::uint32_t sample_bytes = 0;
    std::size_t data = 0;  // offset of the first sample
};

// "P5"/"P6", then width, height and maximum value as decimal numbers separated by white space and
// comments (from "#" to the end of the line), then exactly one white-space character. A number is
// refused as soon as it grows past 32 bits, so no header text can overflow it. The size is checked
// against the limit, and the samples it claims must all be there.
Result<PnmHeader> read_header(std::span<const std::uint8_t> b) {
    const Error invalid = err("invalid PNM header");
    const Error truncated = err("truncated PNM data");
    PnmHeader header;
    header.channels = b[1] == '6' ? 3 : 1;
    std::size_t pos = 2;
    std::uint64_t values[3] = {0, 0, 0};
    for (auto& value : values) {
        const std::size_t before = pos;
        while (pos < b.size()) {
            if (b[pos] == '#') {
                while (pos < b.size() && b[pos] != '\n' && b[pos] != '\r') ++pos;
            } else if (std::isspace(b[pos])) {
                ++pos;
            } else {
                break;
            }
        }
        if (pos >= b.size()) return truncated;
        if (pos == before || !std::isdigit(b[pos])) return invalid;  // numbers need a separator
        while (pos < b.size() && std::isdigit(b[pos])) {
            value = value * 10 + (b[pos++] - '0');
            if (value > 0xFFFFFFFFull) return err("PNM header value out of range");
        }
    }
    if (pos >= b.size()) return truncated;
    if (!std::isspace(b[pos])) return invalid;
    header.data = pos + 1;
    header.width = values[0];
    header.height = values[1];
    if (values[2] == 0 || values[2] > 65535) return err("invalid PNM maximum value " + std::to_string(values[2]));
    header.max_value = static_cast<std::uint32_t>(values[2]);
    header.sample_bytes = header.max_value > 255 ? 2 : 1;
    QV_TRY_STATUS(check_size(Format::Pnm, header.width, header.height));
    const std::uint64_t need = header.width * header.height * header.channels * header.sample_bytes;
    if (b.size() - header.data < need) return truncated;
    return header;
}

// Walks every sample, refusing one above the maximum value; with `out`, writes RGBA pixels there.
Status read_samples(std::span<const std::uint8_t> b, const PnmHeader& h, std::uint8_t* out) {
    const std::uint8_t* in = b.data() + h.data;
    const std::uint64_t pixels = h.width * h.height;
    const std::uint32_t max = h.max_value;
    std::uint8_t scaled[3] = {0, 0, 0};
    for (std::uint64_t i = 0; i < pixels; ++i) {
        for (std::uint32_t c = 0; c < h.channels; ++c) {
            std::uint32_t v = *in++;
            if (h.sample_bytes == 2) v = (v << 8) | *in++;
            if (v > max) return err("corrupt PNM data (a sample above the maximum value " + std::to_string(max) + ")");
            scaled[c] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
        }
        if (!out) continue;
        if (h.channels == 1) scaled[1] = scaled[2] = scaled[0];
        out[0] = scaled[0];
        out[1] = scaled[1];
        out[2] = scaled[2];
        out[3] = 0xFF;
        out += 4;
    }
    return {};
}

}  // namespace

Result<Image> decode_pnm(std::span<const std::uint8_t> bytes) {
    QV_TRY(PnmHeader header, read_header(bytes));
    Image image{static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height), {}};
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    QV_TRY_STATUS(read_samples(bytes, header, image.rgba.data()));
    return image;
}

Result<ImageSize> measure_pnm(std::span<const std::uint8_t> bytes) {
    QV_TRY(PnmHeader header, read_header(bytes));
    QV_TRY_STATUS(read_samples(bytes, header, nullptr));
    return ImageSize{static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height)};
}

}  // namespace qorvel::image_detail
