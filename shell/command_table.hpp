#pragma once
// The program's commands: each name, whether it runs on the event loop or as a task of its own,
// and its body bound to the context its subsystem takes.
#include <memory>
#include <span>
#include <string_view>

#include "capture/layout_state.hpp"
#include "cloud/session.hpp"
#include "common/command.hpp"
#include "common/guarded.hpp"

namespace qorvel::platform {
class App;
class Window;
}  // namespace qorvel::platform

namespace qorvel::shell {

// What the shell hands a call besides its JSON arguments: the shared records, the application and
// the calling window. `app` and `window` are null where the command runs without windows (the
// test runner). The table's binders give each body only its own subsystem's part.
struct CommandContext {
    std::shared_ptr<Guarded<capture::LayoutState>> layout;
    std::shared_ptr<cloud::Session> session;
    platform::App* app = nullptr;
    std::shared_ptr<platform::Window> window;
};

enum class CommandKind { Sync, Async };

// A command body as the dispatcher calls it. Synchronous bodies answer JsonText::null() (or an
// argument error); asynchronous ones run off the event loop and answer their success value or
// their error text.
using CommandBody = Result<JsonText> (*)(CommandArgs& args, CommandContext& ctx);

struct CommandSpec {
    std::string_view name;
    CommandKind kind;
    CommandBody body;
};

// The program's twenty-three commands.
std::span<const CommandSpec> command_table();

// Exact, case-sensitive match; null when the name is not a command.
const CommandSpec* find_command(std::string_view name);

}  // namespace qorvel::shell
