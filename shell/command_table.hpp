#pragma once
#include <span>
#include <string_view>

#include "common/command.hpp"

namespace qorvel::shell {

// The program's twenty-three commands.
std::span<const CommandSpec> command_table();

// Exact, case-sensitive match; null when the name is not a command.
const CommandSpec* find_command(std::string_view name);

}  // namespace qorvel::shell
