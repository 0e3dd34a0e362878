// Version order of the update feed: MAJOR.MINOR.PATCH with an optional pre-release and build.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/updater/updater.hpp"

namespace qorvel::updater {

namespace {

struct Version {
    std::vector<uint64_t> core;           // at least one number; missing trailing ones count as 0
    std::vector<std::string> prerelease;  // empty for a release
};

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Yields at least one part, and empty parts are kept: "1..2" gives "1", "", "2", which lets parse
// refuse the gap.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

Result<Version> parse(std::string_view text) {
    auto invalid = [&] { return err("not a version: \"" + std::string(text) + "\""); };
    std::string_view s = text;
    if (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
    // Cut before the dash search, so a hyphen inside the build, as in "1.0+a-b", does not start a
    // pre-release.
    if (size_t plus = s.find('+'); plus != std::string_view::npos) s = s.substr(0, plus);  // build: no order
    std::string_view pre;
    // The first dash splits; later ones belong to the identifiers, so "1.0-rc-1" has the single
    // identifier "rc-1".
    if (size_t dash = s.find('-'); dash != std::string_view::npos) {
        pre = s.substr(dash + 1);
        s = s.substr(0, dash);
        if (pre.empty()) return invalid();
    }
    Version v;
    for (auto part : split(s, '.')) {
        // Eighteen digits stay below 10^18, which fits in uint64_t, so stoull cannot throw here.
        // Leading zeros count towards the limit.
        if (!all_digits(part) || part.size() > 18) return invalid();
        v.core.push_back(std::stoull(std::string(part)));
    }
    // One to four numbers are accepted.
    if (v.core.size() > 4) return invalid();
    if (!pre.empty()) {
        for (auto id : split(pre, '.')) {
            if (id.empty()) return invalid();
            for (char c : id)
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
                    return invalid();
            v.prerelease.emplace_back(id);
        }
    }
    return v;
}

int sign(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Pre-release identifiers: numbers by value and below words, words in ASCII order.
int compare_identifier(const std::string& a, const std::string& b) {
    bool an = all_digits(a), bn = all_digits(b);
    if (an && bn) {
        // Compared as text without leading zeros, so numbers of any length work without overflow:
        // the longer one is larger, and equal lengths compare digit by digit. "007" against "12"
        // becomes "7" against "12", giving -1.
        std::string_view x = a, y = b;
        while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
        while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
        if (x.size() != y.size()) return sign(x.size(), y.size());
        return sign(x.compare(y), 0);
    }
    if (an != bn) return an ? -1 : 1;
    return sign(a.compare(b), 0);
}

}  // namespace

Result<int> compare_versions(std::string_view a, std::string_view b) {
    QV_TRY(Version va, parse(a));
    QV_TRY(Version vb, parse(b));
    size_t n = std::max(va.core.size(), vb.core.size());
    for (size_t i = 0; i < n; ++i) {
        uint64_t x = i < va.core.size() ? va.core[i] : 0;
        uint64_t y = i < vb.core.size() ? vb.core[i] : 0;
        if (x != y) return sign(x, y);
    }
    // Two releases give 0; "1.0.0" against "1.0.0-rc" gives sign(true, false), which is 1.
    if (va.prerelease.empty() || vb.prerelease.empty())
        return sign(va.prerelease.empty(), vb.prerelease.empty());  // a release is newer
    for (size_t i = 0; i < std::min(va.prerelease.size(), vb.prerelease.size()); ++i)
        if (int c = compare_identifier(va.prerelease[i], vb.prerelease[i])) return c;
    // All shared identifiers are equal here, so the longer list is newer: "1.0-rc" sorts below
    // "1.0-rc.1".
    return sign(va.prerelease.size(), vb.prerelease.size());
}

}  // namespace qorvel::updater
