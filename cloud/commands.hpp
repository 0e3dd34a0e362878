#pragma once
#include "common/command.hpp"

namespace qorvel::cloud {

Result<JsonText> set_user_jwt_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> set_user_lang_command(const CommandArgs& args, CommandContext& ctx);

}  // namespace qorvel::cloud
