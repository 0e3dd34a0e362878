#include "shell/dispatch/dispatch.hpp"

#include <exception>
#include <memory>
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

}  // namespace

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
        std::thread([spec = *spec, args = std::move(args), ctx = std::move(ctx), shared_reply]() mutable {
            CommandArgs call(std::string(spec.name), std::move(args));
            (*shared_reply)(run_body(spec, call, ctx));
        }).detach();
    } catch (const std::system_error& e) {
        (*shared_reply)(err(std::string(spec->name) + ": " + e.what()));
    }
}

}  // namespace qorvel::shell
