// Placeholder bodies: each is replaced by its real implementation.
#include "translate/commands.hpp"

namespace qorvel::translate {

// As in the other three, the arguments and context are ignored and an error naming the command is
// returned, so no image is decoded and no request is made.
Result<JsonText> translate_image_b64_command(const CommandArgs&, CommandContext&) { return err("translate_image_b64: not built yet"); }
Result<JsonText> detect_boxes_only_command(const CommandArgs&, CommandContext&) { return err("detect_boxes_only: not built yet"); }
Result<JsonText> pdf_text_translate_command(const CommandArgs&, CommandContext&) { return err("pdf_text_translate: not built yet"); }
Result<JsonText> translate_image_regions_command(const CommandArgs&, CommandContext&) { return err("translate_image_regions: not built yet"); }

}  // namespace qorvel::translate
