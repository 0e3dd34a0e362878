/*
 * Moves the addresses in the settings from the placeholder origin to the one named in the
 * environment. The named value is lowercased and checked first, and only an accepted origin
 * reaches the settings, so an unset or refused value leaves them as they were. Each address then
 * goes through one helper that swaps the leading placeholder and keeps the path, query or fragment
 * behind it.
 */
#include "tests/support/service/loopback_origin.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

namespace qorvel::test {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool valid_port(std::string_view digits) {
    // Five digits at most keeps strtol far from overflow. "00080" passes as 80, while "0" and
    // "65536" get through here and fail the range check below.
    if (digits.empty() || digits.size() > 5) return false;
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
    long port = std::strtol(std::string(digits).c_str(), nullptr, 10);
    return port >= 1 && port <= 65535;
}

void rebase(std::string& address, std::string_view origin) {
    if (!address.starts_with(kLoopbackPlaceholder)) return;
    std::string_view rest = std::string_view(address).substr(kLoopbackPlaceholder.size());
    // Only the whole host counts: "http://loopback.invalid.example" stays as it is.
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return;
    address = std::string(origin) + std::string(rest);
}

}  // namespace

std::optional<std::string> loopback_origin(std::string_view text) {
    std::string value = lower(text);
    constexpr std::string_view scheme = "http://";
    if (!value.starts_with(scheme)) return std::nullopt;
    std::string_view rest = std::string_view(value).substr(scheme.size());
    for (std::string_view host : {std::string_view("127.0.0.1"), std::string_view("localhost"), std::string_view("[::1]")}) {
        if (!rest.starts_with(host)) continue;
        std::string_view after = rest.substr(host.size());
        if (after.empty()) return value;
        if (after.front() == ':' && valid_port(after.substr(1))) return value;
    }
    return std::nullopt;
}

void rebase_settings(Settings& values, std::string_view origin) {
    for (std::string* address : {&values.cloud_base, &values.gemini_base, &values.website, &values.company_site,
                                 &values.manual_download_url, &values.update_host})
        rebase(*address, origin);
    for (auto& [lang, urls] : values.font_urls)
        for (auto& url : urls) rebase(url, origin);
}

void rebase_on_loopback_from_environment(Settings& values) {
    const char* named = std::getenv("QORVEL_TEST_LOOPBACK");
    if (named == nullptr) return;
    auto origin = loopback_origin(named);
    if (!origin) {
        std::cerr << "[Settings] QORVEL_TEST_LOOPBACK ignored: not an http origin on the loopback interface"
                  << std::endl;
        return;
    }
    rebase_settings(values, *origin);
}

}  // namespace qorvel::test
