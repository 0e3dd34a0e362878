// The image decoder, every format it accepts: measuring agrees with decoding (the same outcome
// and size), a decoded image has all its pixels, and a part of it encodes as PNG.
#include <cstdint>
#include <cstdlib>

#include "common/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto image = qorvel::decode_image(bytes);
    auto measured = qorvel::measure_image(bytes);
    if (image.ok() != measured.ok()) std::abort();
    if (!image.ok()) {
        if (image.error().empty() || measured.error().empty()) std::abort();
        return 0;
    }
    if (measured->width != image->width || measured->height != image->height) std::abort();
    if (image->rgba.size() != std::size_t{image->width} * image->height * 4) std::abort();
    const std::uint32_t w = image->width < 64 ? image->width : 64, h = image->height < 64 ? image->height : 64;
    auto png = qorvel::encode_png(qorvel::crop(image->view(), image->width - w, image->height - h, w, h));
    if (!png.ok()) std::abort();
    return 0;
}
