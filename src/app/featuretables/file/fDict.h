// Dictionary files: one feature table stored as text.  The file is a header of text lines (the
// banner with the format version and the number of header lines, the table's description,
// created and modified stamps, company, the column names, the dictionary version and the
// environment line), the header's CRC-32 in decimal, two 32-bit little-endian counters (columns
// and records), the rows (one line per column, in pre-order; ftmIORow.h builds and reads them)
// and a trailer: the running CRC-32 of the header checksum and every row line in lower-case
// hexadecimal.  Formats 2 and 3 held fixed-size binary records instead of text rows; they are
// recognised by their record sizes.
//
// Writing builds the whole file in memory and replaces the target only once every byte is on
// disk, so a failed store never leaves a half-written table behind.  Reading takes the file's
// bytes once and never looks past their end: counts, line lengths and sizes that do not fit are
// refused with the corrupt-file message.
//
// While a table is written, the output and the running CRC are module-wide state (one write at
// a time, on the host's one thread); fDict_writeColumn adds to them.
#pragma once

#include <cstddef>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/featuretables/ftmIO.h"

constexpr int FDICT_FORMAT_VERSION = 4;
constexpr int FDICT_HEADER_LINES = 21;          // lines after the banner, checksum included
constexpr size_t FDICT_HEADER_LINE_MAX = 512;   // bytes of one header line (the company name ...)
constexpr uint32_t FDICT_RECORD_SIZE = 27312;   // fixed record of formats 2 and 3 (current layout)
constexpr int FDICT_PROGRESS_MIN_RECORDS = 51;  // loads this large show progress in graphics mode
// The oldest writer whose cache files are still read.
constexpr int FDICT_CACHE_MIN_MAJOR = 8, FDICT_CACHE_MIN_MINOR = 1, FDICT_CACHE_MIN_BUILD = 36;

// What the header of a dictionary file says.
struct FDICT_HEADER {
    std::string banner;                 // line 1 without its line feed
    int formatVersion = 0;
    int bannerVersion[3] = {0, 0, 0};   // the writing program's version from the banner
    uint32_t recordSize = 0;            // column count (format 4) or record size (formats 2, 3)
    uint32_t recordCount = 0;
    std::vector<std::string> lines;     // header lines 2 on, without line feeds, checksum excluded
    std::string rawHeader;              // line 1 and the kept lines with their line feeds
    std::string dictVersion;            // "%d.%d"
    int dictMajor = 0, dictMinor = 0;
    bool tricad = false;
    std::string tricadText;             // the TRICAD item as found
    std::string codepage;
    char decimal = '.';
    uint32_t storedChecksum = 0;
    size_t dataOffset = 0;              // where the rows begin
};

// Results of fDict_readDictHeader.
enum class FDictHeaderStatus { Ok, NotDictionary, Corrupt, RecordTooLarge };

// Reads and checks the header of the file's bytes: prefix, header lines, checksum line and, for
// formats 2 to 4, the two counters.  The checksum itself is not compared here.
FDictHeaderStatus fDict_readDictHeader(const std::string& bytes, FDICT_HEADER* header);
// The CRC-32 of the header lines as fDict_saveDictionary writes it.
uint32_t fDict_calcHeaderChecksum(const std::string& headerText);
// True when a file with this banner version gets the strict trailer checks: version 5 or later,
// or 4 with a second number above 0 or a third of 17 or more.
bool fDict_isStrictVersion(const int version[3]);
// Compares two versions number by number: negative, 0 or positive.
int fDict_compareVersions(const int a[3], const int b[3]);

// Writes the table (tableInfo->features, its root) to path in format 4.  PQLIB_ERROR for an
// empty path, a table without root, a version other than 4, a company name longer than
// FDICT_HEADER_LINE_MAX (the reader would refuse the file), or a file that cannot be written
// (the previous file then stays as it was; nothing is written in the other cases).
int fDict_saveDictionary(const FEATURETABLE_INFO* tableInfo, const std::string& path, const std::string& companyName,
                         int version);
// Adds one column line to the file being written: the text, a line feed, both folded into the
// running CRC.  Line breaks inside the text are written as blanks so that the row keeps its
// shape.  PQLIB_ERROR when no file is being written.
int fDict_writeColumn(const char* text);

// Rows of a stored table come in pre-order; each is attached under a scratch root as it is
// read: directly after the previous row when that one has the same parent and is no group,
// else under its parent found by id.  Used for dictionary files and database tables alike.
struct FDICT_ROWTREE {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    PQLIB_SYMBOLOGYFEATURE* previous = nullptr;
    std::unordered_map<uint32_t, PQLIB_SYMBOLOGYFEATURE*> byId;  // the groups read so far, and the root as 0
    // The last child attached to each group so far, so that no row walks its siblings.
    std::unordered_map<const PQLIB_SYMBOLOGYFEATURE*, PQLIB_SYMBOLOGYFEATURE*> lastChild;
};
void fDict_beginRowTree(FDICT_ROWTREE* tree, PQLIB_SYMBOLOGYFEATURE* root);
// Adds a copy of the row's feature (from ftmIO_copyFeatureFromDB) with its id and parentId.
// PQLIB_ERROR, with the reason in *why, when its parent is not a group read before it.
int fDict_attachRow(FDICT_ROWTREE* tree, const PQLIB_SYMBOLOGYFEATURE* record, uint32_t parentId, std::string* why);
// The same for a record made for the row (unlinked; its flags and id as read), linked itself
// instead of a copy; it is freed when it cannot be.
int fDict_attachMadeRow(FDICT_ROWTREE* tree, PQLIB_SYMBOLOGYFEATURE* made, uint32_t parentId, std::string* why);
// Moves the scratch table's features under the feature with id parentId of destination, whose
// forest is numbered again (the scratch root is left empty for its owner to free).
int fDict_pasteRowTree(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, PQLIB_SYMBOLOGYFEATURE* tempRoot);

// Loads the file into a temporary table and pastes its features under the feature with id
// parentId of destination.  The expected version (all three given, or all negative) refuses
// files written by older programs (cache files).  Every refusal is shown with its message;
// returns PQLIB_ERROR and leaves destination unchanged on any failure.
int fDict_loadDictionary(PQLIB_SYMBOLOGYFEATURE* destination, uint32_t parentId, const std::string& path,
                         int expectedMajor = -1, int expectedMinor = -1, int expectedBuild = -1);

// Header fields without the rows: description, created, modified, record count, dictionary
// version, TRICAD text, code page and decimal separator into *info (name untouched).
// PQLIB_ERROR for a missing or invalid file, without a message.
int fDict_getSingleFileInfo(const std::string& path, FEATURETABLE_INFO* info, std::string* companyOut = nullptr);
int fDict_getFileInfo(const std::string& path, std::string* descriptionOut, std::string* createdOut,
                      std::string* modifiedOut);

// "%d.%d", and reading it back (PQLIB_ERROR for anything else).
int fDict_buildDictVersion(std::string& out, int major, int minor);
int fDict_splitDictVersion(const std::string& text, int* majorOut, int* minorOut);
// "TRICAD=True" for a TRICAD text of "TRUE" (first five characters) or "TRICAD=TRUE..." (case
// ignored), else "TRICAD=False".
std::string fDict_normaliseTricad(const char* tricadText);

// One row of a table being written: the feature and its ids counted from the root.
struct FDICT_ROWREF {
    const PQLIB_SYMBOLOGYFEATURE* feature;
    uint32_t id, parentId;
};

// The rows below first in pre-order with ids counted from the root (0); flagged features and
// what hangs below them are left out (their ids are still counted).
void fDict_collectRows(const PQLIB_SYMBOLOGYFEATURE* first, uint32_t parentId, uint32_t& counter,
                       std::vector<FDICT_ROWREF>& rows);

// Whether a dictionary is being written (between the header and the trailer of a save).
bool fDict_isWriting();
