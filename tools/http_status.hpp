#pragma once
// A status code as its three digits, a blank and the standard reason phrase ("404 Not Found"),
// "<unknown status code>" standing in for codes without one.
#include <string>

namespace qorvel::tools {

std::string http_status_text(long code);

}  // namespace qorvel::tools
