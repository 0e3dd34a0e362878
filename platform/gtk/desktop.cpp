// The application: its windows by label, the web context with our scheme, each window's web
// view, and the event loop's run.
#include "platform/gtk/desktop.hpp"
#include "platform/gtk/context_menu.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/app_scheme.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/engine_memory_settings.hpp"
#include "platform/gtk/event_loop.hpp"
#include "platform/gtk/page_extension.hpp"
#include "platform/gtk/page_transport.hpp"
#include "platform/gtk/page_window.hpp"

namespace qorvel::platform::gtk {

namespace {

// Holds the windows, the web context and the handlers. run() builds the context, then the windows,
// and then enters the GTK loop; signal handlers come back in on that loop thread. Lookups by label
// and exit() may come from other threads, so the state they share sits behind mutex_.
class DesktopApp final : public App {
public:
    DesktopApp(DesktopConfig config, Handlers handlers)
        : config_(std::move(config)), handlers_(std::move(handlers)) {}

    std::shared_ptr<Window> window(std::string_view label) override { return page_window(label); }

    // Null for an unknown label and for a window already destroyed. The shared pointer keeps the
    // object in existence for the caller even if the window is destroyed right after the lock is
    // released.
    std::shared_ptr<GtkPageWindow> page_window(std::string_view label) {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(std::string(label));
        if (it == windows_.end() || !it->second.alive) return nullptr;
        return it->second.window;
    }

    void exit(int status) override {
        {
            std::lock_guard lock(mutex_);
            // The first exit wins: a later call neither changes the status nor posts a second
            // quit.
            if (exiting_) return;
            exiting_ = true;
            status_ = status;
        }
        // Handed to the loop because gtk_main_quit acts on the running main loop, while exit() may
        // be called on another thread.
        post_to_loop([] { gtk_main_quit(); });
    }

    void emit(std::string_view event, const nlohmann::json& payload) override {
        // The name and payload enter the script as JSON text, not as raw strings. The && guard
        // makes the script do nothing in a page that has no __QORVEL__ object.
        std::string script = "window.__QORVEL__&&window.__QORVEL__.dispatch(" + JsonText::string(event).text + "," +
                             JsonText::of(payload).text + ");";
        // In order with the caller's window operations when it is on the loop already.
        run_on_loop([this, script = std::move(script)] {
            // The windows are copied out under the lock and the scripts started after it. mutex_
            // is not recursive, so a call from here that came back to page_window() with the lock
            // held would deadlock.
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
    // The entry outlives its window: destruction only clears alive, and lookups then treat the
    // label as absent.
    struct Entry {
        std::shared_ptr<GtkPageWindow> window;
        bool alive = false;
    };

    void build_context();
    void create_window(const WindowSpec& spec);
    WebKitWebView* new_view(GtkPageWindow& window);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
    static void on_destroy(GtkWidget*, gpointer data);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);

    DesktopConfig config_;
    Handlers handlers_;
    WebKitWebContext* context_ = nullptr;
    // The view to which later ones are related, set by the first new_view call. Views are made
    // only by run(), before it enters the loop.
    WebKitWebView* first_view_ = nullptr;
    // Decided at the start of run(), because both the context and the first view are built
    // according to it.
    bool automation_ = false;

    // Guards windows_, exiting_ and status_. The other fields are set up before the loop starts.
    std::mutex mutex_;
    std::map<std::string, Entry> windows_;
    bool exiting_ = false;
    int status_ = 0;
};

// User data for the signal handlers, allocated on the heap and deleted by a closure's destroy
// notification. Its shared pointer keeps the window object alive while the handlers can still run;
// app is not owned.
struct WindowBinding {
    DesktopApp* app;
    std::shared_ptr<GtkPageWindow> window;
};

gboolean DesktopApp::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                       WebKitScriptMessageReply* reply, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    DesktopApp& app = *binding->app;
    // Passes the window twice: the binding's own reference, which is there even after destruction,
    // and the result of the lookup, which is null once the window is gone.
    take_page_call(app.handlers_, *binding->window, app.page_window(binding->window->label()), message, reply);
    // TRUE tells WebKit that the message is handled and that its reply may come later.
    return TRUE;
}

// Must run before any view is made, as the first view is created in this context and the others
// are related to it. Website data and cache go to a "webview" folder under the identifier, in the
// user's data and cache directories.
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
    // The memory pressure settings reach the page process only when it starts, so they go in
    // with the context, before any view exists.
    WebKitMemoryPressureSettings* pressure = new_memory_pressure_settings(kPageMemoryPressure);
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                               "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    // The context keeps its own reference to the data manager.
    g_object_unref(data);
    // The page's way to a full collection of its heap (see page_extension/page_memory.cpp). Without
    // it the program runs as before, holding on to a closed document's memory for longer.
    gchar* extension_parent = g_build_filename(cache_home, name.c_str(), nullptr);
    auto extension = install_page_extension(extension_parent, built_in_page_extension());
    g_free(extension_parent);
    if (extension.ok())
        webkit_web_context_set_web_extensions_directory(context_, extension->c_str());
    else
        std::cerr << "[Shell] page extension unavailable: " << extension.error() << std::endl;

    // Registered with a bare pointer to this and no destroy function, which relies on the
    // application never being deleted; see the free run() below.
    webkit_web_context_register_uri_scheme(
        context_, std::string(kScheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer self) {
            serve_app_scheme(static_cast<DesktopApp*>(self)->handlers_, request);
        },
        this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    // Secure makes WebKit treat our pages as a secure context, as it does https; CORS-enabled lets
    // requests to the scheme take part in cross-origin checks.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kScheme).c_str());
    // A failed download is announced to every page, not only to the one that started it.
    watch_downloads(context_, [this](const std::string& file_name, const std::string& error) {
        emit(kDownloadFailedEvent, nlohmann::json{{"fileName", file_name}, {"error", error}});
    });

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
                             // The session drives the existing main window instead of a new view,
                             // and gets null if that window is gone. WebKit expects such a view to
                             // be created as controlled by automation, a property new_view sets on
                             // the first view.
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

// The window must already be in windows_, because the binding takes its shared pointer from a
// lookup by label. The returned view has a floating reference, which the container in
// create_window takes over.
WebKitWebView* DesktopApp::new_view(GtkPageWindow& window) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = page_script(window.label(), config_.page_settings) + config_.extra_page_script;
    // The script is injected only into top frames whose address matches, before any script of the
    // page runs, so the page can rely on what it defines.
    const char* allow[] = {"app://localhost/*", nullptr};
    WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    auto* binding = new WindowBinding{this, page_window(window.label())};
    // Connected before the handler is registered, so that no message can arrive unheard. The
    // signal detail after "::" must equal the registered name.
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
    // The view holds its own references to the settings and the content manager.
    g_object_unref(settings);
    g_object_unref(content);

    // Alpha 0 lets a transparent window show what is behind it wherever the page paints nothing;
    // otherwise the ground is opaque black.
    GdkRGBA clear{0, 0, 0, window.spec().transparent ? 0.0 : 1.0};
    webkit_web_view_set_background_color(view, &clear);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_navigation), nullptr);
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
    // Called before anything is torn down, so the handler can still find the window by its label.
    if (binding->app->handlers_.close_requested)
        binding->app->handlers_.close_requested(*binding->app, binding->window->label());
    return FALSE;  // the close goes on
}

// Marks the entry dead first, so new lookups fail, and then detaches the object, which others may
// still hold through a shared pointer. The lock is released before detach().
void DesktopApp::on_destroy(GtkWidget*, gpointer data) {
    auto* binding = static_cast<WindowBinding*>(data);
    {
        std::lock_guard lock(binding->app->mutex_);
        binding->app->windows_[binding->window->label()].alive = false;
    }
    binding->window->detach();
}

// Makes one window in a fixed order: register, build the toplevel, add the view, connect the
// signals, load the page, and only then show it.
void DesktopApp::create_window(const WindowSpec& spec) {
    auto window = std::make_shared<GtkPageWindow>(spec);
    {
        // Comes before new_view, whose lookup by label would otherwise give a null window.
        std::lock_guard lock(mutex_);
        windows_[spec.label] = Entry{window, true};
    }
    GtkWidget* widget = new_toplevel(spec, config_.icon_rgba, config_.icon_size);
    GtkWindow* gtk = GTK_WINDOW(widget);

    // Attached without a view at first and again once the view exists; in between, emit() passes
    // over the window because its view is null.
    window->attach(gtk, nullptr);
    WebKitWebView* view = new_view(*window);
    window->attach(gtk, view);
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));

    // Both signals share this binding, but only the destroy connection frees it, since a
    // delete-event comes before the destruction. It is separate from the one new_view makes for
    // script messages.
    auto* binding = new WindowBinding{this, window};
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), binding);
    mirror_window_state(widget, window);
    g_signal_connect_data(widget, "destroy", G_CALLBACK(on_destroy), binding,
                          [](gpointer data, GClosure*) { delete static_cast<WindowBinding*>(data); },
                          GConnectFlags(0));

    // Origin, slash and page: the form that serve_app_scheme looks up and decide_navigation lets
    // through.
    std::string address = std::string(kOrigin) + "/" + spec.page;
    webkit_web_view_load_uri(view, address.c_str());
    gtk_widget_show(GTK_WIDGET(view));
    if (spec.visible) {
        gtk_widget_show(widget);
    } else {
        // Realizing creates the underlying GDK window without showing it, so a hidden window has
        // one before its window manager state is preset.
        gtk_widget_realize(widget);
        preset_window_manager_state(widget, spec);
    }
}

int DesktopApp::run() {
    const char* inspector = g_getenv("WEBKIT_INSPECTOR_SERVER");
    // Needs both a non-empty inspector address in the environment and the automation setting;
    // either alone leaves it off.
    automation_ = inspector && *inspector && config_.automation;
    build_context();
    for (const auto& spec : config_.windows) create_window(spec);
    // Runs after every configured window exists, so it can find them by label, and before the loop
    // starts.
    if (handlers_.setup) handlers_.setup(*this);
    gtk_main();
    // exit() may write the status on another thread. It stays 0 if the loop ends without a call to
    // exit().
    std::lock_guard lock(mutex_);
    return status_;
}

}  // namespace

Status open_in_default_handler(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // The message is copied before the GError that owns it is freed.
        std::string text = error ? error->message : "no handler";
        if (error) g_error_free(error);
        return err(text);
    }
    return {};
}

// Asks the loaded library at run time, so the answer is the installed engine and not the headers
// the program was built with.
std::string engine_version() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

// Must be called on the thread that is to run GTK: it is marked as the loop thread before anything
// can post work to it. Returns the exit status when the loop has ended.
int run(DesktopConfig config, Handlers handlers) {
    mark_loop_thread();
    // The application outlives the event loop on purpose: the docking follower and running
    // command tasks may still reach it until the process ends, which it does right after.
    auto* app = new DesktopApp(std::move(config), std::move(handlers));
    return app->run();
}

}  // namespace qorvel::platform::gtk
