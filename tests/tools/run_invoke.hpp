#pragma once
// Runs the real command runner (qorvel-invoke of this build) as a child process and splits what
// it printed: the command's diagnostic lines, then its answer.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace qorvel::test {

struct Invocation {
    int exit_code = -1;
    std::vector<std::string> lines;  // standard output without the last line
    bool ok = false;                 // the last line was "ok ..."
    nlohmann::ordered_json answer;   // the JSON after "ok " or "err ", keys in the order written
    std::string raw_stdout;

    std::string error() const { return answer.is_string() ? answer.get<std::string>() : answer.dump(); }
};

// How the arguments reach the runner: as its last command-line argument, or on its standard input
// after "-" (for arguments larger than one command-line argument may be).
enum class ArgsBy { CommandLine, StandardInput };

inline Invocation run_invoke(const std::vector<std::string>& options, const std::string& name,
                             const nlohmann::ordered_json& args, ArgsBy by = ArgsBy::CommandLine) {
    std::vector<std::string> argv = {std::string(QORVEL_BINARY_DIR) + "/qorvel-invoke"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(name);
    std::string input;
    if (by == ArgsBy::StandardInput) {
        argv.push_back("-");
        input = args.dump();
    } else {
        argv.push_back(args.dump());
    }

    int out[2];
    int in[2];
    Invocation result;
    if (pipe(out) != 0) return result;
    // A socket rather than a pipe, so that a runner ending early costs a failed send, not SIGPIPE.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, in) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(in[0], 0);
        close(out[0]);
        close(out[1]);
        close(in[0]);
        close(in[1]);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    // The input is written beside the reading of the output, so that neither pipe can fill up
    // while the other side waits.
    std::thread writer([fd = in[1], input = std::move(input)] {
        std::size_t sent = 0;
        while (sent < input.size()) {
            ssize_t n = send(fd, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        close(fd);
    });
    char buffer[65536];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.raw_stdout.append(buffer, n);
    close(out[0]);
    writer.join();
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < result.raw_stdout.size()) {
        std::size_t end = result.raw_stdout.find('\n', start);
        if (end == std::string::npos) end = result.raw_stdout.size();
        lines.push_back(result.raw_stdout.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty()) return result;
    std::string last = lines.back();
    lines.pop_back();
    result.lines = lines;
    if (last.starts_with("ok ")) {
        result.ok = true;
        result.answer = nlohmann::ordered_json::parse(last.substr(3), nullptr, false);
    } else if (last.starts_with("err ")) {
        result.answer = nlohmann::ordered_json::parse(last.substr(4), nullptr, false);
    }
    return result;
}

}  // namespace qorvel::test
