#pragma once
// How a JSON value that does not fit is described in argument and record errors:
// `invalid type: string "abc", expected a boolean`.
#include <string>

#include <nlohmann/json.hpp>

namespace qorvel {

// The value found, e.g. `string "abc"`, "integer `5`", "floating point `1.5`", "boolean `true`",
// "null", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: {found}, expected {expected}"
std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);

}  // namespace qorvel
