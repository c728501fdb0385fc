/*
 * Writes the application's general log and separate task logs as plain files. comLog_begin opens
 * the general log for the outermost block and counts nested blocks, writing interruption and
 * resume markers. comLog_end closes the file only when the outermost block ends. All state sits in
 * one file-local record, gLog, which caches the general log's path and the size limit until
 * comLog_reset. Every open goes through the size rule: an oversized file left by an earlier
 * session is truncated, while files this session opened keep growing. Text is formatted with a
 * length cap and flushed after each write.
 */
#include "app/log/comLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "host/hostCfg.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {

struct ComLogState {
    FILE* file = nullptr;        // the general log, open while a block is open
    // This is 0 while only the outermost block is open. comLog_end closes the file when it finds 0
    // and otherwise decrements it.
    uint32_t nesting = 0;        // blocks open inside the outermost one
    int32_t level = 0;           // configured level
    bool temporary = false;      // a temporary level overrides the configured one
    int32_t temporaryLevel = 0;
    // The value -1 records a known size of 0 so that readMaxSizeOnce does not read it again;
    // comLog_getMaxSize and effectiveMaxSize turn it back into 0.
    int32_t maxSize = 0;         // bytes; 0 until read
    std::string path;            // general log, resolved once
    // Limits comLog_begin's stderr message to the first failure; comLog_openFile reports every
    // failure.
    bool reportedOpenFailure = false;
    // Every log this session has opened.  The size rule is for what earlier sessions left
    // behind: a log this session already wrote to is appended to whatever its size, so a small
    // limit never wipes the startup log before the shutdown log is written beside it.
    std::set<std::string> sessionLogs;
};

ComLogState gLog;

// Cap on formatted text in bytes. It is widened to the format's own length plus one when the
// format is longer.
constexpr size_t COMLOG_FORMAT_LIMIT = 4096;

// Expands a variable, or the fallback text when the variable is not defined or does not expand.
std::string expandVariableOr(const char* name, const char* fallback) {
    std::string value;
    // A defined but empty value falls through to the fallback, and a fallback that fails to expand
    // is returned as written.
    if (hostCfg_getVariable(name, &value, true) == HOST_SUCCESS && !value.empty()) return value;
    std::string out, error;
    if (hostCfg_expandExt(fallback, &out, &error, false) == HOST_SUCCESS) return out;
    return fallback;
}

// A configured whole number: the expanded value, quotes removed when it starts with one.
bool readConfiguredInteger(const char* name, long long* out) {
    std::string value;
    if (hostCfg_getVariable(name, &value, true) != HOST_SUCCESS) return false;
    // Only the text inside the first pair of quotes is kept, so "12" KB gives 12. With an unclosed
    // quote, only the opening quote is dropped.
    if (!value.empty() && value.front() == '"') {
        value.erase(0, 1);
        size_t close = value.find('"');
        if (close != std::string::npos) value.erase(close);
    }
    value = hostText_trimBlanks(value);
    if (value.empty()) return false;
    const char* text = value.c_str();
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text, &end, 10);
    // Rejects text with no digits, anything left after the number, and values outside long long.
    // For example, 12kb fails and leaves *out untouched.
    if (end == text || *end != '\0' || errno == ERANGE) return false;
    *out = parsed;
    return true;
}

int32_t clampToInt32(long long value) {
    // Saturates instead of wrapping, so 3000000000 becomes INT32_MAX.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The largest size in bytes: kilobytes times 1024, held in 32 bits without wrapping.
void readMaxSizeOnce() {
    // Any non-zero value, including the -1 marker, means the size is already known.
    if (gLog.maxSize != 0) return;
    long long kilobytes = 0;
    // A missing, malformed or negative setting falls back to COMLOG_DEFAULT_MAXSIZE_KB.
    if (!readConfiguredInteger("KESTRALINE_LOG_FILE_MAXSIZE", &kilobytes) || kilobytes < 0)
        kilobytes = std::atoll(COMLOG_DEFAULT_MAXSIZE_KB);
    // The check comes before the multiply so the byte count fits 32 bits. 100 KB gives 102400
    // bytes; 2097152 KB or more gives INT32_MAX.
    long long bytes = kilobytes > INT32_MAX / 1024 ? INT32_MAX : kilobytes * 1024;
    // A configured size of 0 still counts as known, so it is not read again.
    gLog.maxSize = bytes == 0 ? -1 : clampToInt32(bytes);
}

// With a limit of 0, any existing file with content counts as too big.
long long effectiveMaxSize() { return gLog.maxSize < 0 ? 0 : gLog.maxSize; }

void readLevel() {
    int level = 0;
    // A missing or unparsable level leaves the previous level in place; negative values become 0.
    if (comLog_readConfiguredLevel(&level) == HOST_SUCCESS) gLog.level = level < 0 ? 0 : level;
}

void createParentFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Errors are ignored here; a folder that could not be made shows up as a failed fopen.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

// Opens a log for appending, or empty when an earlier session let it grow beyond the maximum
// size.
FILE* openWithSizeRule(const std::string& path) {
    createParentFolder(path);
    struct stat st {};
    const char* mode = "a+";
    // Only existing files that this session has not opened are checked against the size. A missing
    // file is simply created by a+.
    if (::stat(path.c_str(), &st) == 0 && gLog.sessionLogs.count(path) == 0) {
        readMaxSizeOnce();
        // w+ truncates the file, so the earlier session's content is discarded rather than kept
        // elsewhere.
        if (static_cast<long long>(st.st_size) > effectiveMaxSize()) mode = "w+";
    }
    FILE* file = std::fopen(path.c_str(), mode);
    // The path is recorded only when the open succeeds, so a failed open is size-checked again
    // next time.
    if (file) gLog.sessionLogs.insert(path);
    return file;
}

void reportOpenFailure(const std::string& path) {
    std::fprintf(stderr, "Failed to open log file: '%s'\n", path.c_str());
    std::fprintf(stderr, "Check local user file write permissions.\n");
}

// Formats with the log's limit; a cut never splits a UTF-8 sequence.
std::string formatText(const char* format, va_list args) {
    if (!format) return {};
    // A 5000-byte format raises the limit to 5001, so the format itself is never cut.
    const size_t limit = std::max(COMLOG_FORMAT_LIMIT, std::strlen(format) + 1);
    std::string text = pqStringDynamic_vformat(format, args);
    // At most limit - 1 bytes are kept, which is 4095 with the default limit.
    text.resize(pqString_utf8CutLength(text, limit - 1));
    return text;
}

int writeText(FILE* file, const std::string& text) {
    if (!file) return HOST_ERROR;
    // Empty text is still flushed. A short write returns HOST_ERROR without flushing.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
        return HOST_ERROR;
    return std::fflush(file) == 0 ? HOST_SUCCESS : HOST_ERROR;
}

// Writes `lead`, the time stamp, "> " and the text.
int writeStamped(const char* lead, const std::string& text) {
    // The lead goes before the stamp, which lets comLog_end put a blank line ahead of its stamped
    // lines.
    std::string line = lead;
    line += comLog_timeText();
    line += "> ";
    line += text;
    return writeText(gLog.file, line);
}

}  // namespace

// ---- The general log ----

int comLog_begin(const char* blockName, int level) {
    const char* name = blockName ? blockName : "";
    // A nested begin reuses the open file. It only counts the block and marks the interruption,
    // without reading the path or level again.
    if (gLog.file) {
        gLog.nesting++;
        if (comLog_levelAllows(level)) {
            writeStamped("", std::string("*** Log file interrupted by '") + name + "'\n");
            writeStamped("", std::string("***** Begin log '") + name + "' *****\n");
        }
        return HOST_SUCCESS;
    }
    // For the outermost begin, the path comes from the cache once resolved, and the configured
    // level is read again before the file opens.
    std::string path = comLog_getPath();
    readLevel();
    gLog.file = openWithSizeRule(path);
    if (!gLog.file) {
        // The failure reaches stderr once per state, but every failing call returns HOST_ERROR.
        if (!gLog.reportedOpenFailure) reportOpenFailure(path);
        gLog.reportedOpenFailure = true;
        return HOST_ERROR;
    }
    gLog.nesting = 0;
    if (comLog_levelAllows(level)) writeStamped("", std::string("***** Begin log '") + name + "' *****\n");
    return HOST_SUCCESS;
}

int comLog_end(const char* blockName, int level) {
    if (!gLog.file) return HOST_ERROR;
    const char* name = blockName ? blockName : "";
    // The level decides only whether the marker lines are written; the close or the nesting
    // decrement happens regardless.
    bool allowed = comLog_levelAllows(level);
    if (allowed) writeStamped("\n", std::string("***** End log '") + name + "' *****\n\n");
    // Ends beyond the number of begins return HOST_ERROR once the file is closed.
    if (gLog.nesting == 0) {
        std::fclose(gLog.file);
        gLog.file = nullptr;
    } else {
        if (allowed) writeStamped("\n", "*** Resuming previous log\n");
        gLog.nesting--;
    }
    return HOST_SUCCESS;
}

int comLog_vprintf(bool timeStamp, int level, const char* format, va_list args) {
    // Without an open block the message is dropped, so output outside a begin/end pair is lost.
    if (!gLog.file || !format || !comLog_levelAllows(level)) return HOST_ERROR;
    std::string text = formatText(format, args);
    // Stamped lines get a trailing newline; unstamped text is written exactly as formatted.
    if (timeStamp) text = comLog_timeText() + "> " + text + "\n";
    return writeText(gLog.file, text);
}

int comLog_printf(bool timeStamp, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int status = comLog_vprintf(timeStamp, level, format, args);
    va_end(args);
    return status;
}

bool comLog_isOpen() { return gLog.file != nullptr; }

uint32_t comLog_nesting() { return gLog.nesting; }

// ---- Task logs ----

FILE* comLog_openFile(int level, const char* fileName) {
    // A task log above the current level is never opened. The caller gets nullptr, and
    // comLog_fprintf then returns HOST_ERROR for that handle.
    if (!comLog_levelAllows(level)) return nullptr;
    std::string path;
    std::string name;  // as the banner names the log
    // With no name, the general log's path is opened as a second handle beside gLog.file.
    if (!fileName || !*fileName) {
        path = comLog_getPath();
        name = std::filesystem::path(path).filename().string();
    } else if (comLog_buildPath(&path, fileName) != HOST_SUCCESS) {
        reportOpenFailure(fileName);
        return nullptr;
    } else {
        name = fileName;
    }
    FILE* file = openWithSizeRule(path);
    if (!file) {
        reportOpenFailure(path);
        return nullptr;
    }
    std::string time = comLog_timeText();
    std::fprintf(file, "\n*********** Open %s at level %d: %s ************\n", name.c_str(), level,
                 time.c_str());
    std::fflush(file);
    return file;
}

// A null or already-cleared handle is ignored, and clearing *handle makes a repeated close do
// nothing.
void comLog_closeFile(FILE** handle) {
    if (!handle || !*handle) return;
    std::string time = comLog_timeText();
    std::fprintf(*handle, "\n*********** Close log: %s ************\n", time.c_str());
    std::fclose(*handle);
    *handle = nullptr;
}

int comLog_fprintf(FILE* handle, int level, const char* format, ...) {
    if (!handle || !format || !comLog_levelAllows(level)) return HOST_ERROR;
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    return writeText(handle, text);
}

// Unlike comLog_fprintf, this writes regardless of the current level.
int comLog_fprintfAlways(FILE* handle, const char* format, ...) {
    if (!handle || !format) return HOST_ERROR;
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    return writeText(handle, text);
}

// ---- Paths and settings ----

std::string comLog_getDir() {
    // The result has forward slashes and no trailing separator, so callers append "/" and the name
    // themselves.
    return hostPath_stripTrailingSeparators(
        hostPath_forwardSlashes(expandVariableOr("KESTRALINE_LOG_FILE_DIR", COMLOG_DEFAULT_DIR)));
}

int comLog_buildPath(std::string* pathOut, const char* fileName) {
    if (!pathOut || !fileName || !*fileName) return HOST_ERROR;
    std::string name = fileName;
    // Rejecting separators and dot names keeps task logs inside the log folder; for example, ../x
    // fails.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "." || name == "..")
        return HOST_ERROR;
    // A name with no dot gets ".log", so Export becomes Export.log while Export.txt stays as it
    // is.
    if (name.find('.') == std::string::npos) name += ".log";
    *pathOut = comLog_getDir() + "/" + name;
    return HOST_SUCCESS;
}

std::string comLog_getPath() {
    // The path is resolved once per state, so a later change of KESTRALINE_LOG_FILE is not seen
    // until comLog_reset.
    if (gLog.path.empty()) {
        std::string value;
        if (hostCfg_getVariable("KESTRALINE_LOG_FILE", &value, true) == HOST_SUCCESS &&
            !value.empty())
            gLog.path = hostPath_forwardSlashes(value);
        else
            gLog.path = comLog_getDir() + "/General.log";
    }
    return gLog.path;
}

// A temporary level hides the configured one until it is cleared. comLog_setLevel during that time
// only changes the level used afterwards.
int comLog_getLevel() { return gLog.temporary ? gLog.temporaryLevel : gLog.level; }

void comLog_setLevel(int level) { gLog.level = level < 0 ? 0 : level; }

void comLog_setTemporaryLevel(int level) {
    gLog.temporary = true;
    gLog.temporaryLevel = level < 0 ? 0 : level;
}

void comLog_clearTemporaryLevel() { gLog.temporary = false; }

bool comLog_hasTemporaryLevel() { return gLog.temporary; }

int comLog_readConfiguredLevel(int* level) {
    long long value = 0;
    if (!level || !readConfiguredInteger("_KESTRALINE_LOG_FILE_DEBUGLEVEL", &value))
        return HOST_ERROR;
    *level = clampToInt32(value);
    return HOST_SUCCESS;
}

// Smaller numbers pass more often. Because stored levels are never negative, level 0 messages
// always pass.
bool comLog_levelAllows(int level) { return level <= comLog_getLevel(); }

int32_t comLog_getMaxSize() { return gLog.maxSize < 0 ? 0 : gLog.maxSize; }

// Zero or negative values store the -1 marker, which also stops the configured size from being
// read later.
void comLog_setMaxSize(int32_t bytes) { gLog.maxSize = bytes <= 0 ? -1 : bytes; }

std::string comLog_timeText() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    // The stamp is 19 characters, well within the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void comLog_reset() {
    // Only the general log is closed; task log handles stay with their callers.
    if (gLog.file) std::fclose(gLog.file);
    gLog = ComLogState{};
}
