#pragma once
// Reading and writing the cloud records as JSON.
//
// Writing: keys in declaration order, no white space, standard string escaping (other characters
// as UTF-8), floats in the shortest form that reads back as the same value of their own width,
// non-finite floats as null, an absent optional value as null except where a record leaves the
// key out (`force_claude_full` when false, `source_lang` when none, the `warning` of
// `ImageTranslateResult` when none).
//
// Reading is strict: exactly one JSON object; keys matched exactly, in any order; undeclared keys
// skipped with their whole value; a declared key twice, a missing required key, a value of the
// wrong kind (null included, except for optional fields) or an integer out of range fails with
// one message ("missing field `x`", "duplicate field `x`", "invalid type: ..., expected ...",
// "invalid value: ..., expected ..." or the syntax fault). Read from text, the message ends in
// " at line {} column {}". The caller gets the whole record or the message, never part of one.
//
// Available for the records of cloud/records.hpp: writers for the request bodies, the returned
// answers, the nested and argument records and the command results; text readers for the answer
// records and `ProxyError`; value readers for the argument records.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud/records.hpp"
#include "common/result.hpp"

namespace qorvel::cloud {

template <class T>
std::string write_json(const T& record);

// From the text of an answer body.
template <class T>
Result<T> read_json(std::string_view text);

// From one value already parsed by the command interface (an element of an argument array).
template <class T>
Result<T> read_value(const nlohmann::json& value);

}  // namespace qorvel::cloud
