#pragma once
// Small text helpers shared by the commands.
//
//   first_scalars("안녕하세요", 2) == "안녕"     // cut to whole Unicode scalar values
//   print_line("[Translate] 3 patches in 120ms"); // one diagnostic line on standard output
//   elapsed_ms(start)                              // whole milliseconds since a steady_clock point
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorvel {

// The first n Unicode scalar values of a UTF-8 text (the whole text when it is shorter). A cut
// never splits a character.
std::string first_scalars(std::string_view utf8, std::size_t n);

// Appends one Unicode code point to `out` as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);

// Writes the line and a line feed to standard output as one write, and flushes, so lines of
// concurrent commands never interleave.
void print_line(std::string_view line);

// Whole milliseconds (truncated) elapsed on the monotonic clock since `start`.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace qorvel
