// The hand-off frame reader: a frame it accepts is exactly the frame its hand-off encodes to.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/system/single_instance.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    auto hand_off = qorvel::platform::system::decode_hand_off(frame);
    if (hand_off.ok() && qorvel::platform::system::encode_hand_off(*hand_off) != frame) std::abort();
    return 0;
}
