// The dispatcher: which names it takes, how it answers synchronous and asynchronous commands,
// the argument errors the page sees, and window_action on a window that records what it was asked.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "capture/layout_state.hpp"
#include "cloud/session.hpp"
#include "common/settings.hpp"
#include "platform/app.hpp"
#include "shell/command_table.hpp"
#include "shell/dispatch/dispatch.hpp"
#include "tests/shell/recording_window.hpp"
#include "tests/support/loopback_server.hpp"

namespace qorvel::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Sends commands through the dispatcher as the page would and checks who answers, on which thread
// and with what text. Each call carries a CommandContext whose layout and session are shared, so
// copies of one context see each other's changes while a fresh context starts apart from them.
// dispatch_and_wait turns the reply callback into a plain return value. Tests of threading itself
// hand their own CommandSpec to run_command, which needs no entry in the command table. No window
// is set here; the window tests add theirs.
CommandContext fresh_context() {
    CommandContext ctx;
    ctx.layout = std::make_shared<Guarded<capture::LayoutState>>();
    ctx.session = std::make_shared<cloud::Session>(cloud::ServiceSettings::of(settings()));
    return ctx;
}

// One reply, flattened for comparison. The thread is the one the reply ran on, which is how the
// tests tell synchronous commands from asynchronous ones.
struct Answer {
    bool ok = false;
    std::string text;  // JSON text, or the error text
    std::thread::id thread;
};

// Dispatches and waits for the answer; nullopt when the name was not taken.
std::optional<Answer> dispatch_and_wait(std::string_view name, json args, CommandContext ctx = fresh_context()) {
    // The reply shares ownership of the promise. If the wait below gives up, a late answer still
    // has a live promise to write to.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    bool taken = dispatch_command(name, std::move(args), std::move(ctx), [promise](Result<JsonText> r) {
        promise->set_value(Answer{r.ok(), r.ok() ? r.value().text : r.error(), std::this_thread::get_id()});
    });
    // A name that was not taken gets no reply, so waiting for one would only use up the whole time
    // limit.
    if (!taken) return std::nullopt;
    // The limit turns a lost reply into a failed answer with a text of its own, so the test run
    // does not hang.
    if (future.wait_for(30s) != std::future_status::ready) return Answer{false, "no answer", {}};
    return future.get();
}

TEST(DispatchNames, EveryCommandOfTheTableIsFoundByItsExactName) {
    // The count is fixed so that a command added to or dropped from the table shows up here.
    ASSERT_EQ(command_table().size(), 23u);
    for (const auto& spec : command_table()) {
        // The address is compared, not just the name: the lookup must return the table's own
        // entry, which also rules out two entries with the same name.
        EXPECT_EQ(find_command(spec.name), &spec) << spec.name;
        EXPECT_EQ(find_command(std::string(spec.name) + " "), nullptr) << spec.name;
    }
}

TEST(DispatchNames, NearMissesAreNotCommands) {
    // The name with the NUL is given its length, 12 letters plus the NUL making 13. Without it the
    // view would end at the NUL and be the real command name. The others differ by case, a space,
    // a dash, or a letter too few or too many.
    const std::string_view names[] = {
        "Window_Action", "window_action ", " window_action", "WINDOW_ACTION", "window-action", "window_actio",
        "window_actions", "", "set_user_jw", "shell:app.version", std::string_view("set_user_jwt\0", 13),
        "capture_screen_to_file_x", "capture_screen_to_file_xx",
    };
    for (auto name : names) {
        // Refusing a name and answering it are separate things: when the dispatcher returns false
        // it must not have called the reply as well.
        bool replied = false;
        bool taken = dispatch_command(name, json::object(), fresh_context(), [&](Result<JsonText>) { replied = true; });
        EXPECT_FALSE(taken) << "[" << name << "]";
        EXPECT_FALSE(replied) << "[" << name << "]";
    }
    EXPECT_EQ(not_found_text("Window_Action"), "Command Window_Action not found");
}

struct ArgumentCase {
    const char* name;
    const char* args;
    const char* error;
};

TEST(DispatchArguments, RejectionsNameTheKeyAndTheCommand) {
    // There are two kinds of rejection: the key is absent, or its value has the wrong type. A null
    // value counts as a wrong type and not as absent. Keys appear as the page spells them, such as
    // modelTier, and the message quotes the value it received, so 5 is shown as integer `5`.
    const ArgumentCase cases[] = {
        {"window_action", "{}",
         "invalid args `action` for command `window_action`: command window_action missing required key action"},
        {"window_action", R"({"action":5})",
         "invalid args `action` for command `window_action`: invalid type: integer `5`, expected a string"},
        {"set_modal_open", "{}",
         "invalid args `open` for command `set_modal_open`: command set_modal_open missing required key open"},
        {"update_sidebar_width", R"({"width":"300"})",
         "invalid args `width` for command `update_sidebar_width`: invalid type: string \"300\", expected f64"},
        {"generate_chat", R"({"prompt":"hi","apiKey":"k"})",
         "invalid args `modelTier` for command `generate_chat`: command generate_chat missing required key modelTier"},
        {"set_lens_active", R"({"active":"yes"})",
         "invalid args `active` for command `set_lens_active`: invalid type: string \"yes\", expected a boolean"},
        {"window_action", R"({"action":null})",
         "invalid args `action` for command `window_action`: invalid type: null, expected a string"},
        {"translate_image_regions", R"({"imageB64":"","regions":null,"targetLang":"KO"})",
         "invalid args `regions` for command `translate_image_regions`: invalid type: null, expected a sequence"},
    };
    for (const auto& c : cases) {
        auto answer = dispatch_and_wait(c.name, json::parse(c.args));
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_FALSE(answer->ok) << c.name << " " << c.args;
        EXPECT_EQ(answer->text, c.error) << c.name << " " << c.args;
    }
}

TEST(DispatchArguments, RejectedSidebarWidthLeavesTheLayoutAlone) {
    auto ctx = fresh_context();
    // A starting width different from the 300 in the request makes an unwanted write visible.
    ctx.layout->write([](capture::LayoutState& s) { s.sidebar_width = 120; });
    auto answer = dispatch_and_wait("update_sidebar_width", json{{"width", "300"}}, ctx);
    ASSERT_TRUE(answer && !answer->ok);
    // The call got a copy of the context, but the layout behind it is shared, so a change made by
    // the command would be seen here.
    EXPECT_EQ(ctx.layout->read()->sidebar_width, 120);
}

TEST(DispatchAnswers, SynchronousCommandsAnswerNullBeforeReturning) {
    auto ctx = fresh_context();
    std::optional<Answer> seen;
    // The reply writes to a local variable with no lock or wait, which works only because a
    // synchronous command answers before dispatch_command returns. The extra key shows that
    // unknown arguments are ignored.
    bool taken = dispatch_command("set_boxes_active", json{{"active", true}, {"unused", 1}}, ctx,
                                  [&](Result<JsonText> r) { seen = Answer{r.ok(), r.ok() ? r->text : r.error(),
                                                                          std::this_thread::get_id()}; });
    ASSERT_TRUE(taken);
    ASSERT_TRUE(seen.has_value()) << "answered only after the dispatcher returned";
    EXPECT_TRUE(seen->ok);
    EXPECT_EQ(seen->text, "null");
    EXPECT_EQ(seen->thread, std::this_thread::get_id());
    EXPECT_TRUE(ctx.layout->read()->boxes_active);
}

TEST(DispatchAnswers, AsynchronousCommandsAnswerFromTheirOwnThread) {
    // The empty key makes the command fail with a known text, so this test needs no server to see
    // an asynchronous answer.
    auto answer = dispatch_and_wait("generate_chat", json{{"prompt", "hi"}, {"apiKey", ""}, {"modelTier", "PRO"}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->text, "API Key is missing");
    EXPECT_NE(answer->thread, std::this_thread::get_id());
}

// A body that waits until a second call of it has started: only concurrent tasks get past it.
std::mutex gate_mutex;
std::condition_variable gate_changed;
// Guarded by gate_mutex. It only counts up and is not reset, so just the first two calls in a
// process really wait for each other; later ones pass straight through.
int gate_entered = 0;

// Each call announces itself and then waits, and waiting gives up the mutex so that the partner
// can get in. If the calls ran one after the other, the first would time out and answer "ran
// alone".
Result<JsonText> wait_for_partner(CommandArgs& args, CommandContext&) {
    std::unique_lock lock(gate_mutex);
    ++gate_entered;
    gate_changed.notify_all();
    if (!gate_changed.wait_for(lock, 10s, [] { return gate_entered >= 2; })) return err("ran alone");
    QV_TRY(std::string tag, args.string("tag"));
    return JsonText::string(tag);
}

TEST(DispatchAnswers, AsynchronousCallsRunConcurrentlyAndEachGetsItsOwnAnswer) {
    // This command is not in the table, so the test passes its spec straight to run_command and
    // skips the lookup by name.
    const CommandSpec spec{"wait_for_partner", CommandKind::Async, &wait_for_partner};
    std::promise<std::string> first, second;
    run_command(spec, json{{"tag", "one"}}, fresh_context(),
                [&](Result<JsonText> r) { first.set_value(r.ok() ? r->text : r.error()); });
    run_command(spec, json{{"tag", "two"}}, fresh_context(),
                [&](Result<JsonText> r) { second.set_value(r.ok() ? r->text : r.error()); });
    // Each reply fills its own promise, so swapped answers would show. The quotes are part of the
    // text, since an answer is JSON and not a bare string.
    EXPECT_EQ(first.get_future().get(), "\"one\"");
    EXPECT_EQ(second.get_future().get(), "\"two\"");
}

// The process's own thread count, from the kernel.
int process_threads() {
    std::ifstream status("/proc/self/status");
    // The label "Threads:" is 8 characters long, so the number is read from position 8, and stoi
    // skips the blank before it. The result is -1 if no such line is found.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
    return -1;
}

// The body returns at once. The lingering happens in the reply that the test below passes along.
Result<JsonText> answer_then_linger(CommandArgs& args, CommandContext&) {
    QV_TRY(std::string tag, args.string("tag"));
    return JsonText::string(tag);
}

TEST(DispatchAnswers, WaitingForTheTasksJoinsTheirThreadsAndReleasesWhatTheyHeld) {
    // Commands left over from earlier tests must finish first, or their threads would be counted
    // in the starting number.
    wait_for_running_commands();
    const int before = process_threads();
    const CommandSpec spec{"answer_then_linger", CommandKind::Async, &answer_then_linger};
    std::vector<std::weak_ptr<cloud::Session>> sessions;
    std::atomic<int> answered{0};
    for (int i = 0; i < 20; ++i) {
        CommandContext ctx = fresh_context();
        // A weak pointer watches the session without keeping it alive. The context is then moved
        // into the call, so the test holds no owning reference and expiry depends on the task
        // alone.
        sessions.push_back(ctx.session);
        // The reply holds on to its thread a little after answering, as a real transfer's
        // clean-up does.
        run_command(spec, json{{"tag", std::to_string(i)}}, std::move(ctx), [&](Result<JsonText> r) {
            if (r.ok()) ++answered;
            std::this_thread::sleep_for(5ms);
        });
    }
    wait_for_running_commands();
    EXPECT_EQ(answered.load(), 20);
    // Counting answers would not show this: a thread may have answered and still be running. Only
    // when the count is back at its start have the 20 threads ended.
    EXPECT_EQ(process_threads(), before);
    for (const auto& session : sessions) EXPECT_TRUE(session.expired());
}

TEST(DispatchAnswers, TwoChatCallsTravelTogetherThroughTheRealClient) {
    test::LoopbackServer server;
    std::atomic<int> answered_together{0};
    // If the client sent one request at a time, the first would wait here for a second that cannot
    // come until it is answered, and the total would stay below 2.
    server.route("/v1beta/models/*", [&](const test::RecordedRequest& request) {
        // Hold each request until both have arrived.
        bool both = server.wait_for_requests(2, 10s);
        if (both) ++answered_together;
        // The prompt is sent back in the answer, so each caller can be matched with its own reply.
        auto prompt = json::parse(request.body)["contents"][0]["parts"][0]["text"].get<std::string>();
        return test::ScriptedAnswer::json(
            200, json{{"candidates", {{{"content", {{"parts", {{{"text", "echo " + prompt}}}}}}}}}}.dump());
    });
    // The server's address is known only once it is up, and it has to be in the shared settings
    // before the two calls start.
    settings().gemini_base = server.base_url();

    auto call = [](const char* prompt) {
        // dispatch_and_wait blocks, so each call needs a thread of its own. The launch policy is
        // given because the default one may put the work off until get().
        return std::async(std::launch::async, [prompt] {
            return dispatch_and_wait("generate_chat", json{{"prompt", prompt}, {"apiKey", "k"}, {"modelTier", "FLASH"}});
        });
    };
    auto a = call("first");
    auto b = call("second");
    auto first = a.get();
    auto second = b.get();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, "\"echo first\"");
    EXPECT_EQ(second->text, "\"echo second\"");
    EXPECT_EQ(answered_together.load(), 2);
}

TEST(DispatchSession, TheTokenAndLanguageCommandsReachTheRequestsOfTheSameCall) {
    test::LoopbackServer server;
    server.route("/functions/v1/quick-action", test::ScriptedAnswer::json(200, R"({"tool":"search"})"));
    CommandContext ctx = fresh_context();
    ctx.session = std::make_shared<cloud::Session>(cloud::ServiceSettings{server.base_url(), "anon-key"});

    // The context is copied on each call, but the copies share one session, which is how a
    // language or token set by one command reaches a later one.
    auto suggest = [&] { return dispatch_and_wait("suggest_tool", json{{"userPrompt", "find it"}}, ctx); };
    // Sent before anything is set, so that the first request shows the session's starting language
    // and the anonymous key.
    ASSERT_TRUE(suggest()->ok);
    ASSERT_TRUE(dispatch_and_wait("set_user_lang", json{{"lang", "jp"}}, ctx)->ok);
    ASSERT_TRUE(dispatch_and_wait("set_user_jwt", json{{"jwt", "user-token"}}, ctx)->ok);
    auto answer = suggest();
    ASSERT_TRUE(answer->ok) << answer->text;
    // A call with a session of its own leaves this one as it was.
    ASSERT_TRUE(dispatch_and_wait("set_user_lang", json{{"lang", "en"}})->ok);
    ASSERT_TRUE(suggest()->ok);

    auto seen = server.requests();
    // Three calls of suggest_tool make three requests, so the commands that set the language and
    // token send none of their own.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].header("X-User-Lang"), "ko");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer anon-key");
    // The third request was sent after the other session changed its language to en, and it must
    // still carry jp.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(seen[i].header("X-User-Lang"), "jp") << i;
        EXPECT_EQ(seen[i].header("Authorization"), "Bearer user-token") << i;
    }
}

TEST(DispatchSession, CloudCommandsWithoutASessionAreRefused) {
    CommandContext ctx = fresh_context();
    ctx.session = nullptr;
    for (const char* name : {"set_user_lang", "suggest_tool"}) {
        // One argument object serves both commands, since each ignores the key that belongs to the
        // other. The arguments are valid, which leaves the missing session as the reason for the
        // refusal.
        auto answer = dispatch_and_wait(name, json{{"lang", "jp"}, {"userPrompt", "x"}}, ctx);
        ASSERT_TRUE(answer.has_value()) << name;
        EXPECT_FALSE(answer->ok) << name;
        EXPECT_EQ(answer->text, "the cloud session is not available") << name;
    }
}

// A window that records the operations it was asked for; `fail` makes each one fail.
class RecordingWindow final : public tests::RecordingWindowOf<platform::Window> {
public:
    // The base class records the calls and reads fail to decide their result. The queries below
    // only complete the interface, and each returns an error.
    explicit RecordingWindow(bool refuse) { fail = refuse; }
    Result<platform::Position> outer_position() override { return err("unused"); }
    Result<platform::Size> outer_size() override { return err("unused"); }
    Result<double> scale_factor() override { return err("unused"); }
    Result<bool> is_visible() override { return err("unused"); }
    Result<bool> is_maximized() override { return err("unused"); }
    Result<uint64_t> native_handle() override { return err("unused"); }
};

TEST(WindowAction, EachActionReachesItsWindowOperationAndAnswersNull) {
    struct Case {
        const char* action;
        std::vector<std::string> calls;
    };
    // An empty list means the action must not reach the window. Names match exactly, so "Close"
    // and "close " do nothing, and neither do "restore" and "show", yet the page still gets an
    // ordinary null answer.
    const Case cases[] = {
        {"close", {"close"}},       {"unmaximize", {"unmaximize"}}, {"minimize", {"minimize"}},
        {"maximize", {"maximize"}}, {"restore", {}},                {"Close", {}},
        {"close ", {}},             {"", {}},                       {"show", {}},
    };
    // The whole table runs again with a window whose operations fail. The answer stays null, so
    // the page is not told that an operation failed.
    for (bool fail : {false, true}) {
        for (const auto& c : cases) {
            // A new window for each case, so that calls holds only what this action caused.
            auto window = std::make_shared<RecordingWindow>(fail);
            auto ctx = fresh_context();
            ctx.window = window;
            auto answer = dispatch_and_wait("window_action", json{{"action", c.action}}, ctx);
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(answer->ok) << c.action << (fail ? " (failing window)" : "");
            EXPECT_EQ(answer->text, "null") << c.action;
            EXPECT_EQ(window->calls, c.calls) << c.action;
        }
    }
}

TEST(WindowAction, WithoutAWindowNothingHappens) {
    // The default context has no window. The command must cope with that and report success, not
    // an error.
    auto answer = dispatch_and_wait("window_action", json{{"action", "close"}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->text, "null");
}

}  // namespace
}  // namespace qorvel::shell
