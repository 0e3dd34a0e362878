#pragma once
// What every named command shares: its arguments as one JSON object read by key, and its answer
// as JSON text. Each subsystem gives its command bodies the context they need; shell/ holds the
// table of names and binds each body to its context.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace qorvel {

// The arguments object of one call. Every reader answers the value or the dispatcher's argument
// error: "invalid args `{key}` for command `{command}`: {reason}".
class CommandArgs {
public:
    CommandArgs(std::string command, nlohmann::json object);

    const std::string& command() const { return command_; }
    const nlohmann::json& object() const { return object_; }

    Result<std::string> string(std::string_view key) const;
    // Reads as string() does, then moves the text out of the arguments instead of copying it (an
    // image's Base64 may be many megabytes); the key then holds the empty text.
    Result<std::string> take_string(std::string_view key);
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    Result<std::optional<bool>> optional_boolean(std::string_view key) const;
    Result<double> number(std::string_view key) const;  // 64-bit float
    Result<std::optional<double>> optional_number(std::string_view key) const;

    // An array argument read element by element with a record reader; the first element that
    // does not read rejects the call with the reader's text.
    template <class T>
    Result<std::vector<T>> records(std::string_view key,
                                   const std::function<Result<T>(const nlohmann::json&)>& read) const {
        auto value = required(key);
        if (!value.ok()) return value.take_error();
        const nlohmann::json& array = *value.value();
        if (!array.is_array()) return invalid(key, invalid_type_reason(array, "a sequence"));
        std::vector<T> out;
        out.reserve(array.size());
        for (const auto& element : array) {
            auto item = read(element);
            if (!item.ok()) return invalid(key, item.error());
            out.push_back(std::move(item).value());
        }
        return out;
    }

    // The texts, for readers of other kinds.
    Error invalid(std::string_view key, std::string_view reason) const;
    Error missing(std::string_view key) const;

private:
    // The value under key; null pointer when the key is absent or null (optional arguments).
    const nlohmann::json* find(std::string_view key) const;
    Result<const nlohmann::json*> required(std::string_view key) const;
    static std::string invalid_type_reason(const nlohmann::json& found, std::string_view expected);

    std::string command_;
    nlohmann::json object_;
};

// A command's success value as JSON text, written once by the command (records keep their
// declared key order) and handed to the page unchanged.
struct JsonText {
    std::string text;

    static JsonText null() { return JsonText{"null"}; }
    static JsonText of(const nlohmann::json& value);   // compact dump
    static JsonText string(std::string_view value);     // a JSON string literal
};

}  // namespace qorvel
