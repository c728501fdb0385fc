/*
 * Reads a DGN version 7 or DXF drawing into a new design file and deletes the partial file and its
 * journal when reading fails. Import builds the file under a hidden per-process name beside the
 * target, then hands it to hostDgnLock_install. Temporary paths for opened drawings are fresh
 * names in the system temporary folder. The first such request also removes files left there by
 * processes that no longer run.
 */
#include "host/hostDrawingOpen.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>

#include "host/hostDgn.h"
#include "host/hostDgn7Read.h"
#include "host/hostDgnLock.h"
#include "host/hostDxfRead.h"
#include "host/hostError.h"
#include "host/hostStatus.h"

namespace fs = std::filesystem;

int hostDrawingOpen_readInto(const std::string& path, HostDrawingFormatKind kind, const std::string& containerPath,
                             std::string* summary, std::string* err) {
    if (summary) summary->clear();
    // Only these two kinds are read; any other gets the refusal text that
    // hostDrawingFormat_refusal gives for that path and kind.
    if (kind != HOST_DRAWING_DGN7 && kind != HOST_DRAWING_DXF) return hostError_fail(err, hostDrawingFormat_refusal(path, kind));
    HostDgnFile* f = nullptr;
    std::string why;
    if (hostDgn_create(containerPath, &f, &why) != HOST_SUCCESS) return hostError_fail(err, "cannot read '" + path + "': " + why);
    int rc;
    std::string note;
    if (kind == HOST_DRAWING_DGN7) {
        HostDgn7ReadReport rep;
        rc = hostDgn7Read_into(path, f, &rep, &why);
        // Table records the reader always keeps are left out of the note; a count of 1 takes no
        // plural "s", so 2 cells and 1 shape read as "2 cells, 1 shape".
        for (auto& [what, count] : rep.keptAside)
            if (what != "control block" && what != "colour table" && what != "digitizer setup" && what != "level symbology")
                note += (note.empty() ? "" : ", ") + std::to_string(count) + " " + what + (count == 1 ? "" : "s");
        if (!note.empty()) note = "'" + path + "': kept as they are, not checked: " + note;
    } else {
        HostDxfReadReport rep;
        rc = hostDxfRead_into(path, f, &rep, &why);
        for (auto& [what, count] : rep.skipped) note += (note.empty() ? "" : ", ") + std::to_string(count) + " " + what;
        if (!note.empty()) note = "'" + path + "': not represented, skipped: " + note;
    }
    // Closed on both outcomes, before the failure path removes the container and its journal;
    // remove errors go to ec and are ignored.
    hostDgn_close(f);
    std::error_code ec;
    if (rc != HOST_SUCCESS) {
        fs::remove(containerPath, ec);
        fs::remove(containerPath + "-journal", ec);
        return hostError_fail(err, why);
    }
    // Only a successful read fills summary; it was cleared at the start, so a failure leaves it
    // empty.
    if (summary) *summary = note;
    return HOST_SUCCESS;
}

int hostDrawingOpen_import(const std::string& path, HostDrawingFormatKind kind, const std::string& outPath, bool replace,
                           std::string* summary, std::string* err) {
    std::error_code ec;
    if (!replace && fs::exists(outPath, ec)) return hostError_fail(err, "'" + outPath + "' already exists; nothing was written");
    fs::path target(outPath);
    // The name the stale-file sweep knows (hostFile_sweepStale).
    fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".import-" + std::to_string(getpid()));
    // A file left under this process's own temporary name is removed first, because readInto needs
    // a container path that does not exist.
    fs::remove(tmp, ec);
    if (hostDrawingOpen_readInto(path, kind, tmp.string(), summary, err) != HOST_SUCCESS) return HOST_ERROR;
    // Installed under the target's lock and with the old file's journal gone with it.
    return hostDgnLock_install(tmp.string(), outPath, replace, err);
}

namespace {

// The temporary design files of processes that no longer run (killed while a drawing was open)
// are removed: "kestraline-drawing-PID-N.kdgn" and its journal.
void sweepStale(const fs::path& dir) {
    // The static flag limits the sweep to the first call in a process.
    static bool swept = false;
    if (swept) return;
    swept = true;
    const std::string prefix = "kestraline-drawing-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos) continue;
        std::string digits = name.substr(prefix.size(), dash - prefix.size());
        // "kestraline-drawing-1234-5.kdgn" gives digits "1234"; at most 9 digits keeps stol and
        // the pid_t cast in range.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 only probes the pid: only ESRCH counts as dead; other errors keep the file.
        if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code rm;
        fs::remove(e.path(), rm);
    }
}

}  // namespace

std::string hostDrawingOpen_temporaryPath() {
    static unsigned serial = 0;
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    sweepStale(dir);
    for (;;) {
        // The static serial grows across calls, and names that already exist are passed over.
        fs::path p = dir / ("kestraline-drawing-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".kdgn");
        if (!fs::exists(p, ec)) return p.string();
    }
}
