/*
 * Keeps a text cache for each cell library, holding for each cell its name, geometry and level
 * checksums, date, enter-data field count and component count, so repeated lookups need not read
 * every cell from the library. The cache's first line records the library's modification stamp and
 * size plus the settings that shape the checksums. A cache is used only when that line, apart from
 * the cell count and the path, equals the one built for the current library and settings, and the
 * stored path equals the library. Otherwise the library is listed and read cell by cell, and the
 * cache is rewritten. The same checksum routine serves both the cache and direct reads, so their
 * values can be compared.
 */
#include "app/conform/comSymbMatchCellCache.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "host/hostCfg.h"
#include "host/hostElmdscr.h"
#include "host/hostFile.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "pqlib/pqMathElement.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

namespace fs = std::filesystem;

// The date is YYYYMMDD and the time HHMMSS, both in UTC; 9:05:07, for example, gives 90507. The
// size is the byte count cast to int.
struct LibStamp {
    int date = 0, time = 0, size = 0;
};

bool stampOf(const std::string& path, LibStamp& out) {
    struct stat st {};
    // A missing path, or anything but a regular file, has no stamp, and the lookup then treats the
    // library as not found.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::tm tm{};
    gmtime_r(&st.st_mtime, &tm);
    out.date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    out.time = tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
    out.size = static_cast<int>(st.st_size);
    return true;
}

PQLIB_CHECKSUMOPTIONS currentOptions() {
    PQLIB_CHECKSUMOPTIONS o;
    // The options are zeroed first, so every option not set here is off.
    std::memset(&o, 0, sizeof o);
    uint32_t flags = 0x71;
    // The two watermark font settings change the checksum flags, and so the ChecksumFlags field of
    // the header; changing either makes every existing cache unusable.
    if (gSettings.cfg.bWatermarksCheckFontNums) flags |= 0x400;
    if (gSettings.cfg.bWatermarksCheckFontNames) flags |= 0x800;
    // Levels are compared on their own (by name), not through the geometry; custom line styles
    // are numbered by each file on its own, so their numbers do not enter either.
    flags &= ~1u;
    flags |= 0x4000;
    o.flags = pqMath_checksumFlagsFromValue(flags);
    return o;
}

std::string clearModifyText() {
    std::string s;
    // The count is clamped to the array's bounds and the values are joined by ";". For example, 5
    // and 7 give "5;7", and a count of 0 gives an empty text.
    int n = std::clamp(gSettings.cfg.iNumClearByAttrib, 0, static_cast<int>(MAINSETTINGS_MAX_CLEAR_ATTRIBS));
    // Piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a temporary.
    for (int i = 0; i < n; ++i) {
        if (i) s += ';';
        s += std::to_string(gSettings.cfg.clearByAttrib[i]);
    }
    return s;
}

// The header line for this library and the settings in force (without the cell count).
struct Header {
    std::string settings;  // everything but LibPath and CellCount, for comparison
    std::string path;
    unsigned long cellCount = 0;
    LibStamp stamp;
};

std::string headerLine(const LibStamp& s, unsigned long cellCount, const std::string& path) {
    // The line ends in a newline. Readers compare it without the count and the path, so every
    // other field, the settings included, must be equal for a cache to be used.
    uint32_t flags = pqMath_checksumFlagsValue(currentOptions().flags);
    return pqStringDynamic_format(
        "EDF=%d,StripWM=%d,LibDate=%d,LibTime=%d,LibSize=%d,ChecksumFlags=%d,EDFCount=1,Version=%d,"
        "CellCount=%lu,LibPath=\"%s\",HiddenCells=%d,SDKVersion=%s,ClearModifyOnAttrib=%s\n",
        1, 0, s.date, s.time, s.size, static_cast<int>(flags), COMSYMB_CELLCACHE_VERSION, cellCount, path.c_str(),
        gSettings.cfg.bCheckHiddenCells ? 1 : 0, COMSYMB_CELLCACHE_SDKVERSION, clearModifyText().c_str());
}

// Everything of a header line but the cell count and the path: what must be equal for the cache
// to be used.
std::string settingsPart(const std::string& line, std::string* path, unsigned long* count) {
    size_t c = line.find(",CellCount=");
    size_t p = line.find(",LibPath=\"");
    size_t h = line.rfind("\",HiddenCells=");
    // All three markers must appear, in this order; anything else yields an empty text, which
    // readCache treats as a bad cache.
    if (c == std::string::npos || p == std::string::npos || h == std::string::npos || !(c < p && p < h)) return "";
    // 11 and 10 are the lengths of the markers, so reading starts right after each of them.
    if (count) *count = std::strtoul(line.c_str() + c + 11, nullptr, 10);
    // The path runs from after the opening quote to the last quote followed by ",HiddenCells=".
    // That end is found from the right, so a path that holds quotes is still taken whole.
    if (path) *path = line.substr(p + 10, h - (p + 10));
    // The result joins the text before ",CellCount=" with the text from ",HiddenCells=" onward.
    return line.substr(0, c) + line.substr(h + 1);
}

struct CacheLine {
    std::string name;
    uint32_t geometry = 0, levels = 0;
    double date = 0;
    unsigned long fields = 0, components = 0;
};

// A cell line, read from the right so a name may hold ", ".
bool parseCell(const std::string& line, CacheLine& out) {
    std::vector<std::string> parts;
    size_t end = line.size();
    // Five separators are sought from the right, giving components, fields, date, level checksum
    // and geometry checksum in that order; what remains on the left is the name. For example, "A,
    // B, A1, B2, 0, 2, 5" gives name "A, B", geometry 0xA1, levels 0xB2, date 0, 2 fields and 5
    // components.
    for (int i = 0; i < 5; ++i) {
        size_t sep = line.rfind(", ", end == 0 ? 0 : end - 1);
        if (sep == std::string::npos) return false;
        parts.push_back(line.substr(sep + 2, end - sep - 2));
        end = sep;
    }
    out.name = line.substr(0, end);
    char* e = nullptr;
    out.components = std::strtoul(parts[0].c_str(), &e, 10);
    if (*e) return false;
    out.fields = std::strtoul(parts[1].c_str(), &e, 10);
    if (*e) return false;
    // The date must use up its whole part; a number followed by other text rejects the line.
    if (hostNumber_readPrefix(parts[2], &out.date) != parts[2].size()) return false;
    out.levels = static_cast<uint32_t>(std::strtoul(parts[3].c_str(), &e, 16));
    if (*e) return false;
    out.geometry = static_cast<uint32_t>(std::strtoul(parts[4].c_str(), &e, 16));
    // Text left after the geometry checksum, or an empty name, rejects the line.
    return !*e && !out.name.empty();
}

// A library named roads.cel, for example, maps to roads.cel.cellcache in the folder. Libraries
// with the same file name in different folders therefore share one file and are told apart by the
// stored path.
std::string cacheFileOf(const std::string& folder, const std::string& library) {
    // Only the file name of the library names its cache: a library path never leads the cache
    // out of its folder.
    return (fs::path(folder) / (fs::path(library).filename().string() + ".cellcache")).string();
}

bool readCache(const std::string& file, const std::string& library, const LibStamp& stamp,
               std::vector<CacheLine>& cells) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string first;
    if (!std::getline(in, first)) return false;
    std::string cachedPath;
    unsigned long count = 0;
    std::string have = settingsPart(first, &cachedPath, &count);
    // The fresh header is built with count 0 and its newline removed; settingsPart cuts the count
    // and the path away in any case.
    std::string fresh = headerLine(stamp, 0, library);
    fresh.pop_back();
    std::string want = settingsPart(fresh, nullptr, nullptr);
    if (have.empty()) {
        comLog_printf(true, 1, "Couldn't use cache file: '%s'. Bad version or settings.", file.c_str());
        return false;
    }
    // The stored path must equal the given library path byte for byte. A cache written for another
    // library with the same file name is rejected and then rebuilt over it.
    if (cachedPath != library) {
        comLog_printf(true, 1, "Cache '%s' rejected due to lib path/name differing: '%s' vs '%s'\n", file.c_str(),
                      cachedPath.c_str(), library.c_str());
        return false;
    }
    if (have != want) {
        // The library's date, time and size alone differ: the library changed; else the settings.
        auto withoutStamp = [](const std::string& t) {
            // Cutting from ",LibDate=" up to ",ChecksumFlags=" removes LibDate, LibTime and
            // LibSize.
            size_t a = t.find(",LibDate="), b = t.find(",ChecksumFlags=");
            return a == std::string::npos || b == std::string::npos || b < a ? t : t.substr(0, a) + t.substr(b);
        };
        if (withoutStamp(have) == withoutStamp(want))
            comLog_printf(true, 1, "Cell lib '%s' updated since cache was made. ", library.c_str());
        else
            comLog_printf(true, 1, "Couldn't use cache file: '%s'. Bad version or settings.", file.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        CacheLine c;
        // Any unreadable cell line rejects the whole cache, which is then rebuilt.
        if (!parseCell(line, c)) {
            comLog_printf(true, 1, "Couldn't use cache file: '%s'. Bad version or settings.", file.c_str());
            return false;
        }
        cells.push_back(c);
    }
    // The number of cell lines must equal the header's CellCount, so a cache with lines missing or
    // added is rejected.
    if (cells.size() != count) {
        comLog_printf(true, 1, "BSIERROR: !!!! Cell library count %d does not match cache cell count %d for cell '%s'.",
                      static_cast<int>(count), static_cast<int>(cells.size()),
                      cells.empty() ? "" : cells.back().name.c_str());
        return false;
    }
    return true;
}

bool buildCache(const std::string& file, const std::string& library, const LibStamp& stamp,
                std::vector<CacheLine>& cells) {
    comLog_printf(true, 1, "Creating local cache for cell library '%s'", library.c_str());
    std::vector<std::string> names;
    std::string err;
    // Only a failure to list the library makes the build fail; cells that cannot be read are left
    // out.
    if (hostCell_list(library, names, &err) != HOST_SUCCESS) return false;
    // Sorting fixes the order of the file, and that order decides which name a wildcard lookup
    // meets first.
    std::sort(names.begin(), names.end());
    std::string body;
    cells.clear();
    for (const std::string& name : names) {
        // A name with a line break cannot be kept in a line; such a cell is read directly.
        if (name.find_first_of("\r\n") != std::string::npos) continue;
        HostCellDef def;
        // An unreadable cell gets no line, so a cached lookup for it finds nothing.
        if (hostCell_read(library, name, def, &err) != HOST_SUCCESS) continue;
        CacheLine c;
        c.name = name;
        comSymbMatchCellCache_checksums(def, &c.geometry, &c.levels);
        std::vector<const HostElmNode*> stack;
        for (const auto& e : def.elements) stack.push_back(&e);
        while (!stack.empty()) {
            const HostElmNode* n = stack.back();
            stack.pop_back();
            c.fields += n->info.edfs.size();
            // The cell's date is the latest modification time among all its nested elements,
            // divided by 1000 and floored.
            c.date = std::max(c.date, std::floor(n->info.modTime / 1000.0));
            for (const auto& k : n->components) stack.push_back(&k);
        }
        c.components = def.componentCount;
        // The fields are written name first, with the checksums in hex, matching what parseCell
        // reads from the right.
        const std::string line = pqStringDynamic_format(
            "%s, %lX, %lX, %.0lf, %lu, %lu\n", c.name.c_str(), static_cast<unsigned long>(c.geometry),
            static_cast<unsigned long>(c.levels), c.date, c.fields, c.components);
        body += line;
        cells.push_back(c);
    }
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    // A cache that cannot be written is only slower next time; the lookup still answers.
    hostFile_replace(file, headerLine(stamp, cells.size(), library) + body, &err);
    return true;
}

}  // namespace

void comSymbMatchCellCache_checksumsOf(const std::vector<HostElmNode>& elements,
                                  const std::function<std::string(uint32_t)>& levelName, uint32_t* geometry,
                                  uint32_t* levels) {
    PQLIB_CHECKSUMOPTIONS o = currentOptions();
    // Both checksums accumulate over the top-level elements. An element whose descriptor cannot be
    // built adds nothing to either.
    uint32_t g = 0, l = 0;
    for (const HostElmNode& node : elements) {
        HostElmDescr d;
        std::string err;
        if (hostElmdscr_build(node, d.bytes, &err) != HOST_SUCCESS) continue;
        pqMath_addCheckSumForElmDescr(&d, nullptr, false, &g, &o, PQMATH_DIGEST_CRC32, nullptr);
        pqMath_addChecksumForCellLevelsExt(&d, levelName, &l);
    }
    // Either output may be null when the caller wants only one of the checksums.
    if (geometry) *geometry = g;
    if (levels) *levels = l;
}

void comSymbMatchCellCache_checksums(const HostCellDef& def, uint32_t* geometry, uint32_t* levels) {
    comSymbMatchCellCache_checksumsOf(
        def.elements,
        [&def](uint32_t id) {
            auto it = def.levelNames.find(id);
            // A level id missing from the definition's names is named by its number; 12, for
            // example, becomes "12".
            return it != def.levelNames.end() ? it->second : std::to_string(id);
        },
        geometry, levels);
}

std::string comSymbMatchCellCache_dateText(double seconds) {
    // The seconds are shown in UTC, and any fractional part is dropped by the cast.
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// When the client-folder configuration variable is defined and non-empty, caches go in its
// CellCache subfolder; otherwise they go in the system temporary folder. If the temporary folder
// cannot be found, the error-code form yields an empty path, and CellCache is then relative to the
// working directory.
std::string comSymbMatchCellCache_folder() {
    std::string client;
    if (hostCfg_isDefined("KESTRALINE_CLIENT_DIR") && hostCfg_getVariable("KESTRALINE_CLIENT_DIR", &client, true) == HOST_SUCCESS &&
        !client.empty())
        return (fs::path(client) / "CellCache").string();
    std::error_code ec;
    return (fs::temp_directory_path(ec) / "CellCache").string();
}

bool comSymbMatch_findCellInLibraryCached(const std::string& library, const std::string& cell, int wildcardLevel,
                                          COMSYMB_CELLINFO* info, const std::string& cacheFolder) {
    // Without info there is nothing to fill. Otherwise info is reset, so no result from an earlier
    // call remains.
    if (!info) return false;
    *info = COMSYMB_CELLINFO{};
    LibStamp stamp;
    if (library.empty() || cell.empty() || !stampOf(library, stamp)) return false;
    // libraryFound is set once the library exists and is cleared only when no cache could be read
    // or built. findCell reads it to decide whether the cache gave the answer.
    info->libraryFound = true;
    std::string file = cacheFileOf(cacheFolder.empty() ? comSymbMatchCellCache_folder() : cacheFolder, library);
    std::vector<CacheLine> cells;
    // A valid existing cache is used; otherwise the cache is rebuilt from the library.
    if (!readCache(file, library, stamp, cells) && !buildCache(file, library, stamp, cells)) {
        info->libraryFound = false;
        return false;
    }
    for (const CacheLine& c : cells) {
        bool matched = false;
        // The requested cell name is the pattern and each cached name is the text. The first
        // cached name that matches wins, with the names in sorted order when the cache was built
        // here.
        if (pqStringMatch_withWildcards(matched, cell, c.name, static_cast<PQSTRING_WILDCARD_Level>(wildcardLevel), false) !=
                PQLIB_SUCCESS ||
            !matched)
            continue;
        info->found = true;
        info->name = c.name;
        info->geometryChecksum = c.geometry;
        info->levelChecksum = c.levels;
        info->date = c.date;
        info->dataFieldCount = static_cast<uint32_t>(c.fields);
        info->componentCount = static_cast<uint32_t>(c.components);
        return true;
    }
    // The library was read but no cell matched, so found stays false while libraryFound stays
    // true.
    return false;
}
