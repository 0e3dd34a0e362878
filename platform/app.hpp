#pragma once
// What the program needs of its desktop shell, in its own terms. The GTK/WebKitGTK implementation
// lives beside this header; nothing outside platform/ sees a toolkit type.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace qorvel::platform {

struct Position {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Position&) const = default;
};

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

// A top-level window of the program, found by its label. Every member may be called from any
// thread: the implementation runs the operation on the event loop and, for queries, waits there
// for the answer. Failures come back as the platform's own text.
class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    virtual Status show() = 0;
    virtual Status hide() = 0;
    virtual Status minimize() = 0;
    virtual Status unminimize() = 0;
    virtual Status maximize() = 0;
    virtual Status unmaximize() = 0;
    virtual Status close() = 0;  // as if the close button had been pressed
    virtual Status focus() = 0;
    virtual Status set_always_on_top(bool on) = 0;
    virtual Status set_resizable(bool on) = 0;
    virtual Status set_ignore_cursor_events(bool ignore) = 0;  // click-through

    virtual Result<Position> outer_position() = 0;  // physical pixels
    virtual Result<Size> outer_size() = 0;          // physical pixels
    virtual Result<double> scale_factor() = 0;
    virtual Result<bool> is_visible() = 0;
    virtual Result<bool> is_maximized() = 0;
    virtual Result<uint64_t> native_handle() = 0;  // the X window id
};

// The running application: its windows, its pages and its end.
class App {
public:
    virtual ~App() = default;

    // The window with this label, or null when there is none.
    virtual std::shared_ptr<Window> window(std::string_view label) = 0;

    // Ends the event loop and the process with this status.
    virtual void exit(int status) = 0;

    // Delivers an event with a JSON payload to every page.
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace qorvel::platform
