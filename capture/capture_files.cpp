/*
 * Decides where a capture is stored and writes it without replacing an existing file. A caller
 * picks a folder, falling back to Downloads under the user's base folder, joins it with a prefix
 * and a local timestamp, and hands the path to the writer. The writer creates missing folders,
 * claims a free name and returns the name it used, which may differ from the one requested. After
 * a failed write or close it removes the file it had created. No state is kept between calls.
 */
#include "capture/capture_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/text.hpp"

namespace qorvel::capture {
namespace {

// Unset, empty and non-UTF-8 values all count as missing, so the caller moves on to its next
// fallback.
std::optional<std::string> usable_base(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value || !valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

// Needs i < s.size(). On true, len is the byte length of the white-space character at i, so the
// caller can step over it; on false it stays 1 and says nothing about the character's length.
bool is_unicode_space(std::string_view s, size_t i, size_t& len) {
    const auto c = static_cast<unsigned char>(s[i]);
    len = 1;
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
    // Reads past the end give 0, which matches none of the continuation bytes below, so a sequence
    // cut off at the end is not taken for white space.
    auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) { len = 2; return true; }
    if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) { len = 3; return true; }  // U+1680
    if (c == 0xE2 && at(1) == 0x80 &&
        ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF)) {
        len = 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
        return true;
    }
    if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) { len = 3; return true; }  // U+205F
    if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) { len = 3; return true; }  // U+3000
    return false;
}

// "x.png" -> "x_2.png", "x_3.png", ...
std::string numbered(const std::string& path, int n) {
    const std::string suffix = ".png";
    // A path without the .png ending gets the number at its very end: "x" becomes "x_2".
    const bool png = path.size() >= suffix.size() &&
                     path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string stem = png ? path.substr(0, path.size() - suffix.size()) : path;
    return stem + "_" + std::to_string(n) + (png ? suffix : "");
}

}  // namespace

std::string capture_timestamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char buf[32];
    // The result has 15 characters for a four-digit year, such as 20300131_235959, well within the
    // buffer. strftime returns the length without the NUL.
    const size_t n = std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &local);
    return std::string(buf, n);
}

std::string default_save_dir() {
    // USERPROFILE wins over HOME, and /tmp is the last resort. Trailing slashes are then cut, so
    // "/home/u//" gives "/home/u/Downloads"; a lone "/" is kept and handled separately to avoid
    // "//Downloads".
    std::string base = usable_base("USERPROFILE").value_or(usable_base("HOME").value_or("/tmp"));
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") return "/Downloads";
    return base + "/Downloads";
}

bool non_empty_dir(std::string_view dir) {
    // Every character that is not Unicode white space counts, so one is enough.
    size_t i = 0;
    while (i < dir.size()) {
        size_t len = 1;
        if (!is_unicode_space(dir, i, len)) return true;
        i += len;
    }
    return false;
}

std::string chosen_dir(const std::optional<std::string>& save_dir) {
    if (save_dir && non_empty_dir(*save_dir)) return *save_dir;
    return default_save_dir();
}

// Backslashes are cut first and slashes second, so "a/\" becomes "a", while "a\/" keeps its
// backslash. A folder of "/" is cut to nothing and the joining slash restores it.
std::string capture_file_path(std::string_view dir, std::string_view prefix, std::string_view timestamp) {
    while (!dir.empty() && dir.back() == '\\') dir.remove_suffix(1);
    while (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
    std::string path(dir);
    path += '/';
    path += prefix;
    path += timestamp;
    path += ".png";
    return path;
}

Result<std::string> write_new_file(const std::string& path, std::string_view bytes) {
    // The system would read the path only up to a NUL and make folders and files elsewhere.
    if (path.find('\0') != std::string::npos) return err("the path contains a NUL character");
    // A failure to create the folders is not reported here, because the open below then fails and
    // supplies the error text.
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);

    std::string candidate = path;
    int fd = -1;
    for (int n = 2;; ++n) {
        // O_EXCL makes the check for an existing file and its creation one atomic step, so two
        // writers cannot claim the same name.
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) break;
        // Only a taken name leads to another try, up to x_10000.png; other errors end the search
        // at once. Numbers are added to the original path, giving x_3 and not x_2_3.
        if (errno != EEXIST || n > 10000) return err(std::strerror(errno));
        candidate = numbered(path, n);
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // A write may accept only part of the data, so the loop advances by what was taken; an
        // interrupted call is simply repeated.
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            // The message is fetched before close and unlink, which can overwrite errno.
            const std::string text = std::strerror(errno);
            ::close(fd);
            ::unlink(candidate.c_str());  // no half-written capture left behind
            return err(text);
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    // Some file systems report a failed write only at close, so an error here also discards the
    // file.
    if (::close(fd) != 0) {
        const std::string text = std::strerror(errno);
        ::unlink(candidate.c_str());
        return err(text);
    }
    return candidate;
}

}  // namespace qorvel::capture
