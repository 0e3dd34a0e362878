// The page ↔ native transport: reading a call out of the engine and answering it.
#include "platform/gtk/page_transport.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "common/text.hpp"
#include "platform/gtk/event_loop.hpp"

namespace qorvel::platform::gtk {

namespace {

// The answer to one page call: the pair [succeeded, text], where text is the JSON of the value or
// the error text. The page script turns it into a resolution or a rejection; both texts travel
// whole, NUL bytes included.
void answer_page(WebKitScriptMessageReply* reply, JSCContext* context, Result<JsonText> result) {
    // The engine turns text that is not UTF-8 into an empty string; an error text may carry such
    // bytes (a file name, a folder from the environment).
    const std::string& raw = result.ok() ? result->text : result.error();
    std::string mended;
    if (!valid_utf8(raw)) mended = well_formed_utf8(raw);
    const std::string& text = mended.empty() ? raw : mended;
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GPtrArray* pair = g_ptr_array_new_with_free_func(g_object_unref);
    g_ptr_array_add(pair, jsc_value_new_boolean(context, result.ok()));
    g_ptr_array_add(pair, jsc_value_new_string_from_bytes(context, bytes));
    g_bytes_unref(bytes);
    JSCValue* value = jsc_value_new_array_from_garray(context, pair);
    g_ptr_array_unref(pair);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// A string value's UTF-8 bytes, whole (NUL bytes included).
std::string string_of(JSCValue* value) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    std::string out(data ? data : "", data ? size : 0);
    if (bytes) g_bytes_unref(bytes);
    return out;
}

// A value as JSON.stringify would give it, read back; nullopt where it gives nothing (undefined).
std::optional<nlohmann::json> json_of(JSCValue* value) {
    char* text = jsc_value_to_json(value, 0);
    if (!text) return std::nullopt;
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// The call's arguments. The strings of an arguments object (an image's Base64 may be many
// megabytes) are copied straight out of the engine; everything else goes through JSON.
nlohmann::json arguments_of(JSCValue* arg) {
    if (jsc_value_is_undefined(arg) || jsc_value_is_null(arg)) return nlohmann::json::object();
    if (!jsc_value_is_object(arg) || jsc_value_is_array(arg)) return json_of(arg).value_or(nlohmann::json::object());
    nlohmann::json out = nlohmann::json::object();
    gchar** names = jsc_value_object_enumerate_properties(arg);
    for (gchar** name = names; name && *name; ++name) {
        JSCValue* value = jsc_value_object_get_property(arg, *name);
        if (jsc_value_is_string(value)) {
            out[*name] = string_of(value);
        } else if (auto json = json_of(value)) {
            out[*name] = std::move(*json);
        }
        g_object_unref(value);
    }
    g_strfreev(names);
    return out;
}

}  // namespace

void take_page_call(const Handlers& handlers, GtkPageWindow& window, std::shared_ptr<GtkPageWindow> caller,
                    JSCValue* message, WebKitScriptMessageReply* reply) {
    // A call counts only from a page of our own origin.
    const char* page = window.view() ? webkit_web_view_get_uri(window.view()) : nullptr;
    if (!page || !std::string_view(page).starts_with(std::string(kOrigin) + "/")) {
        webkit_script_message_reply_return_error_message(reply, "calls are accepted only from app://localhost");
        return;
    }

    std::string name;
    nlohmann::json args = nlohmann::json::object();
    if (jsc_value_is_object(message)) {
        JSCValue* cmd = jsc_value_object_get_property(message, "cmd");
        if (jsc_value_is_string(cmd)) name = string_of(cmd);  // all of it: a NUL byte is part of the name
        g_object_unref(cmd);
        JSCValue* arg = jsc_value_object_get_property(message, "args");
        args = arguments_of(arg);
        g_object_unref(arg);
    }

    JSCContext* context = jsc_value_get_context(message);
    g_object_ref(context);
    webkit_script_message_reply_ref(reply);
    // Answered exactly once, on the event loop.
    auto answered = std::make_shared<std::once_flag>();
    PageReply answer = [context, reply, answered](Result<JsonText> result) {
        std::call_once(*answered, [&] {
            auto deliver = [context, reply, result = std::move(result)]() mutable {
                answer_page(reply, context, std::move(result));
                webkit_script_message_reply_unref(reply);
                g_object_unref(context);
            };
            if (on_loop_thread())
                deliver();
            else
                post_to_loop(std::move(deliver));
        });
    };

    if (!caller) {
        answer(err("window not found"));
        return;
    }
    if (name.starts_with("shell:")) {
        const auto& granted = window.spec().permissions;
        if (!granted || !granted->contains(name)) {
            answer(err(acl_refusal_text(name)));
            return;
        }
        if (handlers.shell_operation)
            handlers.shell_operation(caller, name, std::move(args), answer);
        else
            answer(err(acl_refusal_text(name)));
        return;
    }
    if (!handlers.command || !handlers.command(caller, name, std::move(args), answer))
        answer(err("Command " + name + " not found"));
}

}  // namespace qorvel::platform::gtk
