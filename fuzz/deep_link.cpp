// The deep-link parser: a link it takes is one of our scheme, and reading that link again gives
// the same link.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/single_instance.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qorvel::platform::system::deep_link_from_args;
    const std::vector<std::string> schemes = {"qorvel"};
    const std::string argument(reinterpret_cast<const char*>(data), size);
    auto link = deep_link_from_args({"/usr/bin/qorvel", argument}, schemes);
    if (!link) return 0;
    if (!link->starts_with("qorvel:")) std::abort();
    auto again = deep_link_from_args({"/usr/bin/qorvel", *link}, schemes);
    if (!again || *again != *link) std::abort();
    return 0;
}
