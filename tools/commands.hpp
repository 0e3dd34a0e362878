#pragma once
#include "common/command.hpp"

namespace qorvel::tools {

Result<nlohmann::json> search_image_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> similar_image_via_lens_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> reason_image_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> suggest_tool_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> translate_text_command(const CommandArgs& args, CommandContext& ctx);
Result<nlohmann::json> generate_chat_command(const CommandArgs& args, CommandContext& ctx);

}  // namespace qorvel::tools
