#include "shell/window_action.hpp"

namespace qorvel::shell {

Result<JsonText> window_action_command(const CommandArgs&, CommandContext&) { return err("window_action: not built yet"); }

}  // namespace qorvel::shell
