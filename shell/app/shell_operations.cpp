/*
 * Carries out the shell operations that pages request by name and reports each outcome through a
 * reply callback. run_shell_operation strips the prefix, finds the handler in a fixed table and
 * calls it with a Call that bundles the request. Most handlers answer before they return; the
 * updater ones hand their work to a detached thread that answers later. Permissions are not
 * checked here, so the caller must have done that first.
 */
#include "shell/app/shell_operations.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "common/command.hpp"
#include "platform/system/url_scheme.hpp"
#include "shell/app/configuration.hpp"

extern char** environ;

namespace qorvel::shell {

namespace {

using platform::gtk::PageReply;
using platform::gtk::PageWindow;
using nlohmann::json;

// Holds references only and lives on the stack of run_shell_operation, so it is valid just until
// the handler returns. Work that outlasts the handler must copy what it needs out of it.
struct Call {
    ShellServices& services;
    const std::shared_ptr<PageWindow>& window;
    std::string_view name;
    const json& args;
    PageReply& reply;
};

void answer(Call& call, const json& value) { call.reply(JsonText::of(value)); }

// The answer of a query on the calling window, or its failure text.
template <class T, class F>
void window_query(Call& call, F query) {
    // T fixes the type the query result must have, and with it the JSON form of the answer: bool
    // gives true or false, double gives a number.
    Result<T> result = query(*call.window);
    if (result.ok())
        answer(call, json(result.value()));
    else
        call.reply(result.take_error());
}

void window_action(Call& call, Status (PageWindow::*action)()) {
    Status status = ((*call.window).*action)();
    if (status.ok())
        call.reply(JsonText::null());
    else
        call.reply(status.take_error());
}

Result<std::string> string_arg(Call& call, const char* key) {
    // The check comes before the lookup because operator[] on a const json must not be used with a
    // missing key.
    if (!call.args.is_object() || !call.args.contains(key))
        return err("shell:" + std::string(call.name) + ": missing argument " + key);
    const json& value = call.args[key];
    if (!value.is_string()) return err("shell:" + std::string(call.name) + ": argument " + key + " must be a string");
    return value.get<std::string>();
}

// Long-running service work runs off the event loop.
void off_loop(Call& call, std::function<Result<JsonText>()> work) {
    // Copies the reply and takes over the work, since the Call is gone by the time the thread
    // runs. Nothing joins the thread. The work must report failures through its Result, because an
    // exception leaving a thread function ends the process.
    std::thread([reply = call.reply, work = std::move(work)] { reply(work()); }).detach();
}

// Atomic, so two calls cannot draw the same id, even from different threads.
std::atomic<long> next_listener_id{1};

Status restart(ShellServices& services) {
    auto exe = platform::system::current_executable_path();
    if (!exe.ok()) return exe.take_error();
    std::vector<std::string> args = services.argv;
    if (args.empty()) args.push_back(*exe);
    std::vector<char*> argv;
    // These pointers refer to the strings in args, so args must not change or go out of scope
    // before the spawn. The null pointer added after the loop ends the list, as posix_spawn
    // requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Has to come before the spawn: the new process could otherwise start while this one still
    // holds the single-instance lock.
    if (services.before_restart) services.before_restart();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe->c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so the text is made from rc and not from errno.
    if (rc != 0) return err(std::string("restart failed: ") + std::strerror(rc));
    return {};
}

using Handler = void (*)(Call&);

// Built on first use. The keys are views of string literals, which live as long as the program,
// and the lambdas capture nothing, so they convert to plain function pointers.
const std::map<std::string_view, Handler>& handlers() {
    static const std::map<std::string_view, Handler> table{
        {"app.name", [](Call& c) { answer(c, std::string(kProductName)); }},
        {"app.version", [](Call& c) { answer(c, std::string(program_version())); }},
        {"app.identifier", [](Call& c) { answer(c, std::string(kIdentifier)); }},
        {"app.shell_version", [](Call& c) { answer(c, platform::gtk::engine_version()); }},
        {"app.supports_multiple_windows", [](Call& c) { answer(c, true); }},
        {"event.listen", [](Call& c) { answer(c, next_listener_id.fetch_add(1)); }},
        {"event.unlisten", [](Call& c) { c.reply(JsonText::null()); }},
        {"event.emit",
         [](Call& c) {
             auto event = string_arg(c, "event");
             if (!event.ok()) return c.reply(event.take_error());
             // A missing payload is sent as JSON null, so listeners still get the event.
             json payload = c.args.is_object() && c.args.contains("payload") ? c.args["payload"] : json();
             if (c.services.app) c.services.app->emit(*event, payload);
             c.reply(JsonText::null());
         }},
        {"window.is_maximized", [](Call& c) { window_query<bool>(c, [](PageWindow& w) { return w.is_maximized(); }); }},
        {"window.is_visible", [](Call& c) { window_query<bool>(c, [](PageWindow& w) { return w.is_visible(); }); }},
        {"window.scale_factor",
         [](Call& c) { window_query<double>(c, [](PageWindow& w) { return w.scale_factor(); }); }},
        {"window.outer_position",
         [](Call& c) {
             auto p = c.window->outer_position();
             if (!p.ok()) return c.reply(p.take_error());
             answer(c, json{{"x", p->x}, {"y", p->y}});
         }},
        {"window.outer_size",
         [](Call& c) {
             auto s = c.window->outer_size();
             if (!s.ok()) return c.reply(s.take_error());
             answer(c, json{{"width", s->width}, {"height", s->height}});
         }},
        {"window.toggle_maximize", [](Call& c) { window_action(c, &PageWindow::toggle_maximize); }},
        {"window.start_dragging", [](Call& c) { window_action(c, &PageWindow::start_dragging); }},
        {"window.close", [](Call& c) { window_action(c, &PageWindow::close); }},
        {"window.minimize", [](Call& c) { window_action(c, &PageWindow::minimize); }},
        {"window.maximize", [](Call& c) { window_action(c, &PageWindow::maximize); }},
        {"opener.open_url",
         [](Call& c) {
             auto url = string_arg(c, "url");
             if (!url.ok()) return c.reply(url.take_error());
             // The address is checked before it reaches the desktop's default handler, so a
             // refused scheme is never opened.
             Status allowed = check_openable_url(*url);
             if (!allowed.ok()) return c.reply(allowed.take_error());
             Status opened = platform::gtk::open_in_default_handler(*url);
             if (!opened.ok()) return c.reply(opened.take_error());
             c.reply(JsonText::null());
         }},
        {"process.exit",
         [](Call& c) {
             int code = 0;
             if (c.args.is_object() && c.args.contains("code")) {
                 const json& v = c.args["code"];
                 // The type is tested first, as get<int64_t> throws on a string. 3 passes; 3.5 and
                 // 2147483648 are refused.
                 if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
                     return c.reply(err("shell:process.exit: code must be a 32-bit integer"));
                 code = int(v.get<int64_t>());
             }
             // Answers before asking for the exit, so the page's call is settled first.
             c.reply(JsonText::null());
             if (c.services.app) c.services.app->exit(code);
         }},
        {"process.restart",
         [](Call& c) {
             Status started = restart(c.services);
             // If the new process could not be started, this one keeps running and the page gets
             // the reason.
             if (!started.ok()) return c.reply(started.take_error());
             c.reply(JsonText::null());
             if (c.services.app) c.services.app->exit(0);
         }},
        {"updater.check",
         [](Call& c) {
             // Copies the shared pointer, so the service stays alive until the worker is done with
             // it.
             auto service = c.services.updater;
             std::string problem = c.services.updater_problem;
             off_loop(c, [service, problem]() -> Result<JsonText> {
                 if (!service) return err(problem);
                 auto found = service->check();
                 if (!found.ok()) return found.take_error();
                 return JsonText::of(updater::check_answer_json(found.value()));
             });
         }},
        {"updater.download_and_install",
         [](Call& c) {
             auto service = c.services.updater;
             std::string problem = c.services.updater_problem;
             platform::App* app = c.services.app;
             off_loop(c, [service, problem, app]() -> Result<JsonText> {
                 if (!service) return err(problem);
                 // Progress goes out as events while the download runs; the single reply follows
                 // only once the whole operation has ended.
                 Status done = service->download_and_install([app](const updater::DownloadEvent& e) {
                     if (app) app->emit(updater::kProgressEvent, updater::progress_event_json(e));
                 });
                 if (!done.ok()) return done.take_error();
                 return JsonText::null();
             });
         }},
    };
    return table;
}

}  // namespace

Status check_openable_url(std::string_view url) {
    auto colon = url.find(':');
    std::string scheme;
    if (colon != std::string_view::npos)
        for (char ch : url.substr(0, colon)) scheme += char(std::tolower(static_cast<unsigned char>(ch)));
    std::string_view rest = colon == std::string_view::npos ? std::string_view{} : url.substr(colon + 1);
    bool allowed = (scheme == "mailto" || scheme == "tel") ||
                   ((scheme == "http" || scheme == "https") && rest.starts_with("//"));
    // Control characters anywhere in the address refuse it, whatever the scheme. The unsigned type
    // matters: as negative chars, the bytes of non-ASCII letters would count as below 0x20.
    for (unsigned char ch : url)
        if (ch < 0x20 || ch == 0x7f) allowed = false;
    if (!allowed) return err("Not allowed to open url " + std::string(url));
    return {};
}

void run_shell_operation(ShellServices& services, const std::shared_ptr<PageWindow>& caller, std::string_view name,
                         const json& args, PageReply reply) {
    // "shell:app.name" becomes "app.name", the form of the table's keys; a name without the prefix
    // is looked up unchanged.
    std::string_view op = name.starts_with("shell:") ? name.substr(6) : name;
    Call call{services, caller, op, args, reply};
    auto it = handlers().find(op);
    // Unknown names get a failure too, so the page is not left waiting for an answer.
    if (it == handlers().end()) {
        reply(err(std::string(name) + " is not available on this platform"));
        return;
    }
    it->second(call);
}

}  // namespace qorvel::shell
