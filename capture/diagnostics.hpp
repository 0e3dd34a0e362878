#pragma once
// One diagnostic line on standard output, written whole so that lines of concurrent tasks never
// interleave.
#include <string_view>

namespace qorvel::capture {

void print_line(std::string_view line);

}  // namespace qorvel::capture
