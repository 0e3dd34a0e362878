#pragma once
#include "common/command.hpp"

namespace qorvel::cloud {

Result<nlohmann::json> set_user_jwt_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> set_user_lang_command(const CommandArgs& args, CommandContext& ctx);

}  // namespace qorvel::cloud
