/*
 * Runs the child processes of the X tests: the server itself, an optional window manager, and
 * programs whose exit status or output a test wants. start() learns the display number through a
 * pipe, then waits for the window manager in two stages, first its announcement on the root window
 * and then a probe window that really gets framed. A start without a display number still returns
 * an object, whose display is empty. The destructor takes things down in the reverse order.
 */
#include "x_server.hpp"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace qorvel::test {
namespace {

// Forks and execs argv[0] from PATH. keep_fd stays open under its own number, while stdout_fd
// becomes the child's descriptor 1. A failed fork returns -1 to the caller, and a failed exec
// shows up as exit status 127.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int keep_fd = -1,
            int stdout_fd = -1, const std::vector<std::string>& env = {}) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl; a changed parent pid reveals
    // one that died before it.
    if (getppid() != parent) _exit(127);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    for (const auto& kv : env) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c".
        const auto eq = kv.find('=');
        if (eq == std::string::npos) unsetenv(kv.c_str());
        else setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    }
    const int devnull = open("/dev/null", O_RDWR);
    dup2(stdout_fd >= 0 ? stdout_fd : devnull, 1);
    dup2(devnull, 2);
    // Inherited pipe ends must go: a child holding a write end would keep that pipe's reader from
    // seeing end of file.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd && fd != stdout_fd) close(fd);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Asks politely for up to 100 x 20 ms = 2 s, then kills and reaps. The guard matters because an
// unstarted child has pid -1, which kill() would take as every process it may signal.
void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Opens a fresh connection each time and looks for the one-item property by which a window manager
// announces itself on the root window.
bool wm_ready(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int fmt;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                                 &fmt, &n, &after, &data) == Success &&
              n == 1;
    if (data) XFree(data);
    XCloseDisplay(d);
    return ok;
}

// Maps a probe window and waits until the window manager has framed it: then it handles requests.
// The probe's connection stays open with the server: closed, its window ids would be handed to
// the next client while the window manager may still act on the old windows.
bool wm_manages_windows(Display* d) {
    if (!d) return false;
    bool framed = false;
    // A map request made while the window manager still starts up can go unanswered: try again
    // with a fresh probe until one is framed.
    for (int attempt = 0; attempt < 50 && !framed; ++attempt) {
        // Up to 50 probes with 10 looks of 20 ms each bound the waiting at about 10 s.
        Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        XSync(d, False);
        for (int i = 0; i < 10 && !framed; ++i) {
            Window root, parent, *children = nullptr;
            unsigned int n = 0;
            // Framing reparents the probe, so a parent other than the root is the evidence.
            if (XQueryTree(d, probe, &root, &parent, &children, &n)) framed = parent != root;
            if (children) XFree(children);
            if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XDestroyWindow(d, probe);
        XSync(d, False);
    }
    return framed;
}

}  // namespace

std::unique_ptr<XServer> XServer::start(bool window_manager, int width, int height) {
    auto server = std::unique_ptr<XServer>(new XServer());
    int fds[2];
    if (pipe(fds) != 0) return server;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server->xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                           "-nolisten", "tcp", "-noreset"},
                          "", fds[1]);
    // With the parent's copy closed, the read below ends when Xvfb exits without writing a number;
    // otherwise it would block forever.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return server;
    server->display_ = ":" + number;
    if (window_manager) {
        server->wm_ = spawn({"openbox", "--sm-disable"}, server->display_);
        for (int i = 0; i < 250 && !wm_ready(server->display_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        server->probe_ = XOpenDisplay(server->display_.c_str());
        wm_manages_windows(static_cast<Display*>(server->probe_));
    }
    return server;
}

XServer::~XServer() {
    // Must precede stopping Xvfb: Xlib's default handler for a lost connection exits the process.
    if (probe_) XCloseDisplay(static_cast<Display*>(probe_));
    stop(wm_);
    stop(xvfb_);
}

int XServer::run(const std::vector<std::string>& argv) const {
    const pid_t pid = spawn(argv, display_);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string XServer::output(const std::vector<std::string>& argv, const std::vector<std::string>& env) const {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t pid = spawn(argv, display_, -1, fds[1], env);
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
    close(fds[0]);
    // Waits only after draining the pipe; a child with more output than the pipe holds would block
    // in write and never exit.
    waitpid(pid, nullptr, 0);
    return out;
}

XServer& shared_x_server() {
    // The static initialiser runs once, on first use, and sets DISPLAY before any caller gets the
    // reference.
    static std::unique_ptr<XServer> server = [] {
        auto s = XServer::start(true);
        if (!s->display().empty()) setenv("DISPLAY", s->display().c_str(), 1);
        return s;
    }();
    return *server;
}

}  // namespace qorvel::test
