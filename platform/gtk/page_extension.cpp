// Writing the page process's extension out where the engine can load it.
#include "platform/gtk/page_extension.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qorvel::platform::gtk {

namespace {

constexpr const char* kFolderPrefix = "page-extension-";
constexpr const char* kModuleName = "qorvel-page-memory.so";

std::string system_error(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// FNV-1a, 64 bits: names the folder after the bytes, it guards nothing.
std::string content_name(std::span<const unsigned char> bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// A folder of the user's own that nobody else may write to, made so (with the folders above it
// that are missing) when missing.
Status private_folder(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string above = path.substr(0, slash);
        if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST) return err(system_error("cannot make", above));
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return err(system_error("cannot make", path));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return err(system_error("cannot read", path));
    if (!S_ISDIR(st.st_mode)) return err(path + " is not a folder");
    if (st.st_uid != ::geteuid()) return err(path + " belongs to another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return err(path + " may be written by other users");
    return {};
}

bool holds(const std::string& file, std::span<const unsigned char> bytes) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                static_cast<size_t>(st.st_size) == bytes.size();
    std::vector<unsigned char> have(same ? bytes.size() : 0);
    size_t got = 0;
    while (same && got < have.size()) {
        ssize_t n = ::read(fd, have.data() + got, have.size() - got);
        if (n <= 0) {
            same = false;
            break;
        }
        got += size_t(n);
    }
    ::close(fd);
    return same && std::memcmp(have.data(), bytes.data(), bytes.size()) == 0;
}

// Written beside its place and renamed into it, so that a page process starting meanwhile (of
// this program or of another one running the same build) never loads half a module.
Status write_module(const std::string& folder, std::span<const unsigned char> bytes) {
    std::string temp = folder + "/.writing-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return err(system_error("cannot write in", folder));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Status failed = err(system_error("cannot write", temp));
            ::close(fd);
            ::unlink(temp.c_str());
            return failed;
        }
        done += size_t(n);
    }
    if (::fchmod(fd, 0500) != 0 || ::close(fd) != 0) {
        Status failed = err(system_error("cannot write", temp));
        ::unlink(temp.c_str());
        return failed;
    }
    std::string target = folder + "/" + kModuleName;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        Status failed = err(system_error("cannot place", target));
        ::unlink(temp.c_str());
        return failed;
    }
    return {};
}

void remove_folder(const std::string& path) {
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((path + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

// Folders of other builds' extensions. A program still running one has its module loaded
// already; a page process it starts later goes without the extension, which it can.
void remove_others(const std::string& parent, const std::string& keep) {
    DIR* dir = ::opendir(parent.c_str());
    if (!dir) return;
    std::vector<std::string> old;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.starts_with(kFolderPrefix) && name != keep) old.push_back(parent + "/" + name);
    }
    ::closedir(dir);
    for (const auto& path : old) remove_folder(path);
}

}  // namespace

Result<std::string> install_page_extension(const std::string& parent, std::span<const unsigned char> module) {
    if (module.empty()) return err("the program carries no page extension");
    QV_TRY_STATUS(private_folder(parent));
    std::string name = std::string(kFolderPrefix) + content_name(module);
    std::string folder = parent + "/" + name;
    QV_TRY_STATUS(private_folder(folder));
    if (!holds(folder + "/" + kModuleName, module)) QV_TRY_STATUS(write_module(folder, module));
    remove_others(parent, name);
    return folder;
}

}  // namespace qorvel::platform::gtk
