// The per-user single-instance check over an flock lock and a Unix socket.
#include "platform/system/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qorvel::platform::system {

namespace {

using Clock = std::chrono::steady_clock;

// How long a later start waits for the running instance, and the running instance for a sender.
// The running instance confirms receipt of a well-formed frame at once and says "done" once its
// callback has handled it; a later start that got the receipt has handed off even when "done" is
// slow (the running instance's event loop may be busy).
constexpr auto kConnectTimeout = std::chrono::milliseconds(1000);
constexpr auto kReceiptTimeout = std::chrono::milliseconds(3000);
constexpr auto kHandledTimeout = std::chrono::milliseconds(10000);
constexpr auto kReadTimeout = std::chrono::milliseconds(2000);
constexpr std::string_view kReceived = "RECV";
constexpr std::string_view kHandled = "DONE";

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { int f = fd_; fd_ = -1; return f; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Waits until fd is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (n < 0 && errno != EINTR) return false;
    }
}

bool read_exact(int fd, char* out, size_t size, Clock::time_point deadline) {
    size_t got = 0;
    while (got < size) {
        if (!wait_ready(fd, POLLIN, deadline)) return false;
        ssize_t n = ::recv(fd, out + got, size - got, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, std::string_view data, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        if (!wait_ready(fd, POLLOUT, deadline)) return false;
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

uint32_t read_u32(const char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

bool peer_is_us(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

// $XDG_RUNTIME_DIR when it names a folder, else /tmp/{identifier}-{uid}, created 0700 and
// refused unless it is a real folder of ours that nobody else may enter.
Result<std::string> runtime_folder(std::string_view identifier) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (xdg && xdg[0] == '/' && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return std::string(xdg);

    std::string dir = "/tmp/" + std::string(identifier) + "-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return err(errno_text("cannot create " + dir));
    if (::lstat(dir.c_str(), &st) != 0) return err(errno_text("cannot read " + dir));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return err(dir + " is not a private folder of this user");
    return dir;
}

Result<sockaddr_un> socket_address(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return err("socket path too long: " + path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

// A later start: hand our frame to the running instance. True when it acknowledged.
bool hand_over(const std::string& socket_path, const HandOff& mine) {
    auto addr = socket_address(socket_path);
    if (!addr) return false;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return false;
    auto deadline = Clock::now() + kConnectTimeout;
    // A full queue of the running instance's socket refuses at once (EAGAIN): wait for room, within
    // the same limit, rather than start a second instance.
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (errno != EINPROGRESS) return false;
        if (!wait_ready(fd.get(), POLLOUT, deadline)) return false;
        int so_error = 0;
        socklen_t len = sizeof so_error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &so_error, &len) != 0 || so_error != 0) return false;
        break;
    }
    if (!peer_is_us(fd.get())) return false;  // never hand our arguments to another user
    std::string frame = encode_hand_off(mine);
    if (frame.size() > kMaxHandOffFrame) return false;
    if (!write_all(fd.get(), frame, Clock::now() + kReceiptTimeout)) return false;
    char ack[4];
    if (!read_exact(fd.get(), ack, sizeof ack, Clock::now() + kReceiptTimeout) ||
        std::string_view(ack, 4) != kReceived)
        return false;
    // Received: the running instance has our hand-off. Wait (bounded) until it has handled it.
    read_exact(fd.get(), ack, sizeof ack, Clock::now() + kHandledTimeout);
    return true;
}

}  // namespace

struct SingleInstance::Impl {
    // A hand-off that was read and acknowledged, waiting for the callback; its sender waits on
    // `peer` for the last word.
    struct Delivery {
        Fd peer;
        HandOff hand_off;
    };
    // Senders beyond this many waiting get no receipt and go on as ordinary instances.
    static constexpr size_t kMaxWaiting = 32;
    // Connections being read at once; one more pushes out the one that has waited longest.
    static constexpr size_t kMaxReading = 16;

    // A connection whose frame is still arriving.
    struct Reading {
        Fd peer;
        Clock::time_point deadline;
        std::string frame;
    };

    Fd lock;
    Fd listener;
    Fd wake_read;
    Fd wake_write;
    std::thread thread;     // accepts, reads and acknowledges frames
    std::thread deliverer;  // calls the callback for each, one at a time, in arrival order
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Delivery> waiting;
    bool stopping = false;

    // Every connection is polled together with the listener, each with its own deadline, so an
    // idle or slow client never delays another's receipt.
    void serve() {
        std::deque<Reading> reading;  // oldest first
        std::vector<pollfd> fds;
        while (true) {
            const auto now = Clock::now();
            while (!reading.empty() && reading.front().deadline <= now) reading.pop_front();
            int timeout = -1;
            for (const auto& r : reading) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(r.deadline - now).count() + 1;
                if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
            }
            fds.assign({{listener.get(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}});
            for (const auto& r : reading) fds.push_back({r.peer.get(), POLLIN, 0});
            int n = ::poll(fds.data(), fds.size(), timeout);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            // Read what has arrived; a connection that is done (acknowledged, refused or gone)
            // leaves the list.
            std::deque<Reading> still;
            for (size_t i = 0; i < reading.size(); ++i) {
                if (fds[i + 2].revents && !read_more(reading[i])) continue;
                still.push_back(std::move(reading[i]));
            }
            reading = std::move(still);
            if (!(fds[0].revents & POLLIN)) continue;
            Fd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!peer.valid()) {
                // Out of descriptors or the like: back off instead of spinning on a ready socket.
                if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            if (!peer_is_us(peer.get())) continue;
            if (reading.size() >= kMaxReading) reading.pop_front();
            reading.push_back({std::move(peer), Clock::now() + kReadTimeout, {}});
        }
    }

    // Reads what the peer has sent. False when the connection is done with: its frame was read
    // and acknowledged (the peer then waits in `waiting`), or it was malformed, cut off or closed.
    bool read_more(Reading& r) {
        char buffer[4096];
        while (true) {
            size_t want = sizeof buffer;
            if (r.frame.size() >= 8) {
                const uint32_t body_length = read_u32(r.frame.data() + 4);
                want = std::min<size_t>(want, 8 + size_t{body_length} - r.frame.size());
            } else {
                want = 8 - r.frame.size();
            }
            ssize_t n = ::recv(r.peer.get(), buffer, want, MSG_DONTWAIT);
            if (n == 0) return false;
            if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
            r.frame.append(buffer, static_cast<size_t>(n));
            if (r.frame.size() == 8) {
                if (read_u32(r.frame.data()) != kHandOffTag) return false;
                if (read_u32(r.frame.data() + 4) > kMaxHandOffFrame - 8) return false;
            }
            if (r.frame.size() >= 8 && r.frame.size() == 8 + size_t{read_u32(r.frame.data() + 4)}) {
                acknowledge(std::move(r));
                return false;
            }
        }
    }

    // A whole frame: acknowledged at once, so that the sender knows it has handed off even while
    // an earlier hand-off keeps the callback busy.
    void acknowledge(Reading r) {
        auto hand_off = decode_hand_off(r.frame);
        if (!hand_off) return;
        std::lock_guard guard(mutex);
        if (stopping || waiting.size() >= kMaxWaiting) return;
        if (!write_all(r.peer.get(), kReceived, Clock::now() + kReadTimeout)) return;
        waiting.push_back({std::move(r.peer), std::move(hand_off).value()});
        queued.notify_one();
    }

    void deliver(const std::function<void(HandOff)>& on_hand_off) {
        while (true) {
            Delivery next;
            {
                std::unique_lock guard(mutex);
                queued.wait(guard, [&] { return stopping || !waiting.empty(); });
                if (stopping) return;
                next = std::move(waiting.front());
                waiting.pop_front();
            }
            on_hand_off(std::move(next.hand_off));
            write_all(next.peer.get(), kHandled, Clock::now() + kReadTimeout);
        }
    }
};

SingleInstance::SingleInstance() : impl_(std::make_unique<Impl>()) {}

SingleInstance::~SingleInstance() {
    if (impl_->thread.joinable()) {
        char b = 1;
        (void)!::write(impl_->wake_write.get(), &b, 1);
        impl_->thread.join();
    }
    if (impl_->deliverer.joinable()) {
        {
            std::lock_guard guard(impl_->mutex);
            impl_->stopping = true;
        }
        impl_->queued.notify_all();
        impl_->deliverer.join();
    }
    if (role_ == InstanceRole::Primary && impl_->listener.valid()) {
        impl_->listener.reset();
        ::unlink(socket_path_.c_str());
    }
    impl_->lock.reset();  // releases the lock; the lock file itself stays for the next start
}

void SingleInstance::start_listening(std::function<void(HandOff)> on_hand_off) {
    if (role_ != InstanceRole::Primary || !impl_->listener.valid() || impl_->thread.joinable()) return;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "[SingleInstance] cannot listen: %s\n", std::strerror(errno));
        return;
    }
    impl_->wake_read.reset(pipe_fds[0]);
    impl_->wake_write.reset(pipe_fds[1]);
    impl_->deliverer = std::thread([impl = impl_.get(), cb = std::move(on_hand_off)] { impl->deliver(cb); });
    impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
}

Result<std::unique_ptr<SingleInstance>> acquire_single_instance(std::string_view identifier,
                                                                const HandOff& mine) {
    QV_TRY(std::string dir, runtime_folder(identifier));
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    instance->lock_path_ = dir + "/" + std::string(identifier) + "-sim";
    instance->socket_path_ = dir + "/" + std::string(identifier) + "-sic";
    QV_TRY(sockaddr_un addr, socket_address(instance->socket_path_));

    Fd lock(::open(instance->lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) return err(errno_text("cannot open " + instance->lock_path_));
    int rc;
    do rc = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);

    if (rc != 0) {
        if (errno != EWOULDBLOCK) return err(errno_text("cannot lock " + instance->lock_path_));
        instance->role_ = hand_over(instance->socket_path_, mine) ? InstanceRole::HandedOff
                                                                 : InstanceRole::Standalone;
        return instance;
    }

    // We hold the lock: any socket left behind belongs to an instance that is gone.
    instance->impl_->lock = std::move(lock);
    instance->role_ = InstanceRole::Primary;
    ::unlink(instance->socket_path_.c_str());
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid() ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(instance->socket_path_.c_str(), 0600) != 0 || ::listen(listener.get(), 16) != 0) {
        // Still the only instance; later starts just cannot reach us.
        int saved = errno;
        ::unlink(instance->socket_path_.c_str());
        errno = saved;
        std::fprintf(stderr, "[SingleInstance] cannot listen on %s: %s\n",
                     instance->socket_path_.c_str(), std::strerror(errno));
        return instance;
    }
    instance->impl_->listener = std::move(listener);
    return instance;
}

}  // namespace qorvel::platform::system
