#pragma once
#include "cloud/session.hpp"
#include "common/command.hpp"

namespace qorvel::tools {

// The cloud tools: each copies the session's token once and calls one proxy operation.
Result<JsonText> search_image_b64_command(CommandArgs& args, cloud::Session& session);
Result<JsonText> similar_image_via_lens_command(CommandArgs& args, cloud::Session& session);
Result<JsonText> reason_image_b64_command(CommandArgs& args, cloud::Session& session);
Result<JsonText> suggest_tool_command(CommandArgs& args, cloud::Session& session);
Result<JsonText> translate_text_command(CommandArgs& args, cloud::Session& session);

// The direct chat goes to the Gemini API with the caller's own key: no session.
Result<JsonText> generate_chat_command(CommandArgs& args);

}  // namespace qorvel::tools
