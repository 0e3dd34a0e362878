// The strict Base64 decoder: whatever it accepts is canonical, so encoding the bytes again gives
// the same text; and any bytes survive encoding and decoding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto bytes = qorvel::base64_decode(text);
    if (bytes.ok()) {
        if (qorvel::base64_encode(*bytes) != text) std::abort();
    } else if (bytes.error().empty()) {
        std::abort();
    }
    auto back = qorvel::base64_decode(qorvel::base64_encode(std::span<const std::uint8_t>(data, size)));
    if (!back.ok() || back->size() != size || !std::equal(back->begin(), back->end(), data)) std::abort();
    return 0;
}
