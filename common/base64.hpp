#pragma once
// Standard Base64 (RFC 4648 section 4: A-Z a-z 0-9 + /) for the whole program.
//
//   std::string text = base64_encode(bytes);          // always padded with "="
//   Result<std::vector<uint8_t>> bytes = base64_decode(text);
//
// Decoding is strict: the length must be a multiple of four with canonical "=" padding, every
// other character must be of the alphabet (no white space, no line breaks, no data-URL prefix),
// and the unused low bits of the last symbol must be zero. On failure the error text describes
// the fault (symbol and offset), for callers to place inside their own message.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace qorvel {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace qorvel
