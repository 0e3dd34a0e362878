/*
 * Talks to the X server over connections of its own to find the foreground window and its title,
 * place windows, list monitors and copy screen pixels. Connection::open claims an error slot for
 * the connection, and requests that may fail run between trap and untrap, which turn an X error
 * into an ordinary return value. Whether a window manager runs decides if a window is placed by
 * messages to it or directly. A Connection has no lock, and its error slot and shared-memory image
 * are shared by its methods, so one thread at a time may use it; PooledConnection lends each to a
 * single holder.
 */
#include "platform/x11/x11_desktop.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>
// Xlib defines Status as a macro (ours is the Result type), Xlibint.h min and max.
#undef Status
#undef min
#undef max

namespace qorvel::platform::x11 {
namespace {

// ---- X error trap -------------------------------------------------------------------------------
// Xlib offers every extension of a connection a look at each error before the process-wide
// handler sees it. Each of our connections registers such a hook of its own, which records the
// error on the connection and swallows it: no process-wide handler is changed (the toolkit
// swaps that one around its own traps), and an error never reaches Xlib's default, which ends
// the process.

constexpr int kMaxConnections = 64;
// The owner of each slot; null marks a free one. g_last_error uses the same index, and 0 there
// means no error since the last trap.
std::atomic<Display*> g_ours[kMaxConnections];
std::atomic<int> g_last_error[kMaxConnections];

// The hook is given only the Display, so the slot is found by searching. A connection whose slot
// was given up yields -1, and its errors are swallowed unrecorded.
int slot_of(Display* d) {
    for (int i = 0; i < kMaxConnections; ++i)
        if (g_ours[i].load(std::memory_order_acquire) == d) return i;
    return -1;
}

int on_x_error(Display* d, xError* e, XExtCodes*, int* ret_code) {
    const int slot = slot_of(d);
    // Stored as at least 1, because untrap reports 0 as success.
    if (slot >= 0) g_last_error[slot].store(e->errorCode ? e->errorCode : 1, std::memory_order_relaxed);
    *ret_code = 0;
    // The zero in ret_code makes an Xlib call that was waiting for a reply report failure to its
    // caller.
    return 1;  // handled: not passed on
}

// Claims a free slot by compare-and-exchange, so connections opened on several threads at once
// cannot take the same one. Returns -1 when all slots are taken or Xlib cannot add the hook.
int register_display(Display* d) {
    for (int i = 0; i < kMaxConnections; ++i) {
        Display* expected = nullptr;
        if (g_ours[i].compare_exchange_strong(expected, d)) {
            g_last_error[i].store(0);
            // Adds an extension record on the client side only, as a place to hang the error hook;
            // the server is not asked.
            XExtCodes* codes = XAddExtension(d);
            if (!codes) {
                g_ours[i].store(nullptr);
                return -1;
            }
            XESetError(d, codes->extension, on_x_error);
            return i;
        }
    }
    return -1;
}

// The position of the lowest set bit: 0xFF00 gives 8. An empty mask gives 0 instead of looping
// forever.
uint32_t mask_shift(unsigned long mask) {
    uint32_t shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Counts the run of ones from the lowest set bit, so the mask has to be contiguous, as TrueColor
// masks are: 0xF800 gives 5.
uint32_t mask_bits(unsigned long mask) {
    mask >>= mask_shift(mask);
    uint32_t bits = 0;
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
    return bits;
}

// Scales a channel of another width to 0..255 with rounding. With 5 bits max is 31, so 16 becomes
// (16 * 255 + 15) / 31 = 132 and 31 becomes 255.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const uint32_t bits = mask_bits(mask);
    const unsigned long v = (pixel & mask) >> mask_shift(mask);
    if (bits == 8) return static_cast<uint8_t>(v);
    const unsigned long max = (1ul << bits) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

}  // namespace

// Counts `units` in UTF-16 code units, where a character from 0x10000 up takes two, although input
// and output are UTF-8. With units = 5, four letters followed by an emoji give the four letters
// and U+FFFD.
std::string cut_title(const std::string& utf8, size_t units) {
    std::string out;
    size_t used = 0, i = 0;
    while (i < utf8.size() && used < units) {
        // An encoded surrogate or overlong form is one character, as a title buffer would hold it.
        const Utf8Char c = read_utf8(utf8, i, Utf8Repair::WholeSequence);
        i += c.length;
        const uint32_t cp = c.scalar;
        if (cp >= 0x10000) {
            if (used + 2 > units) {
                // Only the high surrogate fits: alone it is unpaired.
                append_utf8(out, 0xFFFD);
                ++used;
                break;
            }
            used += 2;
        } else {
            ++used;
        }
        append_utf8(out, cp);
    }
    return out;
}

// ---- Connection ---------------------------------------------------------------------------------

struct Connection::State {
    // The struct has no destructor that closes this; ~Connection does, in a fixed order.
    Display* dpy = nullptr;
    int slot = -1;
    Window root = 0;
    Atom net_active_window = 0, net_wm_name = 0, utf8_string = 0, net_supporting_wm_check = 0,
         net_moveresize_window = 0, net_wm_state = 0, net_wm_state_above = 0,
         net_restack_window = 0, net_frame_extents = 0, net_wm_user_time = 0, wm_state = 0;
    bool have_randr = false;
    bool have_shm = false;
    // The reused shared-memory image.
    XImage* shm_image = nullptr;
    // Describes the segment behind shm_image and is meaningful only while that is set. The image
    // keeps a pointer to this member, so the State must stay at one address.
    XShmSegmentInfo shm_info{};

    // Starts a trapped section: clears the error recorded for this connection.
    void trap() { g_last_error[slot].store(0, std::memory_order_relaxed); }
    // Ends it: waits for the server so that every error of the section has arrived.
    int untrap() {
        // Errors arrive asynchronously, so without this round trip one could turn up after the
        // section and be missed. Sections do not nest: an inner trap clears what the outer one
        // recorded, so helpers that trap, such as property, must be called outside an open
        // section.
        XSync(dpy, False);
        return g_last_error[slot].exchange(0, std::memory_order_relaxed);
    }

    // The server detaches first, and untrap waits until it has. XDestroyImage frees only the image
    // structure of a shared-memory image, so the memory is unmapped separately; as grab has
    // already marked the segment for removal, it then disappears.
    void release_shm() {
        if (!shm_image) return;
        trap();
        XShmDetach(dpy, &shm_info);
        untrap();
        XDestroyImage(shm_image);
        shmdt(shm_info.shmaddr);
        shm_image = nullptr;
        shm_info = {};
    }

    // Returns nothing when the window is gone or the property is not set. A property of a type
    // other than the one asked for comes back as an empty vector with a count of 0, so callers
    // check the count, type or format before reading.
    std::optional<std::vector<unsigned char>> property(Window w, Atom prop, Atom type, Atom* got_type,
                                                       int* format, unsigned long* count) {
        Atom actual = 0;
        int fmt = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        trap();
        // The length is in 32-bit units, so at most 256 KiB are read and a longer value is cut.
        const int rc = XGetWindowProperty(dpy, w, prop, 0, 65536, False, type, &actual, &fmt, &n,
                                          &after, &data);
        const int error = untrap();
        if (rc != Success || error || actual == None) {
            if (data) XFree(data);
            return std::nullopt;
        }
        // Xlib hands out format 32 data as an array of C long, which takes 8 bytes per item on
        // 64-bit Linux, not 4.
        const size_t unit = fmt == 32 ? sizeof(long) : fmt == 16 ? sizeof(short) : 1;
        std::vector<unsigned char> bytes(data, data + n * unit);
        if (data) XFree(data);
        if (got_type) *got_type = actual;
        if (format) *format = fmt;
        if (count) *count = n;
        return bytes;
    }

    std::optional<Window> window_property(Window w, Atom prop) {
        int fmt = 0;
        unsigned long n = 0;
        auto bytes = property(w, prop, XA_WINDOW, nullptr, &fmt, &n);
        if (!bytes || fmt != 32 || n < 1) return std::nullopt;
        // Copied as a long, the type Xlib uses for format 32 items; memcpy avoids reading a byte
        // buffer through a long pointer.
        long value = 0;
        std::memcpy(&value, bytes->data(), sizeof value);
        return static_cast<Window>(value);
    }

    void send_client_message(Window w, Atom type, long l0, long l1, long l2, long l3, long l4) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = type;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = l0;
        ev.xclient.data.l[1] = l1;
        ev.xclient.data.l[2] = l2;
        ev.xclient.data.l[3] = l3;
        ev.xclient.data.l[4] = l4;
        // Goes to the root window with the masks a window manager listens with; `w` only names the
        // window concerned. Nothing is waited for here: the caller's trap picks up errors.
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }
};

Connection::Connection(std::unique_ptr<State> state) : s_(std::move(state)) {}

Connection::~Connection() {
    if (!s_ || !s_->dpy) return;
    // Comes before the slot is given up, because its trap still records into that slot, and before
    // the close, because the detach needs the connection.
    s_->release_shm();
    // The slot is given up first: once closed, the same address may come back for a connection
    // opened on another thread, whose errors must not land in this stale slot. Errors during the
    // close itself are still swallowed by the hook, which stays with the display.
    if (s_->slot >= 0) g_ours[s_->slot].store(nullptr, std::memory_order_release);
    XCloseDisplay(s_->dpy);
}

// The connection keeps ownership: the pointer is valid only as long as this object.
void* Connection::display() const { return s_->dpy; }

Result<std::unique_ptr<Connection>> Connection::open(const char* name) {
    Display* dpy = XOpenDisplay(name);
    if (!dpy) {
        // XOpenDisplay falls back to DISPLAY for a null name, so the message shows that value.
        const char* shown = name ? name : std::getenv("DISPLAY");
        return err(std::string("cannot open X display ") + (shown ? shown : "(DISPLAY unset)"));
    }
    auto s = std::make_unique<State>();
    s->dpy = dpy;
    // Registered before any further request, so that no error of this connection reaches the
    // process-wide handler.
    s->slot = register_display(dpy);
    if (s->slot < 0) {
        XCloseDisplay(dpy);
        return err("too many X connections open");
    }
    s->root = DefaultRootWindow(dpy);
    // False means that a missing atom is created, so the atoms can be compared without a check for
    // None.
    auto atom = [dpy](const char* n) { return XInternAtom(dpy, n, False); };
    s->net_active_window = atom("_NET_ACTIVE_WINDOW");
    s->net_wm_name = atom("_NET_WM_NAME");
    s->utf8_string = atom("UTF8_STRING");
    s->net_supporting_wm_check = atom("_NET_SUPPORTING_WM_CHECK");
    s->net_moveresize_window = atom("_NET_MOVERESIZE_WINDOW");
    s->net_wm_state = atom("_NET_WM_STATE");
    s->net_wm_state_above = atom("_NET_WM_STATE_ABOVE");
    s->net_restack_window = atom("_NET_RESTACK_WINDOW");
    s->net_frame_extents = atom("_NET_FRAME_EXTENTS");
    s->net_wm_user_time = atom("_NET_WM_USER_TIME");
    s->wm_state = atom("WM_STATE");
    int ev = 0, er = 0;
    s->have_randr = XRRQueryExtension(dpy, &ev, &er);
    if (s->have_randr) {
        int major = 0, minor = 0;
        XRRQueryVersion(dpy, &major, &minor);
        // XRRGetMonitors needs RandR 1.5; with an older version monitors() reports the whole
        // screen as one.
        s->have_randr = major > 1 || (major == 1 && minor >= 5);
    }
    // Tells only that the server knows the extension. Whether memory can really be shared shows at
    // the first attach in grab, which clears this flag on failure.
    s->have_shm = XShmQueryExtension(dpy);
    return std::unique_ptr<Connection>(new Connection(std::move(s)));
}

Result<PointerState> Connection::pointer() {
    Window root_ret = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // Coordinates are relative to the root window; the call returns False when the pointer is on
    // another screen of the display.
    if (!XQueryPointer(s_->dpy, s_->root, &root_ret, &child, &rx, &ry, &wx, &wy, &mask))
        return err("the pointer is on another screen");
    return PointerState{rx, ry, (mask & Button1Mask) != 0};
}

bool Connection::window_manager_running() {
    auto check = s_->window_property(s_->root, s_->net_supporting_wm_check);
    if (!check || *check == None) return false;
    // The check window names itself; a stale property of a window manager that died does not.
    auto self = s_->window_property(*check, s_->net_supporting_wm_check);
    return self && *self == *check;
}

// With a window manager its _NET_ACTIVE_WINDOW decides, and None there means no window. Without
// one the answer is derived from the input focus, which may sit on a window deep inside an
// application.
std::optional<uint64_t> Connection::foreground_window() {
    if (window_manager_running()) {
        auto active = s_->window_property(s_->root, s_->net_active_window);
        if (active && *active != None) return *active;
        return std::nullopt;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(s_->dpy, &focus, &revert);
    if (focus == None) return std::nullopt;
    // PointerRoot means that the focus follows the pointer, so the root's child under the pointer
    // is taken.
    if (focus == PointerRoot || focus == s_->root) {
        Window root_ret = 0, child = 0;
        int rx, ry, wx, wy;
        unsigned int mask;
        if (!XQueryPointer(s_->dpy, s_->root, &root_ret, &child, &rx, &ry, &wx, &wy, &mask) ||
            child == None)
            return std::nullopt;
        return child;
    }
    // Walk up to the child of the root: the top-level window.
    Window w = focus;
    // Other clients can change the tree between two queries, so the climb is bounded; a window
    // destroyed on the way ends it with no result.
    for (int depth = 0; depth < 64; ++depth) {
        Window root_ret = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        s_->trap();
        const int ok = XQueryTree(s_->dpy, w, &root_ret, &parent, &children, &n);
        const int error = s_->untrap();
        if (children) XFree(children);
        if (!ok || error) return std::nullopt;
        if (parent == s_->root || parent == None) return w;
        w = parent;
    }
    return std::nullopt;
}

std::string Connection::window_title(uint64_t window) {
    const Window w = static_cast<Window>(window);
    Atom type = 0;
    int fmt = 0;
    unsigned long n = 0;
    // _NET_WM_NAME is preferred since its encoding is fixed to UTF-8. If it is missing, empty or
    // of another type, the older WM_NAME is read.
    if (auto bytes = s_->property(w, s_->net_wm_name, s_->utf8_string, &type, &fmt, &n);
        bytes && type == s_->utf8_string && fmt == 8 && !bytes->empty()) {
        return cut_title(std::string(bytes->begin(), bytes->end()));
    }
    auto bytes = s_->property(w, XA_WM_NAME, AnyPropertyType, &type, &fmt, &n);
    if (!bytes || fmt != 8 || bytes->empty()) return "";
    std::string text;
    if (type == XA_STRING) {
        // Latin-1 bytes equal their code points: 0xE9 becomes U+00E9, two bytes in UTF-8.
        for (unsigned char c : *bytes) append_utf8(text, c);  // Latin-1
    } else if (type == s_->utf8_string) {
        text.assign(bytes->begin(), bytes->end());
    } else {
        // COMPOUND_TEXT and other encodings: let Xlib convert.
        XTextProperty prop{bytes->data(), type, 8, bytes->size()};
        char** list = nullptr;
        int count = 0;
        // A positive result counts characters that could not be converted and still comes with a
        // usable list; only negative values are failures.
        if (Xutf8TextPropertyToTextList(s_->dpy, &prop, &list, &count) >= Success && list) {
            for (int i = 0; i < count; ++i) text += list[i];
            XFreeStringList(list);
        }
    }
    return cut_title(text);
}

Status Connection::place_window(uint64_t window, int32_t x, int32_t y, uint32_t width,
                                uint32_t height, Stacking stacking) {
    State& s = *s_;
    const Window w = static_cast<Window>(window);
    XWindowAttributes attrs{};
    s.trap();
    const bool have_attrs = XGetWindowAttributes(s.dpy, w, &attrs) != 0;
    // Stops at once for a window that no longer exists. The section also has to end here, as the
    // helpers below open their own.
    if (s.untrap() || !have_attrs) return err("X window " + std::to_string(window) + " does not exist");

    const bool wm = window_manager_running();
    // The frame's outer rectangle is the one given: the client gets it less the frame.
    long left = 0, right = 0, top = 0, bottom = 0;
    if (wm) {
        int fmt = 0;
        unsigned long n = 0;
        if (auto ext = s.property(w, s.net_frame_extents, XA_CARDINAL, nullptr, &fmt, &n);
            ext && fmt == 32 && n == 4) {
            long v[4];
            std::memcpy(v, ext->data(), sizeof v);
            // The property's order is left, right, top, bottom. Without a window manager, or when
            // the property is missing or malformed, all four stay 0.
            left = v[0], right = v[1], top = v[2], bottom = v[3];
        }
    }
    s.trap();
    if (attrs.map_state == IsUnmapped) {
        // Mapped without activation: a user time of 0 asks the window manager not to focus it.
        const long zero = 0;
        XChangeProperty(s.dpy, w, s.net_wm_user_time, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&zero), 1);
        // X refuses a window of zero width or height, so both are at least 1.
        XMoveResizeWindow(s.dpy, w, x, y, std::max(width, 1u), std::max(height, 1u));
        XMapWindow(s.dpy, w);
        if (wm && !attrs.override_redirect) {
            // A window manager places a newly mapped window itself and ignores requests about a
            // window it does not manage yet: wait (briefly) until it has taken this one on.
            if (s.untrap()) return err("X window " + std::to_string(window) + " could not be mapped");
            // WM_STATE appears once the window manager manages the window. The pauses add up to
            // about 200 ms, after which placement is tried anyway. Each property call traps on its
            // own, which is why the outer section is closed before the loop and opened again after
            // it.
            for (int i = 0; i < 100 && !s.property(w, s.wm_state, s.wm_state, nullptr, nullptr, nullptr); ++i) {
                struct timespec pause{0, 2'000'000};
                nanosleep(&pause, nullptr);
            }
            s.trap();
        }
    }
    // The window manager leaves override-redirect windows alone: those are placed directly.
    if (wm && !attrs.override_redirect) {
        // An 800 x 600 rectangle with a frame of 4 left, 4 right, 30 top and 4 bottom asks for a
        // client area of 792 x 566. A rectangle smaller than the frame is held at 1.
        const long cw = std::max<long>(1, static_cast<long>(width) - left - right);
        const long ch = std::max<long>(1, static_cast<long>(height) - top - bottom);
        constexpr long kNorthWest = 1, kAllFields = 0xF << 8, kFromPager = 2 << 12;
        // With north-west gravity x and y mean the frame's outer corner, so only the size is
        // reduced by the frame, not the position.
        s.send_client_message(w, s.net_moveresize_window, kNorthWest | kAllFields | kFromPager, x, y,
                              cw, ch);
        constexpr long kAdd = 1, kRemove = 0;
        // Other placements remove the "above" state before the restack below, since a window kept
        // above would not sink under normal ones.
        s.send_client_message(w, s.net_wm_state, stacking == Stacking::Topmost ? kAdd : kRemove,
                              static_cast<long>(s.net_wm_state_above), 0, 2, 0);
        constexpr long kAbove = Above, kBelow = Below;
        // Without a sibling the window goes to the very top or bottom of its stack.
        s.send_client_message(w, s.net_restack_window, 2, None,
                              stacking == Stacking::Topmost ? kAbove : kBelow, 0, 0);
    } else {
        // No frame is involved here, so the window gets the full rectangle.
        XMoveResizeWindow(s.dpy, w, x, y, std::max(width, 1u), std::max(height, 1u));
        if (stacking == Stacking::Topmost)
            XRaiseWindow(s.dpy, w);
        else
            XLowerWindow(s.dpy, w);
    }
    // Success means that the server reported no error; a window manager acts on the messages in
    // its own time.
    if (s.untrap()) return err("X window " + std::to_string(window) + " could not be placed");
    return {};
}

Result<std::vector<Rect>> Connection::monitors() {
    State& s = *s_;
    std::vector<Rect> out;
    if (!s.have_randr) {
        // Without RandR 1.5 the screen is the one monitor.
        const int screen = DefaultScreen(s.dpy);
        out.push_back({0, 0, static_cast<uint32_t>(DisplayWidth(s.dpy, screen)),
                       static_cast<uint32_t>(DisplayHeight(s.dpy, screen))});
        return out;
    }
    int count = 0;
    s.trap();
    // True asks for active monitors only. The call reports failure by a count of -1, while a null
    // list with a count of 0 leads to an empty result.
    XRRMonitorInfo* list = XRRGetMonitors(s.dpy, s.root, True, &count);
    const int error = s.untrap();
    if (error || (!list && count < 0)) {
        if (list) XRRFreeMonitors(list);
        return err("XRRGetMonitors failed");
    }
    for (int i = 0; i < count; ++i) {
        if (list[i].width <= 0 || list[i].height <= 0) continue;
        out.push_back({list[i].x, list[i].y, static_cast<uint32_t>(list[i].width),
                       static_cast<uint32_t>(list[i].height)});
    }
    if (list) XRRFreeMonitors(list);
    return out;
}

// Captures through the shared-memory image if possible, otherwise through a plain request, and
// converts to RGBA with full opacity. `out` is changed only after the capture has succeeded, so on
// an error it keeps its old content.
Status Connection::grab(const Rect& m, Image& out) {
    State& s = *s_;
    if (m.width == 0 || m.height == 0) return err("the monitor has no area");
    const int screen = DefaultScreen(s.dpy);
    Visual* visual = DefaultVisual(s.dpy, screen);
    const int depth = DefaultDepth(s.dpy, screen);

    XImage* image = nullptr;
    bool owned = false;
    if (s.have_shm) {
        // XShmGetImage always fills the image's own size, so another monitor size needs a new
        // image; equal sizes reuse the old one.
        if (s.shm_image && (static_cast<uint32_t>(s.shm_image->width) != m.width ||
                            static_cast<uint32_t>(s.shm_image->height) != m.height))
            s.release_shm();
        if (!s.shm_image) {
            XImage* img = XShmCreateImage(s.dpy, visual, depth, ZPixmap, nullptr, &s.shm_info, m.width,
                                          m.height);
            if (img) {
                s.shm_info.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * img->height,
                                          IPC_CREAT | 0600);
                if (s.shm_info.shmid >= 0) {
                    s.shm_info.shmaddr = img->data = static_cast<char*>(shmat(s.shm_info.shmid, nullptr, 0));
                    s.shm_info.readOnly = False;
                    bool attached = false;
                    if (s.shm_info.shmaddr != reinterpret_cast<char*>(-1)) {
                        s.trap();
                        XShmAttach(s.dpy, &s.shm_info);
                        // The attach fails on the server, so the outcome is known only after
                        // untrap has waited. The wait also ensures that the server has attached
                        // before the segment is marked for removal.
                        attached = s.untrap() == 0;
                    }
                    // Marked for removal now: it goes away with the last detach, even on a crash.
                    shmctl(s.shm_info.shmid, IPC_RMID, nullptr);
                    if (attached) {
                        s.shm_image = img;
                    } else {
                        if (s.shm_info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(s.shm_info.shmaddr);
                        // Leaves the image no pointer to memory that was just unmapped, or to the
                        // -1 of a failed shmat.
                        img->data = nullptr;
                        XDestroyImage(img);
                        s.have_shm = false;  // e.g. a remote display: plain requests from now on
                    }
                } else {
                    XDestroyImage(img);
                    s.have_shm = false;
                }
            } else {
                s.have_shm = false;
            }
        }
        if (s.shm_image) {
            s.trap();
            const bool ok = XShmGetImage(s.dpy, s.root, s.shm_image, m.x, m.y, AllPlanes);
            // Fails, for example, when the rectangle no longer lies inside the root window after a
            // change of resolution. The image is kept for the next call.
            if (s.untrap() || !ok) return err("XShmGetImage failed for the monitor at " +
                                              std::to_string(m.x) + "," + std::to_string(m.y));
            image = s.shm_image;
        }
    }
    // Also reached in the same call in which setting up shared memory failed, so the first grab
    // still delivers a picture.
    if (!image) {
        s.trap();
        image = XGetImage(s.dpy, s.root, m.x, m.y, m.width, m.height, AllPlanes, ZPixmap);
        const int error = s.untrap();
        if (error || !image) {
            if (image) XDestroyImage(image);
            return err("XGetImage failed for the monitor at " + std::to_string(m.x) + "," +
                       std::to_string(m.y));
        }
        owned = true;
    }

    out.width = m.width;
    out.height = m.height;
    // Widened to size_t before multiplying, so the byte count is not computed in 32 bits.
    out.rgba.resize(size_t{m.width} * m.height * 4);
    uint8_t* dst = out.rgba.data();
    // The usual layout: pixel 0x112233 lies in memory as 33 22 11 and a spare byte, so the loop
    // only swaps red and blue. Every other layout goes through XGetPixel and the masks.
    const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                      image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                      image->byte_order == LSBFirst;
    if (fast) {
        for (uint32_t row = 0; row < m.height; ++row) {
            // Rows start at multiples of bytes_per_line, which may include padding beyond width *
            // 4.
            const uint8_t* src = reinterpret_cast<const uint8_t*>(image->data) + size_t(row) * image->bytes_per_line;
            for (uint32_t col = 0; col < m.width; ++col, src += 4, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = 255;
            }
        }
    } else {
        for (uint32_t row = 0; row < m.height; ++row) {
            for (uint32_t col = 0; col < m.width; ++col, dst += 4) {
                const unsigned long p = XGetPixel(image, col, row);
                dst[0] = channel(p, image->red_mask);
                dst[1] = channel(p, image->green_mask);
                dst[2] = channel(p, image->blue_mask);
                dst[3] = 255;
            }
        }
    }
    // The shared-memory image stays with the State for the next grab.
    if (owned) XDestroyImage(image);
    return {};
}

// ---- Pool ---------------------------------------------------------------------------------------

namespace {
// Guards g_pool only; a connection taken out of it belongs to its holder and is used without the
// lock.
std::mutex g_pool_mutex;
// Never destroyed: at exit the server may be gone already, and closing then would end the process
// from inside its own exit.
auto& g_pool = *new std::vector<std::unique_ptr<Connection>>();
// Limits the idle connections that are kept, not those in use; these are bounded by
// kMaxConnections, since idle ones hold their slots too.
constexpr size_t kPoolKeep = 4;
}  // namespace

Result<PooledConnection> PooledConnection::acquire() {
    {
        std::lock_guard lock(g_pool_mutex);
        if (!g_pool.empty()) {
            auto c = std::move(g_pool.back());
            g_pool.pop_back();
            return PooledConnection(std::move(c));
        }
    }
    // Opened after the lock is released, so a slow server does not hold up threads that return or
    // take a connection.
    QV_TRY(auto c, Connection::open());
    return PooledConnection(std::move(c));
}

// Leaves `other` empty, so its destructor returns nothing to the pool.
PooledConnection::PooledConnection(PooledConnection&& other) noexcept : conn_(std::move(other.conn_)) {}

PooledConnection::~PooledConnection() {
    if (!conn_) return;
    std::lock_guard lock(g_pool_mutex);
    // When the pool is full, conn_ stays set and is destroyed after this body, when the lock is
    // already released, so closing does not block the pool.
    if (g_pool.size() < kPoolKeep) g_pool.push_back(std::move(conn_));
}

}  // namespace qorvel::platform::x11
