/*
 * Joins the newline to the text first, so one fwrite carries the whole line, then flushes.
 */
#include "capture/diagnostics.hpp"

#include <cstdio>
#include <string>

namespace qorvel::capture {

void print_line(std::string_view line) {
    std::string whole(line);
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

}  // namespace qorvel::capture
