/*
 * Reads a command's arguments out of one JSON object and turns answers into JSON text. Required
 * readers go through required() and optional ones through find(), then each checks the JSON type
 * before it converts. The two lookups differ on null: find() treats it as absent, while required()
 * passes it on so that the type check rejects it. Failures end in invalid(), which puts the key
 * and the command's name before the reason.
 */
#include "common/command.hpp"

#include "common/json_describe.hpp"

namespace qorvel {

JsonText JsonText::of(const nlohmann::json& value) {
    // Indent -1 gives the compact one-line form. With the replace handler, invalid UTF-8 becomes
    // U+FFFD; the default handler would throw.
    return JsonText{value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

JsonText JsonText::string(std::string_view value) { return of(nlohmann::json(std::string(value))); }

CommandArgs::CommandArgs(std::string command, nlohmann::json object)
    : command_(std::move(command)), object_(std::move(object)) {}

Error CommandArgs::invalid(std::string_view key, std::string_view reason) const {
    return err("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " +
               std::string(reason));
}

Error CommandArgs::missing(std::string_view key) const {
    // The command and key appear twice: for key "id" of command "open" the text is "invalid args
    // `id` for command `open`: command open missing required key id".
    return invalid(key, "command " + command_ + " missing required key " + std::string(key));
}

std::string CommandArgs::invalid_type_reason(const nlohmann::json& found, std::string_view expected) {
    return invalid_type_text(found, expected);
}

// The pointer leads into object_, so it holds only while the arguments stay unchanged. Arguments
// that are not an object count as having no keys.
const nlohmann::json* CommandArgs::find(std::string_view key) const {
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
}

Result<const nlohmann::json*> CommandArgs::required(std::string_view key) const {
    if (object_.is_object()) {
        auto it = object_.find(key);
        // A null under a required key is a value of the wrong type; the reader names the type.
        if (it != object_.end()) return &*it;
    }
    return missing(key);
}

Result<std::string> CommandArgs::string(std::string_view key) const {
    QV_TRY(const nlohmann::json* v, required(key));
    if (!v->is_string()) return invalid(key, invalid_type_text(*v, "a string"));
    return v->get<std::string>();
}

Result<std::string> CommandArgs::take_string(std::string_view key) {
    QV_TRY(const nlohmann::json* v, required(key));
    // The type check comes before the move, so a failed call leaves the arguments as they were.
    // The key itself stays, so a second call succeeds with the emptied text and does not report it
    // missing.
    if (!v->is_string()) return invalid(key, invalid_type_text(*v, "a string"));
    // `v` points into object_, which this (non-const) reader may change.
    return std::move(const_cast<nlohmann::json*>(v)->get_ref<std::string&>());
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v) return std::optional<std::string>{};
    if (!v->is_string()) return invalid(key, invalid_type_text(*v, "a string"));
    return std::optional<std::string>{v->get<std::string>()};
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
    QV_TRY(const nlohmann::json* v, required(key));
    if (!v->is_boolean()) return invalid(key, invalid_type_text(*v, "a boolean"));
    return v->get<bool>();
}

Result<std::optional<bool>> CommandArgs::optional_boolean(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v) return std::optional<bool>{};
    if (!v->is_boolean()) return invalid(key, invalid_type_text(*v, "a boolean"));
    return std::optional<bool>{v->get<bool>()};
}

Result<double> CommandArgs::number(std::string_view key) const {
    QV_TRY(const nlohmann::json* v, required(key));
    // Integers pass too: 3 reads as 3.0, and integers beyond 2^53 may be rounded.
    if (!v->is_number()) return invalid(key, invalid_type_text(*v, "f64"));
    return v->get<double>();
}

Result<std::optional<double>> CommandArgs::optional_number(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v) return std::optional<double>{};
    if (!v->is_number()) return invalid(key, invalid_type_text(*v, "f64"));
    return std::optional<double>{v->get<double>()};
}

}  // namespace qorvel
