/*
 * Declares the commands that hand the user's token and language to the Session.
 */
#pragma once
#include "cloud/session.hpp"
#include "common/command.hpp"

namespace qorvel::cloud {

Result<JsonText> set_user_jwt_command(CommandArgs& args, Session& session);
Result<JsonText> set_user_lang_command(CommandArgs& args, Session& session);

}  // namespace qorvel::cloud
