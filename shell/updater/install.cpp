// Replacing the program file: written beside it, flushed, renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/updater/updater.hpp"

namespace qorvel::updater {

namespace fs = std::filesystem;

Status install_package(std::string_view package, const fs::path& target_path) {
    if (package.empty()) return err("update package is empty");
    std::error_code ec;
    // Replace the file itself, not a link that points at it.
    fs::path target = fs::canonical(target_path, ec);
    if (ec) return err("cannot install the update: " + target_path.string() + ": " + ec.message());
    // The result is used again below, to give the new file the owner and permission bits of the
    // old one.
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return err("cannot install the update: " + target.string() + " is not a regular file");

    // The temporary file sits in the target's own directory because rename cannot cross file
    // systems. For /opt/qorvel the template is /opt/.qorvel.update-XXXXXX, and mkostemp writes the
    // final name into this string.
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return err("cannot install the update: cannot write beside " + target.string() + ": " + std::strerror(errno));
    // The message is built first, because close and unlink may change errno.
    auto fail = [&](const char* what) {
        Status s = err(std::string("cannot install the update: ") + what + ": " + std::strerror(errno));
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return s;
    };
    size_t done = 0;
    // A write may take only part of the data, so each round continues from what is already done.
    while (done < package.size()) {
        ssize_t n = ::write(fd, package.data() + done, package.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write failed");
        }
        done += static_cast<size_t>(n);
    }
    // Must come before fchmod, since a change of owner can clear the set-user-ID and set-group-ID
    // bits.
    if (::geteuid() == 0) (void)!::fchown(fd, st.st_uid, st.st_gid);
    if (::fchmod(fd, st.st_mode & 07777) != 0) return fail("cannot keep the permissions");
    // The data must reach the disk before the rename, or a crash could leave the program's name on
    // an incomplete file.
    if (::fsync(fd) != 0) return fail("flush failed");
    int closed = ::close(fd);
    // Keeps fail from closing the descriptor a second time.
    fd = -1;
    if (closed != 0) return fail("close failed");
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot replace the program file");
    // The new program is already in place here, so a failure to open or flush the directory is not
    // reported.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // make the rename itself durable
        ::close(dir);
    }
    return {};
}

}  // namespace qorvel::updater
