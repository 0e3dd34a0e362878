#include "tests/support/loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qorvel::test {

namespace {

// The casts matter because tolower is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const char* generic_reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// send may accept only part of the data, so the loop drops what was taken and offers the rest.
// MSG_NOSIGNAL turns a connection closed by the client into an error return; otherwise SIGPIPE
// could end the whole test process.
bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Lingering with a timeout of zero makes the later close send a reset instead of an orderly end.
// The socket is not closed here; that happens at the end of serve, so the caller has to leave its
// loop next.
void reset_socket(int fd) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// Reads from a socket into a buffer; false at end of stream or error.
bool fill(int fd, std::string& buffer) {
    char chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the client finished sending, or that stop shut the socket down; either
        // way there is no more to read.
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

// Checked before each read, so the buffer can pass this limit by up to one chunk of 64 KiB before
// the connection is dropped.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;

}  // namespace

// Names compare without regard to case, and the first of several equal headers wins.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (iequals(key, name)) return value;
    return std::nullopt;
}

// Keeps the client's spelling, order and duplicates, which a lookup by name would hide.
std::vector<std::string> RecordedRequest::header_names() const {
    std::vector<std::string> names;
    for (const auto& h : headers) names.push_back(h.first);
    return names;
}

ScriptedAnswer ScriptedAnswer::json(int status, std::string body) {
    ScriptedAnswer a;
    a.status = status;
    a.headers = {{"Content-Type", "application/json"}};
    a.body = std::move(body);
    return a;
}

ScriptedAnswer ScriptedAnswer::text(int status, std::string body, std::string content_type) {
    ScriptedAnswer a;
    a.status = status;
    a.headers = {{"Content-Type", std::move(content_type)}};
    a.body = std::move(body);
    return a;
}

// The file is read once, when the answer is made, so later changes to it don't show. A file that
// can't be opened throws instead of being served as an empty body.
ScriptedAnswer ScriptedAnswer::file(const std::filesystem::path& file, std::string content_type) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return text(200, bytes.str(), std::move(content_type));
}

// A constructor that throws gets no destructor call, so each failure after the socket is made
// closes it by hand.
LoopbackServer::LoopbackServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so servers in parallel tests don't collide. The
    // chosen number is read back with getsockname below.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 128) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("pipe failed");
    }
    // Started last, because the thread uses the listening socket and the pipe at once.
    acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() { stop(); }

std::string LoopbackServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The wrapper returns a copy for each request, so a route answers as often as it is asked, unlike
// a queued answer.
void LoopbackServer::route(std::string path, ScriptedAnswer answer) {
    route(std::move(path), Handler([answer = std::move(answer)](const RecordedRequest&) { return answer; }));
}

void LoopbackServer::route(std::string path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[std::move(path)] = std::move(handler);
}

void LoopbackServer::enqueue(std::string path, ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    queues_[std::move(path)].push_back(std::move(answer));
}

void LoopbackServer::reset() {
    std::lock_guard lock(mutex_);
    routes_.clear();
    queues_.clear();
    requests_.clear();
}

// Hands out a copy, since workers may append to the list while the test looks at it.
std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::request_count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void LoopbackServer::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// stop also ends the wait, so the count is compared once more: stopping before n requests have
// come gives false.
bool LoopbackServer::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n || stopping_; }) &&
           requests_.size() >= n;
}

std::size_t LoopbackServer::open_connections() const {
    std::lock_guard lock(mutex_);
    return open_fds_.size();
}

// Wakes the acceptor and the workers, then joins them in that order. Calling it again is harmless:
// once the acceptor has been joined it returns early.
void LoopbackServer::stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !acceptor_.joinable()) return;
        stopping_ = true;
        // Shutting down makes a worker's blocked recv or send return. Closing is left to the
        // worker, because a closed descriptor number could be reused while the worker still holds
        // it.
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    if (wake_pipe_[1] >= 0) {
        // The byte makes the pipe readable and so ends the acceptor's poll, which has no timeout.
        char b = 1;
        [[maybe_unused]] auto n = ::write(wake_pipe_[1], &b, 1);
    }
    // Only the acceptor adds workers, so the list is final once it has been joined.
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        // The threads are moved out under the lock but joined without it: each worker takes the
        // same mutex before it ends, and joining with it held would deadlock.
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    for (int& fd : wake_pipe_)
        if (fd >= 0) ::close(fd), fd = -1;
    listen_fd_ = -1;
}

void LoopbackServer::accept_loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the listening socket, so stopping wins over a connection that is still
        // waiting.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Without this, small writes could be held back and merged, which would blur the scripted
        // pause between two parts of a body.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex_);
        // stop sets the flag and shuts down the listed sockets under one lock. A new connection is
        // therefore either listed in time to be shut down or closed here.
        if (stopping_) {
            ::close(fd);
            return;
        }
        open_fds_.push_back(fd);
        // Finished threads stay in the list until stop joins them.
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

// True when the delay has passed and the server is still running, false when stopping cut it
// short. Zero or less returns at once.
bool LoopbackServer::pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    if (d.count() <= 0) return !stopping_;
    changed_.wait_for(lock, d, [&] { return stopping_; });
    return !stopping_;
}

// A queued answer for the path comes first and is used up, then an exact route, then the wildcard
// route with the longest prefix, and otherwise a 404. Every way out returns a value, so serve
// takes the result without testing it.
std::optional<ScriptedAnswer> LoopbackServer::answer_for(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        auto queued = queues_.find(request.path);
        if (queued != queues_.end() && !queued->second.empty()) {
            ScriptedAnswer a = std::move(queued->second.front());
            queued->second.erase(queued->second.begin());
            return a;
        }
        auto exact = routes_.find(request.path);
        if (exact != routes_.end()) {
            handler = exact->second;
        } else {
            std::size_t best = 0;
            for (const auto& [path, h] : routes_) {
                if (path.empty() || path.back() != '*') continue;
                std::string_view prefix(path.data(), path.size() - 1);
                if (request.path.starts_with(prefix) && prefix.size() + 1 > best) {
                    best = prefix.size() + 1;
                    handler = h;
                }
            }
        }
    }
    if (!handler) return ScriptedAnswer::text(404, "no route");
    // Runs on a copy after the lock is released, so a handler may call the server's own methods,
    // and a slow one doesn't hold up other connections.
    return handler(request);
}

// Handles one connection for its whole life. The buffer outlives each request, since a read may
// already bring the start of the next one.
void LoopbackServer::serve(int fd) {
    std::string buffer;
    bool keep = true;
    while (keep) {
        // Request line and headers.
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > kMaxHeaderBytes || !fill(fd, buffer)) {
                keep = false;
                break;
            }
        }
        if (!keep) break;
        RecordedRequest request;
        std::string_view head(buffer.data(), end);
        std::size_t line_end = head.find("\r\n");
        std::string_view request_line = head.substr(0, line_end);
        {
            // The target lies between the first and the last space. "GET /a?x=1 HTTP/1.1" gives
            // the target "/a?x=1" and the path "/a"; a line with fewer than two spaces ends the
            // connection.
            std::size_t sp1 = request_line.find(' ');
            std::size_t sp2 = request_line.rfind(' ');
            if (sp1 == std::string_view::npos || sp2 == sp1) break;
            request.method = std::string(request_line.substr(0, sp1));
            request.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
            request.path = request.target.substr(0, request.target.find('?'));
        }
        std::string_view rest = line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
        while (!rest.empty()) {
            std::size_t e = rest.find("\r\n");
            std::string_view line = rest.substr(0, e);
            rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e + 2);
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
        }
        // The views into the head end here: erasing moves the buffer's contents, so everything
        // needed was copied into the request first.
        buffer.erase(0, end + 4);

        // A client that sends this header may hold back its body until it gets the interim answer,
        // so it must go out before the body is read.
        if (auto expect = request.header("Expect"); expect && iequals(*expect, "100-continue"))
            if (!send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) break;

        // Body.
        bool body_ok = true;
        auto te = request.header("Transfer-Encoding");
        if (te && iequals(*te, "chunked")) {
            for (;;) {
                std::size_t le;
                while ((le = buffer.find("\r\n")) == std::string::npos)
                    if (!fill(fd, buffer)) { body_ok = false; break; }
                if (!body_ok) break;
                // Chunk sizes are hexadecimal: "1a" announces 26 bytes, and 28 are awaited because
                // a line break follows the data. The final chunk of size 0 goes the same way,
                // which consumes the closing blank line.
                std::size_t size = std::strtoull(buffer.substr(0, le).c_str(), nullptr, 16);
                buffer.erase(0, le + 2);
                while (buffer.size() < size + 2)
                    if (!fill(fd, buffer)) { body_ok = false; break; }
                if (!body_ok) break;
                request.body.append(buffer, 0, size);
                buffer.erase(0, size + 2);
                if (size == 0) break;  // (trailers are not used by our clients)
            }
        } else if (auto cl = request.header("Content-Length")) {
            std::size_t size = std::strtoull(cl->c_str(), nullptr, 10);
            while (buffer.size() < size)
                if (!fill(fd, buffer)) { body_ok = false; break; }
            if (body_ok) {
                request.body = buffer.substr(0, size);
                buffer.erase(0, size);
            }
        }
        // A request whose body breaks off is neither recorded nor answered.
        if (!body_ok) break;
        request.received = std::chrono::steady_clock::now();
        bool client_closes = false;
        if (auto c = request.header("Connection"); c && iequals(*c, "close")) client_closes = true;
        {
            // Recorded before the answer is chosen or sent, so a test that has its answer is sure
            // to find the request in the list.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        changed_.notify_all();

        std::optional<ScriptedAnswer> scripted = answer_for(request);
        ScriptedAnswer answer = std::move(*scripted);
        if (!pause(answer.delay_before_headers)) break;
        if (answer.reset_before_headers) {
            reset_socket(fd);
            break;
        }

        bool has_length = false;
        for (const auto& h : answer.headers)
            if (iequals(h.first, "Content-Length")) has_length = true;
        std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                          (answer.reason.empty() ? generic_reason(answer.status) : answer.reason) + "\r\n";
        for (const auto& [k, v] : answer.headers) out += k + ": " + v + "\r\n";
        if (answer.chunked) {
            out += "Transfer-Encoding: chunked\r\n";
        } else if (!has_length) {
            // A declared length replaces the real one, so a script can promise more or fewer bytes
            // than it sends. Otherwise a body of 1000 bytes repeated 3 times gives 3000.
            out += "Content-Length: " +
                   std::to_string(answer.declared_length.value_or(answer.body.size() * answer.repeat)) + "\r\n";
        }
        // With a declared length that may not match the body, the client couldn't tell where a
        // next answer starts, so the connection is not reused.
        bool close_after = answer.close || client_closes || answer.declared_length.has_value();
        if (close_after) out += "Connection: close\r\n";
        out += "\r\n";
        bool head_only = request.method == "HEAD";
        // Large bodies are sent piece by piece without being built in memory, each repeat as one
        // chunk when chunked. The mid-body delay and reset don't apply on this path.
        if (answer.repeat > 1 && !head_only) {
            if (!send_all(fd, out)) break;
            std::string part = answer.body;
            if (answer.chunked) {
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", answer.body.size());
                part = std::string(size) + answer.body + "\r\n";
            }
            bool sent = true;
            for (std::uint64_t i = 0; sent && i < answer.repeat; ++i) sent = send_all(fd, part);
            if (sent && answer.chunked) sent = send_all(fd, "0\r\n\r\n");
            if (!sent || close_after) break;
            continue;
        }
        // The body is cut in two so that a pause or reset can fall in between; 5 bytes become 2
        // and 3, and a single byte goes entirely into the second half.
        std::size_t half = answer.body.size() / 2;
        std::string_view first(answer.body.data(), half);
        std::string_view second(answer.body.data() + half, answer.body.size() - half);
        auto piece = [&](std::string_view part) {
            if (!answer.chunked) return std::string(part);
            // An empty chunk would be written with size 0, which marks the end of the body, so
            // nothing is written for it. The 3 bytes "llo" become the size line "3", the text and
            // a line break.
            if (part.empty()) return std::string();
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            return std::string(size) + std::string(part) + "\r\n";
        };
        if (!head_only) out += piece(first);
        if (!send_all(fd, out)) break;
        // A HEAD request gets the same headers as a GET, length included, but no body, so the
        // connection can go on to the next request.
        if (head_only) {
            if (close_after) break;
            continue;
        }
        if (!pause(answer.delay_mid_body)) break;
        // The headers and the first half have been sent by now, so the client sees the transfer
        // fail partway.
        if (answer.reset_mid_body) {
            reset_socket(fd);
            break;
        }
        std::string tail = piece(second);
        if (answer.chunked) tail += "0\r\n\r\n";
        if (!send_all(fd, tail)) break;
        if (close_after) break;
    }
    // Every way out of the loop ends here. The descriptor leaves the list and is closed under one
    // lock, so stop can't shut down a number that already belongs to another socket.
    std::lock_guard lock(mutex_);
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    ::close(fd);
}

}  // namespace qorvel::test
