#pragma once
// Registration of the program's URL schemes for the current user: an XDG desktop entry in
// $XDG_DATA_HOME/applications (default ~/.local/share/applications) that opens links with
// `Exec="{exe}" %u`, made the default handler of x-scheme-handler/{scheme} in
// $XDG_CONFIG_HOME/mimeapps.list (default ~/.config; the file's other entries are kept).
// Written atomically at every start, so a moved program is found again.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace qorvel::platform::system {

struct UrlSchemeRegistration {
    std::string identifier;            // com.qorvel.app; names the desktop entry "{identifier}.desktop"
    std::string name;                  // the entry's Name, "Qorvel"
    std::vector<std::string> schemes;  // "qorvel"
    std::string exe;                   // the program's full path
};

// Writes the desktop entry and the default-handler lines. The error text is the failure's own
// (the shell prints it as "[DeepLink] register_all failed: {}").
Status register_url_schemes(const UrlSchemeRegistration& registration);

// The running program's full path (from /proc/self/exe), also after an update has replaced the
// program file, so that a restart starts the new program.
Result<std::string> current_executable_path();

// One argument of a desktop entry's Exec key: the path in double quotes with the quoting and
// string escapes of the Desktop Entry Specification applied. Fails for paths that cannot be
// written there (control characters).
Result<std::string> desktop_exec_argument(std::string_view path);

}  // namespace qorvel::platform::system
