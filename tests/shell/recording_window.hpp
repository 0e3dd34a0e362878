#pragma once
// A window for the tests that writes down each operation it is asked for, in order. `fail` makes
// every operation fail. The queries are left to each suite.
#include <string>
#include <vector>

#include "common/result.hpp"

namespace qorvel::tests {

template <class Base>
class RecordingWindowOf : public Base {
public:
    const std::string& label() const override { return label_; }
    Status show() override { return note("show"); }
    Status hide() override { return note("hide"); }
    Status minimize() override { return note("minimize"); }
    Status unminimize() override { return note("unminimize"); }
    Status maximize() override { return note("maximize"); }
    Status unmaximize() override { return note("unmaximize"); }
    Status close() override { return note("close"); }
    Status focus() override { return note("focus"); }
    Status set_always_on_top(bool) override { return note("set_always_on_top"); }
    Status set_resizable(bool) override { return note("set_resizable"); }
    Status set_ignore_cursor_events(bool) override { return note("set_ignore_cursor_events"); }

    std::vector<std::string> calls;
    bool fail = false;

protected:
    Status note(const char* what) {
        calls.push_back(what);
        if (fail) return err("the window refused");
        return {};
    }

private:
    std::string label_ = "main";
};

}  // namespace qorvel::tests
