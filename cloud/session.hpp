#pragma once
// The cloud client's session: where the cloud service is and its anonymous key, the signed-in
// user's token and the user's interface language. One per process, created at start; the token
// and language commands write it, and every cloud request reads it.
//
//   Session session(ServiceSettings::of(settings()));
//   session.store_token("jwt");             // set_user_jwt
//   const Token token = session.token();    // a command's one copy, taken before its request
//   session.lang();                         // read as each request's headers are built
#include <optional>
#include <string>

#include "cloud/auth_state.hpp"
#include "cloud/user_lang.hpp"
#include "common/settings.hpp"

namespace qorvel::cloud {

// A command's copy of the user's token (Session::token).
using Token = std::optional<std::string>;

// The two settings every proxy request needs.
struct ServiceSettings {
    std::string cloud_base;  // the service's origin; the proxy endpoint lies below it
    std::string anon_key;    // the anonymous API key

    static ServiceSettings of(const Settings& settings);
};

class Session {
public:
    explicit Session(ServiceSettings service);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const ServiceSettings& service() const { return service_; }

    // Null and the empty text store no token; a poisoned store keeps its value.
    void store_token(std::optional<std::string> jwt);
    // A copy of the stored token; no token when none is stored or its store is poisoned.
    Token token() const;

    // Stored exactly as given (the empty text too); a poisoned store keeps its value.
    void store_lang(std::string lang);
    // A copy of the stored language, or "ko" when it is empty or its store is poisoned.
    std::string lang() const;

    // The guarded stores themselves (each with its own mutex, never held together).
    AuthJwt& auth() { return auth_; }
    UserLang& user_lang() { return lang_; }

private:
    const ServiceSettings service_;
    AuthJwt auth_;
    UserLang lang_;
};

}  // namespace qorvel::cloud
