/*
 * Declares the four document-translation commands, each of which takes its arguments and a cloud
 * session and returns JSON text or an error.
 */
#pragma once
#include "cloud/session.hpp"
#include "common/command.hpp"

namespace qorvel::translate {

Result<JsonText> translate_image_b64_command(CommandArgs& args, cloud::Session& session);
Result<JsonText> detect_boxes_only_command(CommandArgs& args, cloud::Session& session);
Result<JsonText> pdf_text_translate_command(CommandArgs& args, cloud::Session& session);
Result<JsonText> translate_image_regions_command(CommandArgs& args, cloud::Session& session);

}  // namespace qorvel::translate
