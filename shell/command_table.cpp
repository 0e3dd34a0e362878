/*
 * Maps a command name to a plain function that the dispatcher can call. Four templates take a body
 * as a template argument and wrap it in the one signature the table stores, so subsystems with
 * different parameters share one constant array. dispatch_command looks a name up here, and
 * run_command then reads the kind to choose the thread and calls the wrapped body with the call's
 * context.
 */
#include "shell/command_table.hpp"

#include "capture/commands.hpp"
#include "cloud/commands.hpp"
#include "shell/window_action.hpp"
#include "tools/commands.hpp"
#include "translate/commands.hpp"

namespace qorvel::shell {

namespace {

using K = CommandKind;

// The binders: each hands a body its own subsystem's part of the call's context.

template <Result<JsonText> (*Body)(CommandArgs&, capture::CaptureContext&)>
Result<JsonText> with_capture(CommandArgs& args, CommandContext& ctx) {
    // Lives only for this call, so a body must not keep a reference to it after returning.
    capture::CaptureContext capture{ctx.layout, ctx.app, ctx.window};
    return Body(args, capture);
}

template <Result<JsonText> (*Body)(CommandArgs&, cloud::Session&)>
Result<JsonText> with_session(CommandArgs& args, CommandContext& ctx) {
    // A null session becomes an ordinary error answer here, so bodies can take a reference and
    // need no check of their own.
    if (!ctx.session) return err("the cloud session is not available");
    return Body(args, *ctx.session);
}

template <Result<JsonText> (*Body)(CommandArgs&, platform::Window*)>
Result<JsonText> with_window(CommandArgs& args, CommandContext& ctx) {
    // The pointer may be null; ctx keeps its ownership of the window until the body returns.
    return Body(args, ctx.window.get());
}

template <Result<JsonText> (*Body)(CommandArgs&)>
Result<JsonText> alone(CommandArgs& args, CommandContext&) {
    return Body(args);
}

// A body with a result to deliver must be Async: for a Sync entry run_command drops the success
// value and replies null. Sync bodies also hold up the dispatching thread until they return.
constexpr CommandSpec kCommands[] = {
    {"set_user_jwt", K::Sync, with_session<&cloud::set_user_jwt_command>},
    {"set_user_lang", K::Sync, with_session<&cloud::set_user_lang_command>},
    {"window_action", K::Sync, with_window<&window_action_command>},
    {"set_modal_open", K::Sync, with_capture<&capture::set_modal_open_command>},
    {"set_lens_active", K::Sync, with_capture<&capture::set_lens_active_command>},
    {"set_boxes_active", K::Sync, with_capture<&capture::set_boxes_active_command>},
    {"update_sidebar_width", K::Sync, with_capture<&capture::update_sidebar_width_command>},
    {"set_ignore_cursor_events", K::Sync, with_capture<&capture::set_ignore_cursor_events_command>},
    {"translate_image_b64", K::Async, with_session<&translate::translate_image_b64_command>},
    {"detect_boxes_only", K::Async, with_session<&translate::detect_boxes_only_command>},
    {"pdf_text_translate", K::Async, with_session<&translate::pdf_text_translate_command>},
    {"translate_image_regions", K::Async, with_session<&translate::translate_image_regions_command>},
    {"search_image_b64", K::Async, with_session<&tools::search_image_b64_command>},
    {"similar_image_via_lens", K::Async, with_session<&tools::similar_image_via_lens_command>},
    {"reason_image_b64", K::Async, with_session<&tools::reason_image_b64_command>},
    {"suggest_tool", K::Async, with_session<&tools::suggest_tool_command>},
    {"translate_text", K::Async, with_session<&tools::translate_text_command>},
    {"generate_chat", K::Async, alone<&tools::generate_chat_command>},
    {"toggle_scan_mode", K::Async, with_capture<&capture::toggle_scan_mode_command>},
    {"capture_window_to_b64", K::Async, with_capture<&capture::capture_window_to_b64_command>},
    {"capture_screen_to_b64", K::Async, with_capture<&capture::capture_screen_to_b64_command>},
    {"capture_screen_to_file", K::Async, with_capture<&capture::capture_screen_to_file_command>},
    {"save_image_b64", K::Async, with_capture<&capture::save_image_b64_command>},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::string_view name) {
    // The bounds are the shortest and longest names in the table: "suggest_tool" has 12
    // characters, "set_ignore_cursor_events" 24. Adding a name outside them means widening the
    // range, or the command is listed but never found.
    if (name.size() < 12 || name.size() > 24) return nullptr;
    for (const auto& spec : kCommands)
        if (spec.name == name) return &spec;
    return nullptr;
}

}  // namespace qorvel::shell
