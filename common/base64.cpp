#include "common/base64.hpp"

#include <array>
#include <cstring>

namespace qorvel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kBad = 0xFFFFFFFFu;

// Four tables, one per position in a quad, each giving the symbol's bits already shifted into
// place, so a quad decodes with four loads and three ORs. An invalid symbol sets the top byte,
// which no valid quad can reach.
struct DecodeTables {
    std::array<std::array<std::uint32_t, 256>, 4> at;
    constexpr DecodeTables() : at{} {
        for (auto& table : at) table.fill(kBad);
        for (std::uint32_t i = 0; i < 64; ++i) {
            auto c = static_cast<unsigned char>(kAlphabet[i]);
            at[0][c] = i << 18;
            at[1][c] = i << 12;
            at[2][c] = i << 6;
            at[3][c] = i;
        }
    }
};
constexpr DecodeTables kTables;

// Pairs of output symbols for every 12-bit group: halves the encoder's table loads.
struct PairTable {
    std::array<std::array<char, 2>, 4096> pair;
    constexpr PairTable() : pair{} {
        for (int i = 0; i < 4096; ++i) pair[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
    }
};
constexpr PairTable kPairs;

int symbol_value(char c) {
    std::uint32_t v = kTables.at[3][static_cast<unsigned char>(c)];
    return v == kBad ? -1 : static_cast<int>(v);
}

std::string describe_symbol(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
    return "byte " + std::to_string(u);
}

Error invalid_symbol(std::string_view text, std::size_t offset) {
    return err("invalid symbol " + describe_symbol(text[offset]) + " at offset " +
               std::to_string(offset));
}

// The first offending symbol inside one quad starting at `start` (none of them is "=").
Error quad_error(std::string_view text, std::size_t start) {
    for (std::size_t i = start; i < start + 4; ++i) {
        if (text[i] == '=') return err("invalid padding at offset " + std::to_string(i));
        if (symbol_value(text[i]) < 0) return invalid_symbol(text, i);
    }
    return err("invalid input");
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    std::string out((n + 2) / 3 * 4, '\0');
    char* o = out.data();
    const std::uint8_t* p = bytes.data();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
        std::memcpy(o, kPairs.pair[v >> 12].data(), 2);
        std::memcpy(o + 2, kPairs.pair[v & 0xFFF].data(), 2);
    }
    if (n - i == 1) {
        std::uint32_t v = std::uint32_t{p[i]} << 16;
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = '=';
        o[3] = '=';
    } else if (n - i == 2) {
        std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = '=';
    }
    return out;
}

std::string base64_encode(std::string_view bytes) {
    return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    const std::size_t n = text.size();
    if (n % 4 != 0) {
        // A stray symbol is the clearer report when there is one.
        for (std::size_t i = 0; i < n; ++i)
            if (text[i] != '=' && symbol_value(text[i]) < 0) return invalid_symbol(text, i);
        return err("invalid input length " + std::to_string(n) + " (not a multiple of 4)");
    }
    if (n == 0) return std::vector<std::uint8_t>{};

    std::size_t padding = 0;
    if (text[n - 1] == '=') padding = text[n - 2] == '=' ? 2 : 1;
    const std::size_t full_quads = n / 4 - (padding ? 1 : 0);

    std::vector<std::uint8_t> out(n / 4 * 3 - padding);
    std::uint8_t* o = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto& t = kTables.at;
    for (std::size_t q = 0; q < full_quads; ++q, s += 4, o += 3) {
        std::uint32_t v = t[0][s[0]] | t[1][s[1]] | t[2][s[2]] | t[3][s[3]];
        if (v & 0xFF000000u) return quad_error(text, q * 4);
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
    }
    if (padding) {
        const std::size_t start = n - 4;
        const std::size_t data_symbols = 4 - padding;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < data_symbols; ++i) {
            int d = symbol_value(text[start + i]);
            if (d < 0) {
                if (text[start + i] == '=') return err("invalid padding at offset " + std::to_string(start + i));
                return invalid_symbol(text, start + i);
            }
            v |= static_cast<std::uint32_t>(d) << (18 - 6 * i);
        }
        // The bits below the last whole byte must be zero, so that every byte string has exactly
        // one encoding.
        const std::uint32_t unused = padding == 2 ? 0xFFFFu : 0xFFu;
        if (v & unused) {
            std::size_t last = start + data_symbols - 1;
            return err("invalid last symbol " + describe_symbol(text[last]) + " at offset " +
                       std::to_string(last) + " (non-zero trailing bits)");
        }
        o[0] = static_cast<std::uint8_t>(v >> 16);
        if (padding == 1) o[1] = static_cast<std::uint8_t>(v >> 8);
    }
    return out;
}

}  // namespace qorvel
