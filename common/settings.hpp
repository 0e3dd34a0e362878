#pragma once
// The build's settings: addresses of the cloud service, the Gemini API, the website and the
// update host, the anonymous key, the update feed's public key and the export font addresses.
// Compiled in from one settings file (config/settings.json, or the file the QORVEL_SETTINGS
// option names). The page gets its share from the program at document start (page_settings).
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qorvel {

// Font addresses of one export language ("KO", "JP", "EN"), in the order they are tried.
using FontUrls = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct Settings {
    std::string cloud_base;
    std::string anon_key;
    std::string gemini_base;
    std::string website;
    std::string company_site;
    std::string support_email;
    std::string manual_download_url;
    std::string update_host;
    std::string update_pubkey;
    FontUrls font_urls;
};

// The process-wide settings. Changed only at start, before any thread but main exists.
Settings& settings();

// What the page is given: the addresses and the anonymous key it uses itself (sign-in, contact,
// website links, export fonts). The update key and host and the Gemini base stay native.
nlohmann::json page_settings(const Settings& values);

}  // namespace qorvel
