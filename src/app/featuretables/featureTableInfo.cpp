/*
 * Keeps table information records in a pqList, finds them by exact name, sets and tests their
 * modified flags, and derives from a record the checksum and the strings that branding stores. The
 * modified flag of a feature's table is found by climbing to the feature's topmost ancestor, whose
 * name is the table name, and looking that name up in the list. The checksum feeds
 * featureTableInfo_getStrings, which feeds the list-wide builder, so every appended row carries
 * the name, version, stamp and digest of one record.
 */
#include "app/featuretables/featureTableInfo.h"

#include <cstdio>
#include <cstring>

#include "app/featuretables/featureTree.h"
#include "pqlib/pqStatus.h"

PQLIB_LINKEDLISTNODE* featureTableInfo_createList() {
    return pqList_create(sizeof(FEATURETABLE_INFO), 0, 0, 0);
}

int featureTableInfo_add(PQLIB_LINKEDLISTNODE* list, const FEATURETABLE_INFO* info) {
    if (!list || !info || !info->tableName[0]) return PQLIB_ERROR;
    // Inserting after the member at index getSize, the last one, appends the copy; member
    // positions run from 1, as the loops below also use.
    return pqList_insertAfterMemberIndex(list, pqList_getSize(list), 1, info);
}

FEATURETABLE_INFO* featureTableInfo_findByName(PQLIB_LINKEDLISTNODE* list, const char* tableName) {
    if (!list || !tableName) return nullptr;
    return static_cast<FEATURETABLE_INFO*>(pqList_searchForData(
        list,
        [](void* data, void* context) {
            // Exact, case-sensitive comparison with the name passed as context; the first record
            // that matches is the one returned.
            return std::strcmp(static_cast<FEATURETABLE_INFO*>(data)->tableName, static_cast<const char*>(context)) == 0
                       ? 1
                       : 0;
        },
        const_cast<char*>(tableName)));
}

int featureTable_setModifiedByFeature(PQLIB_LINKEDLISTNODE* tableInfoList, const PQLIB_SYMBOLOGYFEATURE* feature,
                                      bool on) {
    if (!tableInfoList || !feature) return PQLIB_ERROR;
    // The topmost ancestor is the table root and carries the table name; a table with no record
    // gives PQLIB_ERROR through the null check of featureTable_setModifiedByTable.
    const PQLIB_SYMBOLOGYFEATURE* top = feature;
    while (top->parent) top = top->parent;
    return featureTable_setModifiedByTable(featureTableInfo_findByName(tableInfoList, top->symbology.name), on);
}

int featureTable_setModifiedByTable(FEATURETABLE_INFO* tableInfo, bool on) {
    if (!tableInfo) return PQLIB_ERROR;
    tableInfo->modifiedFlag = on ? 1 : 0;
    return PQLIB_SUCCESS;
}

int featureTable_setModifiedAllTables(PQLIB_LINKEDLISTNODE* tableInfoList, bool on) {
    if (!tableInfoList) return PQLIB_ERROR;
    // The lambda captures nothing so it can serve as a plain callback; the flag value reaches it
    // through the context pointer instead.
    uint8_t value = on ? 1 : 0;
    pqList_processMembers(
        tableInfoList,
        [](void* data, void* context) {
            if (data) static_cast<FEATURETABLE_INFO*>(data)->modifiedFlag = *static_cast<uint8_t*>(context);
            return 0;
        },
        &value);
    return PQLIB_SUCCESS;
}

bool featureTable_areAnyModified(PQLIB_LINKEDLISTNODE* tableInfoList) {
    if (!tableInfoList) return false;
    // True as soon as one record has its modified flag set.
    return pqList_search(
               tableInfoList,
               [](void* data, void*) { return static_cast<FEATURETABLE_INFO*>(data)->modifiedFlag ? 1 : 0; },
               nullptr) != nullptr;
}

int featureTable_getChecksum(uint32_t digestOut[PQMATH_SHA1_WORDS], const FEATURETABLE_INFO* tableInfo) {
    if (!digestOut || !tableInfo) return PQLIB_ERROR;
    // Brandings already stored in design files hold digests made exactly this way: every call
    // starts afresh, so the digest left is that of the record count.  Do not chain.
    struct Text {
        const char* text;
        size_t size;
    } texts[] = {{tableInfo->created, sizeof tableInfo->created},
                 {tableInfo->description, sizeof tableInfo->description},
                 {tableInfo->modified, sizeof tableInfo->modified},
                 {tableInfo->tableName, sizeof tableInfo->tableName},
                 {tableInfo->dictVersion, sizeof tableInfo->dictVersion}};
    for (const Text& t : texts) pqMath_calcSHA1(digestOut, t.text, strnlen(t.text, t.size), false);
    // The bytes are taken low first whatever the host's byte order, so recordCount 0x00000102
    // always gives 02 01 00 00.
    uint8_t count[4] = {uint8_t(tableInfo->recordCount), uint8_t(tableInfo->recordCount >> 8),
                        uint8_t(tableInfo->recordCount >> 16), uint8_t(tableInfo->recordCount >> 24)};
    return pqMath_calcSHA1(digestOut, count, sizeof count, false);
}

std::string featureTableInfo_checksumText(const uint32_t digest[PQMATH_SHA1_WORDS]) {
    char buf[PQMATH_SHA1_WORDS * 8 + 1];
    // Each call writes 8 digits and a terminator that the next call overwrites; the last call's
    // terminator ends the text after PQMATH_SHA1_WORDS * 8 digits.
    for (int i = 0; i < PQMATH_SHA1_WORDS; ++i) std::snprintf(buf + i * 8, 9, "%08x", digest[i]);
    return buf;
}

int featureTableInfo_getStrings(std::vector<std::string>& names, std::vector<std::string>& versions,
                                std::vector<std::string>& modified, std::vector<std::string>& checksums,
                                const FEATURETABLE_INFO* tableInfo) {
    if (!tableInfo) return PQLIB_ERROR;
    uint32_t digest[PQMATH_SHA1_WORDS];
    // The checksum is made first so that a failure appends nothing and the four lists keep one row
    // per record, all the same length.
    if (featureTable_getChecksum(digest, tableInfo) != PQLIB_SUCCESS) return PQLIB_ERROR;
    // strnlen keeps the read inside the field even when its text fills every byte with no
    // terminator.
    names.emplace_back(tableInfo->tableName, strnlen(tableInfo->tableName, sizeof tableInfo->tableName));
    versions.emplace_back(tableInfo->dictVersion, strnlen(tableInfo->dictVersion, sizeof tableInfo->dictVersion));
    modified.emplace_back(tableInfo->modified, strnlen(tableInfo->modified, sizeof tableInfo->modified));
    checksums.push_back(featureTableInfo_checksumText(digest));
    return PQLIB_SUCCESS;
}

int featureTableInfo_buildTableStringsFromList(std::vector<std::string>& names, std::vector<std::string>& versions,
                                               std::vector<std::string>& modified,
                                               std::vector<std::string>& checksums, PQLIB_LINKEDLISTNODE* list) {
    if (!list) return PQLIB_ERROR;
    int count = pqList_getSize(list);
    for (int i = 1; i <= count; ++i) {
        auto* info = static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, i));
        // Null members are skipped, and a record whose strings fail adds no row; the list as a
        // whole still counts as success.
        if (info) featureTableInfo_getStrings(names, versions, modified, checksums, info);
    }
    return PQLIB_SUCCESS;
}

int featureTableInfo_buildNamesFromList(std::string& out, PQLIB_LINKEDLISTNODE* list) {
    if (!list) return PQLIB_ERROR;
    std::string names;
    int count = pqList_getSize(list);
    for (int i = 1; i <= count; ++i) {
        auto* info = static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, i));
        if (!info) continue;
        // The comma goes only between names, so a skipped member leaves no empty entry.
        if (!names.empty()) names += ',';
        names += info->tableName;
    }
    out = names;
    return PQLIB_SUCCESS;
}

int featureTable_getAbbrevNameList(std::string& out, const std::vector<std::string>& names, size_t width) {
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
    // An empty name list joins to an empty text, which always fits.
    if (all.size() <= width) {
        out = all;
        return PQLIB_SUCCESS;
    }
    // Example: Roads, Water, Sewer at width 15 join to 19 characters, too long; the loop keeps
    // "Roads" (5 + 3 fits), then "Roads, Water" (12 + 3 = 15 fits), stops at 19 + 3, giving
    // "Roads, Water..." exactly 15 long.
    const std::string mark = "...";
    std::string kept;
    for (const std::string& n : names) {
        std::string next = kept.empty() ? n : kept + ", " + n;
        if (next.size() + mark.size() > width) break;
        kept = next;
    }
    // When even the first name cannot take the mark after it, only "..." is left; a width under 3
    // cuts the mark itself, so width 2 gives "..".
    out = width >= mark.size() ? kept + mark : mark.substr(0, width);
    return PQLIB_SUCCESS;
}
