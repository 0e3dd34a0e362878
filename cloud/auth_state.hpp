#pragma once
// The signed-in user's access token, held by the shell: no token at start; an empty text is
// stored as no token.
#include <optional>
#include <string>

#include "common/guarded.hpp"

namespace qorvel::cloud {

class AuthJwt : public Guarded<std::optional<std::string>> {};

}  // namespace qorvel::cloud
