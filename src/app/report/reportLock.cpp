/*
 * Takes and gives back the per-report lock that makes runs of one report wait for each other. With
 * a PostgreSQL data source, reportLock_acquire polls pg_try_advisory_lock on a hash of the
 * report's key through a cursor. Otherwise it opens a lock file and polls a non-blocking fcntl
 * write lock. Both loops sleep kPoll between tries until one steady-clock deadline, and the wait
 * is announced once through the callback. REPORT_LOCK records which lock is held, so
 * reportLock_release frees that one.
 */
#include "app/report/reportLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/hostText.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// The time between tries: with a timeout of 10 seconds, a busy lock is tried about 200 times.
constexpr auto kPoll = std::chrono::milliseconds(50);

// The driver name is upper-cased before matching, so any letter case of either word counts as
// PostgreSQL.
bool postgres() {
    std::string driver = hostText_uppered(pqDB_getDatabaseDriverName());
    return driver.find("POSTGRES") != std::string::npos || driver.find("PSQL") != std::string::npos;
}

// A literal of the report's name for a statement: report names are table names already (letters,
// digits, underscores), quotes are doubled all the same.
std::string literal(const std::string& s) {
    // Quotes are doubled, so O'Neil becomes 'O''Neil'.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The first value of the first row of a query ("" when it gave none).
std::string scalar(const std::string& sql) {
    // An empty string means several things: a query that could not be opened, no row, or a NULL
    // first value. Once the cursor is opened, it is closed on every path.
    int id = 0;
    if (pqDB_openCursorWithID(&id, sql) != PQLIB_SUCCESS) return "";
    std::string value;
    MS_sqlda row;
    if (pqDB_fetchRowByID(&row, id) == 0 && !row.values.empty() && row.values[0]) value = *row.values[0];
    pqDB_closeCursorByID(id);
    return value;
}

// Where the lock file of a report goes: beside the SQLite database file of the active data
// source, or in the XML folder.
std::string lockPath(const REPORT_STORE& store) {
    if (!store.database) return store.folder + store.reportName + ".lock";
    std::string dsn = pqDB_getActiveFileDSNPath(), database;
    if (!dsn.empty() && pqDB_getKeyValueFromFileDSN(&database, dsn, "Database") == PQLIB_SUCCESS && !database.empty()) {
        fs::path p(database);
        // A relative Database is taken from the DSN file's folder, so DSN /srv/a.dsn with Database
        // data/r.db gives /srv/data/r.db.NAME.lock.
        if (p.is_relative()) p = fs::path(dsn).parent_path() / p;
        return p.string() + "." + store.reportName + ".lock";
    }
    // Without a usable Database key the lock file sits beside the DSN file itself; with no active
    // DSN, the empty path means no file lock is taken.
    return dsn.empty() ? "" : dsn + "." + store.reportName + ".lock";
}

}  // namespace

int reportLock_acquire(const REPORT_STORE& store, int timeoutSeconds, REPORT_LOCK* lock, std::string* error,
                       void (*waiting)(const std::string& text)) {
    // Any lock this REPORT_LOCK still holds is given back first, so a reused struct never holds
    // two locks.
    reportLock_release(lock);
    // The deadline is fixed once, before the first try, so a timeout of 0 gives exactly one try in
    // either loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    const std::string busy = "Waiting for another run of report '" + store.reportName + "' to finish ...";
    bool told = false;
    auto wait = [&]() {
        if (!told && waiting) waiting(busy);
        told = true;
        std::this_thread::sleep_for(kPoll);
    };
    if (store.database && postgres()) {
        std::string key = literal("kestraline report " + store.reportName);
        while (true) {
            std::string got = scalar("SELECT pg_try_advisory_lock(hashtext(" + key + "))");
            // An empty result is a failed query, not a busy lock, so it fails at once instead of
            // waiting out the timeout.
            if (got.empty()) {
                *error = "ERROR: Couldn't lock report '" + store.reportName + "' in the database: " +
                         pqDB_getLastErrorMessage();
                return PQLIB_ERROR;
            }
            // A boolean can come back as 1, t or true; any other value means another session holds
            // the lock.
            if (got == "1" || hostText_equalNoCase(got, "t") || hostText_equalNoCase(got, "true")) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                *error = "ERROR: Report '" + store.reportName + "' is being written by another run; waited " +
                         std::to_string(timeoutSeconds) + " seconds for it.";
                return PQLIB_ERROR;
            }
            wait();
        }
        lock->advisoryKey = key;
        return PQLIB_SUCCESS;
    }
    std::string path = lockPath(store);
    if (path.empty()) return PQLIB_SUCCESS;  // a data source that is no file: the database's own locks
    // O_CREAT makes the lock file on first use; O_CLOEXEC keeps the descriptor from passing to
    // programs this process starts.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = "ERROR: Couldn't lock report '" + store.reportName + "': cannot open '" + path + "'.";
        return PQLIB_ERROR;
    }
    // Zeroed l_start and l_len lock the whole file however long it grows. F_SETLK fails at once
    // when another process holds the lock, and the loop turns that into polling.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    while (fcntl(fd, F_SETLK, &fl) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            *error = "ERROR: Report '" + store.reportName + "' is being written by another run; waited " +
                     std::to_string(timeoutSeconds) + " seconds for it.";
            return PQLIB_ERROR;
        }
        wait();
    }
    // The descriptor stays open for as long as the lock is held; release closes it.
    lock->fd = fd;
    return PQLIB_SUCCESS;
}

void reportLock_release(REPORT_LOCK* lock) {
    if (!lock->advisoryKey.empty()) {
        // The unlock's result is not looked at; the key is cleared whatever it returned.
        scalar("SELECT pg_advisory_unlock(hashtext(" + lock->advisoryKey + "))");
        lock->advisoryKey.clear();
    }
    if (lock->fd >= 0) {
        ::close(lock->fd);  // closing the file gives its record locks back
        lock->fd = -1;
    }
}
