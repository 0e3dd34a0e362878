#pragma once
#include "common/command.hpp"

namespace qorvel::translate {

Result<JsonText> translate_image_b64_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> detect_boxes_only_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> pdf_text_translate_command(const CommandArgs& args, CommandContext& ctx);
Result<JsonText> translate_image_regions_command(const CommandArgs& args, CommandContext& ctx);

}  // namespace qorvel::translate
