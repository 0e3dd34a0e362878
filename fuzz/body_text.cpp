// The refusal-body decoder: the input's first line is the Content-Type header (no header when the
// input has no line break), the rest the body. Whatever the label and the bytes, the text is
// valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/http_text.hpp"
#include "common/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    std::optional<std::string> content_type;
    std::string_view body = input;
    if (line_end != std::string_view::npos) {
        content_type = std::string(input.substr(0, line_end));
        body = input.substr(line_end + 1);
    }
    const std::string text = qorvel::cloud::decode_body_text(content_type, body);
    if (!qorvel::valid_utf8(text)) std::abort();
    return 0;
}
