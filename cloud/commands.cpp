// The two commands by which the front end reports the signed-in user's token and the interface
// language. Both are synchronous and answer null.
#include "cloud/commands.hpp"

namespace qorvel::cloud {

Result<JsonText> set_user_jwt_command(CommandArgs& args, Session& session) {
    QV_TRY(std::optional<std::string> jwt, args.optional_string("jwt"));
    session.store_token(std::move(jwt));
    return JsonText::null();
}

Result<JsonText> set_user_lang_command(CommandArgs& args, Session& session) {
    QV_TRY(std::string lang, args.string("lang"));
    session.store_lang(std::move(lang));
    return JsonText::null();
}

}  // namespace qorvel::cloud
