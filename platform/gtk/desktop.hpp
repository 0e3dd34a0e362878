#pragma once
// The desktop shell over GTK 3 and WebKitGTK, seen without toolkit types: top-level windows that
// each show one page of our own `app` scheme, the command transport between page and program,
// events to the pages, and the event loop. The caller describes the windows and supplies the
// handlers; run() builds everything on the calling thread and returns when the loop ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command.hpp"
#include "common/result.hpp"
#include "platform/app.hpp"

namespace qorvel::platform::gtk {

// The scheme and host our pages live on: app://localhost/...
inline constexpr std::string_view kScheme = "app";
inline constexpr std::string_view kOrigin = "app://localhost";

// A window together with the few operations that only the page's own title bar asks for.
class PageWindow : public Window {
public:
    // Begins a window-manager move at the pointer, as from a press on a drag region.
    virtual Status start_dragging() = 0;
    virtual Status toggle_maximize() = 0;
};

struct WindowSpec {
    std::string label;
    std::string title;
    std::string page = "index.html";  // path below the origin
    uint32_t width = 800;              // logical pixels
    uint32_t height = 600;
    bool visible = true;
    bool decorations = false;
    bool transparent = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool resizable = true;
    // The shell operations (`shell:group.operation` names) this window's page may call.
    std::shared_ptr<const std::set<std::string>> permissions;
};

// One served asset: the plain bytes and their content type.
struct Asset {
    std::string body;
    std::string content_type;
};

// Answers one page call; may be called from any thread, exactly once.
using PageReply = std::function<void(Result<JsonText>)>;

struct Handlers {
    // The asset for a request path ("/", "/assets/x.js", ...); nullopt answers 404.
    std::function<std::optional<Asset>(std::string_view path)> asset;
    // A call whose name does not begin with "shell:". False when the name is not a command; the
    // layer then rejects the call with "Command {} not found".
    std::function<bool(const std::shared_ptr<PageWindow>& caller, std::string_view name,
                       nlohmann::json args, PageReply reply)>
        command;
    // A `shell:` call that the caller's permission set grants.
    std::function<void(const std::shared_ptr<PageWindow>& caller, std::string_view name,
                       nlohmann::json args, PageReply reply)>
        shell_operation;
    // Runs once on the event loop after every configured window exists.
    std::function<void(App& app)> setup;
    // A close request for a window (close button, window manager, Window::close); the window is
    // closed afterwards unless the handler ends the program.
    std::function<void(App& app, const std::string& label)> close_requested;
};

struct DesktopConfig {
    std::string identifier;             // names the web view's data folder
    std::vector<WindowSpec> windows;    // created in this order
    std::vector<uint8_t> icon_rgba;     // icon_size x icon_size, RGBA; empty for none
    int icon_size = 32;
    std::string extra_page_script;      // appended to the document-start script (may be empty)
    // The page's share of the settings, a JSON object text: frozen as window.__QORVEL__.settings.
    std::string page_settings = "{}";
    // Asked for with --automation; granted only when WebKitWebDriver started the program.
    bool automation = false;
};

// Queues fn to run on the event loop's thread (at once when called there).
void run_on_loop(std::function<void()> fn);

// Forces the X11 backend and initialises GTK. False when no display can be opened.
bool init_toolkit(int* argc, char*** argv);

// Builds the windows and runs the event loop on this thread until App::exit; answers the status.
int run(DesktopConfig config, Handlers handlers);

// The document-start script every page of our scheme gets, for the window `label`, with the
// settings the page is given (a JSON object text; empty for none).
std::string page_script(std::string_view label, std::string_view settings_json = {});

// Opens a URL in the desktop's default handler for its scheme (the caller decides what is allowed).
Status open_in_default_handler(const std::string& url);

// The web engine's version, "2.50.6".
std::string engine_version();

// The text with each byte that starts no valid UTF-8 sequence replaced by U+FFFD (NUL bytes are
// kept): what the page is answered with.
std::string well_formed_utf8(std::string_view text);

// "Command {name} not allowed by ACL"
std::string acl_refusal_text(std::string_view name);

}  // namespace qorvel::platform::gtk
