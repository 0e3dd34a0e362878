// Naming and placing the files of downloads started by the page.
#include "platform/system/download_folder.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/text.hpp"

namespace qorvel::platform::system {

namespace fs = std::filesystem;

namespace {

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

bool blank(char c) { return c == ' ' || c == '\t'; }

// Where the extension starts (the last dot that is not the first character), or npos.
std::size_t extension_at(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string::npos : dot;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a character boundary.
std::string cut_utf8(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Renames without ever replacing: false with errno EEXIST when `to` exists.
bool rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails the same way when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    std::string mended = mend_utf8(suggested);
    std::string name;
    name.reserve(mended.size());
    for (char c : mended) {
        auto u = static_cast<unsigned char>(c);
        name += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '.' || blank(name[start]))) ++start;
    std::size_t end = name.size();
    while (end > start && blank(name[end - 1])) --end;
    name = name.substr(start, end - start);
    if (name.empty()) return "download";
    if (name.size() > kMaxDownloadNameBytes) {
        std::size_t dot = extension_at(name);
        std::string ext = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
        std::string stem = ext.empty() ? name : name.substr(0, dot);
        name = cut_utf8(stem, kMaxDownloadNameBytes - ext.size()) + ext;
    }
    return name;
}

std::string unused_name_candidate(const std::string& name, int n) {
    if (n <= 1) return name;
    std::string mark = " (" + std::to_string(n) + ")";
    std::size_t dot = extension_at(name);
    if (dot == std::string::npos) return name + mark;
    return name.substr(0, dot) + mark + name.substr(dot);
}

Result<std::string> download_folder(const char* xdg_download) {
    fs::path folder;
    if (xdg_download && xdg_download[0] == '/') {
        folder = xdg_download;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return err("no download folder: HOME names no folder");
        folder = fs::path(home) / "Downloads";
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return err("cannot create " + folder.string() + ": " + ec.message());
    return folder.string();
}

Result<std::string> make_partial_file(const std::string& folder, const std::string& name) {
    static constexpr std::string_view kSuffix = ".part";
    std::string path = (fs::path(folder) / ("." + name + ".XXXXXX" + std::string(kSuffix))).string();
    int fd = ::mkstemps(path.data(), int(kSuffix.size()));
    if (fd < 0) return err(errno_text("cannot create a file in " + folder));
    ::close(fd);
    return path;
}

Result<std::string> place_download(const std::string& partial, const std::string& folder, const std::string& name) {
    // Far more than anyone keeps; the bound only stops a loop over a folder that refuses every name.
    constexpr int kMaxTries = 10000;
    for (int n = 1; n <= kMaxTries; ++n) {
        std::string target = (fs::path(folder) / unused_name_candidate(name, n)).string();
        if (rename_no_replace(partial, target)) return target;
        if (errno != EEXIST) return err(errno_text("cannot save " + target));
    }
    return err("cannot save " + name + ": every name is taken in " + folder);
}

}  // namespace qorvel::platform::system
