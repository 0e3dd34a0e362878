// URL-scheme registration as an XDG desktop entry and default scheme handler.
#include "platform/system/url_scheme.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text.hpp"

namespace qorvel::platform::system {

namespace fs = std::filesystem;

namespace {

// Reads errno as it stands, so it has to run before a clean-up call such as close or unlink can
// change it.
std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// $NAME when it is an absolute path, else $HOME/{fallback}.
Result<fs::path> xdg_folder(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A relative value counts as unset, as the XDG base directory rules ask: with
    // XDG_DATA_HOME=data and HOME=/home/u the data folder is /home/u/.local/share.
    if (value && value[0] == '/') return fs::path(value);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return err(std::string("neither ") + name + " nor HOME names a folder");
    return fs::path(home) / fallback;
}

// Folders that exist already are no error, so repeated starts pass through here unharmed.
Status make_folders(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return err("cannot create " + dir.string() + ": " + ec.message());
    return {};
}

// Writes `content` to a new file beside `path`, flushes it and renames it over `path`, so that a
// reader sees the old file or the new one and never half of one.
Status write_atomically(const fs::path& path, std::string_view content, mode_t mode = 0644) {
    // The temporary file sits in the target's own folder because rename works only within one file
    // system.
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return err(errno_text("cannot write " + path.string()));
    // Builds the error text first, since close and unlink may overwrite errno. Usable only while
    // `fd` is still open.
    auto fail = [&](const std::string& what) {
        Status s = err(errno_text(what + " " + path.string()));
        ::close(fd);
        ::unlink(temp.c_str());
        return s;
    };
    // mkstemp creates the file with mode 0600. Unlike the mode given to open, the one given to
    // fchmod is not narrowed by the umask, so the file gets exactly `mode`.
    if (::fchmod(fd, mode) != 0) return fail("cannot write");
    size_t done = 0;
    // write may take only part of the data or be interrupted by a signal; the loop goes on from
    // `done`.
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, so that a crash cannot leave the final name on a file whose
    // content never reached the disk.
    if (::fsync(fd) != 0) return fail("cannot write");
    // `fail` cannot serve here: it would close the descriptor a second time.
    if (::close(fd) != 0) {
        fd = -1;
        Status s = err(errno_text("cannot write " + path.string()));
        ::unlink(temp.c_str());
        return s;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Status s = err(errno_text("cannot replace " + path.string()));
        ::unlink(temp.c_str());
        return s;
    }
    return {};
}

// A missing file reads as empty text, but one that exists and cannot be opened is an error.
// Otherwise register_url_schemes would take it for empty and replace the user's list with our
// lines alone.
Result<std::string> read_if_present(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!fs::exists(path, ec) && !ec) return std::string();
        return err("cannot read " + path.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return err("cannot read " + path.string());
    return text.str();
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// mimeapps.list with our schemes' default-handler lines set and everything else kept.
std::string with_default_handlers(const std::string& old_text, const std::vector<std::string>& schemes,
                                  const std::string& desktop_id) {
    std::vector<std::string> lines;
    std::istringstream in(old_text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    std::vector<std::string> ours;
    for (const auto& scheme : schemes) ours.push_back("x-scheme-handler/" + scheme + "=" + desktop_id + ";");
    // Compares the whole key, so "x-scheme-handler/qorvel-beta" is not taken for "qorvel". The
    // value does not matter: a line that gives our scheme to another program matches too.
    auto is_ours = [&](const std::string& line) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string key = trim(std::string_view(line).substr(0, eq));
        for (const auto& scheme : schemes)
            if (key == "x-scheme-handler/" + scheme) return true;
        return false;
    };

    std::vector<std::string> out;
    bool in_defaults = false;
    bool placed = false;
    for (const auto& line : lines) {
        std::string t = trim(line);
        if (!t.empty() && t.front() == '[') {
            in_defaults = t == "[Default Applications]";
            out.push_back(line);
            // Our lines go straight below the first such header. A later group of the same name
            // only loses its lines for our schemes.
            if (in_defaults && !placed) {
                out.insert(out.end(), ours.begin(), ours.end());
                placed = true;
            }
            continue;
        }
        // The same key in another group, such as [Added Associations], is kept.
        if (in_defaults && is_ours(line)) continue;
        out.push_back(line);
    }
    // Without the group, it is appended after a separating blank line; empty old text yields just
    // the header and our lines.
    if (!placed) {
        if (!out.empty() && !trim(out.back()).empty()) out.emplace_back();
        out.emplace_back("[Default Applications]");
        out.insert(out.end(), ours.begin(), ours.end());
    }
    // Running this on its own output gives the same text again, so lines do not pile up from start
    // to start.
    std::string text;
    for (const auto& line : out) text += line + "\n";
    return text;
}

// Desktop-entry string values may not hold line breaks; Name is plain text.
std::string desktop_string(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out.push_back(c);
    }
    return out;
}

}  // namespace

// For example /opt/a$b becomes "/opt/a\\$b": the string rule reads the two backslashes as one, and
// the quoting rule then reads \$ as a plain $.
Result<std::string> desktop_exec_argument(std::string_view path) {
    if (!valid_utf8(path)) return err("program path is not valid UTF-8: " + std::string(path));
    std::string out = "\"";
    for (char c : path) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return err("program path holds a control character: " + std::string(path));
        // Quoting rule first ("\" before " ` $ \), then the string rule doubles every backslash.
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        // A backslash ends up as four: three here and the one pushed below.
        if (c == '\\') out += "\\\\\\";
        if (c == '%') out.push_back('%');  // a literal % is written %%
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

Result<std::string> current_executable_path() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return err("cannot read the program's path: " + ec.message());
    std::string path = exe.string();
    // Once an update has renamed a new program file over the running one, the link names the
    // old, removed file with " (deleted)" after it; the program now lives under the plain name.
    constexpr std::string_view kDeleted = " (deleted)";
    // The suffix is cut only when no file bears the full name, so a program really named that way
    // keeps its name.
    if (path.ends_with(kDeleted) && !fs::exists(path, ec)) path.resize(path.size() - kDeleted.size());
    return path;
}

Status register_url_schemes(const UrlSchemeRegistration& registration) {
    if (registration.schemes.empty()) return {};
    if (registration.exe.empty() || registration.exe.front() != '/')
        return err("program path is not absolute: " + registration.exe);
    // Done before anything is written, so a path that cannot be expressed leaves both files
    // untouched.
    QV_TRY(std::string exec_argument, desktop_exec_argument(registration.exe));

    QV_TRY(fs::path data_home, xdg_folder("XDG_DATA_HOME", ".local/share"));
    QV_TRY(fs::path config_home, xdg_folder("XDG_CONFIG_HOME", ".config"));
    const std::string desktop_id = registration.identifier + ".desktop";

    std::string mime_types;
    for (const auto& scheme : registration.schemes) mime_types += "x-scheme-handler/" + scheme + ";";
    // %u stays outside the quotes: the launcher replaces it with the link, which arrives as the
    // one argument after the program path, the form deep_link_from_args looks for.
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=" + desktop_string(registration.name) + "\n"
                        "Comment=URL:" + desktop_string(registration.identifier) + " protocol\n"
                        "Exec=" + exec_argument + " %u\n"
                        "Terminal=false\n"
                        "NoDisplay=true\n"
                        "MimeType=" + mime_types + "\n";

    fs::path applications = data_home / "applications";
    QV_TRY_STATUS(make_folders(applications));
    // The entry is written before mimeapps.list names it, so the default handler does not point to
    // an entry that was never created.
    QV_TRY_STATUS(write_atomically(applications / desktop_id, entry));

    QV_TRY_STATUS(make_folders(config_home));
    fs::path mimeapps = config_home / "mimeapps.list";
    // A mimeapps.list that links elsewhere (a dotfiles folder) is updated where it lives, and an
    // existing file keeps its permissions.
    std::error_code ec;
    // rename would replace the link itself rather than the file behind it, hence the resolved
    // path.
    if (fs::is_symlink(mimeapps, ec)) {
        fs::path target = fs::canonical(mimeapps, ec);
        if (!ec) mimeapps = target;
    }
    mode_t mode = 0644;
    // stat follows links, and the mask keeps only the permission bits. A file that does not exist
    // yet gets 0644.
    if (struct stat st {}; ::stat(mimeapps.c_str(), &st) == 0) mode = st.st_mode & 0777;
    QV_TRY(std::string old_text, read_if_present(mimeapps));
    return write_atomically(mimeapps, with_default_handlers(old_text, registration.schemes, desktop_id), mode);
}

}  // namespace qorvel::platform::system
