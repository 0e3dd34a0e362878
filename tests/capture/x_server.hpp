#pragma once
// A private X server (Xvfb on a free display number) for tests that need one, optionally with
// the openbox window manager. Children die with the test process.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace qorvel::test {

class XServer {
public:
    // Starts Xvfb with one screen of width x height x 24; "" display on failure.
    static std::unique_ptr<XServer> start(bool window_manager, int width = 1280, int height = 1024);
    ~XServer();

    const std::string& display() const { return display_; }

    // Runs a program with DISPLAY set to this server and waits for it; its exit status.
    int run(const std::vector<std::string>& argv) const;
    // Same, with its standard output; `env` adds KEY=VALUE entries (a bare KEY unsets it).
    std::string output(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) const;

private:
    std::string display_;
    pid_t xvfb_ = -1;
    pid_t wm_ = -1;
    void* probe_ = nullptr;  // Display*
};

// The one server with a window manager shared by the X tests of this process; DISPLAY points at
// it once it runs.
XServer& shared_x_server();

}  // namespace qorvel::test
