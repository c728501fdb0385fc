#include "host/hostDgnSaveAs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "host/hostDgnInternal.h"
#include "host/hostDgnLock.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostView.h"

namespace {

// Copies the database into a new file at tmp and flushes it to the disk.
int copyDatabase(HostDgnFile* from, const std::string& tmp, std::string* why) {
    sqlite3* to = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        *why = to ? sqlite3_errmsg(to) : "out of memory";
        sqlite3_close(to);
        return HOST_ERROR;
    }
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from->db, "main");
    int rc = SQLITE_ERROR;
    if (b) {
        rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    if (rc != SQLITE_DONE) {
        *why = sqlite3_errmsg(to);
        sqlite3_close(to);
        return HOST_ERROR;
    }
    sqlite3_close(to);
    int fd = ::open(tmp.c_str(), O_RDONLY);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) {
        *why = "the copy could not be flushed to the disk";
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

}  // namespace

int hostDgnSaveAs_session(const std::string& newPath, std::string* err) {
    HostDgnFile* file = hostDgn_sessionFile();
    if (!file) {
        if (err) *err = "No design file is open";
        return HOST_ERROR;
    }
    auto fail = [&](const std::string& why) {
        if (err) *err = "cannot save as '" + newPath + "': " + why;
        return HOST_ERROR;
    };
    if (newPath.empty()) return fail("no file name given");
    std::error_code ec;
    namespace fs = std::filesystem;
    if (fs::exists(newPath, ec)) {
        if (fs::equivalent(newPath, file->path, ec)) return fail("it is the file that is open");
        return fail("it already exists");
    }
    fs::path folder = fs::path(newPath).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) return fail("the folder '" + folder.string() + "' does not exist");
    if (file->batchDepth > 0) return fail("a group of writes is still open");

    std::string tmp = hostFile_temporaryName(newPath);
    std::remove(tmp.c_str());
    std::string why;
    if (copyDatabase(file, tmp, &why) != HOST_SUCCESS) {
        std::remove(tmp.c_str());
        return fail(why);
    }
    // Never over a file that appeared at the target meanwhile; a journal left beside the target
    // by a file that is gone goes, so that the copy is not born with its interrupted write.
    if (hostDgnLock_install(tmp, newPath, false, &why) != HOST_SUCCESS) {
        if (err) *err = "cannot save as '" + newPath + "': " + (fs::exists(newPath, ec) ? "it already exists" : why);
        return HOST_ERROR;
    }

    std::string modelName;
    if (HostModelRef* active = hostModel_getActive(); active && active->file == file) modelName = active->info.name;
    // The copy is the user's own new file: it opens for writing even when the original was
    // opened read-only.
    const bool readOnly = false;
    // Open the copy before the old file closes: when it cannot be opened, the session stays.
    HostDgnFile* probe = nullptr;
    if (hostDgn_open(newPath, readOnly, &probe, &why) != HOST_SUCCESS) {
        std::remove(newPath.c_str());
        return fail(why);
    }
    hostDgn_close(probe);
    // The views keep showing the drawing as they did.
    hostView_copyLevelDisplay(file->path, newPath);
    // A drawing of another format that the session came from stays as it was: its changes went
    // into the copy, so closing it must not write them back.
    HostDgnHeader header;
    if (!file->drawingTemp.empty() && hostDgn_header(file, header) == HOST_SUCCESS) file->openedModified = header.modified;
    if (hostDgn_openSession(newPath, readOnly, &why, modelName) != HOST_SUCCESS) return fail(why);
    return HOST_SUCCESS;
}
