/*
 * Builds the JSON object handed to the page, copying a chosen part of the settings under
 * snake_case keys.
 */
#include "common/settings.hpp"

namespace qorvel {

nlohmann::json page_settings(const Settings& values) {
    // Starts as an object so that an empty font list gives {} and not null.
    nlohmann::json fonts = nlohmann::json::object();
    for (const auto& [lang, urls] : values.font_urls) fonts[lang] = urls;
    return {
        {"cloud_base", values.cloud_base},
        {"anon_key", values.anon_key},
        {"website", values.website},
        {"company_site", values.company_site},
        {"support_email", values.support_email},
        {"manual_download_url", values.manual_download_url},
        {"font_urls", fonts},
    };
}

}  // namespace qorvel
