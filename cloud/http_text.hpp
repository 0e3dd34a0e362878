#pragma once
// How an HTTP answer is shown in error texts: its status as "429 Too Many Requests", and its
// body as text decoded the way web browsers decode it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qorvel::cloud {

// The three-digit code, a blank and the standard reason phrase ("<unknown status code>" for a
// code that has none). The phrase the server sent is not used.
std::string status_text(long code);

// The body decoded by the `charset` parameter of the Content-Type header (when the header is
// present, holds visible ASCII and tabs only and parses as a media type), looked up among the
// encoding labels of the WHATWG Encoding Standard; no charset or an unknown label means UTF-8.
// A byte-order mark (EF BB BF, FF FE, FE FF) overrides the label and is removed. Invalid
// sequences become U+FFFD; decoding never fails. The result is UTF-8.
std::string decode_body_text(const std::optional<std::string>& content_type, std::string_view body);

}  // namespace qorvel::cloud
