#include "shell/window_action.hpp"

#include "platform/app.hpp"

namespace qorvel::shell {

Result<JsonText> window_action_command(CommandArgs& args, platform::Window* caller) {
    QV_TRY(std::string action, args.string("action"));
    // Without a calling window (the test runner) there is nothing to act on.
    if (!caller) return JsonText::null();
    platform::Window& window = *caller;
    // The outcome of the window operation is not the caller's concern: the answer is always null.
    if (action == "close")
        (void)window.close();
    else if (action == "unmaximize")
        (void)window.unmaximize();
    else if (action == "minimize")
        (void)window.minimize();
    else if (action == "maximize")
        (void)window.maximize();
    return JsonText::null();
}

}  // namespace qorvel::shell
