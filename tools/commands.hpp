#pragma once
#include "common/command.hpp"

namespace qorvel::tools {

Result<JsonText> search_image_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> similar_image_via_lens_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> reason_image_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> suggest_tool_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> translate_text_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> generate_chat_command(const CommandArgs& args, CommandContext& ctx);

}  // namespace qorvel::tools
