// The program's version, alone in its object: QORVEL_PROGRAM_VERSION comes from the build.
#include "shell/app/configuration.hpp"

#ifndef QORVEL_PROGRAM_VERSION
#error "QORVEL_PROGRAM_VERSION must name the program's version"
#endif

namespace qorvel::shell {

std::string_view program_version() { return QORVEL_PROGRAM_VERSION; }

}  // namespace qorvel::shell
