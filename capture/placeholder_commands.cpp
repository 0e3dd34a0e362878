// Placeholder bodies: each is replaced by its real implementation.
#include "capture/commands.hpp"
#include "capture/layout_state.hpp"

namespace qorvel::capture {

// Like its neighbours, it ignores both arguments and answers an error naming the command, so a
// caller sees a failure rather than a null that would look like success. No layout field or window
// is touched.
Result<JsonText> set_modal_open_command(const CommandArgs&, CommandContext&) { return err("set_modal_open: not built yet"); }
Result<JsonText> set_lens_active_command(const CommandArgs&, CommandContext&) { return err("set_lens_active: not built yet"); }
Result<JsonText> set_boxes_active_command(const CommandArgs&, CommandContext&) { return err("set_boxes_active: not built yet"); }
Result<JsonText> update_sidebar_width_command(const CommandArgs&, CommandContext&) { return err("update_sidebar_width: not built yet"); }
Result<JsonText> set_ignore_cursor_events_command(const CommandArgs&, CommandContext&) { return err("set_ignore_cursor_events: not built yet"); }
Result<JsonText> toggle_scan_mode_command(const CommandArgs&, CommandContext&) { return err("toggle_scan_mode: not built yet"); }
Result<JsonText> capture_window_to_b64_command(const CommandArgs&, CommandContext&) { return err("capture_window_to_b64: not built yet"); }
Result<JsonText> capture_screen_to_b64_command(const CommandArgs&, CommandContext&) { return err("capture_screen_to_b64: not built yet"); }
Result<JsonText> capture_screen_to_file_command(const CommandArgs&, CommandContext&) { return err("capture_screen_to_file: not built yet"); }
Result<JsonText> save_image_b64_command(const CommandArgs&, CommandContext&) { return err("save_image_b64: not built yet"); }

// Returns at once, so a thread started on it ends without polling the layout or moving a window.
// Its signature is that of the loop in dock_follower.cpp, so one program can link only one of the
// two.
void dock_follower_loop(platform::App&, std::shared_ptr<Guarded<LayoutState>>) {}
}  // namespace qorvel::capture
