// The token and language stores. Each lock is held only to copy a text in or out.
#include "cloud/auth_state.hpp"
#include "cloud/user_lang.hpp"

namespace qorvel::cloud {

void store_user_jwt(AuthJwt& auth, std::optional<std::string> jwt) {
    if (jwt && jwt->empty()) jwt.reset();
    // A poisoned store refuses the write; the token it held stays.
    auth.write([&](std::optional<std::string>& stored) { stored = std::move(jwt); });
}

std::optional<std::string> current_user_jwt(const AuthJwt& auth) {
    auto copy = auth.read();
    if (!copy) return std::nullopt;  // poisoned
    return *copy;
}

UserLang& user_lang() {
    static UserLang store;
    return store;
}

void store_user_lang(UserLang& store, std::string lang) {
    store.write([&](std::string& stored) { stored = std::move(lang); });
}

std::string current_user_lang(const UserLang& store) {
    auto copy = store.read();
    if (!copy || copy->empty()) return "ko";
    return *copy;
}

std::string current_user_lang() { return current_user_lang(user_lang()); }

}  // namespace qorvel::cloud
