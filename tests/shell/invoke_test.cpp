// qorvel-invoke as the integration tests use it: a real process, its last line and its status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/loopback_server.hpp"

namespace {

// Runs the command-line program as a child process and checks what it prints and how it ends. The
// invoke helper forks, points the child's standard output at a pipe, reads it to the end and then
// collects the exit status into an Outcome. Arguments go straight to the program without a shell,
// so JSON needs no extra quoting. Error output is not captured.
struct Outcome {
    int status = -1;
    std::string out;
    std::string last_line() const {
        // One closing line break is dropped before the search, or the last line would come out
        // empty. For example, "log\nok null\n" gives "ok null", and text without a line break is
        // returned whole.
        std::string text = out;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        auto nl = text.rfind('\n');
        return nl == std::string::npos ? text : text.substr(nl + 1);
    }
};

Outcome invoke(const std::vector<std::string>& args) {
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::string exe = std::string(QORVEL_BINARY_DIR) + "/qorvel-invoke";
        std::vector<char*> argv{exe.data()};
        // execv wants writable char pointers, so the arguments are copied first. The copies must
        // stay alive until the call.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        unsetenv("DISPLAY");
        execv(exe.c_str(), argv.data());
        // Reached only if execv fails. _exit leaves without running the test program's exit
        // handlers in the child, and the parent sees status 127.
        _exit(127);
    }
    // The parent must close its own writing end, or the read loop would never see the end of the
    // output.
    close(pipe_fds[1]);
    Outcome run;
    std::array<char, 4096> buf;
    ssize_t n;
    while ((n = read(pipe_fds[0], buf.data(), buf.size())) > 0) run.out.append(buf.data(), size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    // Waiting comes after reading, because a child with more output than the pipe holds would
    // block and never exit. A child ended by a signal is reported as -1.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Invoke, AnswersEndWithOneOkOrErrLine) {
    struct Case {
        std::vector<std::string> args;
        std::string last;
    };
    // A command that is rejected or fails still counts as answered: the err line carries the
    // problem and the exit status stays 0.
    const Case cases[] = {
        {{"window_action", R"({"action":"close"})"}, "ok null"},
        {{"set_modal_open", R"({"open":true,"extra":[1,2]})"}, "ok null"},
        {{"Window_Action"}, R"(err "Command Window_Action not found")"},
        {{"window_action"},
         R"(err "invalid args `action` for command `window_action`: command window_action missing required key action")"},
        {{"update_sidebar_width", R"({"width":"abc"})"},
         R"(err "invalid args `width` for command `update_sidebar_width`: invalid type: string \"abc\", expected f64")"},
        {{"generate_chat", R"({"prompt":"p","apiKey":"","modelTier":"PRO"})"}, R"(err "API Key is missing")"},
    };
    for (const auto& c : cases) {
        Outcome run = invoke(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0];
        EXPECT_EQ(run.last_line(), c.last) << c.args[0];
    }
}

TEST(Invoke, UsageErrorsEndWithTwoAndNoAnswer) {
    // Here no command is run at all: an option lacks its value, the JSON is broken, or there is an
    // argument too many. Standard output must stay empty so that a caller cannot mistake anything
    // for an answer.
    const std::vector<std::string> cases[] = {
        {},
        {"--cloud-base"},
        {"--lang"},
        {"--frobnicate", "window_action"},
        {"window_action", "{not json"},
        {"window_action", "{}", "extra"},
    };
    for (const auto& args : cases) {
        Outcome run = invoke(args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(run.out, "") << (args.empty() ? "(none)" : args[0]);
    }
}

TEST(Invoke, AddressOverridesReachTheCommand) {
    qorvel::test::LoopbackServer server;
    server.route("/v1beta/models/*", qorvel::test::ScriptedAnswer::json(
                                          200, R"({"candidates":[{"content":{"parts":[{"text":"안녕"}]}}]})"));
    Outcome run = invoke({"--gemini-base", server.base_url(), "--cloud-base", "http://127.0.0.1:9", "--anon-key", "anon",
                      "generate_chat", R"({"prompt":"hello","apiKey":"key","modelTier":"FLASH"})"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.last_line(), "ok \"안녕\"");
    auto seen = server.requests();
    // The single request at the test server shows that the address option reached the chat
    // command.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(seen[0].body)["contents"][0]["parts"][0]["text"], "hello");
}

}  // namespace
