/*
 * Reads and writes feature dictionary files. Each file has a banner line ending in a header-line
 * count, then that many text lines with a checksum as the last one; formats from 2 up add two
 * little-endian 32-bit counters, followed by the rows and, in the current format, a hex CRC
 * trailer. Saving collects rows in pre-order with fDict_collectRows, builds the header, and calls
 * ftmIO_exportFeatureList while gWriter is open; fDict_writeColumn appends to gWriter's buffer and
 * running CRC only during that time. Loading reads the whole file, parses it with
 * fDict_readDictHeader, checks versions and checksums, reads rows into a temporary root through
 * the row-tree helpers, and pastes them into the destination only after every row has read.
 */
#include "app/featuretables/file/fDict.h"

#include <cctype>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDictLegacy.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/featuretables/ftmIO.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace fs = std::filesystem;

namespace {

// Accepted banner starts. Each is kPrefixLength characters long, and the format number follows
// directly after it.
constexpr const char* kPrefixes[] = {"Kestraline V", "WestMarrow V", "Westmarrow V"};
constexpr size_t kPrefixLength = 12;
// The longest banner line that is read; kHeaderLinesMax caps the count given at the banner's end.
constexpr size_t kBannerMax = 256;
constexpr size_t kHeaderLinesMax = 256;
// Row lines have no length limit of their own: the file is read whole, and every line the
// writer produces (a wide Extra_Info runs to several thousand bytes) must read back.

const char* const kCorrupt = "WARNING: File\n'%s'\nappears to be corrupt. It contains less data than expected.";
// Arguments: the path, the one-based record number, and the reason.
const char* const kBadRow = "WARNING: File\n'%s'\nappears to be corrupt. Record %u does not read: %s";
const char* const kQuestion = "Are you sure you wish to import this invalidated file?";

// The file being written and its running CRC.
struct Writer {
    // open gates fDict_writeColumn. out is the whole file being built, and crc runs over each
    // column line, seeded with the header checksum.
    bool open = false;
    std::string out;
    uint32_t crc = 0;
};
Writer gWriter;

// A line break inside a value would split one field into two lines on reading, so each one becomes
// a space; null becomes an empty string.
std::string oneLine(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// The next line of bytes from pos: at most maxLength bytes before its line feed.  False when no
// line feed comes within the limit or before the end.
bool nextLine(const std::string& bytes, size_t& pos, size_t maxLength, std::string_view& line) {
    // A pos at or past the end means there are no more lines.
    if (pos >= bytes.size()) return false;
    // The window is maxLength bytes plus one for the line feed. With maxLength 256, a 256-byte
    // line and its feed are read, but a 257-byte line is not.
    size_t limit = std::min(bytes.size(), pos + maxLength + 1);
    const void* nl = std::memchr(bytes.data() + pos, '\n', limit - pos);
    if (!nl) return false;
    size_t end = static_cast<const char*>(nl) - bytes.data();
    line = std::string_view(bytes.data() + pos, end - pos);
    // pos moves past the line feed; a carriage return before the feed stays in line for stripCR.
    pos = end + 1;
    return true;
}

std::string stripCR(std::string_view v) {
    if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
    return std::string(v);
}

// Bytes of an 8-bit code page as UTF-8, each byte one character.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) pqString_appendUtf8(out, c);
    return out;
}

std::string currentCodepage() {
    // Passing null reads the current LC_CTYPE name without changing it. Separators and line breaks
    // are replaced so the name fits the ;-separated environment line, and the name is cut to 63
    // characters.
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    std::string s = name ? name : "C";
    for (char& c : s)
        if (c == ';' || c == '\n' || c == '\r') c = '_';
    return s.substr(0, 63);
}

// Reads up to three numbers after "Version ", skipping spaces and dots between them; "Version
// 4.0.17" gives 4, 0, 17. At a non-digit it stops, and the remaining entries keep their earlier
// values.
void readBannerVersion(const std::string& banner, int version[3]) {
    size_t at = banner.find("Version ");
    if (at == std::string::npos) return;
    const char* p = banner.c_str() + at + 8;
    for (int i = 0; i < 3; ++i) {
        while (*p == ' ' || *p == '.') ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return;
        version[i] = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
    }
}

uint32_t readLE32(const std::string& bytes, size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    // Little-endian: byte 0 is the least significant. The top byte is widened to unsigned before
    // the shift by 24. The caller ensures four bytes exist at the offset.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void appendLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A limit of 0 reads the whole file and fails on a short read. A non-zero limit reads at most that
// many bytes, and a shorter file is not an error.
int readFileBytes(const std::string& path, std::string& bytes, size_t limit = 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return PQLIB_ERROR;
    if (limit) {
        bytes.assign(limit, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(limit));
        bytes.resize(static_cast<size_t>(in.gcount()));
    } else {
        in.seekg(0, std::ios::end);
        std::streamoff size = in.tellg();
        if (size < 0) return PQLIB_ERROR;
        in.seekg(0);
        bytes.assign(static_cast<size_t>(size), '\0');
        in.read(bytes.data(), size);
        if (in.gcount() != size) return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

// Progress of a long load, in whole percent, on the host's status line.
struct Progress {
    bool on = false;
    std::string title;
    int last = -1;
    void step(uint32_t done, uint32_t total) {
        if (!on || !total) return;
        // Computed in 64 bits so that done times 100 cannot overflow. The status line is rewritten
        // only when the whole percent changes, so there are at most 101 updates for any count.
        int pct = static_cast<int>(static_cast<uint64_t>(done) * 100 / total);
        if (pct == last) return;
        last = pct;
        hostMsg_status(pqStringDynamic_format("%s %d%%", title.c_str(), pct));
    }
};

}  // namespace

// ---- Versions and small helpers ------------------------------------------------------------

int fDict_buildDictVersion(std::string& out, int major, int minor) {
    out = pqStringDynamic_format("%d.%d", major, minor);
    return PQLIB_SUCCESS;
}

int fDict_splitDictVersion(const std::string& text, int* majorOut, int* minorOut) {
    int major = 0, minor = 0, used = 0;
    // %n records how many characters were consumed, so trailing text such as "1.2a" or "1.2.3" is
    // refused. The outputs are set only on success.
    if (std::sscanf(text.c_str(), "%d.%d%n", &major, &minor, &used) != 2 || static_cast<size_t>(used) != text.size())
        return PQLIB_ERROR;
    if (majorOut) *majorOut = major;
    if (minorOut) *minorOut = minor;
    return PQLIB_SUCCESS;
}

std::string fDict_normaliseTricad(const char* text) {
    // A bare TRUE, or text starting with TRICAD=TRUE, with case ignored, normalises to
    // TRICAD=True; anything else, null included, gives False.
    if (text && (hostText_equalNoCase(text, "TRUE") || hostText_startsWithNoCase(text, "TRICAD=TRUE")))
        return "TRICAD=True";
    return "TRICAD=False";
}

uint32_t fDict_calcHeaderChecksum(const std::string& headerText) {
    // A CRC from seed 0 over exactly the given bytes. The writer hashes the header text it writes
    // and the reader hashes rawHeader, so the two must hold the same bytes.
    return pqMath_calcCRC32(0, headerText.data(), headerText.size());
}

bool fDict_isStrictVersion(const int v[3]) {
    // Versions from 4.0.17 on, and any 4.x with x above 0, are strict: 4.0.16 is not strict, while
    // 4.0.17 and 4.1.0 are.
    return v[0] >= 5 || (v[0] == 4 && (v[1] > 0 || v[2] >= 17));
}

// Lexicographic comparison over major, minor and build; returns -1, 0 or 1.
int fDict_compareVersions(const int a[3], const int b[3]) {
    for (int i = 0; i < 3; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// ---- Header --------------------------------------------------------------------------------

FDictHeaderStatus fDict_readDictHeader(const std::string& bytes, FDICT_HEADER* h) {
    // The header is reset first, so a failed parse still leaves the fields at their defaults.
    if (!h) return FDictHeaderStatus::NotDictionary;
    *h = FDICT_HEADER();
    size_t pos = 0;
    std::string_view line;
    if (!nextLine(bytes, pos, kBannerMax, line)) return FDictHeaderStatus::NotDictionary;
    h->banner = stripCR(line);
    bool prefixed = false;
    for (const char* p : kPrefixes)
        if (h->banner.compare(0, kPrefixLength, p) == 0) prefixed = true;
    // The banner must be longer than its prefix and have a digit directly after it; atoi then
    // reads the format number from there.
    if (!prefixed || h->banner.size() < kPrefixLength + 1 ||
        !std::isdigit(static_cast<unsigned char>(h->banner[kPrefixLength])))
        return FDictHeaderStatus::NotDictionary;
    h->formatVersion = std::atoi(h->banner.c_str() + kPrefixLength);
    // The header-line count follows the last semicolon. A banner with no semicolon is not a
    // dictionary, and a count that is not wholly a number from 1 to kHeaderLinesMax is corrupt.
    size_t semi = h->banner.rfind(';');
    if (semi == std::string::npos) return FDictHeaderStatus::NotDictionary;
    char* end = nullptr;
    long count = std::strtol(h->banner.c_str() + semi + 1, &end, 10);
    if (*end || count < 1 || static_cast<size_t>(count) > kHeaderLinesMax) return FDictHeaderStatus::Corrupt;
    readBannerVersion(h->banner, h->bannerVersion);
    // rawHeader starts with the banner line and its own line ending, exactly as stored in the
    // file.
    h->rawHeader.assign(bytes, 0, pos);
    for (long i = 0; i < count; ++i) {
        size_t start = pos;
        if (!nextLine(bytes, pos, FDICT_HEADER_LINE_MAX, line)) return FDictHeaderStatus::Corrupt;
        // Every counted line except the last is header text and also goes into rawHeader. The last
        // line is the stored checksum and stays out of it, so a count of 12 gives 11 text lines
        // and one checksum line.
        if (i + 1 < count) {
            h->lines.push_back(stripCR(line));
            h->rawHeader.append(bytes, start, pos - start);
        } else {
            std::string text = stripCR(line);
            long long v = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || *end) return FDictHeaderStatus::Corrupt;
            // The writer prints the checksum as a signed int, so a negative number read here casts
            // back to the same 32 bits.
            h->storedChecksum = static_cast<uint32_t>(v);
        }
    }
    // Only formats from 2 to the current one have the two counters. Other format numbers leave
    // dataOffset right after the header, and the loader refuses them later.
    if (h->formatVersion >= 2 && h->formatVersion <= FDICT_FORMAT_VERSION) {
        if (bytes.size() < pos + 8) return FDictHeaderStatus::Corrupt;
        h->recordSize = readLE32(bytes, pos);
        h->recordCount = readLE32(bytes, pos + 4);
        pos += 8;
        // Checked before recordSize is used to index the header lines.
        if (h->recordSize > FDICT_RECORD_SIZE) return FDictHeaderStatus::RecordTooLarge;
        if (h->formatVersion == FDICT_FORMAT_VERSION && h->recordSize == 0) return FDictHeaderStatus::Corrupt;
        // Dictionary version and environment sit after the column names.
        size_t at = h->recordSize + 4;
        if (h->formatVersion == FDICT_FORMAT_VERSION && h->lines.size() < at + 2) return FDictHeaderStatus::Corrupt;
        if (at + 1 < h->lines.size()) {
            h->dictVersion = h->lines[at];
            fDict_splitDictVersion(h->dictVersion, &h->dictMajor, &h->dictMinor);
            std::string env = h->lines[at + 1];
            size_t from = 0;
            // Splits the environment line at semicolons, including an empty last part. Item 0 is
            // the TRICAD setting, later items are recognised by their prefix, and unknown items
            // are ignored.
            for (int item = 0; from <= env.size(); ++item) {
                size_t sc = env.find(';', from);
                std::string part = env.substr(from, sc == std::string::npos ? std::string::npos : sc - from);
                from = sc == std::string::npos ? env.size() + 1 : sc + 1;
                if (item == 0) {
                    h->tricadText = part;
                    h->tricad = hostText_equalNoCase(part, "TRUE") || hostText_equalNoCase(part, "TRICAD=TRUE");
                } else if (hostText_startsWithNoCase(part, "codepage=")) {
                    h->codepage = part.substr(9);
                } else if (hostText_startsWithNoCase(part, "decimal=") && part.size() > 8) {
                    h->decimal = part[8];
                }
            }
        }
    }
    // dataOffset is where the rows start, after the counters for formats that have them.
    h->dataOffset = pos;
    return FDictHeaderStatus::Ok;
}

// ---- Writing -------------------------------------------------------------------------------

int fDict_writeColumn(const char* text) {
    // Fails unless fDict_saveDictionary has opened gWriter.
    if (!gWriter.open) return PQLIB_ERROR;
    size_t start = gWriter.out.size();
    gWriter.out += oneLine(text);
    gWriter.out += '\n';
    // The CRC continues over only the bytes just appended, line feed included, which matches the
    // reader's single CRC over all row bytes from the same seed.
    gWriter.crc = pqMath_calcCRC32(gWriter.crc, gWriter.out.data() + start, gWriter.out.size() - start);
    return PQLIB_SUCCESS;
}

namespace {

uint32_t subtreeSize(const PQLIB_SYMBOLOGYFEATURE* first) {
    uint32_t n = 0;
    // Counts every record in the sibling row and all of their descendants, recursively.
    for (const PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) n += 1 + subtreeSize(f->firstChild);
    return n;
}


}  // namespace

int fDict_saveDictionary(const FEATURETABLE_INFO* info, const std::string& path, const std::string& companyName,
                         int version) {
    // Only the current format can be written. A missing table, a table without features, or an
    // empty path is refused before anything is built.
    if (!info || !info->features || path.empty() || version != FDICT_FORMAT_VERSION) return PQLIB_ERROR;
    std::vector<FDICT_ROWREF> rows;
    uint32_t counter = 0;
    // Rows start at the table root's first child with the root as id 0. Only rows.size() is used
    // here, as the record count.
    fDict_collectRows(info->features->firstChild, 0, counter, rows);

    // The banner ends with ;FDICT_HEADER_LINES, the number of lines that follow, the checksum line
    // included.
    std::string header = pqStringDynamic_format("Kestraline V%d %s;%d\n", version, MAIN_VERSION_BANNER, FDICT_HEADER_LINES);
    header += oneLine(info->description) + "\n";
    header += oneLine(info->created) + "\n";
    header += oneLine(info->modified) + "\n";
    // A header line the reader would refuse is not written: the file must read back.
    if (oneLine(companyName.c_str()).size() > FDICT_HEADER_LINE_MAX) return PQLIB_ERROR;
    header += oneLine(companyName.c_str()) + "\n";
    for (const char* name : FTMIO_COLUMN_NAMES) header += std::string(name) + "\n";
    std::string dictVersion;
    fDict_buildDictVersion(dictVersion, info->dictMajor, info->dictMinor);
    header += dictVersion + "\n";
    // The decimal character is always written as a dot. The code page is the current LC_CTYPE
    // name, which the loader switches to while reading.
    header += fDict_normaliseTricad(info->tricadText) + ";codepage=" + currentCodepage() + ";decimal=.\n";
    // The checksum covers every header text line; the checksum line itself and the counters lie
    // outside it.
    uint32_t checksum = fDict_calcHeaderChecksum(header);

    gWriter = Writer();
    gWriter.open = true;
    gWriter.out.reserve(header.size() + rows.size() * 512);
    // Printed as a signed int so that it reads back through strtoll and the 32-bit cast.
    gWriter.out = header + pqStringDynamic_format("%d\n", static_cast<int32_t>(checksum));
    // The first counter is the column count, which the reader takes as recordSize; the second is
    // the row count.
    appendLE32(gWriter.out, FTMIO_COLUMN_COUNT);
    appendLE32(gWriter.out, static_cast<uint32_t>(rows.size()));
    // The row CRC is seeded with the header checksum, and the loader seeds it the same way when
    // the stored checksum is non-zero.
    gWriter.crc = checksum;
    ftmIO_exportFeatureList(info->features, nullptr);
    // Trailer: the final CRC as lowercase hex, with no line feed after it.
    gWriter.out += pqStringDynamic_format("%x", gWriter.crc);
    std::string bytes = std::move(gWriter.out);
    // Resetting gWriter makes fDict_isWriting false again.
    gWriter = Writer();

    // The new file replaces the old one only once it is complete.
    return hostFile_replace(path, bytes) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

// ---- Rows into a tree ------------------------------------------------------------------------

void fDict_beginRowTree(FDICT_ROWTREE* tree, PQLIB_SYMBOLOGYFEATURE* root) {
    // Id 0 maps to the table root, so rows whose parent is 0 go to the top level; lastChild starts
    // empty.
    if (!tree) return;
    tree->root = root;
    tree->previous = nullptr;
    tree->byId.clear();
    tree->byId[0] = root;
    tree->lastChild.clear();
}

// Copies the record's symbology, flags and id into a new record. The record passed in stays the
// caller's and can be reused for the next row.
int fDict_attachRow(FDICT_ROWTREE* tree, const PQLIB_SYMBOLOGYFEATURE* record, uint32_t parentId, std::string* why) {
    if (!tree || !tree->root || !record) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYFEATURE* made = featureTree_allocateWith(record->symbology);
    if (!made) {
        if (why) *why = "it could not be added.";
        return PQLIB_ERROR;
    }
    made->flags = record->flags;
    made->id = record->id;
    return fDict_attachMadeRow(tree, made, parentId, why);
}

int fDict_attachMadeRow(FDICT_ROWTREE* tree, PQLIB_SYMBOLOGYFEATURE* made, uint32_t parentId, std::string* why) {
    if (!made) return PQLIB_ERROR;
    // The new record is freed here on each refusal that happens before it is handed to
    // featureEdit.
    if (!tree || !tree->root) {
        featureTree_free(made);
        return PQLIB_ERROR;
    }
    // Saved before adding; the id and parentId are written onto the added record afterwards.
    const uint32_t flags = made->flags, id = made->id;
    // A separator has no name; the default naming of new features must not give it one.
    const bool separator = made->symbology.featureType == FEATURE_TYPE_SEPARATOR && !(flags & FEATURE_FLAG_GROUP);
    PQLIB_SYMBOLOGYFEATURE* previous = tree->previous;
    PQLIB_SYMBOLOGYFEATURE* added = nullptr;
    PQLIB_SYMBOLOGYFEATURE* parent = nullptr;
    // Consecutive rows: when the previous row has the same parent and is not a group, the new row
    // is added relative to it without a map lookup.
    if (previous && previous->parentId == parentId && !(previous->flags & FEATURE_FLAG_GROUP)) {
        parent = previous->parent;
        added = featureEdit_addMadeUnderFeature(tree->root, made, previous, flags);
    } else {
        auto it = tree->byId.find(parentId);
        // A parent id must belong to a group that has already been read, so rows must come in
        // pre-order, as fDict_collectRows writes them.
        if (it == tree->byId.end() || !(it->second->flags & FEATURE_FLAG_GROUP)) {
            featureTree_free(made);
            if (why) *why = pqStringDynamic_format("its parent %u is not a group read before it.", parentId);
            return PQLIB_ERROR;
        }
        parent = it->second;
        // Later children of a parent go after the last child added to it, so the file order is
        // kept.
        auto last = tree->lastChild.find(parent);
        if (last != tree->lastChild.end())
            added = featureEdit_addMadeAfter(tree->root, made, last->second, flags);
        else
            added = featureEdit_addMadeUnderFeature(tree->root, made, parent, flags);
    }
    if (!added) {
        if (why) *why = "it could not be added.";
        return PQLIB_ERROR;
    }
    if (separator) added->symbology.name.clear();
    added->id = id;
    added->parentId = parentId;
    // Id 0 is the table itself: a row claiming it must not take the table's place as a parent.
    // Only groups can be parents, so only they are kept (a table's rows are nearly all
    // features); a feature that reuses a group's id still hides it, as the last row of an id does.
    if (id != 0) {
        // For example, if group 5 is read and then a feature with id 5, the entry for 5 is erased,
        // and later rows naming parent 5 are refused.
        if (flags & FEATURE_FLAG_GROUP) tree->byId[id] = added;
        else tree->byId.erase(id);
    }
    // lastChild and previous change only on success, so a refused row leaves the state of the row
    // before it.
    tree->lastChild[parent] = added;
    tree->previous = added;
    return PQLIB_SUCCESS;
}

int fDict_pasteRowTree(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, PQLIB_SYMBOLOGYFEATURE* tempRoot) {
    if (!destination || !tempRoot) return PQLIB_ERROR;
    // No numbering of the rows' own tree here: the paste numbers the destination's forest.
    PQLIB_SYMBOLOGYFEATURE* chain = tempRoot->firstChild;
    if (!chain) return PQLIB_SUCCESS;
    // The parent must exist before the chain leaves tempRoot; on this failure the rows stay under
    // tempRoot for its owner to free.
    if (!feature_getById(destination, parentId)) return PQLIB_ERROR;
    tempRoot->firstChild = nullptr;
    // Top-level rows drop their link to tempRoot so that the paste sets their new parent.
    // FEATURE_PASTE_INTO_END puts them last among a group target's children, or after a target
    // that is not a group.
    for (PQLIB_SYMBOLOGYFEATURE* f = chain; f; f = f->next) f->parent = nullptr;
    if (feature_pasteChainById(destination, chain, parentId, FEATURE_PASTE_INTO_END, true) != PQLIB_SUCCESS) {
        // Once the chain is off tempRoot, a failed paste must free it here.
        featureTable_destroyList(&chain);
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

struct LocaleGuard {
    std::string saved;
    bool changed = false;
    // Switches LC_CTYPE to the file's code page when that names one other than the current locale;
    // a name the C library rejects leaves the locale unchanged. The destructor restores the saved
    // name only if the switch happened.
    void use(const std::string& codepage) {
        const char* now = std::setlocale(LC_CTYPE, nullptr);
        saved = now ? now : "C";
        if (codepage.empty() || codepage == saved) return;
        if (std::setlocale(LC_CTYPE, codepage.c_str())) changed = true;
    }
    ~LocaleGuard() {
        if (changed) std::setlocale(LC_CTYPE, saved.c_str());
    }
};

struct TempRoot {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    // Frees the temporary tree on every return. After a successful paste its firstChild is null,
    // so only the root is left to free.
    ~TempRoot() {
        if (root) featureTable_destroyList(&root);
    }
};

void corrupt(const std::string& path, const std::string& detail) {
    errorMsg_logMessageV(ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true, kCorrupt, path.c_str());
    if (!detail.empty()) comLog_printf(true, COMLOG_LEVEL_ALWAYS, "%s: %s", path.c_str(), detail.c_str());
}

// A row that is all there but does not read: the message says which row and what is wrong
// with it, rather than that data is missing.
void badRow(const std::string& path, uint32_t record, const std::string& why) {
    // The reason may quote a whole keyin text; the message keeps its start.
    constexpr size_t kWhyMax = 300;
    // Cut at a UTF-8 character boundary no later than kWhyMax bytes, then marked with "...".
    std::string shown = why.size() > kWhyMax ? why.substr(0, pqString_utf8CutLength(why, kWhyMax)) + "..." : why;
    errorMsg_logMessageV(ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true, kBadRow, path.c_str(), record, shown.c_str());
}

// Both Yes and OK count as consent.
bool accepted(int result) { return result == ERRORMSG_RESULT_YES || result == ERRORMSG_RESULT_OK; }


// Rows of format 4.  Attaches every feature to root; false (message shown) when the rows do not
// fit the file.
bool readTextRows(const std::string& bytes, const FDICT_HEADER& h, const std::string& path, PQLIB_SYMBOLOGYFEATURE* root,
                  uint32_t& crc, size_t& pos, Progress& progress) {
    // Column names come from the header, so the reader follows the file's own order.
    std::vector<std::string> names(h.lines.begin() + 4, h.lines.begin() + 4 + h.recordSize);
    // Every row needs at least one byte per column line; refuse impossible counts before reading.
    if (static_cast<uint64_t>(h.recordCount) * h.recordSize > bytes.size() - pos) {
        // Each column line is at least its line feed, so 1000 rows of 40 columns need at least
        // 40000 bytes after the counters. The product is taken in 64 bits.
        corrupt(path, pqStringDynamic_format("%u records of %u lines cannot fit in %zu bytes.", h.recordCount, h.recordSize,
                          bytes.size() - pos));
        return false;
    }
    // Values are converted from the file's decimal character to the one that keyins use.
    const char toDecimal = FTMIO_KEYIN_DECIMAL;
    FTMIO_COLUMNS columns;
    columns.values.resize(names.size());
    std::vector<bool> keyinColumn(names.size());
    for (size_t c = 0; c < names.size(); ++c) {
        columns.values[c].first = names[c];
        // Columns whose names start with UserKeyin are pieces of one keyin text and are decoded
        // together below.
        keyinColumn[c] = names[c].compare(0, 9, "UserKeyin") == 0;
    }
    // The names stay the same for every row.
    ftmIORow_indexColumns(&columns);
    FDICT_ROWTREE tree;
    fDict_beginRowTree(&tree, root);
    // The rows' lines follow one another, so their checksum is taken once over all of them.
    const size_t rowsStart = pos;
    // Reused across rows so that it keeps its storage.
    std::string keyin;
    for (uint32_t r = 0; r < h.recordCount; ++r) {
        for (size_t c = 0; c < names.size(); ++c) {
            std::string_view line;
            // Lines have no length limit here; a missing line feed means the file ends early.
            if (!nextLine(bytes, pos, bytes.size(), line)) {
                corrupt(path, pqStringDynamic_format("Record %u, column '%s': the line is missing (the file ends early).", r + 1,
                                  names[c].c_str()));
                return false;
            }
            // Text of the file's code page as UTF-8: valid UTF-8 stays, other bytes are read as
            // Latin-1; into the column's own string, which keeps its storage from row to row.
            std::string& value = columns.values[c].second;
            // Keyin pieces are copied raw here and decoded only once the whole row has been read.
            if (keyinColumn[c] || pqString_isValidUtf8(line))
                value.assign(line);
            else
                value = latin1ToUtf8(line);
        }
        // The keyin pieces are one text: whether it is UTF-8 or the file's 8-bit code page is
        // decided on the whole of it, not on pieces that may have been cut inside a character.
        keyin.clear();
        for (size_t c = 0; c < names.size(); ++c)
            if (keyinColumn[c]) keyin += columns.values[c].second;
        // A two-byte character cut between two pieces makes each piece invalid alone but the
        // joined text valid, so the pieces stay as read.
        if (!pqString_isValidUtf8(keyin))
            for (size_t c = 0; c < names.size(); ++c)
                if (keyinColumn[c]) columns.values[c].second = latin1ToUtf8(columns.values[c].second);
        uint32_t parentId = 0;
        std::string why;
        // Each row is read into the record that joins the table, made clear (value-initialised),
        // not into one that is then copied.
        std::unique_ptr<PQLIB_SYMBOLOGYFEATURE> record(new PQLIB_SYMBOLOGYFEATURE());
        // On failure the unique_ptr frees the record.
        if (ftmIORow_copyFeatureIntoNew(record.get(), columns, &parentId, h.decimal, toDecimal, &why) != PQLIB_SUCCESS) {
            badRow(path, r + 1, why);
            return false;
        }
        // Ownership passes to fDict_attachMadeRow, which frees the record on the refusals it
        // detects itself.
        if (fDict_attachMadeRow(&tree, record.release(), parentId, &why) != PQLIB_SUCCESS) {
            badRow(path, r + 1, why);
            return false;
        }
        progress.step(r + 1, h.recordCount);
    }
    // One CRC over all row bytes from rowsStart to the last line feed, continuing from the seed
    // the caller passed.
    crc = pqMath_calcCRC32(crc, bytes.data() + rowsStart, pos - rowsStart);
    return true;
}

// Fixed-size records of formats 2 and 3 (fDictLegacy.h), one per feature.  A file that ends
// inside a record asks, in graphics mode, whether to keep the records read so far; without
// graphics nobody can answer, so the message is logged and the load stops with nothing kept.
// False (message shown) when the load must stop.
bool readFixedRecords(const std::string& bytes, const FDICT_HEADER& h, const std::string& path,
                      PQLIB_SYMBOLOGYFEATURE* root, size_t& pos, Progress& progress) {
    const char toDecimal = FTMIO_KEYIN_DECIMAL;
    FDICT_ROWTREE tree;
    fDict_beginRowTree(&tree, root);
    // One scratch record serves every row, and fDict_attachRow copies it into a fresh record each
    // time.
    auto record = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
    for (uint32_t r = 0; r < h.recordCount; ++r) {
        // A short last record: in graphics mode, a Yes returns true and keeps the rows read so
        // far, which the loader then pastes.
        if (bytes.size() - pos < h.recordSize) {
            comLog_printf(true, COMLOG_LEVEL_ALWAYS, "%s: record %u of %u has %zu of its %u bytes.", path.c_str(), r + 1,
                          h.recordCount, bytes.size() - pos, h.recordSize);
            std::string message = pqStringDynamic_format(kCorrupt, path.c_str());
            if (!mainMode_isGraphics()) {
                errorMsg_logMessage(message, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
                return false;
            }
            int answer = errorMsg_logMessageExt("featureTables.continueShortDict", message + "\n\nContinue loading ?",
                                                ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false);
            return accepted(answer);
        }
        uint32_t parentId = 0;
        std::string why;
        if (fDictLegacy_readRecord(std::string_view(bytes.data() + pos, h.recordSize), record.get(), &parentId, h.decimal,
                                   toDecimal, &why) != PQLIB_SUCCESS ||
            fDict_attachRow(&tree, record.get(), parentId, &why) != PQLIB_SUCCESS) {
            corrupt(path, pqStringDynamic_format("Record %u: %s", r + 1, why.c_str()));
            return false;
        }
        // pos advances only after a record has read.
        pos += h.recordSize;
        progress.step(r + 1, h.recordCount);
    }
    return true;
}

// A record size this program has no layout for.
void unknownFormat(const FDICT_HEADER& h) {
    // The record size is shown as the file revision.
    std::string text = pqStringDynamic_format(
        "WARNING: Unknown file format for Kestraline v%d file revision v%u. This file can not be loaded.", h.formatVersion,
        h.recordSize);
    text += "\n\nPlease contact Norvane Technical Support";
    // The support address is added only when the setting holds one.
    text += gSettings.cfg.cTechSupportUrlA[0] ? pqStringDynamic_format(":\n %s", gSettings.cfg.cTechSupportUrlA) : std::string(".");
    errorMsg_logMessage(text, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

}  // namespace

int fDict_loadDictionary(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, const std::string& path,
                         int expectedMajor, int expectedMinor, int expectedBuild) {
    if (!destination || path.empty()) return PQLIB_ERROR;
    std::string bytes;
    // A missing file and a failed read give the same message.
    if (!fs::is_regular_file(path) || readFileBytes(path, bytes) != PQLIB_SUCCESS) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't find Feature Dictionary:\n '%s'", path.c_str());
        return PQLIB_ERROR;
    }
    FDICT_HEADER h;
    switch (fDict_readDictHeader(bytes, &h)) {
        case FDictHeaderStatus::Ok:
            break;
        case FDictHeaderStatus::NotDictionary:
            errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                                 "ERROR: File:\n '%s'\nis not a valid Kestraline dictionary file.", path.c_str());
            return PQLIB_ERROR;
        case FDictHeaderStatus::RecordTooLarge:
            unknownFormat(h);
            return PQLIB_ERROR;
        case FDictHeaderStatus::Corrupt:
            corrupt(path, "The header lines or the counters do not fit.");
            return PQLIB_ERROR;
    }
    // Set before any row is read and restored when the function returns, on every path.
    LocaleGuard locale;
    locale.use(h.codepage);

    // strict comes from the banner's version, not from the format number; only strict files have
    // their trailer checked.
    bool strict = fDict_isStrictVersion(h.bannerVersion);
    // A negative part in the expected version turns the minimum-version check off.
    if (expectedMajor >= 0 && expectedMinor >= 0 && expectedBuild >= 0) {
        int expected[3] = {expectedMajor, expectedMinor, expectedBuild};
        if (fDict_compareVersions(h.bannerVersion, expected) < 0) {
            comLog_printf(true, COMLOG_LEVEL_STEPS, "'%s' was written by version %d.%d.%d, older than %d.%d.%d.",
                          path.c_str(), h.bannerVersion[0], h.bannerVersion[1], h.bannerVersion[2], expectedMajor,
                          expectedMinor, expectedBuild);
            return PQLIB_ERROR;
        }
    }
    uint32_t headerChecksum = fDict_calcHeaderChecksum(h.rawHeader);
    // A stored checksum of 0 skips the header check and also seeds the row CRC with 0 below.
    if (h.storedChecksum != 0 && h.storedChecksum != headerChecksum) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: The dictionary file:\n\n'%s'\n\nhas been tampered with since it was last exported.\n\nThis file can not be loaded.",
                             path.c_str());
        return PQLIB_ERROR;
    }
    // Checked after the checksum. For formats outside this range the header parser has left the
    // counters unread.
    if (h.formatVersion < 2 || h.formatVersion > FDICT_FORMAT_VERSION) {
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: File:\n '%s'\nwas created with Kestraline version %d. This version of Kestraline only supports up to version %d files.",
                             path.c_str(), h.formatVersion, FDICT_FORMAT_VERSION);
        return PQLIB_ERROR;
    }

    std::string baseName = fs::path(path).stem().string();
    TempRoot temp;
    // Rows go into a temporary table named after the file's stem, so a failed load leaves the
    // destination untouched.
    temp.root = featureTable_createList(baseName.c_str());
    if (!temp.root) return PQLIB_ERROR;
    Progress progress;
    // Progress is shown only for large loads in graphics mode.
    progress.on = h.recordCount >= FDICT_PROGRESS_MIN_RECORDS && mainMode_isGraphics();
    progress.title = pqStringDynamic_format("Importing Feature Table '%s'", baseName.c_str());
    size_t pos = h.dataOffset;

    if (h.formatVersion < FDICT_FORMAT_VERSION) {
        if (!fDictLegacy_isKnownSize(h.recordSize)) {
            unknownFormat(h);
            return PQLIB_ERROR;
        }
        // Older formats load when their record size is known; an older record size also gets a
        // note that re-exporting converts the file.
        if (h.recordSize != FDICT_RECORD_SIZE)
            errorMsg_logMessageV(ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true,
                                 "Importing Kestraline v%d dictionary file. This file will be converted to v%d when re-exported.",
                                 h.formatVersion, FDICT_FORMAT_VERSION);
        if (!readFixedRecords(bytes, h, path, temp.root, pos, progress)) return PQLIB_ERROR;
    } else {
        // The same seed as the writer uses: the header checksum, or 0 when the stored checksum is
        // 0.
        uint32_t crc = h.storedChecksum == 0 ? 0 : headerChecksum;
        if (!readTextRows(bytes, h, path, temp.root, crc, pos, progress)) return PQLIB_ERROR;
        // Everything after the last row is the trailer; trailing white space is dropped before it
        // is read.
        std::string trailer(bytes, pos);
        while (!trailer.empty() && std::isspace(static_cast<unsigned char>(trailer.back()))) trailer.pop_back();
        std::string modified = h.lines.size() > 2 ? h.lines[2] : std::string();
        // For a strict file, a missing trailer asks whether to import anyway, and the load stops
        // unless the answer is Yes or OK.
        if (strict && trailer.empty()) {
            std::string text = pqStringDynamic_format("WARNING: The dictionary file:\n\n'%s'\n\nhas not been certified since it was exported:\n\n%s.\n\nand may have been manually altered since this time.",
                                   path.c_str(), modified.c_str());
            if (!accepted(errorMsg_logMessageExt("featureTables.importInvalidated", text + "\n\n" + kQuestion,
                                                 ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, false)))
                return PQLIB_ERROR;
        } else if (strict) {
            char* end = nullptr;
            unsigned long long stored = std::strtoull(trailer.c_str(), &end, 16);
            // The trailer counts as readable only as one to eight hex digits with nothing after
            // them; a trailer of 0 is accepted without comparing.
            bool readable = *end == '\0' && trailer.size() <= 8 &&
                            trailer.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            if (!readable || (stored != 0 && static_cast<uint32_t>(stored) != crc)) {
                std::string text = pqStringDynamic_format("WARNING: The dictionary file:\n\n'%s'\n\nhas been tampered with since it was last properly exported:\n\n%s\n\n",
                                       path.c_str(), modified.c_str());
                if (!accepted(errorMsg_logMessageExt("featureTables.importInvalidated", text + kQuestion,
                                                     ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, false)))
                    return PQLIB_ERROR;
            }
        }
    }

    // Only here do the rows reach the destination; TempRoot frees the temporary root on return.
    return fDict_pasteRowTree(destination, parentId, temp.root);
}

// ---- Header information ------------------------------------------------------------------

int fDict_getSingleFileInfo(const std::string& path, FEATURETABLE_INFO* info, std::string* companyOut) {
    if (!info || path.empty()) return PQLIB_ERROR;
    std::string bytes;
    // The header is at most 256 header lines of 512 bytes, the banner and the counters.
    if (readFileBytes(path, bytes, kBannerMax + 1 + (FDICT_HEADER_LINE_MAX + 1) * kHeaderLinesMax + 8) != PQLIB_SUCCESS)
        return PQLIB_ERROR;
    FDICT_HEADER h;
    // At least the description, created and modified lines are needed. A header that runs past the
    // bytes read counts as corrupt and fails here.
    if (fDict_readDictHeader(bytes, &h) != FDictHeaderStatus::Ok || h.lines.size() < 3) return PQLIB_ERROR;
    // Zero-fills the fixed-size field, then copies the text bounded by that size.
    auto set = [](char* field, size_t size, const std::string& text) {
        std::memset(field, 0, size);
        pqString_copyNA(field, text, size);
    };
    set(info->description, sizeof info->description, h.lines[0]);
    // The company is the fourth header line, or empty when the header has only three.
    if (companyOut) *companyOut = h.lines.size() > 3 ? h.lines[3] : std::string();
    set(info->created, sizeof info->created, h.lines[1]);
    set(info->modified, sizeof info->modified, h.lines[2]);
    info->recordCount = h.recordCount;
    info->dictMajor = h.dictMajor;
    info->dictMinor = h.dictMinor;
    set(info->dictVersion, sizeof info->dictVersion, h.dictVersion);
    info->tricad = h.tricad;
    set(info->tricadText, sizeof info->tricadText, h.tricadText);
    set(info->codepage, sizeof info->codepage, h.codepage);
    set(info->decimal, sizeof info->decimal, std::string(1, h.decimal));
    return PQLIB_SUCCESS;
}

int fDict_getFileInfo(const std::string& path, std::string* descriptionOut, std::string* createdOut,
                      std::string* modifiedOut) {
    // Value-initialised so that fields not read stay zero.
    FEATURETABLE_INFO info{};
    if (fDict_getSingleFileInfo(path, &info) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (descriptionOut) *descriptionOut = info.description;
    if (createdOut) *createdOut = info.created;
    if (modifiedOut) *modifiedOut = info.modified;
    return PQLIB_SUCCESS;
}

// Rows in pre-order with ids counted from the root (0); flagged features and what hangs below
// them are left out.
void fDict_collectRows(const PQLIB_SYMBOLOGYFEATURE* first, uint32_t parentId, uint32_t& counter, std::vector<FDICT_ROWREF>& rows) {
    for (const PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) {
        // Every feature takes an id, flagged or not, so ids count positions in the pre-order of
        // the full tree. For A, then a flagged B with two children, then C, the ids are A 1, B 2
        // and C 5.
        uint32_t id = ++counter;
        if (f->flags & FEATURE_FLAG_FLAGGED) {
            // The subtree keeps its numbers so that later ids do not depend on what was left out.
            counter += subtreeSize(f->firstChild);
            continue;
        }
        rows.push_back({f, id, parentId});
        if (f->firstChild) fDict_collectRows(f->firstChild, id, counter, rows);
    }
}

// True only while fDict_saveDictionary is building a file.
bool fDict_isWriting() { return gWriter.open; }
