/*
 * Cuts, builds, checks and repairs UTF-8 text, and adds a line printer and a stopwatch reading.
 * read_utf8 is the decoder: it judges the character at one offset and returns its length, and
 * valid_utf8 and mend_utf8 walk a text by adding that length. The length is at least 1 even for
 * ill-formed bytes, so both walks end. first_scalars only counts bytes that start a character and
 * validates nothing.
 */
#include "common/text.hpp"

#include <cstdio>

namespace qorvel {

std::string first_scalars(std::string_view utf8, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Every byte that is not a continuation byte starts a scalar value.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Here character n + 1 begins, so the first n are complete. In "안녕하세요" characters
            // start at 0, 3 and 6, and n = 2 cuts at 6.
            if (count == n) return std::string(utf8.substr(0, i));
            ++count;
        }
    }
    return std::string(utf8);
}

// Each following byte carries six bits, the lead byte the rest: U+00E9 becomes C3 A9. Surrogates
// and values past U+10FFFF are the caller's to keep out.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// The number of bytes a lead byte announces by its form alone (1 for a byte that is no lead).
std::size_t announced_length(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Char read_utf8(std::string_view text, std::size_t at, Utf8Repair repair) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1, true};

    // The well-formed sequences (Unicode, table 3-7): the lead byte sets how many bytes follow
    // and the range of the first of them; every later one is 80..BF.
    std::size_t follow = 0;
    // The bounds hold for the first following byte only. Narrowed, they shut out overlong forms
    // (after E0 and F0), surrogates (after ED) and values past U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t scalar = 0;
    if (lead >= 0xC2 && lead <= 0xDF) follow = 1, scalar = lead & 0x1F;
    else if (lead == 0xE0) follow = 2, lo = 0xA0, scalar = lead & 0x0F;
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) follow = 2, scalar = lead & 0x0F;
    else if (lead == 0xED) follow = 2, hi = 0x9F, scalar = lead & 0x0F;
    else if (lead == 0xF0) follow = 3, lo = 0x90, scalar = lead & 0x07;
    else if (lead >= 0xF1 && lead <= 0xF3) follow = 3, scalar = lead & 0x07;
    else if (lead == 0xF4) follow = 3, hi = 0x8F, scalar = lead & 0x07;

    std::size_t read = 1;  // the lead byte and the bytes after it that fit the table
    // follow is still 0 for bytes that can start nothing (80..C1 and F5..FF); they go on as
    // ill-formed with read = 1.
    if (follow > 0) {
        for (; read <= follow && at + read < text.size(); ++read) {
            const auto next = static_cast<unsigned char>(text[at + read]);
            if (next < lo || next > hi) break;
            // E2 82 AC runs 0x2, 0x82, 0x20AC, which is the euro sign.
            scalar = (scalar << 6) | (next & 0x3F);
            lo = 0x80, hi = 0xBF;
        }
        // Reached only when every announced byte was present and in range; a break or the end of
        // the text leaves read smaller.
        if (read == follow + 1) return {scalar, read, true};
    }

    // What fitted the table is the maximal subpart: for ED A0 80 the A0 is out of range, so the
    // length is 1.
    std::size_t length = read;
    if (repair == Utf8Repair::EachByte) {
        length = 1;
    } else if (repair == Utf8Repair::WholeSequence) {
        // Counts by form alone, without the narrowed ranges: ED announces 3 and two continuation
        // bytes follow, so ED A0 80 is replaced as one part.
        const std::size_t announced = announced_length(lead);
        std::size_t k = 1;
        while (k < announced && at + k < text.size() && is_continuation(static_cast<unsigned char>(text[at + k]))) ++k;
        length = k;
    }
    return {0xFFFD, length, false};
}

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = read_utf8(text, i);
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

std::string mend_utf8(std::string_view text, Utf8Repair repair) {
    std::string out;
    // Exact for well-formed text; repair can outgrow it, as one bad byte becomes the three bytes
    // of U+FFFD.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = read_utf8(text, i, repair);
        if (c.valid)
            out.append(text.substr(i, c.length));
        else
            out += "\xEF\xBF\xBD";
        i += c.length;
    }
    return out;
}

void print_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    // The stream lock spans the write and the flush. It is recursive, so the stdio calls inside
    // can take it again.
    flockfile(stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace qorvel
