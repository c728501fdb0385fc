/*
 * Reads and writes the colour, line style and font tables of a design file's SQLite store, and
 * converts between colour encodings. Queries use statements from hostDgnDb_statement and reset
 * each one after stepping, as SQLite requires before a statement runs again. Writes sit between
 * hostDgnDb_writeBegin and hostDgnDb_writeEnd, which is told whether every step succeeded. Colour
 * values 0-255 index the file's table, extended values carry their own RGB in the
 * HOST_COLOUR_RGB_MASK bits, and the by-level and by-cell values have no RGB.
 */
#include "host/hostSymb.h"

#include <functional>

#include "host/hostDgnInternal.h"
#include "host/hostElm.h"
#include "host/hostError.h"
#include "host/hostEvent.h"
#include "host/hostStatus.h"

namespace {

// Custom numbers lie above the standard styles 0-7 and are neither the by-level nor the by-cell
// value.
bool isCustomStyle(uint32_t n) { return n > 7 && n != HOST_STYLE_BYLEVEL && n != HOST_STYLE_BYCELL; }

}  // namespace

HostColourTable hostSymb_defaultColourTable() {
    // The first eight are the usual drafting colours, the rest a spread of the colour cube so
    // that every index has a distinct, visible colour.
    static const uint8_t base[8][3] = {{255, 255, 255}, {0, 0, 255},   {0, 255, 0},   {255, 0, 0},
                                       {255, 255, 0},   {255, 0, 255}, {255, 127, 0}, {0, 255, 255}};
    HostColourTable t;
    for (size_t i = 0; i < 256; ++i) {
        if (i < 8) {
            t[i] = HostRgb{base[i][0], base[i][1], base[i][2]};
        } else {
            // From index 8 on, k walks a 7 by 6 by 6 grid: red is (k mod 7) times 42, green ((k/7)
            // mod 6) times 51, blue (k/42) times 51. For example, i = 100 gives k = 92: red 1·42 =
            // 42, green (13 mod 6 = 1)·51 = 51, blue 2·51 = 102. For i = 255, k = 247: red 84,
            // green 255, blue 255.
            size_t k = i - 8;
            t[i] = HostRgb{static_cast<uint8_t>((k % 7) * 42), static_cast<uint8_t>(((k / 7) % 6) * 51),
                           static_cast<uint8_t>((k / 42) * 51)};
        }
    }
    return t;
}

int hostSymb_getColourTable(HostDgnFile* file, HostColourTable& out) {
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT idx, red, green, blue FROM colours ORDER BY idx");
    if (!st) return HOST_ERROR;
    // Indexes with no row keep HostRgb{}, since out is filled with it before the rows are read.
    out.fill(HostRgb{});
    while (sqlite3_step(st) == SQLITE_ROW) {
        int i = sqlite3_column_int(st, 0);
        // A row whose index lies outside 0-255 is ignored rather than written past the array.
        if (i < 0 || i > 255) continue;
        out[static_cast<size_t>(i)] = HostRgb{static_cast<uint8_t>(sqlite3_column_int(st, 1)),
                                              static_cast<uint8_t>(sqlite3_column_int(st, 2)),
                                              static_cast<uint8_t>(sqlite3_column_int(st, 3))};
    }
    sqlite3_reset(st);
    return HOST_SUCCESS;
}

int hostSymb_setColourTable(HostDgnFile* file, const HostColourTable& table, std::string* err) {
    // All 256 entries are written within one write. The loop stops at the first step that does not
    // finish, and ok carries that failure to hostDgnDb_writeEnd.
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(file, "INSERT OR REPLACE INTO colours(idx, red, green, blue) VALUES (?,?,?,?)");
    bool ok = st != nullptr;
    for (int i = 0; ok && i < 256; ++i) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, table[static_cast<size_t>(i)].red);
        sqlite3_bind_int(st, 3, table[static_cast<size_t>(i)].green);
        sqlite3_bind_int(st, 4, table[static_cast<size_t>(i)].blue);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (st) sqlite3_reset(st);
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot write the colour table: " + hostDgnDb_error(file));
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    // The change event is raised only after writeEnd succeeds; every failure returns before it.
    hostEvent_colourTableChanged(file);
    return HOST_SUCCESS;
}

// Extended means the bits outside HOST_COLOUR_RGB_MASK equal HOST_COLOUR_EXTENDED exactly; the RGB
// bits may hold anything.
bool hostSymb_isExtendedColour(uint32_t c) { return (c & ~HOST_COLOUR_RGB_MASK) == HOST_COLOUR_EXTENDED; }

bool hostSymb_isValidColour(uint32_t c) {
    return c <= 255 || hostSymb_isExtendedColour(c) || c == HOST_COLOUR_BYLEVEL || c == HOST_COLOUR_BYCELL;
}

// The by-level and by-cell values, and values below the legacy base, pass through unchanged. Any
// other value is taken as an offset from HOST_COLOUR_LEGACY_BASE, masked to the RGB bits and
// tagged as extended, so bits beyond the mask are lost.
uint32_t hostSymb_colourFromLegacy(uint32_t c) {
    if (c < HOST_COLOUR_LEGACY_BASE || c == HOST_COLOUR_BYLEVEL || c == HOST_COLOUR_BYCELL) return c;
    return HOST_COLOUR_EXTENDED | ((c - HOST_COLOUR_LEGACY_BASE) & HOST_COLOUR_RGB_MASK);
}

// Red goes into bits 16-23, green into 8-15 and blue into 0-7 under the extended tag; for example,
// (255, 128, 0) gives HOST_COLOUR_EXTENDED | 0xFF8000. hostSymb_colourRgb unpacks the same layout.
uint32_t hostSymb_extendedColour(HostRgb rgb) {
    return HOST_COLOUR_EXTENDED | (static_cast<uint32_t>(rgb.red) << 16) | (static_cast<uint32_t>(rgb.green) << 8) | rgb.blue;
}

// By-level and by-cell have no colour of their own, and values above 255 that are not extended are
// refused. Extended colours are decoded from their bits without reading the file; an index reads
// the colours table and fails when it has no row.
int hostSymb_colourRgb(HostDgnFile* file, uint32_t colour, HostRgb& out) {
    if (colour == HOST_COLOUR_BYLEVEL || colour == HOST_COLOUR_BYCELL) return HOST_ERROR;
    if (colour > 255) {
        if (!hostSymb_isExtendedColour(colour)) return HOST_ERROR;
        uint32_t v = colour & HOST_COLOUR_RGB_MASK;
        out = HostRgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        return HOST_SUCCESS;
    }
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT red, green, blue FROM colours WHERE idx = ?");
    if (!st) return HOST_ERROR;
    sqlite3_bind_int(st, 1, static_cast<int>(colour));
    int rc = HOST_ERROR;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out = HostRgb{static_cast<uint8_t>(sqlite3_column_int(st, 0)), static_cast<uint8_t>(sqlite3_column_int(st, 1)),
                      static_cast<uint8_t>(sqlite3_column_int(st, 2))};
        rc = HOST_SUCCESS;
    }
    sqlite3_reset(st);
    return rc;
}

// ---- line styles ----

int hostSymb_addLineStyle(HostDgnFile* file, HostLineStyle& style, std::string* err) {
    if (style.name.empty()) {
        hostError_set(err, "a line style needs a name");
        return HOST_ERROR;
    }
    // A number of 0 asks for one to be chosen below; any other number must be custom.
    if (style.number != 0 && !isCustomStyle(style.number)) {
        hostError_set(err, "line style '" + style.name + "': number " + std::to_string(style.number) +
                        " is a standard style or a by-level/by-cell value, not a custom style");
        return HOST_ERROR;
    }
    HostLineStyle existing;
    // A clash by name (ignoring case) or by the given number is refused before the write begins,
    // and err names the style already there.
    if (hostSymb_lineStyleByName(file, style.name, existing) == HOST_SUCCESS ||
        (style.number && hostSymb_lineStyleByNumber(file, style.number, existing) == HOST_SUCCESS)) {
        hostError_set(err, hostDgnDb_where(file) + " already has line style '" + existing.name + "' (number " +
                        std::to_string(existing.number) + ")");
        return HOST_ERROR;
    }
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    uint32_t number = style.number;
    if (!number) {
        // One more than the highest number below 2147483646, or 8 when there is none, since
        // COALESCE gives 7. For example, existing styles 8, 9 and 20 give 21.
        sqlite3_stmt* q = hostDgnDb_statement(file, "SELECT COALESCE(MAX(number), 7) + 1 FROM line_styles WHERE number < 2147483646");
        if (q && sqlite3_step(q) == SQLITE_ROW) number = static_cast<uint32_t>(sqlite3_column_int64(q, 0));
        if (q) sqlite3_reset(q);
    }
    sqlite3_stmt* st = hostDgnDb_statement(file, "INSERT INTO line_styles(number, name) VALUES (?, ?)");
    sqlite3_bind_int64(st, 1, number);
    hostDgnDb_bindText(st, 2, style.name);
    // The second isCustomStyle test catches a number that is not custom, such as 0 left when the
    // query gave no row; then nothing is inserted and the write ends as failed.
    bool ok = isCustomStyle(number) && sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot add line style '" + style.name + "': " + hostDgnDb_error(file));
    sqlite3_reset(st);
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    // The chosen number is written back only on success, so the caller learns it from
    // style.number.
    style.number = number;
    return HOST_SUCCESS;
}

namespace {
// Shared by both line style lookups: it binds through the callback, reads only the first row, and
// fails when no row matches.
int styleQuery(HostDgnFile* file, const char* sql, const std::function<void(sqlite3_stmt*)>& bind, HostLineStyle& out) {
    sqlite3_stmt* st = hostDgnDb_statement(file, sql);
    if (!st) return HOST_ERROR;
    bind(st);
    int rc = HOST_ERROR;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out.number = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
        out.name = hostDgnDb_columnText(st, 1);
        rc = HOST_SUCCESS;
    }
    sqlite3_reset(st);
    return rc;
}
}  // namespace

int hostSymb_lineStyleByName(HostDgnFile* file, const std::string& name, HostLineStyle& out) {
    return styleQuery(file, "SELECT number, name FROM line_styles WHERE name = ? COLLATE NOCASE",
                      [&](sqlite3_stmt* st) { hostDgnDb_bindText(st, 1, name); }, out);
}

int hostSymb_lineStyleByNumber(HostDgnFile* file, uint32_t number, HostLineStyle& out) {
    return styleQuery(file, "SELECT number, name FROM line_styles WHERE number = ?",
                      [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, number); }, out);
}

std::vector<HostLineStyle> hostSymb_lineStyles(HostDgnFile* file) {
    std::vector<HostLineStyle> out;
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT number, name FROM line_styles ORDER BY number");
    if (!st) return out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({static_cast<uint32_t>(sqlite3_column_int64(st, 0)), hostDgnDb_columnText(st, 1)});
    sqlite3_reset(st);
    return out;
}

std::string hostSymb_lineStyleText(HostDgnFile* file, uint32_t style) {
    if (style == HOST_STYLE_BYLEVEL) return "ByLevel";
    if (style == HOST_STYLE_BYCELL) return "ByCell";
    HostLineStyle ls;
    // Custom numbers are shown by name when the file has a style for them. Standard numbers 0-7,
    // unknown numbers and any number without a file are shown as digits.
    if (isCustomStyle(style) && file && hostSymb_lineStyleByNumber(file, style, ls) == HOST_SUCCESS) return ls.name;
    return std::to_string(style);
}

// ---- fonts ----

int hostSymb_addFont(HostDgnFile* file, const HostFont& font, std::string* err) {
    if (font.name.empty()) {
        hostError_set(err, "font " + std::to_string(font.number) + " needs a name");
        return HOST_ERROR;
    }
    HostFont existing;
    // Font numbers must be unique in the file. Unlike line styles, no number is chosen, and the
    // name is not checked for duplicates.
    if (hostSymb_fontByNumber(file, font.number, existing) == HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(file) + " already has font number " + std::to_string(font.number) + " ('" + existing.name + "')");
        return HOST_ERROR;
    }
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(file, "INSERT INTO fonts(number, name, font_group) VALUES (?, ?, ?)");
    sqlite3_bind_int64(st, 1, font.number);
    hostDgnDb_bindText(st, 2, font.name);
    sqlite3_bind_int(st, 3, font.fontGroup);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot add font '" + font.name + "': " + hostDgnDb_error(file));
    sqlite3_reset(st);
    // The status is whatever hostDgnDb_writeEnd returns once told whether the insert succeeded; no
    // change event is raised.
    return hostDgnDb_writeEnd(file, ok, err);
}

namespace {
// Works like styleQuery, and also reads the font group from the third column.
int fontQuery(HostDgnFile* file, const char* sql, const std::function<void(sqlite3_stmt*)>& bind, HostFont& out) {
    sqlite3_stmt* st = hostDgnDb_statement(file, sql);
    if (!st) return HOST_ERROR;
    bind(st);
    int rc = HOST_ERROR;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out.number = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
        out.name = hostDgnDb_columnText(st, 1);
        out.fontGroup = sqlite3_column_int(st, 2);
        rc = HOST_SUCCESS;
    }
    sqlite3_reset(st);
    return rc;
}
}  // namespace

int hostSymb_fontByNumber(HostDgnFile* file, uint32_t number, HostFont& out) {
    return fontQuery(file, "SELECT number, name, font_group FROM fonts WHERE number = ?",
                     [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, number); }, out);
}

int hostSymb_fontByName(HostDgnFile* file, const std::string& name, int fontGroup, HostFont& out) {
    // A negative fontGroup matches any group; it is bound twice, once for the < 0 test and once
    // for the equality. When several fonts match, ORDER BY makes the lowest number the one
    // returned.
    return fontQuery(file,
                     "SELECT number, name, font_group FROM fonts WHERE name = ? COLLATE NOCASE AND (? < 0 OR font_group = ?) "
                     "ORDER BY number",
                     [&](sqlite3_stmt* st) {
                         hostDgnDb_bindText(st, 1, name);
                         sqlite3_bind_int(st, 2, fontGroup);
                         sqlite3_bind_int(st, 3, fontGroup);
                     },
                     out);
}

// Empty both when the statement cannot be prepared and when the table has no rows; the caller
// cannot tell these apart.
std::vector<HostFont> hostSymb_fonts(HostDgnFile* file) {
    std::vector<HostFont> out;
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT number, name, font_group FROM fonts ORDER BY number");
    if (!st) return out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({static_cast<uint32_t>(sqlite3_column_int64(st, 0)), hostDgnDb_columnText(st, 1), sqlite3_column_int(st, 2)});
    sqlite3_reset(st);
    return out;
}
