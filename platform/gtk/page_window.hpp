#pragma once
// One top-level GTK window showing one web view, behind the toolkit-free Window interface. Its
// operations may come from any thread and run on the event loop; what the docking follower asks
// every tick (visibility, outer geometry) is mirrored from the loop's events instead.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gtk/desktop.hpp"
#include "platform/gtk/event_loop.hpp"

namespace qorvel::platform::gtk {

class GtkPageWindow final : public PageWindow, public std::enable_shared_from_this<GtkPageWindow> {
public:
    explicit GtkPageWindow(WindowSpec spec) : spec_(std::move(spec)) {}

    const std::string& label() const override { return spec_.label; }
    const WindowSpec& spec() const { return spec_; }

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* view() const { return view_; }
    bool alive() const { return window_ != nullptr; }

    void attach(GtkWindow* window, WebKitWebView* view);
    void detach();
    // Kept up to date on the event loop, so that asking for it costs no trip there (the docking
    // follower asks every tick).
    void note_visible(bool visible) { visible_.store(visible); }
    // The same for the outer geometry, on the event loop after each configure, map and scale
    // change of the window.
    void note_geometry();
    // Once mapped, the window takes its pointer-ignoring shape again (see set_ignore_cursor_events).
    void note_mapped();

    Status show() override;
    Status hide() override;
    Status minimize() override;
    Status unminimize() override;
    Status maximize() override;
    Status unmaximize() override;
    Status close() override;
    Status focus() override;
    Status set_always_on_top(bool on) override;
    Status set_resizable(bool on) override;
    Status set_ignore_cursor_events(bool ignore) override;

    Result<Position> outer_position() override;
    Result<Size> outer_size() override;
    Result<double> scale_factor() override;
    Result<bool> is_visible() override;
    Result<bool> is_maximized() override;
    Result<uint64_t> native_handle() override;

    Status start_dragging() override;
    Status toggle_maximize() override;

private:
    // Window operations run on the event loop; the caller waits so failures come back in order.
    Status act(std::function<void(GtkWindow*)> op);
    template <class T>
    Result<T> query(std::function<Result<T>(GtkWindow*)> op) {
        auto self = shared_from_this();
        return on_loop<Result<T>>([self, op = std::move(op)]() -> Result<T> {
            if (!self->window_) return err("window not found");
            return op(self->window_);
        });
    }

    WindowSpec spec_;
    GtkWindow* window_ = nullptr;  // touched on the event loop only
    WebKitWebView* view_ = nullptr;
    std::atomic<bool> attached_{false};
    std::atomic<bool> visible_{false};
    bool ignore_cursor_ = false;  // touched on the event loop only

    struct Geometry {
        Position position;
        Size size;
        double scale = 1.0;
    };
    std::optional<Geometry> known_geometry() const;
    mutable std::mutex geometry_mutex_;
    std::optional<Geometry> geometry_;  // none until the window is first configured
};

// A new top-level window as its WindowSpec describes it (title, size, decorations, stacking, taskbar,
// see-through), with the icon when one of icon_size x icon_size RGBA is given.
GtkWidget* new_toplevel(const WindowSpec& spec, const std::vector<uint8_t>& icon_rgba, int icon_size);

// Keeps the window's mirrored visibility and geometry up to date from the widget's events.
void mirror_window_state(GtkWidget* widget, const std::shared_ptr<GtkPageWindow>& window);

// A hidden window may first be mapped by our own X11 code rather than by GTK, which writes the
// window-manager state only when it maps a window itself: so the state that must hold from the
// first map (above others, out of the taskbar) is written on the unmapped window now.
void preset_window_manager_state(GtkWidget* widget, const WindowSpec& spec);

}  // namespace qorvel::platform::gtk
