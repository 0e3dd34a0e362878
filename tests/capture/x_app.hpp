#pragma once
// The program's windows as plain X windows of the test's own, for driving the commands and the
// docking follower against a real X server without the toolkit. Every operation acts on the
// real window (position, mapping, input shape); the calls are also counted, so a test can check
// that a decision was sent once and not every tick.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/app.hpp"
#include "x_window.hpp"

namespace qorvel::test {

class XAppWindow : public platform::Window {
public:
    XAppWindow(std::string label, const std::string& display, int x, int y, int w, int h);

    XTestWindow& x() { return window_; }
    double scale = 1.0;
    bool fail_always_on_top = false;  // answer as a window that is gone
    std::atomic<bool> fail_position{false};  // the outer position cannot be read
    std::atomic<bool> fail_size{false};      // the outer size cannot be read
    std::atomic<int> click_through_calls{0};
    std::atomic<bool> click_through{false};
    std::atomic<bool> always_on_top{false};
    std::atomic<bool> resizable{false};

    const std::string& label() const override { return label_; }
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> minimize() override { return {}; }
    Result<void> unminimize() override { return {}; }
    Result<void> maximize() override { return {}; }
    Result<void> unmaximize() override { return {}; }
    Result<void> close() override { return {}; }
    Result<void> focus() override { return {}; }
    Result<void> set_always_on_top(bool on) override;
    Result<void> set_resizable(bool on) override;
    Result<void> set_ignore_cursor_events(bool ignore) override;
    Result<platform::Position> outer_position() override;
    Result<platform::Size> outer_size() override;
    Result<double> scale_factor() override { return scale; }
    Result<bool> is_visible() override;
    Result<bool> is_maximized() override { return false; }
    Result<uint64_t> native_handle() override { return uint64_t(window_.id()); }

private:
    std::mutex mutex_;  // one Display, several threads
    std::string label_;
    XTestWindow window_;
};

class XApp : public platform::App {
public:
    void add(std::shared_ptr<XAppWindow> w) { windows_[w->label()] = std::move(w); }
    std::shared_ptr<platform::Window> window(std::string_view label) override;
    void exit(int) override {}
    void emit(std::string_view, const nlohmann::json&) override {}

private:
    std::map<std::string, std::shared_ptr<XAppWindow>, std::less<>> windows_;
};

}  // namespace qorvel::test
