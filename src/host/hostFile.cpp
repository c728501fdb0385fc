/*
 * Reads whole files and replaces them so that a reader sees either the old content or the whole
 * new one. hostFile_replace writes a hidden temporary beside the target, flushes it, renames it
 * over the target and syncs the folder. Temporary names carry the writer's process id.
 * temporaryOwner reads that id back and processRuns checks it, so hostFile_sweepStale, run before
 * every replace and prepared output, removes only the leftovers of dead writers or of day-old
 * writes. Symbolic links are resolved by followLinks.
 */
#include "host/hostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/hostError.h"
#include "host/hostStatus.h"

namespace fs = std::filesystem;

namespace {

// The process id of a temporary file's name, or 0 when the name is not one of ours.
long temporaryOwner(const std::string& name) {
    // A name must start with '.' and have more after it. One SQLite suffix is stripped, so
    // ".a.db.import-77-wal" is read as ".a.db.import-77".
    if (name.size() < 2 || name[0] != '.') return 0;
    std::string n = name;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        size_t len = std::strlen(suffix);
        if (n.size() > len && n.compare(n.size() - len, len, suffix) == 0) {
            n.erase(n.size() - len);
            break;
        }
    }
    size_t digits = n.size();
    while (digits > 0 && n[digits - 1] >= '0' && n[digits - 1] <= '9') --digits;
    // No trailing digits, or more than nine, means the name is not ours; nine digits also keeps
    // std::stol within range.
    if (digits == n.size() || n.size() - digits > 9) return 0;
    bool ours = false;
    for (const char* marker : {".tmp-", ".import-"}) {
        size_t len = std::strlen(marker);
        // The marker must end right before the digits and leave a name character after the leading
        // dot: ".x.tmp-1234" gives 1234, while ".tmp-1234" gives 0.
        if (digits > len + 1 && n.compare(digits - len, len, marker) == 0) ours = true;
    }
    return ours ? std::stol(n.substr(digits)) : 0;
}

// The file a symbolic link leads to, through any chain of links, whether or not it exists.
bool followLinks(const std::string& path, std::string* out, std::string* why) {
    fs::path p(path);
    std::error_code ec;
    // At most 40 links are followed, which stops a loop of links. A relative link target is
    // resolved against the folder holding the link.
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            *out = fs::weakly_canonical(p, ec).string();
            if (ec) *why = ec.message();
            return !ec;
        }
        fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            *why = ec.message();
            return false;
        }
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    *why = "too many levels of symbolic links";
    return false;
}

// Signal 0 only tests whether the process exists, and EPERM means it exists under another user. A
// pid of 0 or less is refused, because kill would then address a group of processes.
bool processRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace

int hostFile_sweepStale(const std::string& folder) {
    std::error_code ec;
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    // An error reading the folder ends the sweep quietly; an error on one entry only skips that
    // entry.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        long pid = temporaryOwner(it->path().filename().string());
        if (pid == 0) continue;
        std::error_code fec;
        // symlink_status does not follow links, so a link bearing a temporary's name is not
        // regular and is skipped; its target is never removed.
        if (!fs::is_regular_file(fs::symlink_status(it->path(), fec))) continue;
        auto written = fs::last_write_time(it->path(), fec);
        bool old = !fec && now - written > std::chrono::hours(24);
        // A file is removed when its writer is another process that no longer runs, or when it is
        // over 24 hours old whoever wrote it. A file whose time cannot be read never counts as
        // old.
        if ((pid != ::getpid() && !processRuns(pid)) || old) {
            if (fs::remove(it->path(), fec)) ++removed;
        }
    }
    return removed;
}

int hostFile_prepareOutput(const std::string& path, bool force, std::string* target, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    if (path.empty()) {
        why = "no output file given";
        return HOST_ERROR;
    }
    std::error_code ec;
    fs::file_status link = fs::symlink_status(path, ec);
    // symlink_status looks at the link itself, so a dangling link counts as present and is refused
    // without force.
    bool present = fs::exists(link) || fs::is_symlink(link);
    if (present && !force) {
        why = "'" + path + "' already exists; nothing was written";
        return HOST_ERROR;
    }
    std::string resolved = path, reason;
    if (fs::is_symlink(link) && !followLinks(path, &resolved, &reason)) {
        why = "cannot resolve '" + path + "': " + reason;
        return HOST_ERROR;
    }
    // The check runs on the resolved path, so a link to a folder is refused too.
    if (fs::is_directory(resolved, ec)) {
        why = "'" + path + "' is a folder, not a file";
        return HOST_ERROR;
    }
    const fs::path parent = fs::path(resolved).parent_path();
    hostFile_sweepStale(parent.empty() ? "." : parent.string());
    if (target) *target = resolved;
    return HOST_SUCCESS;
}

int hostFile_keepPrivate(const std::string& path, std::string* error) {
    // O_CREAT makes a missing file without truncating an existing one. The open mode applies only
    // to a new file, so fchmod is what sets 0600 on an existing one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return hostError_fail(error, "cannot make '" + path + "' private: " + std::strerror(errno));
    const bool ok = ::fchmod(fd, 0600) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok) return hostError_fail(error, "cannot make '" + path + "' private: " + std::strerror(saved));
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    // Only the group and other write bits are taken from the folder; its other bits stay.
    std::filesystem::permissions(folder, std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove, ec);
    if (ec) return hostError_fail(error, "cannot make the folder of '" + path + "' private: " + ec.message());
    return HOST_SUCCESS;
}

std::string hostFile_temporaryName(const std::string& path) {
    const fs::path target(path);
    // The name by reference (native()), not a temporary copy: GCC 12 at -O3 warns falsely
    // (-Wrestrict) on "literal" + a temporary string.
    return (target.parent_path() / ("." + target.filename().native() + ".tmp-" + std::to_string(::getpid()))).string();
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
    if (std::string reason; fs::is_symlink(fs::symlink_status(path, ec)) && !followLinks(path, &target, &reason)) {
        why = "cannot resolve '" + path + "': " + reason;
        return HOST_ERROR;
    }
    // The temporary is named from the resolved target, so it lies in the target's folder, where
    // rename can switch the name in one step.
    const std::string temporary = hostFile_temporaryName(target);
    {
        const fs::path parent = fs::path(target).parent_path();
        hostFile_sweepStale(parent.empty() ? "." : parent.string());
    }
    // fail saves errno before close or unlink can change it, and removes the temporary only when
    // created says this call made it.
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
        // umask can only be read by setting it, so it is set and put back at once; with a umask of
        // 022 the mode comes to 0644.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A temporary left by an earlier process of the same id is not ours to keep.
    ::unlink(temporary.c_str());
    // O_EXCL refuses a file that appeared since the unlink. fchmod then gives the exact chosen
    // mode, which the umask does not trim.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(-1, "creating", false);
    if (::fchmod(fd, mode) != 0) return fail(fd, "setting permissions", true);
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. A write interrupted by
    // a signal is retried.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(fd, "writing", true);
        }
        done += static_cast<size_t>(n);
    }
    // The data is on disk before the rename, so the target never names a file whose content is
    // still unwritten.
    if (::fsync(fd) != 0) return fail(fd, "flushing", true);
    // The descriptor is released even when close fails, so fail gets -1.
    if (::close(fd) != 0) return fail(-1, "closing", true);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) return fail(-1, "replacing", true);
    // The rename itself is made durable with the folder.
    const fs::path folder = fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
    // Failure to open or sync the folder does not fail the call, because the new content is
    // already in place.
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return HOST_SUCCESS;
}

int hostFile_read(const std::string& path, std::string* bytes, std::string* error, HostFileFailure* failure) {
    auto fail = [&](int number, const std::string& reason) {
        if (error) *error = "cannot read '" + path + "': " + reason;
        if (failure) *failure = {reason, number};
        return HOST_ERROR;
    };
    if (path.empty()) return fail(ENOENT, "no file name given");
    // Opened without waiting, so that a pipe with no writer does not hold the caller; the kind
    // of file is checked on what was opened, not on the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return fail(e, std::strerror(e));
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(e, std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder gets EISDIR; every other non-regular file gets EINVAL.
        return S_ISDIR(st.st_mode) ? fail(EISDIR, "is a folder, not a file") : fail(EINVAL, "is not a regular file");
    }
    std::string text;
    // The size only reserves the buffer. Reading goes on to end of file, so a file that changes
    // meanwhile is read as it then is.
    if (st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return fail(e, std::strerror(e));
        }
        if (n == 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    // *bytes changes only here, after a complete read.
    if (bytes) *bytes = std::move(text);
    return HOST_SUCCESS;
}

bool hostFile_isFolder(const std::string& path) {
    std::error_code ec;
    // The error_code overload returns false, instead of throwing, when the path cannot be looked
    // at.
    return !path.empty() && fs::is_directory(path, ec);
}

bool hostFile_isRegular(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}
