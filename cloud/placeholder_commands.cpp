// Placeholder bodies: each is replaced by its real implementation.
#include "cloud/commands.hpp"

namespace qorvel::cloud {

Result<JsonText> set_user_jwt_command(const CommandArgs&, CommandContext&) { return err("set_user_jwt: not built yet"); }
Result<JsonText> set_user_lang_command(const CommandArgs&, CommandContext&) { return err("set_user_lang: not built yet"); }

}  // namespace qorvel::cloud
