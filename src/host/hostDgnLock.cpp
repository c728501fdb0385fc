#include "host/hostDgnLock.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "host/hostError.h"
#include "host/hostPlatform.h"
#include "host/hostStatus.h"

namespace fs = std::filesystem;

struct HostDgnLock {
    std::string key;  // the lock file's path
};

namespace {

// The locks this process holds, by lock file: one descriptor each, shared by every open of the
// file in this process.
struct Held {
    int fd = -1;
    int users = 0;
};

std::map<std::string, Held>& held() {
    static std::map<std::string, Held> locks;
    return locks;
}

// The lock file of a design file: ".NAME.lock" beside the file a link points to.
std::string lockPathOf(const std::string& path) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec || real.empty()) real = fs::absolute(path, ec);
    // A name within a few bytes of the system's limit has no room for ".lock"; SQLite could not
    // make its journal beside such a file either, so it is opened read-only saying why.
    std::string name = "." + real.filename().string() + ".lock";
    return (real.parent_path() / name).string();
}

// "USER on COMPUTER (process PID)" from the lock file, as its holder wrote it.
std::string holderOf(int fd) {
    char buf[512] = {};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    std::string text = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    std::string fields[3];
    size_t from = 0;
    for (std::string& f : fields) {
        size_t nl = text.find('\n', from);
        if (nl == std::string::npos) break;
        f = text.substr(from, nl - from);
        from = nl + 1;
    }
    if (fields[0].empty() || fields[2].empty()) return "another process";
    return fields[0] + " on " + (fields[1].empty() ? std::string("an unknown computer") : fields[1]) + " (process " + fields[2] + ")";
}

void writeHolder(int fd) {
    std::string user, computer;
    hostPlatform_loginName(&user);
    hostPlatform_computerName(&computer);
    std::string text = user + "\n" + computer + "\n" + std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        ssize_t ignored = pwrite(fd, text.data(), text.size(), 0);
        (void)ignored;  // who holds the lock is only told to others; the lock itself holds
    }
}

bool sameFile(int fd, const std::string& path) {
    struct stat a {}, b {};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void syncFolder(const std::string& file) {
    std::error_code ec;
    fs::path folder = fs::absolute(file, ec).parent_path();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int hostDgnLock_take(const std::string& path, HostDgnLock** out, bool* heldElsewhere, std::string* err) {
    *out = nullptr;
    if (heldElsewhere) *heldElsewhere = false;
    const std::string key = lockPathOf(path);
    auto& locks = held();
    if (auto it = locks.find(key); it != locks.end()) {
        ++it->second.users;
        *out = new HostDgnLock{key};
        return HOST_SUCCESS;
    }
    // A releasing process removes the lock file while it still holds the lock: a descriptor of
    // a removed file is dropped and the lock file opened again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        int fd = ::open(key.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        const int createError = errno;
        // A lock file somebody else made, in a folder this user cannot write to, still locks.
        if (fd < 0 && (createError == EACCES || createError == EROFS))
            fd = ::open(key.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return hostError_fail(err, "cannot lock '" + path + "' for writing: " + std::strerror(createError));
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int e = errno;
            std::string who = e == EWOULDBLOCK ? holderOf(fd) : std::string();
            ::close(fd);
            if (e != EWOULDBLOCK) return hostError_fail(err, "cannot lock '" + path + "' for writing: " + std::strerror(e));
            if (heldElsewhere) *heldElsewhere = true;
            return hostError_fail(err, "'" + path + "' is open for writing by " + who);
        }
        if (!sameFile(fd, key)) {
            ::close(fd);
            continue;
        }
        // Every user who may write the design file may take its lock and say who holds it.
        ::fchmod(fd, 0666);
        writeHolder(fd);
        locks[key] = Held{fd, 1};
        *out = new HostDgnLock{key};
        return HOST_SUCCESS;
    }
    return hostError_fail(err, "cannot lock '" + path + "' for writing: its lock file keeps changing");
}

void hostDgnLock_release(HostDgnLock* lock) {
    if (!lock) return;
    auto& locks = held();
    if (auto it = locks.find(lock->key); it != locks.end() && --it->second.users <= 0) {
        // Removed while still held, so that nobody takes the lock of a file that is going away.
        ::unlink(lock->key.c_str());
        ::close(it->second.fd);
        locks.erase(it);
    }
    delete lock;
}

int hostDgnLock_settleJournal(const std::string& path, std::string* err) {
    static const char* const kSuffixes[] = {"-journal", "-wal", "-shm"};
    bool any = false;
    for (const char* s : kSuffixes) any = any || exists(path + s);
    if (!any) return HOST_SUCCESS;
    // When the file is an SQLite database, a connection that can write rolls its interrupted
    // write back on the first read; a file that is not one, or a journal that does not belong to
    // it, leaves the journal where it is and it is removed below.
    if (exists(path)) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (const char* s : kSuffixes) {
        std::string j = path + s;
        if (::unlink(j.c_str()) != 0 && errno != ENOENT)
            return hostError_fail(err, "cannot remove '" + j + "', the journal of the file being replaced: " + std::strerror(errno));
    }
    return HOST_SUCCESS;
}

int hostDgnLock_install(const std::string& newFile, const std::string& target, bool replace, std::string* err) {
    auto failed = [&](const std::string& why) {
        ::unlink(newFile.c_str());
        return hostError_fail(err, why);
    };
    if (!replace && exists(target)) return failed("'" + target + "' already exists; nothing was written");
    HostDgnLock* lock = nullptr;
    bool elsewhere = false;
    std::string why;
    if (hostDgnLock_take(target, &lock, &elsewhere, &why) != HOST_SUCCESS)
        return failed(elsewhere ? why + "; nothing was written" : why);
    struct Release {
        HostDgnLock* lock;
        ~Release() { hostDgnLock_release(lock); }
    } release{lock};
    if (hostDgnLock_settleJournal(target, &why) != HOST_SUCCESS) return failed(why + "; nothing was written");
    if (replace) {
        if (::rename(newFile.c_str(), target.c_str()) != 0)
            return failed("cannot write '" + target + "': " + std::strerror(errno));
    } else {
        // link() rather than rename(): a file that appeared at the target meanwhile is not replaced.
        if (::link(newFile.c_str(), target.c_str()) != 0) {
            int e = errno;
            return failed(e == EEXIST ? "'" + target + "' already exists; nothing was written"
                                      : "cannot write '" + target + "': " + std::strerror(e));
        }
        ::unlink(newFile.c_str());
    }
    syncFolder(target);
    return HOST_SUCCESS;
}
