// The layout commands: what the front end reports of its layout, and the live-mode switch.
#include <limits>

#include "capture/commands.hpp"
#include "capture/diagnostics.hpp"
#include "capture/layout_state.hpp"
#include "platform/app.hpp"

namespace qorvel::capture {
namespace {

// A poisoned (or absent) store skips the write; the command still answers null.
template <class F>
void write_layout(CaptureContext& ctx, F&& fn) {
    if (ctx.layout) ctx.layout->write(std::forward<F>(fn));
}

// Null without an application, so callers test the result before using it.
std::shared_ptr<platform::Window> find_window(CaptureContext& ctx, std::string_view label) {
    return ctx.app ? ctx.app->window(label) : nullptr;
}

}  // namespace

Result<JsonText> set_modal_open_command(CommandArgs& args, CaptureContext& ctx) {
    QV_TRY(const bool open, args.boolean("open"));
    write_layout(ctx, [open](LayoutState& s) {
        if (open) {
            if (s.open_modal_count < std::numeric_limits<uint32_t>::max()) ++s.open_modal_count;
        } else if (s.open_modal_count > 0) {
            // A close without a matching open leaves 0. Wrapping to the largest count would keep
            // the follower from letting the pointer through "main".
            --s.open_modal_count;
        }
    });
    return JsonText::null();
}

Result<JsonText> set_lens_active_command(CommandArgs& args, CaptureContext& ctx) {
    QV_TRY(const bool active, args.boolean("active"));
    write_layout(ctx, [active](LayoutState& s) {
        s.lens_active = active;
        // Printed under the lock, so that the line order follows the order of the stores.
        print_line(std::string("[Backend] Docking (lens) ") + (active ? "ON" : "OFF"));
    });
    // Done for ON and OFF alike, since the overlay should not take the pointer in either state. A
    // failing window call does not fail the command.
    if (auto overlay = find_window(ctx, "overlay")) (void)overlay->set_ignore_cursor_events(true);
    if (!active) {
        if (auto main = find_window(ctx, "main")) (void)main->set_ignore_cursor_events(false);
    }
    return JsonText::null();
}

Result<JsonText> set_boxes_active_command(CommandArgs& args, CaptureContext& ctx) {
    QV_TRY(const bool active, args.boolean("active"));
    write_layout(ctx, [active](LayoutState& s) { s.boxes_active = active; });
    return JsonText::null();
}

Result<JsonText> update_sidebar_width_command(CommandArgs& args, CaptureContext& ctx) {
    QV_TRY(const double width, args.number("width"));
    // Stored as reported; the geometry functions add the splitter and scale it when they use it.
    write_layout(ctx, [width](LayoutState& s) { s.sidebar_width = width; });
    return JsonText::null();
}

Result<JsonText> set_ignore_cursor_events_command(CommandArgs& args, CaptureContext& ctx) {
    QV_TRY(const bool ignore, args.boolean("ignore"));
    // Acts on the calling window alone and leaves the layout record untouched; without a window
    // the command still answers null.
    if (ctx.window) (void)ctx.window->set_ignore_cursor_events(ignore);
    return JsonText::null();
}

Result<JsonText> toggle_scan_mode_command(CommandArgs& args, CaptureContext& ctx) {
    QV_TRY(const bool scan_on, args.boolean("scanOn"));
    if (!ctx.window) return err("window not available");
    Status top = ctx.window->set_always_on_top(scan_on);
    // The one window call whose failure ends the command. It comes before the store, so after an
    // error scan_on keeps its earlier value and the follower goes on as before.
    if (!top.ok()) return top.take_error();
    if (scan_on)
        (void)ctx.window->set_resizable(true);
    else
        (void)ctx.window->set_ignore_cursor_events(false);
    // Stored only once the window has been switched, because the follower reads scan_on on its own
    // thread and acts on it at its next tick.
    write_layout(ctx, [scan_on](LayoutState& s) { s.scan_on = scan_on; });
    print_line(std::string("[ScanMode] scan_on=") + (scan_on ? "true" : "false"));
    return JsonText::null();
}

}  // namespace qorvel::capture
