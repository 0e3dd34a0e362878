#pragma once
#include "common/command.hpp"

namespace qorvel::capture {

Result<nlohmann::json> set_modal_open_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> set_lens_active_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> set_boxes_active_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> update_sidebar_width_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> set_ignore_cursor_events_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> toggle_scan_mode_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> capture_window_to_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> capture_screen_to_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> capture_screen_to_file_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> save_image_b64_command(const CommandArgs& args, CommandContext& ctx);

// The docking follower: runs for the life of the process on a thread of its own.
void dock_follower_loop(platform::App& app, std::shared_ptr<Guarded<LayoutState>> layout);

}  // namespace qorvel::capture
