// The information record of a feature table (name, description, stamps, version, stored record
// count, code page, the modified flag and the loaded root), kept one record per known table in
// a foundation list (pqList) of fixed-size records; the table checksum that ties a design file
// to an exact table version; the strings that branding stores; and the modified flags.
//
// The list, its records and their texts belong to the caller who created the list
// (featureTableInfo_createList, freed with pqList_destroy); the features a record points at
// belong to the forest, not to the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "pqlib/pqList.h"
#include "pqlib/pqMath.h"

struct FEATURETABLE_INFO {
    char tableName[64];        // also the dictionary file's base name
    char description[256];
    char created[128];         // "%s by %s." (date, user name)
    char modified[128];        // same form, written by every store
    char cacheModified[128];   // the modified text found in the table's cache file
    uint32_t recordCount;      // records stated in the stored table
    int32_t dictMajor, dictMinor;
    uint8_t tricad;            // created for Triforma elements
    char dictVersion[64];      // "%d.%d"
    char tricadText[64];       // "TRICAD=True" / "TRICAD=False" as stored
    char codepage[64];
    char decimal[8];
    uint8_t loadRequested;     // status bytes of the table manager while branding
    uint8_t loaded;
    uint8_t branded;
    uint8_t locked;
    uint8_t modifiedFlag;      // changed since last stored
    PQLIB_SYMBOLOGYFEATURE* features;  // the table's root once loaded
};

// An empty list of table information records; null when memory runs out.
PQLIB_LINKEDLISTNODE* featureTableInfo_createList();
// Appends a copy of info; PQLIB_ERROR for null arguments or an empty table name.
int featureTableInfo_add(PQLIB_LINKEDLISTNODE* list, const FEATURETABLE_INFO* info);
// The record of a table (name compared exactly); null when none.
FEATURETABLE_INFO* featureTableInfo_findByName(PQLIB_LINKEDLISTNODE* list, const char* tableName);

// Marks the table of a feature (found by the name of its topmost ancestor) modified or not.
int featureTable_setModifiedByFeature(PQLIB_LINKEDLISTNODE* tableInfoList, const PQLIB_SYMBOLOGYFEATURE* feature,
                                      bool on);
int featureTable_setModifiedByTable(FEATURETABLE_INFO* tableInfo, bool on);
int featureTable_setModifiedAllTables(PQLIB_LINKEDLISTNODE* tableInfoList, bool on);
bool featureTable_areAnyModified(PQLIB_LINKEDLISTNODE* tableInfoList);

// The table checksum: the block digest of created, description, modified, tableName,
// dictVersion (each without terminator) and the 4 little-endian bytes of recordCount, in that
// order, each an unchained call on the same five words; what is left is the digest of the last
// input.
int featureTable_getChecksum(uint32_t digestOut[PQMATH_SHA1_WORDS], const FEATURETABLE_INFO* tableInfo);
// The digest as 40 lower-case hexadecimal digits.
std::string featureTableInfo_checksumText(const uint32_t digest[PQMATH_SHA1_WORDS]);
// Appends the table's name, dictVersion, modified and checksum text to the four lists.
int featureTableInfo_getStrings(std::vector<std::string>& names, std::vector<std::string>& versions,
                                std::vector<std::string>& modified, std::vector<std::string>& checksums,
                                const FEATURETABLE_INFO* tableInfo);
// The same for every record of the list, in order.
int featureTableInfo_buildTableStringsFromList(std::vector<std::string>& names, std::vector<std::string>& versions,
                                               std::vector<std::string>& modified,
                                               std::vector<std::string>& checksums, PQLIB_LINKEDLISTNODE* list);
// The table names of the list joined by commas.
int featureTableInfo_buildNamesFromList(std::string& out, PQLIB_LINKEDLISTNODE* list);
// The names joined by ", " and cut to width characters: when they do not fit, whole names are
// kept while "..." still fits after them.
int featureTable_getAbbrevNameList(std::string& out, const std::vector<std::string>& names, size_t width);
