// The page window: its operations on the event loop, its mirrored state, and how it is made.
#include "platform/gtk/page_window.hpp"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
// Xlib names its status type with a macro.
#undef Status

namespace qorvel::platform::gtk {

// Takes no reference on either widget, so detach has to run when they go away. After that act and
// query find window_ null and answer with an error instead of touching a dead pointer.
void GtkPageWindow::attach(GtkWindow* window, WebKitWebView* view) {
    window_ = window;
    view_ = view;
    attached_.store(true);
}

// The mirrored geometry and visibility keep their last values here; known_geometry and is_visible
// hide them by testing attached_ first.
void GtkPageWindow::detach() {
    attached_.store(false);
    window_ = nullptr;
    view_ = nullptr;
}

void GtkPageWindow::note_geometry() {
    GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
    // A window that is not realized has no GdkWindow yet; whatever was noted before stays.
    if (!gdk) return;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    const int scale = gdk_window_get_scale_factor(gdk);
    std::lock_guard lock(geometry_mutex_);
    // GDK measures in logical units, the mirror in device pixels: at scale 2 a frame at 100,50 of
    // 800x600 is kept as 200,100 and 1600x1200. The lock is taken only after the GDK calls, so
    // readers on other threads wait just for this copy.
    geometry_ = Geometry{Position{frame.x * scale, frame.y * scale},
                         Size{uint32_t(frame.width * scale), uint32_t(frame.height * scale)}, double(scale)};
}

// Gives nothing both for a detached window and for one not yet configured. The callers then fall
// back to query, which tells the two apart on the event loop.
std::optional<GtkPageWindow::Geometry> GtkPageWindow::known_geometry() const {
    if (!attached_.load()) return std::nullopt;
    std::lock_guard lock(geometry_mutex_);
    return geometry_;
}

Status GtkPageWindow::show() {
    return act([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}
Status GtkPageWindow::hide() {
    return act([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}
Status GtkPageWindow::minimize() { return act(gtk_window_iconify); }
Status GtkPageWindow::unminimize() { return act(gtk_window_deiconify); }
Status GtkPageWindow::maximize() { return act(gtk_window_maximize); }
Status GtkPageWindow::unmaximize() { return act(gtk_window_unmaximize); }
// GTK sends the delete-event later from the loop, and a handler may still refuse it. Success here
// means the request was made, not that the window is gone.
Status GtkPageWindow::close() { return act(gtk_window_close); }
Status GtkPageWindow::focus() {
    return act([](GtkWindow* w) { gtk_window_present_with_time(w, GDK_CURRENT_TIME); });
}
Status GtkPageWindow::set_always_on_top(bool on) {
    return act([on](GtkWindow* w) { gtk_window_set_keep_above(w, on); });
}
Status GtkPageWindow::set_resizable(bool on) {
    return act([on](GtkWindow* w) { gtk_window_set_resizable(w, on); });
}
static void apply_input_shape(GtkWindow* w, bool ignore) {
    // The input shape belongs to the GdkWindow, which a window never shown does not have until it
    // is realized.
    gtk_widget_realize(GTK_WIDGET(w));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    if (!gdk) return;
    if (ignore) {
        // An empty region and a null one mean opposite things: with the empty one no point of the
        // window takes the pointer and clicks go to what lies below, while null removes the shape
        // and the whole window takes input again.
        cairo_region_t* empty = cairo_region_create();
        gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
        cairo_region_destroy(empty);
    } else {
        gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
    }
}

Status GtkPageWindow::set_ignore_cursor_events(bool ignore) {
    auto self = shared_from_this();
    return act([self, ignore](GtkWindow* w) {
        // Remembered so that note_mapped can set the shape again when the window is mapped.
        self->ignore_cursor_ = ignore;
        apply_input_shape(w, ignore);
    });
}

// A window manager puts a window it takes over into a frame of its own, and shapes that frame
// after the window's input shape only when the shape changes while it holds the window: a window
// made to ignore the pointer while hidden (the docking overlay) would otherwise be shown in a
// frame that takes every click over it. Setting the shape again once mapped tells the manager.
void GtkPageWindow::note_mapped() {
    if (window_ && ignore_cursor_) apply_input_shape(window_, true);
}

// Answers from the mirror when it can, without a trip to the loop. The fallback must use the same
// scaling as note_geometry, or the answer would jump once the first event is noted.
Result<Position> GtkPageWindow::outer_position() {
    if (auto known = known_geometry()) return known->position;
    return query<Position>([](GtkWindow* w) -> Result<Position> {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
        if (!gdk) return err("window is not realized");
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        int scale = gdk_window_get_scale_factor(gdk);
        return Position{frame.x * scale, frame.y * scale};
    });
}
Result<Size> GtkPageWindow::outer_size() {
    if (auto known = known_geometry()) return known->size;
    return query<Size>([](GtkWindow* w) -> Result<Size> {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
        if (!gdk) return err("window is not realized");
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        int scale = gdk_window_get_scale_factor(gdk);
        return Size{uint32_t(frame.width * scale), uint32_t(frame.height * scale)};
    });
}
Result<double> GtkPageWindow::scale_factor() {
    if (auto known = known_geometry()) return known->scale;
    return query<double>([](GtkWindow* w) -> Result<double> {
        // A widget reports a scale even before it is realized, so this needs no GdkWindow, unlike
        // position and size.
        return double(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
    });
}
Result<bool> GtkPageWindow::is_visible() {
    // visible_ may still hold true from before detach, so the flag has to be tested first.
    if (!attached_.load()) return err("window not found");
    return visible_.load();
}
Result<bool> GtkPageWindow::is_maximized() {
    return query<bool>([](GtkWindow* w) -> Result<bool> { return bool(gtk_window_is_maximized(w)); });
}
Result<uint64_t> GtkPageWindow::native_handle() {
    return query<uint64_t>([](GtkWindow* w) -> Result<uint64_t> {
        // Realizing gives even a hidden window its X11 id. On another backend, such as Wayland,
        // there is no such id and the call fails.
        gtk_widget_realize(GTK_WIDGET(w));
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
        if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return err("no X11 window");
        return uint64_t(gdk_x11_window_get_xid(gdk));
    });
}

Status GtkPageWindow::start_dragging() {
    return act([](GtkWindow* w) {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        // Button 1 is the left one, and x and y are root window coordinates as the call expects.
        // The move then goes on by itself: success means it was requested, not that the drag has
        // ended.
        gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
    });
}
Status GtkPageWindow::toggle_maximize() {
    return act([](GtkWindow* w) {
        if (gtk_window_is_maximized(w))
            gtk_window_unmaximize(w);
        else
            gtk_window_maximize(w);
    });
}

// The object must be owned by a shared_ptr, and self keeps it alive until the operation has run.
// window_ is tested on the loop, not by the caller, because the window may be detached while the
// call waits its turn.
Status GtkPageWindow::act(std::function<void(GtkWindow*)> op) {
    auto self = shared_from_this();
    return on_loop<Status>([self, op = std::move(op)]() -> Status {
        if (!self->window_) return err("window not found");
        op(self->window_);
        return {};
    });
}

GtkWidget* new_toplevel(const WindowSpec& spec, const std::vector<uint8_t>& icon_rgba, int icon_size) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk = GTK_WINDOW(widget);
    gtk_window_set_title(gtk, spec.title.c_str());
    gtk_window_set_default_size(gtk, int(spec.width), int(spec.height));
    gtk_window_set_decorated(gtk, spec.decorations);
    gtk_window_set_resizable(gtk, spec.resizable);
    gtk_window_set_keep_above(gtk, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(gtk, spec.skip_taskbar);
    gtk_window_set_role(gtk, spec.label.c_str());
    if (spec.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(widget);
        // The visual must be set before the widget is realized. A screen without an RGBA visual
        // gives null, and the window keeps its default one.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(widget, rgba);
        gtk_widget_set_app_paintable(widget, TRUE);
    }
    // A buffer of the wrong size is skipped and the window gets no icon: 32x32 needs exactly 32 *
    // 32 * 4 = 4096 bytes.
    if (!icon_rgba.empty() && icon_rgba.size() == size_t(icon_size) * size_t(icon_size) * 4) {
        // The pixbuf points into icon_rgba without copying it, and the window keeps its own
        // reference after the unref below. The vector must therefore stay alive and unchanged as
        // long as the icon is in use.
        GdkPixbuf* icon = gdk_pixbuf_new_from_data(icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon_size,
                                                   icon_size, icon_size * 4, nullptr, nullptr);
        gtk_window_set_icon(gtk, icon);
        g_object_unref(icon);
    }
    return widget;
}

// Each connection owns a heap copy of the shared_ptr, deleted when the signal is disconnected or
// the widget is destroyed, so the handlers never outlive their window object. Only changes are
// reported: connect before the window is first shown, or visible_ stays false.
void mirror_window_state(GtkWidget* widget, const std::shared_ptr<GtkPageWindow>& window) {
    g_signal_connect_data(
        widget, "notify::visible", G_CALLBACK(+[](GtkWidget* w, GParamSpec*, gpointer data) {
            (*static_cast<std::shared_ptr<GtkPageWindow>*>(data))->note_visible(gtk_widget_get_visible(w));
        }),
        new std::shared_ptr<GtkPageWindow>(window),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<GtkPageWindow>*>(data); }, GConnectFlags(0));
    auto geometry_changed = +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<GtkPageWindow>*>(data))->note_geometry();
        return FALSE;  // GTK goes on with the event as usual
    };
    for (const char* signal : {"configure-event", "map-event"})
        g_signal_connect_data(widget, signal, G_CALLBACK(geometry_changed), new std::shared_ptr<GtkPageWindow>(window),
                              [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<GtkPageWindow>*>(data); },
                              GConnectFlags(0));
    g_signal_connect_data(
        widget, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
            (*static_cast<std::shared_ptr<GtkPageWindow>*>(data))->note_mapped();
            return FALSE;
        }),
        new std::shared_ptr<GtkPageWindow>(window),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<GtkPageWindow>*>(data); }, GConnectFlags(0));
    // The noted geometry is already multiplied by the scale, so a new scale makes position and
    // size stale as well.
    g_signal_connect_data(
        widget, "notify::scale-factor", G_CALLBACK(+[](GtkWidget*, GParamSpec*, gpointer data) {
            (*static_cast<std::shared_ptr<GtkPageWindow>*>(data))->note_geometry();
        }),
        new std::shared_ptr<GtkPageWindow>(window),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<GtkPageWindow>*>(data); }, GConnectFlags(0));
}

void preset_window_manager_state(GtkWidget* widget, const WindowSpec& spec) {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    // The property is written on the X11 window itself, so the widget must be realized before this
    // call; otherwise nothing is set.
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return;
    GdkDisplay* display = gdk_window_get_display(gdk);
    std::vector<Atom> states;
    if (spec.always_on_top) states.push_back(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_ABOVE"));
    if (spec.skip_taskbar)
        states.push_back(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_SKIP_TASKBAR"));
    if (states.empty()) return;
    // Xlib takes format 32 data as an array of longs, which is what Atom is, and counts items
    // rather than bytes: both states give 2. Replace mode drops any states written earlier.
    XChangeProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
}

}  // namespace qorvel::platform::gtk
