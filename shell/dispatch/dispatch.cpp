#include "shell/dispatch/dispatch.hpp"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// The threads of the asynchronous commands. A process that is about to end joins them, so that
// no task is still releasing its state, or running the thread-exit handlers of the libraries it
// used (TLS, the crypto library's per-thread state), while the process tears those libraries
// down. Threads whose task has ended are joined when the next one starts, so they never pile up.
class TaskThreads {
public:
    template <typename Body>
    void start(Body body) {
        std::lock_guard lock(mutex_);
        reap_finished();
        threads_.reserve(threads_.size() + 1);  // so that keeping the started thread cannot fail
        std::thread thread([this, body = std::move(body)]() mutable {
            body();
            std::lock_guard lock(mutex_);
            finished_.push_back(std::this_thread::get_id());
            idle_.notify_all();
        });
        threads_.push_back(std::move(thread));
    }

    void join_all() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return finished_.size() == threads_.size(); });
        for (auto& t : threads_) t.join();
        threads_.clear();
        finished_.clear();
    }

private:
    // A finished thread has left its body and only exits: joining it takes no time.
    void reap_finished() {
        for (auto id : finished_) {
            for (auto it = threads_.begin(); it != threads_.end(); ++it) {
                if (it->get_id() != id) continue;
                it->join();
                threads_.erase(it);
                break;
            }
        }
        finished_.clear();
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> finished_;
};

TaskThreads& task_threads() {
    // Never destroyed: a task may still end while the process is shutting down.
    static auto* threads = new TaskThreads;
    return *threads;
}

}  // namespace

void wait_for_running_commands() { task_threads().join_all(); }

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
    try {
        task_threads().start([spec = *spec, args = std::move(args), ctx = std::move(ctx), shared_reply]() mutable {
            // Everything the call holds is released before its thread counts as finished.
            CommandArgs call(std::string(spec.name), std::move(args));
            CommandContext own = std::move(ctx);
            auto answer = std::move(shared_reply);
            (*answer)(run_body(spec, call, own));
        });
    } catch (const std::system_error& e) {
        (*shared_reply)(err(std::string(spec->name) + ": " + e.what()));
    }
}

}  // namespace qorvel::shell
