/*
 * Turns a JSON value that did not fit into the words of an error message: its type picks the
 * phrase, scalars add their content in backquotes or JSON quotes, and containers give only their
 * kind.
 */
#include "common/json_describe.hpp"

#include <charconv>
#include <cmath>

namespace qorvel {

namespace {

// The replace handler puts U+FFFD for bytes that are not UTF-8; the default strict handler would
// throw while an error is being described.
std::string quoted(const std::string& s) {
    // The value as a JSON string literal (escapes as JSON writes them).
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string float_text(double v) {
    // NaN and the infinities leave early, since their text has no '.' or 'e' and would otherwise
    // end up as "inf.0".
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    // to_chars writes the shortest text that reads back as the same double, so 5.0 gives "5"; the
    // suffix makes it "5.0", distinct from an integer, while "1e+30" stays.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
    using T = nlohmann::json::value_t;
    switch (value.type()) {
        case T::null: return "null";
        case T::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case T::number_integer: return "integer `" + std::to_string(value.get<int64_t>()) + "`";
        case T::number_unsigned: return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
        case T::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
        case T::string: return "string " + quoted(value.get<std::string>());
        case T::array: return "sequence";
        case T::object: return "map";
        case T::binary: return "byte array";
        case T::discarded: return "discarded value";
    }
    return "value";
}

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected) {
    return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

}  // namespace qorvel
