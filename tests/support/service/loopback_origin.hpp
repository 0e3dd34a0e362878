#pragma once
// The test program's settings carry addresses on a placeholder origin; at start they are moved
// onto the loopback service a test started, named by QORVEL_TEST_LOOPBACK. Only the test program
// compiles this in.
#include <optional>
#include <string>
#include <string_view>

#include "common/settings.hpp"

namespace qorvel::test {

inline constexpr std::string_view kLoopbackPlaceholder = "http://loopback.invalid";

// The origin when `text` is exactly an http origin on 127.0.0.1, localhost or [::1] with an
// optional port ("http://127.0.0.1:8123"); nullopt for anything else (a path, https, another host).
std::optional<std::string> loopback_origin(std::string_view text);

// Every address that begins with the placeholder origin begins with `origin` instead.
void rebase_settings(Settings& values, std::string_view origin);

// Reads QORVEL_TEST_LOOPBACK: unset leaves the placeholders; a value that is not a loopback
// origin is ignored with one line on standard error.
void rebase_on_loopback_from_environment(Settings& values);

}  // namespace qorvel::test
