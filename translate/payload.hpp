#pragma once
// The image payload of the translation commands: Base64 text of one image file.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/image.hpp"
#include "common/result.hpp"

namespace qorvel::translate {

// The file's bytes, or "base64 디코딩 실패: {}".
Result<std::vector<std::uint8_t>> decode_payload(std::string_view image_b64);

// The decoded image, or "이미지 로드 실패: {}".
Result<Image> load_image(const std::vector<std::uint8_t>& bytes);

// The size of the wholly decoded image, or "이미지 로드 실패: {}"; keeps no pixels.
Result<ImageSize> check_image(const std::vector<std::uint8_t>& bytes);

}  // namespace qorvel::translate
