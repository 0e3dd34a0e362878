#pragma once
#include "common/command.hpp"

namespace qorvel::shell {

Result<JsonText> window_action_command(const CommandArgs& args, CommandContext& ctx);

}  // namespace qorvel::shell
