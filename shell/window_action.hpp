#pragma once
#include "common/command.hpp"

namespace qorvel::platform {
class Window;
}

namespace qorvel::shell {

// `window` is the calling window, null where there is none (the test runner).
Result<JsonText> window_action_command(CommandArgs& args, platform::Window* window);

}  // namespace qorvel::shell
