#include "shell/command_table.hpp"

#include "capture/commands.hpp"
#include "cloud/commands.hpp"
#include "shell/window_action.hpp"
#include "tools/commands.hpp"
#include "translate/commands.hpp"

namespace qorvel::shell {

namespace {

using K = CommandKind;

constexpr CommandSpec kCommands[] = {
    {"set_user_jwt", K::Sync, &cloud::set_user_jwt_command},
    {"set_user_lang", K::Sync, &cloud::set_user_lang_command},
    {"window_action", K::Sync, &window_action_command},
    {"set_modal_open", K::Sync, &capture::set_modal_open_command},
    {"set_lens_active", K::Sync, &capture::set_lens_active_command},
    {"set_boxes_active", K::Sync, &capture::set_boxes_active_command},
    {"update_sidebar_width", K::Sync, &capture::update_sidebar_width_command},
    {"set_ignore_cursor_events", K::Sync, &capture::set_ignore_cursor_events_command},
    {"translate_image_b64", K::Async, &translate::translate_image_b64_command},
    {"detect_boxes_only", K::Async, &translate::detect_boxes_only_command},
    {"pdf_text_translate", K::Async, &translate::pdf_text_translate_command},
    {"translate_image_regions", K::Async, &translate::translate_image_regions_command},
    {"search_image_b64", K::Async, &tools::search_image_b64_command},
    {"similar_image_via_lens", K::Async, &tools::similar_image_via_lens_command},
    {"reason_image_b64", K::Async, &tools::reason_image_b64_command},
    {"suggest_tool", K::Async, &tools::suggest_tool_command},
    {"translate_text", K::Async, &tools::translate_text_command},
    {"generate_chat", K::Async, &tools::generate_chat_command},
    {"toggle_scan_mode", K::Async, &capture::toggle_scan_mode_command},
    {"capture_window_to_b64", K::Async, &capture::capture_window_to_b64_command},
    {"capture_screen_to_b64", K::Async, &capture::capture_screen_to_b64_command},
    {"capture_screen_to_file", K::Async, &capture::capture_screen_to_file_command},
    {"save_image_b64", K::Async, &capture::save_image_b64_command},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::string_view name) {
    if (name.size() < 12 || name.size() > 24) return nullptr;
    for (const auto& spec : kCommands)
        if (spec.name == name) return &spec;
    return nullptr;
}

}  // namespace qorvel::shell
