#pragma once
#include "common/command.hpp"

namespace qorvel::capture {

Result<JsonText> set_modal_open_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> set_lens_active_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> set_boxes_active_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> update_sidebar_width_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> set_ignore_cursor_events_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> toggle_scan_mode_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> capture_window_to_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> capture_screen_to_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> capture_screen_to_file_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> save_image_b64_command(const CommandArgs& args, CommandContext& ctx);

// The docking follower: runs for the life of the process on a thread of its own.
void dock_follower_loop(platform::App& app, std::shared_ptr<Guarded<LayoutState>> layout);

}  // namespace qorvel::capture
