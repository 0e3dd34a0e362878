#pragma once
// Small text helpers shared by the commands, and the one UTF-8 reader of the program.
//
//   first_scalars("안녕하세요", 2) == "안녕"     // cut to whole Unicode scalar values
//   valid_utf8("/home/\xFF") == false
//   mend_utf8("a\xE2\x82" "b") == "a\uFFFD" "b"   // ill-formed parts become U+FFFD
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

// How far one U+FFFD reaches over bytes that are not UTF-8.
enum class Utf8Repair {
    // One for each maximal subpart of an ill-formed sequence: the rule of the Unicode standard's
    // best practice and of the WHATWG decoder ("\xE2\x82" is one, "\xED\xA0\x80" three).
    MaximalSubpart,
    // One for each byte that starts no valid sequence ("\xE2\x82" is two).
    EachByte,
    // One for a lead byte with all the continuation bytes its form announces, even when they
    // encode an overlong form, a surrogate or a value past U+10FFFF ("\xED\xA0\x80" is one);
    // else one for the lead byte and the continuation bytes that follow it.
    WholeSequence,
};

// One character read from UTF-8: the scalar value and its length in bytes, or U+FFFD and the
// length of the ill-formed part that it replaces (at least 1).
struct Utf8Char {
    char32_t scalar = 0;
    std::size_t length = 0;
    bool valid = false;
};

// Reads the character that starts at `at` (which must be inside `text`).
Utf8Char read_utf8(std::string_view text, std::size_t at, Utf8Repair repair = Utf8Repair::MaximalSubpart);

// Whether the text is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text);

// The text with each ill-formed part replaced by U+FFFD; well-formed text comes back unchanged.
std::string mend_utf8(std::string_view text, Utf8Repair repair = Utf8Repair::MaximalSubpart);

// Writes the line and a line feed to standard output as one write, and flushes, so lines of
// concurrent commands never interleave.
void print_line(std::string_view line);

// Whole milliseconds (truncated) elapsed on the monotonic clock since `start`.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace qorvel
