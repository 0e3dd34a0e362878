#pragma once
// The operations of the shell's own services that pages call by `shell:group.operation` names,
// once the calling window's permission set has granted them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/gtk/desktop.hpp"
#include "shell/updater/updater.hpp"

namespace qorvel::shell {

struct ShellServices {
    platform::App* app = nullptr;                      // set once the event loop is ready
    std::shared_ptr<updater::UpdateService> updater;   // null when the update service is unavailable
    std::string updater_problem;                       // why it is unavailable
    std::vector<std::string> argv;                     // this start's arguments, for a restart
    std::function<void()> before_restart;              // lets go of the single-instance lock
};

// The URL opener accepts exactly the addresses matching "mailto:*", "tel:*", "http://*" and
// "https://*" (scheme compared without case); the error names the refused address.
Status check_openable_url(std::string_view url);

// Answers one granted operation through `reply` (now, or later from a worker thread).
void run_shell_operation(ShellServices& services, const std::shared_ptr<platform::gtk::PageWindow>& caller,
                         std::string_view name, const nlohmann::json& args, platform::gtk::PageReply reply);

}  // namespace qorvel::shell
