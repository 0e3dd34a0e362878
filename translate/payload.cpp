/*
 * Turns Base64 text into file bytes, and those bytes into either a full image or just its size,
 * putting a fixed prefix before a helper's error. load_image and check_image share one prefix, so
 * a bad image reads the same from both.
 */
#include "translate/payload.hpp"

#include <string>

#include "common/base64.hpp"

namespace qorvel::translate {

Result<std::vector<std::uint8_t>> decode_payload(std::string_view image_b64) {
    auto bytes = base64_decode(image_b64);
    if (!bytes.ok()) return err("base64 디코딩 실패: " + bytes.error());
    return std::move(bytes).value();
}

Result<Image> load_image(const std::vector<std::uint8_t>& bytes) {
    auto image = decode_image(bytes);
    if (!image.ok()) return err("이미지 로드 실패: " + image.error());
    return std::move(image).value();
}

Result<ImageSize> check_image(const std::vector<std::uint8_t>& bytes) {
    auto size = measure_image(bytes);
    if (!size.ok()) return err("이미지 로드 실패: " + size.error());
    return size.value();
}

}  // namespace qorvel::translate
