/*
 * Supplies the fixed parts of the application's setup and joins them with the run-time settings.
 * build_app_context is the point where they meet: it describes the two windows, gives both the
 * same permission set, draws the icon and fills in the update feed and page settings. The scheme
 * list and the permission set are built on first use and then stay unchanged for the life of the
 * program, so references to them remain valid.
 */
#include "shell/app/configuration.hpp"

#include <cmath>

#include "common/settings.hpp"

namespace qorvel::shell {

namespace {

// Grouped as the pages see them; everything not listed is refused.
constexpr std::string_view kGranted[] = {
    // application information (8)
    "app.name", "app.version", "app.identifier", "app.bundle_type", "app.shell_version",
    "app.supports_multiple_windows", "app.register_listener", "app.remove_listener",
    // events (4)
    "event.listen", "event.unlisten", "event.emit", "event.emit_to",
    // window queries (28)
    "window.get_all_windows", "window.inner_position", "window.outer_position", "window.inner_size",
    "window.outer_size", "window.scale_factor", "window.title", "window.theme", "window.is_fullscreen",
    "window.is_minimized", "window.is_maximized", "window.is_focused", "window.is_decorated",
    "window.is_resizable", "window.is_maximizable", "window.is_minimizable", "window.is_closable",
    "window.is_visible", "window.is_enabled", "window.is_always_on_top", "window.available_monitors",
    "window.primary_monitor", "window.current_monitor", "window.monitor_from_point", "window.cursor_position",
    "window.activity_name", "window.scene_identifier", "window.toggle_maximize",
    // window actions (4)
    "window.close", "window.minimize", "window.maximize", "window.start_dragging",
    // web view queries (4)
    "webview.get_all_webviews", "webview.position", "webview.size", "webview.toggle_devtools",
    // menus (22)
    "menu.new", "menu.append", "menu.prepend", "menu.insert", "menu.remove", "menu.remove_at", "menu.items",
    "menu.get", "menu.popup", "menu.create_default", "menu.set_as_app_menu", "menu.set_as_window_menu",
    "menu.text", "menu.set_text", "menu.is_enabled", "menu.set_enabled", "menu.set_accelerator",
    "menu.set_as_windows_menu", "menu.set_as_help_menu", "menu.is_checked", "menu.set_checked", "menu.set_icon",
    // tray (12)
    "tray.new", "tray.get_by_id", "tray.remove_by_id", "tray.set_icon", "tray.set_menu", "tray.set_tooltip",
    "tray.set_title", "tray.set_visible", "tray.set_temp_dir_path", "tray.set_icon_as_template",
    "tray.set_icon_with_as_template", "tray.set_show_menu_on_left_click",
    // images (5)
    "image.new", "image.from_bytes", "image.from_path", "image.rgba", "image.size",
    // paths (8)
    "path.resolve_directory", "path.resolve", "path.normalize", "path.join", "path.dirname", "path.extname",
    "path.basename", "path.is_absolute",
    // resources (1)
    "resources.close",
    // URL opener (2)
    "opener.open_url", "opener.reveal_item_in_dir",
    // process (2)
    "process.exit", "process.restart",
    // updater (4)
    "updater.check", "updater.download", "updater.install", "updater.download_and_install",
};
// Ties the list to its documented size: adding or removing a name stops the build until this
// number is changed too. The counts in the group comments are not checked and need the same edit
// by hand.
static_assert(std::size(kGranted) == 104);

}  // namespace

const std::vector<std::string>& url_schemes() {
    static const std::vector<std::string> schemes{"qorvel"};
    return schemes;
}

const std::set<std::string>& permission_set() {
    static const std::set<std::string> granted = [] {
        std::set<std::string> out;
        // Names are stored with the prefix pages use, so "app.name" is looked up as
        // "shell:app.name". Being granted does not mean being implemented: a name without a
        // handler in the shell operations is answered with a failure.
        for (auto name : kGranted) out.insert("shell:" + std::string(name));
        return out;
    }();
    return granted;
}

std::vector<uint8_t> default_icon_rgba() {
    // A rounded cyan tile with a dark "Q" ring: drawn here, so no image file travels with the build.
    constexpr int n = 32;
    std::vector<uint8_t> rgba(n * n * 4, 0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Offsets run from the middle of the pixel to the middle of the image, which lies
            // between pixels 15 and 16. For x = 15 this gives -0.5 and for x = 16 it gives 0.5, so
            // the shape is symmetric.
            double cx = x + 0.5 - n / 2.0, cy = y + 0.5 - n / 2.0;
            double r = std::sqrt(cx * cx + cy * cy);
            uint8_t* p = &rgba[(y * n + x) * 4];
            // Keeps pixels 2 to 29 on each axis, since x = 2 gives -13.5 and x = 1 gives -14.5.
            // The two-pixel border stays transparent from the zero fill.
            bool tile = std::abs(cx) < 14 && std::abs(cy) < 14;
            bool ring = r > 6.5 && r < 10.0;
            // A diagonal stroke up to three pixels wide from (18, 18) to (24, 24). It starts
            // inside the ring at r of about 3.5 and ends outside it at about 12, crossing the ring
            // to make the tail of the letter.
            bool tail = x >= 18 && x <= 24 && y >= 18 && y <= 24 && std::abs((x - 18) - (y - 18)) <= 1;
            if (!tile) continue;
            if (ring || tail) {
                p[0] = 16, p[1] = 24, p[2] = 32, p[3] = 255;
            } else {
                p[0] = 0, p[1] = 212, p[2] = 255, p[3] = 255;
            }
        }
    }
    return rgba;
}

AppContext build_app_context(const PreparedAssets& assets) {
    // One copy of the set is shared by both windows; it is const, so neither window can widen the
    // other's rights through it.
    auto granted = std::make_shared<const std::set<std::string>>(permission_set());

    platform::gtk::WindowSpec main;
    main.label = "main";
    main.title = "Qorvel — 만화 번역 뷰어";
    main.width = 1280;
    main.height = 800;
    main.visible = true;
    main.always_on_top = false;
    main.skip_taskbar = false;
    main.permissions = granted;

    platform::gtk::WindowSpec overlay;
    overlay.label = "overlay";
    overlay.title = "Qorvel Docking Overlay";
    overlay.width = 800;
    overlay.height = 600;
    overlay.visible = false;
    overlay.always_on_top = true;
    overlay.skip_taskbar = true;
    overlay.permissions = granted;

    AppContext context;
    context.desktop.identifier = std::string(kIdentifier);
    context.desktop.windows = {main, overlay};
    context.desktop.icon_rgba = default_icon_rgba();
    // Must equal the side length n in default_icon_rgba, because the pixel vector carries no
    // dimensions of its own.
    context.desktop.icon_size = 32;
    // Only the pointer is copied, so the table must outlive the context.
    context.assets = assets.table;
    // The feed path starts with a slash and is appended as it stands, so the host setting should
    // not end with one.
    context.update_feed_url = settings().update_host + std::string(kUpdateFeedPath);
    context.update_pubkey = settings().update_pubkey;
    context.desktop.page_settings = page_settings(settings()).dump();
    return context;
}

}  // namespace qorvel::shell
