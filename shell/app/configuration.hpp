#pragma once
// The application configuration compiled into the program: identity, windows, URL schemes, the
// update feed, the default icon, the permission set of the pages and the embedded assets.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/desktop.hpp"
#include "shell/assets/asset_table.hpp"

namespace qorvel::shell {

inline constexpr std::string_view kProductName = "Qorvel";
// The program's version ("2.1.10"), from the project's version in CMakeLists.txt. It lives in a
// translation unit of its own (version.cpp), so that a program built with another version
// differs from this one by that one object.
std::string_view program_version();
inline constexpr std::string_view kIdentifier = "com.qorvel.app";
inline constexpr std::string_view kUpdateFeedPath = "/updater/latest.json";

// The URL schemes the program registers and answers: only `qorvel`.
const std::vector<std::string>& url_schemes();

// The shell operations granted to the program's pages ("shell:app.version", ...): 104 names.
const std::set<std::string>& permission_set();

// The default window icon: 32 x 32 RGBA.
std::vector<uint8_t> default_icon_rgba();

// The prepared asset set handed from start-up to the context thread.
struct PreparedAssets {
    const assets::AssetTable* table = nullptr;
};

// The one application context the desktop shell runs with.
struct AppContext {
    platform::gtk::DesktopConfig desktop;
    const assets::AssetTable* assets = nullptr;
    std::string update_feed_url;
    std::string update_pubkey;
};

AppContext build_app_context(const PreparedAssets& assets);

}  // namespace qorvel::shell
