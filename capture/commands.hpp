#pragma once
#include <memory>

#include "capture/layout_state.hpp"
#include "common/command.hpp"
#include "common/guarded.hpp"

namespace qorvel::platform {
class App;
class Window;
}  // namespace qorvel::platform

namespace qorvel::capture {

// What the layout and capture commands take besides their arguments: the layout record, the
// application and the calling window. `app` and `window` are null where the command runs without
// windows (the test runner); `layout` is null only in tests that need no layout.
struct CaptureContext {
    std::shared_ptr<Guarded<LayoutState>> layout;
    platform::App* app = nullptr;
    std::shared_ptr<platform::Window> window;
};

Result<JsonText> set_modal_open_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> set_lens_active_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> set_boxes_active_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> update_sidebar_width_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> set_ignore_cursor_events_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> toggle_scan_mode_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> capture_window_to_b64_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> capture_screen_to_b64_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> capture_screen_to_file_command(CommandArgs& args, CaptureContext& ctx);
Result<JsonText> save_image_b64_command(CommandArgs& args, CaptureContext& ctx);

// The docking follower: runs for the life of the process on a thread of its own.
void dock_follower_loop(platform::App& app, std::shared_ptr<Guarded<LayoutState>> layout);

}  // namespace qorvel::capture
