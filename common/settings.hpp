#pragma once
// The build's settings: addresses of the cloud service, the Gemini API, the website and the
// update host, the anonymous key and the update feed's public key. Compiled in from one settings
// file (config/settings.json, or the file the QORVEL_SETTINGS option names) that the front-end
// build reads too. The test runner may override the cloud addresses before any command runs.
#include <string>

namespace qorvel {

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
};

// The process-wide settings. Changed only at start, before any thread but main exists.
Settings& settings();

}  // namespace qorvel
