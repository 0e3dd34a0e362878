// The shell operations that pages call by `shell:` names, on a window that records what it was
// asked, an application that records exits and events, and the real update service against a
// loopback update host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "shell/app/shell_operations.hpp"
#include "tests/shell/recording_window.hpp"
#include "tests/support/loopback_server.hpp"

namespace qorvel::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// Stands in for the application and keeps what it was told instead of acting on it. Both recording
// methods take the mutex, so they can be called from a thread other than the test's.
class RecordingApp final : public platform::App {
public:
    // No window can be found by label; the operations tested here get their window as the caller
    // passed to run.
    std::shared_ptr<platform::Window> window(std::string_view) override { return nullptr; }
    void exit(int status) override {
        std::lock_guard lock(mutex);
        exits.push_back(status);
    }
    void emit(std::string_view event, const json& payload) override {
        std::lock_guard lock(mutex);
        events.emplace_back(std::string(event), payload);
    }
    std::mutex mutex;
    std::vector<int> exits;
    std::vector<std::pair<std::string, json>> events;
};

// The queries give fixed values and are not noted, so `calls` holds only the actions a page asked
// for. is_visible fails on purpose, to show how a window's error reaches the page.
class RecordingWindow final : public tests::RecordingWindowOf<platform::gtk::PageWindow> {
public:
    Result<platform::Position> outer_position() override { return platform::Position{-5, 7}; }
    Result<platform::Size> outer_size() override { return platform::Size{1280, 800}; }
    Result<double> scale_factor() override { return 1.5; }
    Result<bool> is_visible() override { return err("window not found"); }
    Result<bool> is_maximized() override { return maximized; }
    Result<uint64_t> native_handle() override { return uint64_t{42}; }
    Status start_dragging() override { return note("start_dragging"); }
    Status toggle_maximize() override { return note("toggle_maximize"); }

    // Nothing in this class changes it: toggle_maximize is noted but does not flip the state.
    bool maximized = false;
};

// On success `text` is JSON, so a string answer carries its quotes; on failure it is the bare
// error message.
struct Answer {
    bool ok;
    std::string text;
};

// Turns the callback of run_shell_operation into a plain return value, whether the answer comes at
// once or from another thread. The callback shares ownership of the promise, so an answer that
// arrives after the wait was given up still has a live promise to write to.
Answer run(ShellServices& services, const std::shared_ptr<RecordingWindow>& window, std::string_view name,
           const json& args) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    std::shared_ptr<platform::gtk::PageWindow> caller = window;
    run_shell_operation(services, caller, name, args, [promise](Result<JsonText> r) {
        promise->set_value(Answer{r.ok(), r.ok() ? r->text : r.error()});
    });
    // A callback that never comes turns into a failed answer after 30 seconds instead of hanging
    // the whole test run.
    if (future.wait_for(30s) != std::future_status::ready) return Answer{false, "no answer"};
    return future.get();
}

TEST(ShellOperations, AnswersOfTheOperationsThePagesUse) {
    struct Case {
        const char* name;
        const char* args;
        bool ok;
        const char* text;
        std::vector<std::string> calls;
    };
    // Object keys are expected in alphabetical order, height before width, because nlohmann::json
    // sorts them by default. The last column lists the window actions; refused operations and
    // plain queries must leave it empty.
    const Case cases[] = {
        {"shell:app.version", "{}", true, R"("2.1.10")", {}},
        {"shell:app.name", "{}", true, R"("Qorvel")", {}},
        {"shell:app.identifier", "{}", true, R"("com.qorvel.app")", {}},
        {"shell:window.is_maximized", "{}", true, "false", {}},
        {"shell:window.outer_position", "{}", true, R"({"x":-5,"y":7})", {}},
        {"shell:window.outer_size", "{}", true, R"({"height":800,"width":1280})", {}},
        {"shell:window.scale_factor", "{}", true, "1.5", {}},
        {"shell:window.is_visible", "{}", false, "window not found", {}},
        {"shell:window.start_dragging", "{}", true, "null", {"start_dragging"}},
        {"shell:window.toggle_maximize", "{}", true, "null", {"toggle_maximize"}},
        {"shell:window.minimize", "{}", true, "null", {"minimize"}},
        {"shell:window.close", "{}", true, "null", {"close"}},
        {"shell:event.unlisten", R"({"event":"deep-link://new-url"})", true, "null", {}},
        {"shell:opener.open_url", R"({"url":"file:///etc/passwd"})", false, "Not allowed to open url file:///etc/passwd", {}},
        {"shell:opener.open_url", "{}", false, "shell:opener.open_url: missing argument url", {}},
        {"shell:opener.open_url", R"({"url":7})", false, "shell:opener.open_url: argument url must be a string", {}},
        {"shell:menu.new", "{}", false, "shell:menu.new is not available on this platform", {}},
    };
    // The application is shared by all rows while the window is new for each, so the exit check
    // after the loop covers the whole table and `calls` belongs to one row.
    RecordingApp app;
    ShellServices services;
    services.app = &app;
    for (const auto& c : cases) {
        auto window = std::make_shared<RecordingWindow>();
        Answer answer = run(services, window, c.name, json::parse(c.args));
        EXPECT_EQ(answer.ok, c.ok) << c.name << " " << c.args;
        EXPECT_EQ(answer.text, c.text) << c.name << " " << c.args;
        EXPECT_EQ(window->calls, c.calls) << c.name;
    }
    EXPECT_TRUE(app.exits.empty());
}

// Both calls name the same event, so an id derived from the event name alone would fail here.
TEST(ShellOperations, ListenersGetDistinctIds) {
    RecordingApp app;
    ShellServices services;
    services.app = &app;
    auto window = std::make_shared<RecordingWindow>();
    Answer a = run(services, window, "shell:event.listen", json{{"event", "deep-link://new-url"}});
    Answer b = run(services, window, "shell:event.listen", json{{"event", "deep-link://new-url"}});
    // Has to be fatal: after a failure the text would be an error message, and json::parse would
    // throw on it.
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_TRUE(json::parse(a.text).is_number_integer());
    EXPECT_NE(a.text, b.text);
}

TEST(ShellOperations, ExitEndsWithTheRequestedStatusOnly) {
    struct Case {
        const char* args;
        bool ok;
        std::vector<int> exits;
    };
    // A missing code means 0, but a code of the wrong kind is refused and must not end the
    // program. 4294967296 is 2 to the power of 32: cut down to a 32-bit int it would become 0 and
    // report success.
    const Case cases[] = {
        {R"({"code":3})", true, {3}},
        {"{}", true, {0}},
        {R"({"code":-1})", true, {-1}},
        {R"({"code":"3"})", false, {}},
        {R"({"code":1.5})", false, {}},
        {R"({"code":4294967296})", false, {}},
    };
    for (const auto& c : cases) {
        RecordingApp app;
        ShellServices services;
        services.app = &app;
        Answer answer = run(services, std::make_shared<RecordingWindow>(), "shell:process.exit", json::parse(c.args));
        EXPECT_EQ(answer.ok, c.ok) << c.args << " " << answer.text;
        EXPECT_EQ(app.exits, c.exits) << c.args;
    }
}

// Runs the real update service against a loopback feed, with a small file in a scratch folder as
// the program to be replaced. Whether an update was installed shows in the contents of that file.
class UpdaterOperations : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-shellop-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        program_ = dir_ / "qorvel";
        std::ofstream(program_) << "old program";
        updater::UpdaterConfig config;
        config.feed_url = server_.url("/updater/latest.json");
        config.pubkey = "RWQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==";
        config.current_version = "2.1.10";
        config.target = program_;
        // These limits are all below the 30 seconds that run waits, so a stalled transfer can come
        // back as the service's own error rather than as "no answer".
        config.connect_timeout_seconds = 5;
        config.feed_timeout_seconds = 10;
        config.stall_timeout_seconds = 5;
        services_.app = &app_;
        services_.updater = std::make_shared<updater::UpdateService>(config);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the feed at the same path, so the next check sees the new version. The signature
    // text is not a valid one; a check still succeeds with it, and only the install has to refuse.
    void offer(const char* version) {
        json feed = {{"version", version}, {"notes", "Faster export."}, {"pub_date", "2026-12-01T09:00:00Z"},
                     {"url", server_.url("/packages/qorvel")},
                     {"signature", "untrusted comment: not ours\nRWQnotasignature\ntrusted comment: x\nAAAA\n"}};
        server_.route("/updater/latest.json", test::ScriptedAnswer::json(200, feed.dump()));
    }
    std::string program() {
        std::ifstream in(program_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are destroyed in reverse order, so the update service goes before the application
    // and the server it was given.
    test::LoopbackServer server_;
    RecordingApp app_;
    ShellServices services_;
    fs::path dir_, program_;
};

TEST_F(UpdaterOperations, CheckAnswersTheNewerVersionOrNull) {
    auto window = std::make_shared<RecordingWindow>();
    offer("2.1.11");
    Answer newer = run(services_, window, "shell:updater.check", json::object());
    ASSERT_TRUE(newer.ok) << newer.text;
    json answer = json::parse(newer.text);
    EXPECT_EQ(answer["version"], "2.1.11");
    EXPECT_EQ(answer["currentVersion"], "2.1.10");

    // The feed now offers the running version. Having nothing newer is a successful answer of
    // null, not an error.
    offer("2.1.10");
    Answer same = run(services_, window, "shell:updater.check", json::object());
    EXPECT_TRUE(same.ok);
    EXPECT_EQ(same.text, "null");

    // Status 200 with a body that is no feed: this must be reported as an error, or a broken
    // update host would look like being up to date.
    server_.route("/updater/latest.json", test::ScriptedAnswer::text(200, "<html>maintenance</html>", "text/html"));
    Answer broken = run(services_, window, "shell:updater.check", json::object());
    EXPECT_FALSE(broken.ok);
    EXPECT_FALSE(broken.text.empty());
}

TEST_F(UpdaterOperations, NothingIsInstalledWithoutAValidSignature) {
    auto window = std::make_shared<RecordingWindow>();
    // No check has run yet, so there is no found update to install.
    Answer early = run(services_, window, "shell:updater.download_and_install", json::object());
    EXPECT_FALSE(early.ok);
    EXPECT_EQ(early.text, "no update to install");

    offer("2.1.11");
    // The package can really be fetched, so the refusal can't be put down to a missing download.
    server_.route("/packages/qorvel", test::ScriptedAnswer::text(200, std::string(100000, 'n'), "application/octet-stream"));
    ASSERT_TRUE(run(services_, window, "shell:updater.check", json::object()).ok);
    Answer install = run(services_, window, "shell:updater.download_and_install", json::object());
    EXPECT_FALSE(install.ok);
    EXPECT_EQ(program(), "old program");
    // An exit here would mean the application was ended for an update that was never installed.
    EXPECT_TRUE(app_.exits.empty());
    // Whatever progress there was went to the pages as the update event.
    std::lock_guard lock(app_.mutex);
    // The loop also passes with no events at all; it only rules out other event names and payloads
    // without an "event" key.
    for (const auto& [event, payload] : app_.events) {
        EXPECT_EQ(event, "updater://download-progress");
        EXPECT_TRUE(payload.contains("event")) << payload.dump();
    }
}

// Here `updater` stays unset, and the reason stored in updater_problem becomes the answer, so the
// page learns why updates are unavailable.
TEST(UpdaterUnavailable, OperationsSayWhy) {
    RecordingApp app;
    ShellServices services;
    services.app = &app;
    services.updater_problem = "the update feed is not configured";
    Answer answer = run(services, std::make_shared<RecordingWindow>(), "shell:updater.check", json::object());
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "the update feed is not configured");
}

}  // namespace
}  // namespace qorvel::shell
