// The event loop: which thread runs it, and how work from other threads reaches it.
#include "platform/gtk/event_loop.hpp"

#include <gtk/gtk.h>

#include <atomic>
#include <thread>

#include "platform/gtk/desktop.hpp"

namespace qorvel::platform::gtk {

namespace {

// The thread that runs the event loop, from the moment run() starts building the windows. Owning
// the GLib context is not the test: before the loop runs nobody owns it, and any thread could take
// it and run toolkit code beside the main thread.
std::atomic<std::thread::id> loop_thread{};

}  // namespace

void mark_loop_thread() { loop_thread.store(std::this_thread::get_id()); }

bool on_loop_thread() { return loop_thread.load() == std::this_thread::get_id(); }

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

void run_on_loop(std::function<void()> fn) {
    if (on_loop_thread())
        fn();
    else
        post_to_loop(std::move(fn));
}

bool init_toolkit(int* argc, char*** argv) {
    // GLib writes its informational and debug messages (G_MESSAGES_DEBUG) to standard output by
    // default; standard output carries only the program's own diagnostic lines.
    g_log_writer_default_set_use_stderr(TRUE);
    gdk_set_allowed_backends("x11");
    return gtk_init_check(argc, argv);
}

}  // namespace qorvel::platform::gtk
