#pragma once
// The user's interface language as the front end last reported it: a text behind its own mutex,
// empty (meaning "not set") at start. Every cloud request sends it, "ko" when it is not set or
// its store is poisoned. The session holds the one store of the process.
#include <string>

#include "common/guarded.hpp"

namespace qorvel::cloud {

class UserLang : public Guarded<std::string> {};

// Replaces the stored text exactly as given (the empty text too); a poisoned store keeps its value.
void store_user_lang(UserLang& store, std::string lang);

// A copy of the stored text, or "ko" when it is empty or the store is poisoned.
std::string current_user_lang(const UserLang& store);

}  // namespace qorvel::cloud
