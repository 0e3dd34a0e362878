// The session and its token and language stores. Each lock is held only to copy a text in or out.
#include "cloud/auth_state.hpp"
#include "cloud/session.hpp"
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

void store_user_lang(UserLang& store, std::string lang) {
    store.write([&](std::string& stored) { stored = std::move(lang); });
}

std::string current_user_lang(const UserLang& store) {
    auto copy = store.read();
    if (!copy || copy->empty()) return "ko";
    return *copy;
}

ServiceSettings ServiceSettings::of(const Settings& settings) {
    return ServiceSettings{settings.cloud_base, settings.anon_key};
}

Session::Session(ServiceSettings service) : service_(std::move(service)) {}

void Session::store_token(std::optional<std::string> jwt) { store_user_jwt(auth_, std::move(jwt)); }

Token Session::token() const { return current_user_jwt(auth_); }

void Session::store_lang(std::string lang) { store_user_lang(lang_, std::move(lang)); }

std::string Session::lang() const { return current_user_lang(lang_); }

}  // namespace qorvel::cloud
