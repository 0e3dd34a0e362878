#include "platform/gtk/desktop.hpp"
#include "platform/gtk/context_menu.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xatom.h>
// Xlib names its status type with a macro.
#undef Status

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "common/text.hpp"

namespace qorvel::platform::gtk {

namespace {

// The thread that runs the event loop, from the moment run() starts building the windows. Owning
// the GLib context is not the test: before the loop runs nobody owns it, and any thread could take
// it and run toolkit code beside the main thread.
std::atomic<std::thread::id> loop_thread{};

bool on_loop_thread() { return loop_thread.load() == std::this_thread::get_id(); }

// Queues fn for the event loop and does not wait; it runs there once the loop turns, never on the
// calling thread (work queued before the loop starts waits for it).
void post_to_loop(std::function<void()> fn) {
    auto* boxed = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs fn on the event loop and waits for its result.
template <class T>
T on_loop(std::function<T()> fn) {
    if (on_loop_thread()) return fn();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post_to_loop([promise, fn = std::move(fn)] { promise->set_value(fn()); });
    return future.get();
}

class GtkPageWindow final : public PageWindow, public std::enable_shared_from_this<GtkPageWindow> {
public:
    explicit GtkPageWindow(WindowSpec spec) : spec_(std::move(spec)) {}

    const std::string& label() const override { return spec_.label; }
    const WindowSpec& spec() const { return spec_; }

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* view() const { return view_; }
    bool alive() const { return window_ != nullptr; }

    void attach(GtkWindow* window, WebKitWebView* view) {
        window_ = window;
        view_ = view;
        attached_.store(true);
    }
    void detach() {
        attached_.store(false);
        window_ = nullptr;
        view_ = nullptr;
    }
    // Kept up to date on the event loop, so that asking for it costs no trip there (the docking
    // follower asks every tick).
    void note_visible(bool visible) { visible_.store(visible); }
    // The same for the outer geometry, on the event loop after each configure, map and scale
    // change of the window.
    void note_geometry() {
        GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
        if (!gdk) return;
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        const int scale = gdk_window_get_scale_factor(gdk);
        std::lock_guard lock(geometry_mutex_);
        geometry_ = Geometry{Position{frame.x * scale, frame.y * scale},
                             Size{uint32_t(frame.width * scale), uint32_t(frame.height * scale)}, double(scale)};
    }

    Status show() override {
        return act([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
    }
    Status hide() override {
        return act([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
    }
    Status minimize() override { return act(gtk_window_iconify); }
    Status unminimize() override { return act(gtk_window_deiconify); }
    Status maximize() override { return act(gtk_window_maximize); }
    Status unmaximize() override { return act(gtk_window_unmaximize); }
    Status close() override { return act(gtk_window_close); }
    Status focus() override {
        return act([](GtkWindow* w) { gtk_window_present_with_time(w, GDK_CURRENT_TIME); });
    }
    Status set_always_on_top(bool on) override {
        return act([on](GtkWindow* w) { gtk_window_set_keep_above(w, on); });
    }
    Status set_resizable(bool on) override {
        return act([on](GtkWindow* w) { gtk_window_set_resizable(w, on); });
    }
    Status set_ignore_cursor_events(bool ignore) override {
        return act([ignore](GtkWindow* w) {
            gtk_widget_realize(GTK_WIDGET(w));
            GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
            if (!gdk) return;
            if (ignore) {
                cairo_region_t* empty = cairo_region_create();
                gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
                cairo_region_destroy(empty);
            } else {
                gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
            }
        });
    }

    Result<Position> outer_position() override {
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
    Result<Size> outer_size() override {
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
    Result<double> scale_factor() override {
        if (auto known = known_geometry()) return known->scale;
        return query<double>([](GtkWindow* w) -> Result<double> {
            return double(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
        });
    }
    Result<bool> is_visible() override {
        if (!attached_.load()) return err("window not found");
        return visible_.load();
    }
    Result<bool> is_maximized() override {
        return query<bool>([](GtkWindow* w) -> Result<bool> { return bool(gtk_window_is_maximized(w)); });
    }
    Result<uint64_t> native_handle() override {
        return query<uint64_t>([](GtkWindow* w) -> Result<uint64_t> {
            gtk_widget_realize(GTK_WIDGET(w));
            GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
            if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return err("no X11 window");
            return uint64_t(gdk_x11_window_get_xid(gdk));
        });
    }

    Status start_dragging() override {
        return act([](GtkWindow* w) {
            GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
            GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
            int x = 0, y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
        });
    }
    Status toggle_maximize() override {
        return act([](GtkWindow* w) {
            if (gtk_window_is_maximized(w))
                gtk_window_unmaximize(w);
            else
                gtk_window_maximize(w);
        });
    }

private:
    // Window operations run on the event loop; the caller waits so failures come back in order.
    Status act(std::function<void(GtkWindow*)> op) {
        auto self = shared_from_this();
        return on_loop<Status>([self, op = std::move(op)]() -> Status {
            if (!self->window_) return err("window not found");
            op(self->window_);
            return {};
        });
    }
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

    struct Geometry {
        Position position;
        Size size;
        double scale = 1.0;
    };
    std::optional<Geometry> known_geometry() const {
        if (!attached_.load()) return std::nullopt;
        std::lock_guard lock(geometry_mutex_);
        return geometry_;
    }
    mutable std::mutex geometry_mutex_;
    std::optional<Geometry> geometry_;  // none until the window is first configured
};

// The answer to one page call: the pair [succeeded, text], where text is the JSON of the value or
// the error text. The page script turns it into a resolution or a rejection; both texts travel
// whole, NUL bytes included.
void answer_page(WebKitScriptMessageReply* reply, JSCContext* context, Result<JsonText> result) {
    // The engine turns text that is not UTF-8 into an empty string; an error text may carry such
    // bytes (a file name, a folder from the environment).
    const std::string& raw = result.ok() ? result->text : result.error();
    std::string mended;
    if (!valid_utf8(raw)) mended = well_formed_utf8(raw);
    const std::string& text = mended.empty() ? raw : mended;
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GPtrArray* pair = g_ptr_array_new_with_free_func(g_object_unref);
    g_ptr_array_add(pair, jsc_value_new_boolean(context, result.ok()));
    g_ptr_array_add(pair, jsc_value_new_string_from_bytes(context, bytes));
    g_bytes_unref(bytes);
    JSCValue* value = jsc_value_new_array_from_garray(context, pair);
    g_ptr_array_unref(pair);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

class DesktopApp final : public App {
public:
    DesktopApp(DesktopConfig config, Handlers handlers)
        : config_(std::move(config)), handlers_(std::move(handlers)) {}

    std::shared_ptr<Window> window(std::string_view label) override { return page_window(label); }

    std::shared_ptr<GtkPageWindow> page_window(std::string_view label) {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(std::string(label));
        if (it == windows_.end() || !it->second.alive) return nullptr;
        return it->second.window;
    }

    void exit(int status) override {
        {
            std::lock_guard lock(mutex_);
            if (exiting_) return;
            exiting_ = true;
            status_ = status;
        }
        post_to_loop([] { gtk_main_quit(); });
    }

    void emit(std::string_view event, const nlohmann::json& payload) override {
        std::string script = "window.__QORVEL__&&window.__QORVEL__.dispatch(" + JsonText::string(event).text + "," +
                             JsonText::of(payload).text + ");";
        // In order with the caller's window operations when it is on the loop already.
        run_on_loop([this, script = std::move(script)] {
            std::vector<std::shared_ptr<GtkPageWindow>> all;
            {
                std::lock_guard lock(mutex_);
                for (auto& [label, entry] : windows_)
                    if (entry.alive) all.push_back(entry.window);
            }
            for (auto& w : all)
                if (w->view())
                    webkit_web_view_evaluate_javascript(w->view(), script.c_str(), gssize(script.size()), nullptr,
                                                        nullptr, nullptr, nullptr, nullptr);
        });
    }

    int run();

private:
    struct Entry {
        std::shared_ptr<GtkPageWindow> window;
        bool alive = false;
    };

    void build_context();
    void create_window(const WindowSpec& spec);
    void on_message(GtkPageWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);
    void serve(WebKitURISchemeRequest* request);
    WebKitWebView* new_view(GtkPageWindow& window);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
    static void on_destroy(GtkWidget*, gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);

    DesktopConfig config_;
    Handlers handlers_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* first_view_ = nullptr;
    bool automation_ = false;

    std::mutex mutex_;
    std::map<std::string, Entry> windows_;
    bool exiting_ = false;
    int status_ = 0;
};

// A hidden window may first be mapped by our own X11 code rather than by GTK, which writes the
// window-manager state only when it maps a window itself: so the state that must hold from the
// first map (above others, out of the taskbar) is written on the unmapped window now.
void preset_window_manager_state(GtkWidget* widget, const WindowSpec& spec) {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return;
    GdkDisplay* display = gdk_window_get_display(gdk);
    std::vector<Atom> states;
    if (spec.always_on_top) states.push_back(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_ABOVE"));
    if (spec.skip_taskbar)
        states.push_back(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_SKIP_TASKBAR"));
    if (states.empty()) return;
    XChangeProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
}

struct WindowBinding {
    DesktopApp* app;
    std::shared_ptr<GtkPageWindow> window;
};

// Only pages of our own origin (and the blank documents and blobs they make) may be shown.
bool allowed_address(std::string_view uri) {
    auto under = [&](std::string_view prefix) {
        return uri.starts_with(prefix) && (uri.size() == prefix.size() || uri[prefix.size()] == '/');
    };
    return under(kOrigin) || under("blob:app://localhost") || uri == "about:blank" || uri == "about:srcdoc";
}

gboolean DesktopApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        if (!uri || !allowed_address(uri)) {
            g_printerr("[Shell] refused navigation to %s\n", uri ? uri : "(none)");
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// A string value's UTF-8 bytes, whole (NUL bytes included).
std::string string_of(JSCValue* value) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    std::string out(data ? data : "", data ? size : 0);
    if (bytes) g_bytes_unref(bytes);
    return out;
}

// A value as JSON.stringify would give it, read back; nullopt where it gives nothing (undefined).
std::optional<nlohmann::json> json_of(JSCValue* value) {
    char* text = jsc_value_to_json(value, 0);
    if (!text) return std::nullopt;
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// The call's arguments. The strings of an arguments object (an image's Base64 may be many
// megabytes) are copied straight out of the engine; everything else goes through JSON.
nlohmann::json arguments_of(JSCValue* arg) {
    if (jsc_value_is_undefined(arg) || jsc_value_is_null(arg)) return nlohmann::json::object();
    if (!jsc_value_is_object(arg) || jsc_value_is_array(arg)) return json_of(arg).value_or(nlohmann::json::object());
    nlohmann::json out = nlohmann::json::object();
    gchar** names = jsc_value_object_enumerate_properties(arg);
    for (gchar** name = names; name && *name; ++name) {
        JSCValue* value = jsc_value_object_get_property(arg, *name);
        if (jsc_value_is_string(value)) {
            out[*name] = string_of(value);
        } else if (auto json = json_of(value)) {
            out[*name] = std::move(*json);
        }
        g_object_unref(value);
    }
    g_strfreev(names);
    return out;
}

gboolean DesktopApp::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                       WebKitScriptMessageReply* reply, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    binding->app->on_message(*binding->window, message, reply);
    return TRUE;
}

void DesktopApp::on_message(GtkPageWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
    // A call counts only from a page of our own origin.
    const char* page = window.view() ? webkit_web_view_get_uri(window.view()) : nullptr;
    if (!page || !std::string_view(page).starts_with(std::string(kOrigin) + "/")) {
        webkit_script_message_reply_return_error_message(reply, "calls are accepted only from app://localhost");
        return;
    }

    std::string name;
    nlohmann::json args = nlohmann::json::object();
    if (jsc_value_is_object(message)) {
        JSCValue* cmd = jsc_value_object_get_property(message, "cmd");
        if (jsc_value_is_string(cmd)) name = string_of(cmd);  // all of it: a NUL byte is part of the name
        g_object_unref(cmd);
        JSCValue* arg = jsc_value_object_get_property(message, "args");
        args = arguments_of(arg);
        g_object_unref(arg);
    }

    JSCContext* context = jsc_value_get_context(message);
    g_object_ref(context);
    webkit_script_message_reply_ref(reply);
    // Answered exactly once, on the event loop.
    auto answered = std::make_shared<std::once_flag>();
    PageReply answer = [context, reply, answered](Result<JsonText> result) {
        std::call_once(*answered, [&] {
            auto deliver = [context, reply, result = std::move(result)]() mutable {
                answer_page(reply, context, std::move(result));
                webkit_script_message_reply_unref(reply);
                g_object_unref(context);
            };
            if (on_loop_thread())
                deliver();
            else
                post_to_loop(std::move(deliver));
        });
    };

    auto self = page_window(window.label());
    if (!self) {
        answer(err("window not found"));
        return;
    }
    if (name.starts_with("shell:")) {
        const auto& granted = window.spec().permissions;
        if (!granted || !granted->contains(name)) {
            answer(err(acl_refusal_text(name)));
            return;
        }
        if (handlers_.shell_operation)
            handlers_.shell_operation(self, name, std::move(args), answer);
        else
            answer(err(acl_refusal_text(name)));
        return;
    }
    if (!handlers_.command || !handlers_.command(self, name, std::move(args), answer))
        answer(err("Command " + name + " not found"));
}

void DesktopApp::serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string_view address = uri ? uri : "";
    std::optional<Asset> asset;
    if (address.starts_with(std::string(kOrigin) + "/") && handlers_.asset)
        asset = handlers_.asset(path && *path ? path : "/");
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri ? uri : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* body = new std::string(std::move(asset->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kOrigin).c_str());
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void DesktopApp::build_context() {
    const char* data_home = g_get_user_data_dir();
    const char* cache_home = g_get_user_cache_dir();
    std::string name = config_.identifier.empty() ? "qorvel" : config_.identifier;
    gchar* data_dir = g_build_filename(data_home, name.c_str(), "webview", nullptr);
    gchar* cache_dir = g_build_filename(cache_home, name.c_str(), "webview", nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                     "base-cache-directory", cache_dir, nullptr);
    g_free(data_dir);
    g_free(cache_dir);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    webkit_web_context_register_uri_scheme(
        context_, std::string(kScheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer self) { static_cast<DesktopApp*>(self)->serve(request); }, this,
        nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kScheme).c_str());

    // Automation only for a session that WebKitWebDriver started: it launches us with the
    // inspector server address and the --automation flag.
    if (automation_) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                             WebKitApplicationInfo* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, "Qorvel");
                             webkit_automation_session_set_application_info(session, info);
                             webkit_application_info_unref(info);
                             g_signal_connect(session, "create-web-view",
                                              G_CALLBACK(+[](WebKitAutomationSession*, gpointer app) -> WebKitWebView* {
                                                  auto* desktop = static_cast<DesktopApp*>(app);
                                                  auto main = desktop->page_window("main");
                                                  return main ? main->view() : nullptr;
                                              }),
                                              self);
                         }),
                         this);
    }
}

WebKitWebView* DesktopApp::new_view(GtkPageWindow& window) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = page_script(window.label(), config_.page_settings) + config_.extra_page_script;
    const char* allow[] = {"app://localhost/*", nullptr};
    WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    auto* binding = new WindowBinding{this, page_window(window.label())};
    g_signal_connect_data(content, "script-message-with-reply-received::qorvel", G_CALLBACK(on_script_message),
                          binding, [](gpointer data, GClosure*) { delete static_cast<WindowBinding*>(data); },
                          GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "qorvel", nullptr);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);

    // Later views share the first one's web process (about 160 MB less memory for the two
    // windows); each keeps its own content manager, so a call still knows its window.
    auto* view = first_view_ ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                              "user-content-manager", content, "settings", settings, nullptr))
                             : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                              content, "settings", settings, "is-controlled-by-automation",
                                              gboolean(automation_), nullptr));
    if (!first_view_) first_view_ = view;
    g_object_unref(settings);
    g_object_unref(content);

    GdkRGBA clear{0, 0, 0, window.spec().transparent ? 0.0 : 1.0};
    webkit_web_view_set_background_color(view, &clear);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    keep_menus_to_editing(view);
    // Nothing opens a window of its own: links for new windows go through the URL opener.
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                         return nullptr;
                     }),
                     nullptr);
    return view;
}

gboolean DesktopApp::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    if (binding->app->handlers_.close_requested)
        binding->app->handlers_.close_requested(*binding->app, binding->window->label());
    return FALSE;  // the close goes on
}

void DesktopApp::on_destroy(GtkWidget*, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    {
        std::lock_guard lock(binding->app->mutex_);
        binding->app->windows_[binding->window->label()].alive = false;
    }
    binding->window->detach();
}

void DesktopApp::create_window(const WindowSpec& spec) {
    auto window = std::make_shared<GtkPageWindow>(spec);
    {
        std::lock_guard lock(mutex_);
        windows_[spec.label] = Entry{window, true};
    }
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
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(widget, rgba);
        gtk_widget_set_app_paintable(widget, TRUE);
    }
    if (!config_.icon_rgba.empty() &&
        config_.icon_rgba.size() == size_t(config_.icon_size) * size_t(config_.icon_size) * 4) {
        GdkPixbuf* icon = gdk_pixbuf_new_from_data(config_.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   config_.icon_size, config_.icon_size, config_.icon_size * 4,
                                                   nullptr, nullptr);
        gtk_window_set_icon(gtk, icon);
        g_object_unref(icon);
    }

    window->attach(gtk, nullptr);
    WebKitWebView* view = new_view(*window);
    window->attach(gtk, view);
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));

    auto* binding = new WindowBinding{this, window};
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), binding);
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
        widget, "notify::scale-factor", G_CALLBACK(+[](GtkWidget*, GParamSpec*, gpointer data) {
            (*static_cast<std::shared_ptr<GtkPageWindow>*>(data))->note_geometry();
        }),
        new std::shared_ptr<GtkPageWindow>(window),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<GtkPageWindow>*>(data); }, GConnectFlags(0));
    g_signal_connect_data(widget, "destroy", G_CALLBACK(on_destroy), binding,
                          [](gpointer data, GClosure*) { delete static_cast<WindowBinding*>(data); },
                          GConnectFlags(0));

    std::string address = std::string(kOrigin) + "/" + spec.page;
    webkit_web_view_load_uri(view, address.c_str());
    gtk_widget_show(GTK_WIDGET(view));
    if (spec.visible) {
        gtk_widget_show(widget);
    } else {
        gtk_widget_realize(widget);
        preset_window_manager_state(widget, spec);
    }
}

int DesktopApp::run() {
    const char* inspector = g_getenv("WEBKIT_INSPECTOR_SERVER");
    automation_ = inspector && *inspector && config_.automation;
    build_context();
    for (const auto& spec : config_.windows) create_window(spec);
    if (handlers_.setup) handlers_.setup(*this);
    gtk_main();
    std::lock_guard lock(mutex_);
    return status_;
}

}  // namespace

void run_on_loop(std::function<void()> fn) {
    if (on_loop_thread())
        fn();
    else
        post_to_loop(std::move(fn));
}

Status open_in_default_handler(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        std::string text = error ? error->message : "no handler";
        if (error) g_error_free(error);
        return err(text);
    }
    return {};
}

std::string engine_version() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

bool init_toolkit(int* argc, char*** argv) {
    // GLib writes its informational and debug messages (G_MESSAGES_DEBUG) to standard output by
    // default; standard output carries only the program's own diagnostic lines.
    g_log_writer_default_set_use_stderr(TRUE);
    gdk_set_allowed_backends("x11");
    return gtk_init_check(argc, argv);
}

int run(DesktopConfig config, Handlers handlers) {
    loop_thread.store(std::this_thread::get_id());
    // The application outlives the event loop on purpose: the docking follower and running
    // command tasks may still reach it until the process ends, which it does right after.
    auto* app = new DesktopApp(std::move(config), std::move(handlers));
    return app->run();
}

}  // namespace qorvel::platform::gtk
