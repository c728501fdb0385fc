#include "host/hostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/hostStatus.h"

namespace fs = std::filesystem;

std::string hostFile_temporaryName(const std::string& path) {
    const fs::path target(path);
    return (target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()))).string();
}

int hostFile_replace(const std::string& path, std::string_view bytes, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    if (path.empty()) {
        why = "cannot write a file without a name";
        return HOST_ERROR;
    }
    // Through a link the file it points to is replaced, and the link stays.
    std::error_code ec;
    std::string target = path;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        target = fs::weakly_canonical(path, ec).string();
        if (ec) {
            why = "cannot resolve '" + path + "': " + ec.message();
            return HOST_ERROR;
        }
    }
    const std::string temporary = hostFile_temporaryName(target);
    auto fail = [&](int fd, const char* what, bool created) {
        const int saved = errno;
        if (fd >= 0) ::close(fd);
        if (created) ::unlink(temporary.c_str());
        why = "cannot write '" + path + "': " + what + ": " + std::strerror(saved);
        return HOST_ERROR;
    };
    // The new file takes the permissions of the one it replaces, or the usual ones for a new file.
    struct stat st{};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A temporary left by an earlier process of the same id is not ours to keep.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(-1, "creating", false);
    if (::fchmod(fd, mode) != 0) return fail(fd, "setting permissions", true);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(fd, "writing", true);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(fd, "flushing", true);
    if (::close(fd) != 0) return fail(-1, "closing", true);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) return fail(-1, "replacing", true);
    // The rename itself is made durable with the folder.
    const fs::path folder = fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return HOST_SUCCESS;
}
