// The two commands by which the front end reports the signed-in user's token and the interface
// language. Both are synchronous and answer null.
#include "cloud/commands.hpp"

#include "cloud/auth_state.hpp"
#include "cloud/user_lang.hpp"

namespace qorvel::cloud {

Result<JsonText> set_user_jwt_command(const CommandArgs& args, CommandContext& ctx) {
    QV_TRY(std::optional<std::string> jwt, args.optional_string("jwt"));
    if (ctx.auth) store_user_jwt(*ctx.auth, std::move(jwt));
    return JsonText::null();
}

Result<JsonText> set_user_lang_command(const CommandArgs& args, CommandContext& ctx) {
    QV_TRY(std::string lang, args.string("lang"));
    store_user_lang(user_lang(), std::move(lang));
    return JsonText::null();
}

}  // namespace qorvel::cloud
