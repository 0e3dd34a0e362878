// Placeholder bodies: each is replaced by its real implementation.
#include "tools/commands.hpp"

namespace qorvel::tools {

// The five bodies share this form: the parameters are unnamed because nothing is read from them,
// and the result is an error and never JSON text, so a caller takes its failure path.
Result<JsonText> search_image_b64_command(const CommandArgs&, CommandContext&) { return err("search_image_b64: not built yet"); }
Result<JsonText> similar_image_via_lens_command(const CommandArgs&, CommandContext&) { return err("similar_image_via_lens: not built yet"); }
Result<JsonText> reason_image_b64_command(const CommandArgs&, CommandContext&) { return err("reason_image_b64: not built yet"); }
Result<JsonText> suggest_tool_command(const CommandArgs&, CommandContext&) { return err("suggest_tool: not built yet"); }
Result<JsonText> translate_text_command(const CommandArgs&, CommandContext&) { return err("translate_text: not built yet"); }

}  // namespace qorvel::tools
