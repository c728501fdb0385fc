/*
 * Records, per report, which table rows were conformed, dropped or deleted, in an XML file whose
 * root element is Report_Cache. Creating the file writes one child per table, each with three
 * empty attributes, one per kind of change. Marking loads the file, sets one bit in that
 * attribute's hex-encoded mask and saves the whole file back; reading loads the file again. Create
 * must come before mark, because marking fails when the file or the table's child is absent.
 */
#include "app/reports/reportCache.h"

#include <ctime>
#include <filesystem>

#include "host/hostStatus.h"
#include "host/hostXml.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// Element names of the table children; any value other than the first two names the feature
// summary.
const char* tableName(ReportCacheTable t) {
    switch (t) {
        case ReportCacheTable::ErrorList: return "ErrorList";
        case ReportCacheTable::ErrorSummary: return "ErrorSummary";
        default: return "FeatureSummary";
    }
}

// Attribute names of the three masks; the default branch gives the name for Deleted.
const char* changeName(ReportCacheChange c) {
    switch (c) {
        case ReportCacheChange::Conformed: return "RowsConformed";
        case ReportCacheChange::Dropped: return "RowsDropped";
        default: return "RowsDeleted";
    }
}

// Value of one hexadecimal digit in either case, or -1 for any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads digit pairs with the high digit first, so "0A04" gives the bytes 10 and 4. Decoding stops
// at the first pair holding a non-digit, and an odd last digit is dropped; an empty text gives no
// bytes.
std::vector<uint8_t> decode(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

// Writes each byte as two upper-case digits, high half first, which is the reverse of decode.
std::string encode(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

std::string reportCache_path(const std::string& reportFolder) { return reportFolder + REPORT_CACHE_FILE; }

int reportCache_create(const std::string& path, const std::string& reportName, const std::string& databaseName,
                       const std::string& userName) {
    std::error_code ec;
    // A folder that cannot be made is not reported on its own; only the status of the save below
    // is returned.
    fs::create_directories(fs::path(path).parent_path(), ec);
    HostXmlDocumentPtr doc = hostXml_createDocument("Report_Cache");
    HostXmlElement root = hostXml_root(*doc);
    hostXmlElement_addAttribute(root, "ReportName", reportName);
    hostXmlElement_addAttribute(root, "DatabaseName", databaseName);
    hostXmlElement_addAttribute(root, "UserName", userName);
    // ReportCreated holds the current time from std::time, so it is in seconds since the epoch.
    hostXmlElement_addAttributeTime(root, "ReportCreated", static_cast<int64_t>(std::time(nullptr)));
    for (ReportCacheTable t : {ReportCacheTable::ErrorList, ReportCacheTable::ErrorSummary, ReportCacheTable::FeatureSummary}) {
        HostXmlElement e = hostXmlElement_addChild(root, tableName(t));
        for (ReportCacheChange c : {ReportCacheChange::Conformed, ReportCacheChange::Dropped, ReportCacheChange::Deleted})
            hostXmlElement_addAttribute(e, changeName(c), "");
    }
    std::string error;
    return hostXml_saveFile(*doc, path, &error) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

int reportCache_mark(const std::string& path, ReportCacheTable table, ReportCacheChange change, size_t row) {
    std::string error;
    HostXmlDocumentPtr doc = hostXml_loadFile(path, &error);
    if (!doc) return PQLIB_ERROR;
    HostXmlElement e = hostXmlElement_child(hostXml_root(*doc), tableName(table));
    if (!e.valid()) return PQLIB_ERROR;
    std::string hex;
    hostXmlElement_getAttribute(e, changeName(change), &hex);
    std::vector<uint8_t> bits = decode(hex);
    // Grows the mask with zero bytes until it reaches the row's byte. Marking row 10 on an empty
    // mask gives the bytes {0, 4}, stored as "0004".
    if (bits.size() <= row / 8) bits.resize(row / 8 + 1, 0);
    bits[row / 8] |= static_cast<uint8_t>(1u << (row % 8));
    // The whole mask is stored back and the document saved; earlier marks survive because they
    // were decoded into the same mask.
    hostXmlElement_addAttribute(e, changeName(change), encode(bits));
    return hostXml_saveFile(*doc, path, &error) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

// Reads as not marked when the file cannot be loaded, the table child is missing, the attribute
// cannot be read or the row lies past the end of the mask.
bool reportCache_isMarked(const std::string& path, ReportCacheTable table, ReportCacheChange change, size_t row) {
    std::string error;
    HostXmlDocumentPtr doc = hostXml_loadFile(path, &error);
    if (!doc) return false;
    HostXmlElement e = hostXmlElement_child(hostXml_root(*doc), tableName(table));
    std::string hex;
    if (!e.valid() || hostXmlElement_getAttribute(e, changeName(change), &hex) != HOST_SUCCESS) return false;
    std::vector<uint8_t> bits = decode(hex);
    return row / 8 < bits.size() && (bits[row / 8] >> (row % 8) & 1);
}

// Removing a file that does not exist is not an error here, since std::filesystem::remove then
// only returns false.
int reportCache_destroy(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return ec ? PQLIB_ERROR : PQLIB_SUCCESS;
}
