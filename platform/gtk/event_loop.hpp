#pragma once
// The event loop's thread and the ways onto it, for the rest of the GTK layer.
#include <functional>
#include <future>
#include <memory>

namespace qorvel::platform::gtk {

// Makes the calling thread the event loop's, from the moment run() starts building the windows.
void mark_loop_thread();

bool on_loop_thread();

// Queues fn for the event loop and does not wait; it runs there once the loop turns, never on the
// calling thread (work queued before the loop starts waits for it).
void post_to_loop(std::function<void()> fn);

// Runs fn on the event loop and waits for its result.
template <class T>
T on_loop(std::function<T()> fn) {
    if (on_loop_thread()) return fn();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post_to_loop([promise, fn = std::move(fn)] { promise->set_value(fn()); });
    return future.get();
}

}  // namespace qorvel::platform::gtk
