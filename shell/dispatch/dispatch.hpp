#pragma once
// The handler of the page's named commands. Knows nothing of windows or toolkits: the caller
// supplies the context (state records, application, calling window) and a reply that the
// dispatcher calls exactly once for every call it handles.
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command_table.hpp"

namespace qorvel::shell {

// The answer of one call: the success value as JSON text, or the error text. Called on the
// dispatching thread for synchronous commands and on the task's own thread for asynchronous ones.
using CommandReply = std::function<void(Result<JsonText>)>;

// Runs the command `name` with `args` (normally a JSON object keyed by camelCase names).
// Returns false, without calling `reply`, when `name` is not one of the commands; the caller then
// rejects the call with not_found_text(name). Otherwise the call is answered: synchronous commands
// before this returns (null, or their argument error), asynchronous ones later from a thread of
// their own, running concurrently with the caller and with each other.
bool dispatch_command(std::string_view name, nlohmann::json args, CommandContext ctx, CommandReply reply);

// Runs one command of known spec as dispatch_command does once the name has matched.
void run_command(const CommandSpec& spec, nlohmann::json args, CommandContext ctx, CommandReply reply);

// Blocks until every asynchronous command started so far has answered and released what it
// held. A short-lived process calls it before it ends.
void wait_for_running_commands();

// "Command {name} not found"
std::string not_found_text(std::string_view name);

}  // namespace qorvel::shell
