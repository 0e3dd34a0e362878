#pragma once
// Our layer over Xlib for the docking follower and the captures: the pointer, the foreground
// window and its title, placing a window without activating it, the monitors and their pixels.
//
// One Connection serves one thread at a time and is never used by two at once. Every request on
// a window that may belong to someone else runs inside an X error trap: a window that vanished
// gives a failure (or an empty answer), never the end of the process. No toolkit here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/image.hpp"
#include "common/rect.hpp"
#include "common/result.hpp"

namespace qorvel::platform::x11 {

struct PointerState {
    int32_t x = 0;
    int32_t y = 0;
    bool left_down = false;
};

enum class Stacking {
    Topmost,  // above every other window, and kept there
    Bottom,   // below every other window
};

// Most UTF-16 units of a title, as the title buffer holds them.
inline constexpr size_t kTitleUnits = 512;

// A title as UTF-8, cut to its first `units` UTF-16 units; a surrogate pair split by the cut and
// any malformed UTF-8 become U+FFFD.
std::string cut_title(const std::string& utf8, size_t units = kTitleUnits);

class Connection {
public:
    // Opens the display named by DISPLAY (or `name`).
    static Result<std::unique_ptr<Connection>> open(const char* name = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Cursor position in root coordinates and whether the left button is held.
    Result<PointerState> pointer();

    // The window that has the user's attention: _NET_ACTIVE_WINDOW under a window manager, else
    // the top-level window holding the input focus (the one under the pointer for PointerRoot).
    std::optional<uint64_t> foreground_window();

    // _NET_WM_NAME, else WM_NAME, cut to kTitleUnits UTF-16 units; "" when untitled or gone.
    std::string window_title(uint64_t window);

    // Moves and sizes the window's outer frame to the rectangle, maps it if unmapped without
    // giving it the focus, and stacks it. A window that vanished gives a failure.
    Status place_window(uint64_t window, int32_t x, int32_t y, uint32_t width, uint32_t height,
                        Stacking stacking);

    // The monitors in the server's order (XRandR), in root coordinates.
    Result<std::vector<Rect>> monitors();

    // The contents of one monitor (or any rectangle of the screen) as RGBA. The shared-memory
    // segment is kept for the next grab.
    Status grab(const Rect& monitor, Image& out);

    // Whether a window manager runs (_NET_SUPPORTING_WM_CHECK names a live window).
    bool window_manager_running();

    // The raw connection, for tests and tools that need more (a Display*).
    void* display() const;

private:
    struct State;
    explicit Connection(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

// A connection from a small process-wide pool, for short-lived threads (each capture task runs on
// one): used by this caller alone until the lease ends, then kept open, with its shared-memory
// segment, for the next caller.
class PooledConnection {
public:
    static Result<PooledConnection> acquire();
    PooledConnection(PooledConnection&&) noexcept;
    PooledConnection& operator=(PooledConnection&&) = delete;
    ~PooledConnection();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

private:
    explicit PooledConnection(std::unique_ptr<Connection> c) : conn_(std::move(c)) {}
    std::unique_ptr<Connection> conn_;
};

}  // namespace qorvel::platform::x11
