#include "shell/dispatch/dispatch.hpp"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qorvel::shell {

namespace {

// A body must not take the process down or leave the page waiting forever; a stray exception
// becomes the call's rejection.
Result<JsonText> run_body(const CommandSpec& spec, CommandArgs& args, CommandContext& ctx) {
    try {
        return spec.body(args, ctx);
    } catch (const std::exception& e) {
        return err(std::string(spec.name) + ": " + e.what());
    } catch (...) {
        return err(std::string(spec.name) + ": unexpected failure");
    }
}

// The asynchronous commands whose threads still hold their state. A process that is about to end
// waits for them, so that no task is still releasing its arguments, context or reply while the
// static objects it may use are being destroyed.
struct RunningTasks {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t count = 0;

    void begin() {
        std::lock_guard lock(mutex);
        ++count;
    }
    void end() {
        // Notified under the lock: a waiter can only go on once this thread is done with it.
        std::lock_guard lock(mutex);
        if (--count == 0) idle.notify_all();
    }
};

RunningTasks& running_tasks() {
    // Never destroyed: a task may still end while the process is shutting down.
    static auto* tasks = new RunningTasks;
    return *tasks;
}

}  // namespace

void wait_for_running_commands() {
    auto& tasks = running_tasks();
    std::unique_lock lock(tasks.mutex);
    tasks.idle.wait(lock, [&] { return tasks.count == 0; });
}

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

bool dispatch_command(std::string_view name, nlohmann::json args, CommandContext ctx, CommandReply reply) {
    const CommandSpec* spec = find_command(name);
    if (!spec) return false;
    run_command(*spec, std::move(args), std::move(ctx), std::move(reply));
    return true;
}

void run_command(const CommandSpec& command, nlohmann::json args, CommandContext ctx, CommandReply reply) {
    const CommandSpec* spec = &command;
    if (spec->kind == CommandKind::Sync) {
        CommandArgs call(std::string(spec->name), std::move(args));
        Result<JsonText> answer = run_body(*spec, call, ctx);
        if (answer.ok())
            reply(JsonText::null());
        else
            reply(answer.take_error());
        return;
    }

    // The reply is shared so that it can still answer when the task's thread cannot start.
    auto shared_reply = std::make_shared<CommandReply>(std::move(reply));
    running_tasks().begin();
    try {
        std::thread([spec = *spec, args = std::move(args), ctx = std::move(ctx), shared_reply]() mutable {
            {
                // Everything the call holds is moved in here and released before the task
                // counts as ended; the captures left behind are empty.
                CommandArgs call(std::string(spec.name), std::move(args));
                CommandContext own = std::move(ctx);
                auto answer = std::move(shared_reply);
                (*answer)(run_body(spec, call, own));
            }
            running_tasks().end();
        }).detach();
    } catch (const std::system_error& e) {
        running_tasks().end();
        (*shared_reply)(err(std::string(spec->name) + ": " + e.what()));
    }
}

}  // namespace qorvel::shell
