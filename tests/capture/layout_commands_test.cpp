// The layout commands through the real dispatcher, without windows.
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "capture/layout_state.hpp"
#include "shell/dispatch/dispatch.hpp"

namespace qorvel::capture {
namespace {

using nlohmann::json;

// ok starts false, so a reply that never comes reads as a failure.
struct Answer {
    bool ok = false;
    std::string text;  // JSON text or the error
};

// The reply lambda holds answer by reference and answer is returned right after the dispatch, so a
// command called this way must reply before dispatch_command returns. An unhandled name is
// recorded as a failure, but the test goes on.
Answer call(shell::CommandContext ctx, std::string_view name, json args) {
    Answer answer;
    const bool handled = shell::dispatch_command(name, std::move(args), std::move(ctx), [&](Result<JsonText> r) {
        answer.ok = r.ok();
        answer.text = r.ok() ? r->text : r.error();
    });
    EXPECT_TRUE(handled) << name;
    return answer;
}

class LayoutCommands : public ::testing::Test {
protected:
    // Each context is new but shares the one layout_, so successive calls in a test act on the
    // same state. No app or window is set, which limits these tests to the stored state and the
    // reply.
    shell::CommandContext ctx() {
        shell::CommandContext c;
        c.layout = layout_;
        return c;
    }
    // Returns a copy. read() is empty once the store is poisoned, so this must not be called after
    // poison().
    LayoutState state() { return *layout_->read(); }
    // Seeds the counter directly, since values near the upper limit can't be reached by repeated
    // commands.
    void set_count(uint32_t n) {
        layout_->write([n](LayoutState& s) { s.open_modal_count = n; });
    }
    // An exception thrown inside the write callback marks the store as poisoned. The ASSERT
    // returns from this helper only, not from the test that called it.
    void poison() {
        try {
            layout_->write([](LayoutState&) { throw std::runtime_error("holder died"); });
        } catch (const std::runtime_error&) {
        }
        ASSERT_TRUE(layout_->poisoned());
    }
    std::shared_ptr<Guarded<LayoutState>> layout_ = std::make_shared<Guarded<LayoutState>>();
};

TEST_F(LayoutCommands, StartsAtZero) {
    const LayoutState s = state();
    EXPECT_EQ(s.sidebar_width, 0.0);
    EXPECT_EQ(s.open_modal_count, 0u);
    EXPECT_FALSE(s.lens_active || s.scan_on || s.boxes_active);
}

// Opening at the maximum and closing at 0 leave the count as it is. Wrapping would turn a stray
// close at 0 into 4294967295 open modals.
TEST_F(LayoutCommands, ModalCountSaturatesAtBothEnds) {
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    struct Case {
        uint32_t start;
        bool open;
        uint32_t want;
    };
    const Case cases[] = {
        {0, true, 1}, {1, false, 0}, {0, false, 0}, {kMax - 1, true, kMax}, {kMax, true, kMax}, {kMax, false, kMax - 1},
    };
    for (const Case& c : cases) {
        set_count(c.start);
        // nlohmann reads a braced list of pairs that start with a string as an object, so this is
        // one object with the key "open".
        const Answer a = call(ctx(), "set_modal_open", {{"open", c.open}});
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.text, "null");
        EXPECT_EQ(state().open_modal_count, c.want) << c.start << (c.open ? " +1" : " -1");
    }
}

// Widths are compared exactly, which works because the values used are exact in a double and reach
// the store without arithmetic.
TEST_F(LayoutCommands, StoresTheReportedValues) {
    EXPECT_TRUE(call(ctx(), "set_boxes_active", {{"active", true}}).ok);
    EXPECT_TRUE(state().boxes_active);
    EXPECT_TRUE(call(ctx(), "set_boxes_active", {{"active", false}}).ok);
    EXPECT_FALSE(state().boxes_active);
    // Stored as given, no clamping.
    for (double width : {400.0, 312.75, -5.0, 1e9}) {
        EXPECT_TRUE(call(ctx(), "update_sidebar_width", {{"width", width}}).ok);
        EXPECT_EQ(state().sidebar_width, width);
    }
    EXPECT_TRUE(call(ctx(), "update_sidebar_width", {{"width", 350}}).ok);  // an integer is a number
    EXPECT_EQ(state().sidebar_width, 350.0);
}

TEST_F(LayoutCommands, LensLogsEachChange) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(call(ctx(), "set_lens_active", {{"active", true}}).ok);
    EXPECT_TRUE(state().lens_active);
    EXPECT_TRUE(call(ctx(), "set_lens_active", {{"active", false}}).ok);
    EXPECT_FALSE(state().lens_active);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Backend] Docking (lens) ON\n[Backend] Docking (lens) OFF\n");
}

// A poisoned store is not an error for the caller: each command still answers ok with null, and
// the store stays unreadable. set_ignore_cursor_events also succeeds here although the context has
// no window.
TEST_F(LayoutCommands, PoisonedStoreSkipsWritesAndTheLensLine) {
    poison();
    testing::internal::CaptureStdout();
    const std::pair<const char*, json> calls[] = {
        {"set_modal_open", {{"open", true}}},       {"set_lens_active", {{"active", true}}},
        {"set_boxes_active", {{"active", true}}},   {"update_sidebar_width", {{"width", 400}}},
        {"set_ignore_cursor_events", {{"ignore", true}}},
    };
    for (const auto& [name, args] : calls) {
        const Answer a = call(ctx(), name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.text;
        EXPECT_EQ(a.text, "null") << name;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(layout_->read().has_value());
}

// The texts are compared whole, so both the wording and the expected type named in it are fixed.
// Conversion is strict for booleans: the integer 1 is refused, while a number argument takes an
// integer.
TEST_F(LayoutCommands, ArgumentErrorsNameCommandAndKey) {
    struct Case {
        const char* name;
        json args;
        const char* want;
    };
    const Case cases[] = {
        {"set_modal_open", json::object(),
         "invalid args `open` for command `set_modal_open`: command set_modal_open missing required key open"},
        {"set_lens_active", {{"active", "yes"}},
         "invalid args `active` for command `set_lens_active`: invalid type: string \"yes\", expected a boolean"},
        {"update_sidebar_width", {{"width", "wide"}},
         "invalid args `width` for command `update_sidebar_width`: invalid type: string \"wide\", expected f64"},
        {"set_ignore_cursor_events", {{"ignore", 1}},
         "invalid args `ignore` for command `set_ignore_cursor_events`: invalid type: integer `1`, expected a boolean"},
    };
    for (const Case& c : cases) {
        const Answer a = call(ctx(), c.name, c.args);
        EXPECT_FALSE(a.ok) << c.name;
        EXPECT_EQ(a.text, c.want);
    }
    // The refused set_modal_open has not touched the count.
    EXPECT_EQ(state().open_modal_count, 0u);
}

}  // namespace
}  // namespace qorvel::capture
