/*
 * Reads and writes the report cache XML, turning each table's conformed, dropped and deleted row
 * sets into text and back. Every change is a whole read, modify and write: mark and isMarked read
 * the file again on each call, and writing replaces the file whole. The writer always produces hex
 * masks. The reader takes either masks or the 1-based range list, as the caller says, and an
 * unreadable set is read as empty rather than failing the file.
 */
#include "app/report/reportCache.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostTextList.h"
#include "host/hostXml.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// More rows than any report table holds is a damaged value, not a set to allocate.
constexpr size_t kMaxRows = size_t(1) << 24;

// The order of both arrays must match ReportCacheTable and ReportCacheChange, because rows is
// indexed by those enums cast to int and these names are looked up with the same indexes.
const char* const kTableNames[REPORT_CACHE_TABLES] = {"ErrorList", "ErrorSummary", "FeatureSummary"};
const char* const kChangeNames[REPORT_CACHE_CHANGES] = {"RowsConformed", "RowsDropped", "RowsDeleted"};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Text of odd length, or a mask longer than kMaxRows, is rejected before anything is allocated.
// For example, "05" is the byte 5, which sets rows 0 and 2; the trailing false rows are then
// trimmed, so the result has three entries.
bool decodeHex(const std::string& text, std::vector<bool>* rows) {
    if (text.size() % 2 || text.size() / 2 * 8 > kMaxRows) return false;
    std::vector<bool> out(text.size() / 2 * 8, false);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        int byte = hi * 16 + lo;
        // Bit b of byte k is row k*8+b, so row 0 is the lowest bit of the first byte, as
        // reportCache_encodeRows writes it.
        for (int b = 0; b < 8; ++b) out[i / 2 * 8 + b] = (byte >> b) & 1;
    }
    while (!out.empty() && !out.back()) out.pop_back();
    *rows = std::move(out);
    return true;
}

// The earlier viewer's form: row numbers from 1 and ranges, comma separated ("1-3,7").
bool decodeNumbers(const std::string& text, std::vector<bool>* rows) {
    std::vector<size_t> indexes;
    std::string bad;
    // kMaxRows bounds the parsed indexes, so damaged text cannot make the resize below allocate
    // without limit.
    if (!hostTextList_parseRanges(text, kMaxRows, &indexes, &bad)) return false;
    std::vector<bool> out;
    for (size_t i : indexes) {
        // The vector grows to reach the highest index seen. A repeated number only sets the same
        // entry again.
        if (out.size() <= i) out.resize(i + 1, false);
        out[i] = true;
    }
    *rows = std::move(out);
    return true;
}

}  // namespace

// Backslashes become slashes, and exactly one slash is added when missing. For example, "C:\r" and
// "A" give "C:/r/A/", while an empty folder gives "A/".
std::string reportCache_reportFolder(const std::string& reportsFolder, const std::string& reportName) {
    std::string folder = reportsFolder;
    for (char& c : folder)
        if (c == '\\') c = '/';
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + reportName + "/";
}

std::string reportCache_path(const std::string& reportFolder) { return reportFolder + REPORT_CACHE_FILE; }

// Trailing unmarked rows are not written, so {false,false} encodes as "", matching how decodeHex
// trims. For example, {true,false,true} makes byte 5, written "05"; a last byte that is only
// partly used is padded with zero bits.
std::string reportCache_encodeRows(const std::vector<bool>& rows) {
    static const char* digits = "0123456789ABCDEF";
    size_t used = rows.size();
    while (used && !rows[used - 1]) --used;
    std::string out;
    for (size_t i = 0; i < used; i += 8) {
        unsigned byte = 0;
        for (size_t b = 0; b < 8 && i + b < used; ++b)
            if (rows[i + b]) byte |= 1u << b;
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// Blank text is a valid empty set. rows is cleared first, so a failed decode also leaves it empty,
// which reportCache_read relies on.
bool reportCache_decodeRows(const std::string& text, ReportCacheForm form, std::vector<bool>* rows) {
    std::string t = hostText_trim(text);
    rows->clear();
    if (t.empty()) return true;
    return form == ReportCacheForm::Masks ? decodeHex(t, rows) : decodeNumbers(t, rows);
}

int reportCache_create(const std::string& path, const std::string& reportName, const std::string& databaseName,
                       const std::string& userName, std::string* error) {
    std::error_code ec;
    // The result of create_directories is not trusted on its own: the check below asks whether the
    // folder exists afterwards, so a folder that already exists passes. A path with no folder part
    // skips the check.
    std::string folder = fs::path(path).parent_path().string();
    fs::create_directories(folder, ec);
    if (!folder.empty() && !hostFile_isFolder(folder)) {
        if (error) *error = "cannot create the folder '" + folder + "': " + (ec ? ec.message() : "it is not a folder");
        return PQLIB_ERROR;
    }
    REPORT_CACHE cache;
    cache.reportName = reportName;
    cache.databaseName = databaseName;
    cache.userName = userName;
    // Every row set starts empty, so writing this replaces any earlier cache and its row states.
    cache.created = static_cast<int64_t>(std::time(nullptr));
    return reportCache_write(path, cache, error);
}

int reportCache_read(const std::string& path, REPORT_CACHE* cache, std::string* error, ReportCacheForm form) {
    *cache = REPORT_CACHE{};
    HostXmlDocumentPtr doc = hostXml_loadFile(path, error);
    if (!doc) return PQLIB_ERROR;
    HostXmlElement root = hostXml_root(*doc);
    if (hostXmlElement_name(root) != "Report_Cache") {
        *error = "'" + path + "' is not a report cache (its root is not Report_Cache)";
        return PQLIB_ERROR;
    }
    hostXmlElement_getAttribute(root, "ReportName", &cache->reportName);
    hostXmlElement_getAttribute(root, "DatabaseName", &cache->databaseName);
    hostXmlElement_getAttribute(root, "UserName", &cache->userName);
    hostXmlElement_getAttributeTime(root, "ReportCreated", &cache->created);
    for (int t = 0; t < REPORT_CACHE_TABLES; ++t) {
        HostXmlElement e = hostXmlElement_child(root, kTableNames[t]);
        // A table element that is missing leaves all three of its sets empty.
        if (!e.valid()) continue;
        for (int c = 0; c < REPORT_CACHE_CHANGES; ++c) {
            std::string text;
            hostXmlElement_getAttribute(e, kChangeNames[c], &text);
            // A set that cannot be decoded is emptied, and the file as a whole still reads
            // successfully.
            if (!reportCache_decodeRows(text, form, &cache->rows[t][c])) cache->rows[t][c].clear();
        }
    }
    return PQLIB_SUCCESS;
}

int reportCache_write(const std::string& path, const REPORT_CACHE& cache, std::string* error) {
    HostXmlDocumentPtr doc = hostXml_createDocument("Report_Cache");
    HostXmlElement root = hostXml_root(*doc);
    hostXmlElement_addAttribute(root, "ReportName", cache.reportName);
    hostXmlElement_addAttribute(root, "DatabaseName", cache.databaseName);
    hostXmlElement_addAttribute(root, "UserName", cache.userName);
    hostXmlElement_addAttributeTime(root, "ReportCreated", cache.created);
    // All three tables are written, even when their sets are empty, so a later read finds every
    // element.
    for (int t = 0; t < REPORT_CACHE_TABLES; ++t) {
        HostXmlElement e = hostXmlElement_addChild(root, kTableNames[t]);
        for (int c = 0; c < REPORT_CACHE_CHANGES; ++c)
            hostXmlElement_addAttribute(e, kChangeNames[c], reportCache_encodeRows(cache.rows[t][c]));
    }
    return hostFile_replace(path, hostXml_toString(*doc), error) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

int reportCache_mark(const std::string& path, ReportCacheTable table, ReportCacheChange change, size_t row) {
    REPORT_CACHE cache;
    std::string error;
    // The row bound is checked before the file is read, so a huge row number never allocates. The
    // file must already exist, since a failed read refuses the mark. The read uses the default
    // form, masks.
    if (row >= kMaxRows || reportCache_read(path, &cache, &error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::vector<bool>& rows = cache.rows[static_cast<int>(table)][static_cast<int>(change)];
    if (rows.size() <= row) rows.resize(row + 1, false);
    rows[row] = true;
    // Each mark rewrites the whole file.
    return reportCache_write(path, cache, &error);
}

bool reportCache_isMarked(const std::string& path, ReportCacheTable table, ReportCacheChange change, size_t row) {
    REPORT_CACHE cache;
    std::string error;
    // A cache that cannot be read counts as unmarked.
    if (reportCache_read(path, &cache, &error) != PQLIB_SUCCESS) return false;
    const std::vector<bool>& rows = cache.rows[static_cast<int>(table)][static_cast<int>(change)];
    return row < rows.size() && rows[row];
}

int reportCache_destroy(const std::string& path) {
    std::error_code ec;
    // std::filesystem::remove returns false without an error code when the file is already
    // missing, so removing a missing cache succeeds.
    fs::remove(path, ec);
    return ec ? PQLIB_ERROR : PQLIB_SUCCESS;
}
