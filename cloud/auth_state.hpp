#pragma once
// The signed-in user's access token, held by the cloud session: no token at start; an empty
// text is stored as no token.
#include <optional>
#include <string>

#include "common/guarded.hpp"

namespace qorvel::cloud {

class AuthJwt : public Guarded<std::optional<std::string>> {};

// Stores the token (null and the empty text store no token), replacing the previous one; a
// poisoned store keeps its value.
void store_user_jwt(AuthJwt& auth, std::optional<std::string> jwt);

// A copy of the stored token; no token when none is stored or the store is poisoned.
std::optional<std::string> current_user_jwt(const AuthJwt& auth);

}  // namespace qorvel::cloud
