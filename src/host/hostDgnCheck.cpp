/*
 * Checks a design file held in SQLite for damage without changing it, appending one HostDgnDamage
 * per finding to the caller's list. A Checker pairs the connection with that list and counts what
 * it adds; its each runs a query and turns a failed prepare or step into damage of its own.
 * checkTables first probes every schema table and records the unreadable ones, so later checks
 * skip them; it then validates the header, models, levels, colour table, JSON definitions and
 * reference attachments. checkElements reads model names and level ids once, compares each element
 * row's indexed columns with its record bytes, and decodes the live records with their components
 * to check their texts and levels. The public entry points combine these passes, and
 * hostDgnCheck_all alone adds SQLite's integrity check.
 */
#include "host/hostDgnCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "host/hostDgn.h"
#include "host/hostDgnInternal.h"
#include "host/hostDgnJson.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbValues.h"

namespace {

using json = nlohmann::json;

// The tables of the schema, each with the columns a reader selects.
struct TableCheck {
    const char* table;
    const char* columns;
};
// A select of the listed columns with LIMIT 0 fails at prepare when the table or any named column
// is absent, so this list is also the schema each table is expected to have.
constexpr TableCheck kTables[] = {
    {"file_header", "id, magic, format_version, created, modified, next_element_id"},
    {"models", "id, name, kind, is3d, uor_per_master, master_unit, sub_unit, sub_per_master, annotation_scale, next_pos"},
    {"elements", "key, type, level, element_id, mod_time, deleted, target, data"},
    {"levels", "id, name, code, description, colour, weight, style, displayed"},
    {"colours", "idx, red, green, blue"},
    {"line_styles", "number, name"},
    {"fonts", "number, name, font_group"},
    {"text_styles", "id, name, props"},
    {"dim_styles", "id, name, props"},
    {"tag_sets", "id, name, tags"},
    {"item_libraries", "id, name, definition"},
    {"item_properties", "element_id, library, item, props"},
    {"reference_attachments", "id, model, slot, file, model_name, scale, nest_depth, clip"},
    {"cell_libraries", "id, path"},
};

// found counts only what this Checker added, so an entry point returns the findings of its own run
// even when out already held entries.
struct Checker {
    Checker(HostDgnFile* file, std::vector<HostDgnDamage>& list) : f(file), out(list) {}
    HostDgnFile* f;
    std::vector<HostDgnDamage>& out;
    size_t found = 0;
    std::set<std::string> missingTables;  // tables that cannot be read at all: their rows are not checked again
    bool readable(const char* table) const { return !missingTables.count(table); }
    // An empty model and position 0 mark a file-wide finding; hostDgnCheck_text leaves both out of
    // the line.
    void add(const std::string& model, uint32_t pos, const std::string& what) {
        out.push_back({model, pos, what});
        ++found;
    }
    // Runs a query and calls row for each row; a failing query is damage.
    template <class Fn>
    bool each(const std::string& sql, const char* what, Fn&& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(f->db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            add("", 0, std::string(what) + " cannot be read: " + sqlite3_errmsg(f->db));
            sqlite3_finalize(st);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
        if (rc != SQLITE_DONE) add("", 0, std::string(what) + " cannot be read: " + sqlite3_errmsg(f->db));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }
};

// Non-ASCII text counts as valid only when hostDgnJson_validUtf8 reports that it had to replace
// nothing.
bool utf8(const std::string& s) {
    // Most texts are plain ASCII, which is valid as it stands: the JSON writer, the one judge of
    // the rest, is asked only about the others (it made the check of every file cost a third more).
    if (std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) return true;
    bool replaced = false;
    hostDgnJson_validUtf8(s, &replaced);
    return !replaced;
}

// A NULL column yields an empty string; the length comes from sqlite3_column_bytes, read after the
// text as SQLite requires, so embedded NUL bytes are kept.
std::string text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

void checkTables(Checker& c) {
    for (const auto& t : kTables) {
        std::string sql = std::string("SELECT ") + t.columns + " FROM " + t.table + " LIMIT 0";
        // A failed probe puts the table in missingTables, so the one damage for it is not followed
        // by another for each later query of that table.
        if (!c.each(sql, (std::string("table ") + t.table).c_str(), [](sqlite3_stmt*) {})) c.missingTables.insert(t.table);
    }
    // Header rows are counted so that both a missing row and a duplicated one are reported after
    // the scan.
    int headers = 0;
    if (c.readable("file_header")) c.each("SELECT magic, format_version, created, modified, next_element_id FROM file_header", "the file header",
           [&](sqlite3_stmt* st) {
               ++headers;
               if (text(st, 0) != HOST_DGN_MAGIC) c.add("", 0, "the file header has a wrong mark");
               int v = sqlite3_column_int(st, 1);
               if (v != HOST_DGN_FORMAT_VERSION) c.add("", 0, "the file header has format version " + std::to_string(v));
               if (sqlite3_column_int64(st, 4) < 1) c.add("", 0, "the file header's next element id is not positive");
           });
 if (c.readable("file_header") && headers != 1) c.add("", 0, "the file header has " + std::to_string(headers) + " rows instead of 1");
    if (c.readable("models")) c.each("SELECT id, name, uor_per_master, sub_per_master, kind, annotation_scale FROM models", "the model table", [&](sqlite3_stmt* st) {
        std::string where = "model " + std::to_string(sqlite3_column_int64(st, 0));
        if (text(st, 1).empty()) c.add("", 0, where + " has no name");
        if (!utf8(text(st, 1))) c.add("", 0, where + " has a name that is not valid UTF-8");
        double uor = sqlite3_column_double(st, 2), sub = sqlite3_column_double(st, 3), ann = sqlite3_column_double(st, 5);
        // !(uor > 0) is also true for NaN, and isfinite catches the infinities, so only a finite
        // positive value passes; the same holds for the next two checks.
        if (!(uor > 0) || !std::isfinite(uor)) c.add("", 0, where + " has units of resolution per master unit that are not positive");
        if (!(sub > 0) || !std::isfinite(sub)) c.add("", 0, where + " has sub units per master unit that are not positive");
        if (!(ann > 0) || !std::isfinite(ann)) c.add("", 0, where + " has an annotation scale that is not positive");
        int kind = sqlite3_column_int(st, 4);
        if (kind != HOST_MODEL_DESIGN && kind != HOST_MODEL_SHEET) c.add("", 0, where + " has an unknown kind " + std::to_string(kind));
    });
    if (c.readable("levels")) c.each("SELECT id, name, colour, weight, style FROM levels", "the level table", [&](sqlite3_stmt* st) {
        std::string where = "level " + std::to_string(sqlite3_column_int64(st, 0));
        // The name joins where only once it is known to be valid, so the later messages of this
        // row never carry invalid UTF-8.
        if (!utf8(text(st, 1))) c.add("", 0, where + " has a name that is not valid UTF-8");
        else where += " '" + text(st, 1) + "'";
        int64_t colour = sqlite3_column_int64(st, 2), weight = sqlite3_column_int64(st, 3), style = sqlite3_column_int64(st, 4);
        if (text(st, 1).empty()) c.add("", 0, where + " has no name");
        // The colour is read as 64 bits so that negatives and values beyond 32 bits are caught
        // before the narrowing cast that hostSymb_isValidColour takes; the || order keeps the cast
        // in range.
        if (colour < 0 || colour > 0xFFFFFFFFLL || !hostSymb_isValidColour(static_cast<uint32_t>(colour)))
            c.add("", 0, where + " has colour " + std::to_string(colour) + ", which is not a colour");
        if (weight < 0 || weight > 31) c.add("", 0, where + " has weight " + std::to_string(weight) + ", outside 0-31");
        if (style < 0 || style > 0xFFFFFFFFLL) c.add("", 0, where + " has line style " + std::to_string(style) + ", which is not a style");
    });
    int colours = 0;
    // Columns 1 to 3 are red, green and blue, each expected in 0-255.
    if (c.readable("colours")) c.each("SELECT idx, red, green, blue FROM colours", "the colour table", [&](sqlite3_stmt* st) {
        ++colours;
        for (int i = 1; i <= 3; ++i) {
            int64_t v = sqlite3_column_int64(st, i);
            if (v < 0 || v > 255)
                c.add("", 0, "colour-table entry " + std::to_string(sqlite3_column_int64(st, 0)) + " has a value " + std::to_string(v) +
                                 " outside 0-255");
        }
    });
    // Exactly 256 rows are expected: a table of 255 rows gives "the colour table has 255 entries
    // instead of 256".
    if (c.readable("colours") && colours != 256) c.add("", 0, "the colour table has " + std::to_string(colours) + " entries instead of 256");
    struct JsonColumn {
        const char* table;
        const char* sql;
        const char* what;
    };
    // Each definition column must parse as a JSON object or array; a scalar such as 3 parses but
    // is still reported.
    for (auto& jc : {JsonColumn{"text_styles", "SELECT name, props FROM text_styles", "text style"},
                     JsonColumn{"dim_styles", "SELECT name, props FROM dim_styles", "dimension style"},
                     JsonColumn{"tag_sets", "SELECT name, tags FROM tag_sets", "tag set"},
                     JsonColumn{"item_libraries", "SELECT name, definition FROM item_libraries", "item-type library"}}) {
        if (!c.readable(jc.table)) continue;
        c.each(jc.sql, jc.what, [&](sqlite3_stmt* st) {
            // With no callback and exceptions off, bad input gives a discarded value instead of
            // throwing.
            json j = json::parse(text(st, 1), nullptr, false);
            if (j.is_discarded() || !(j.is_object() || j.is_array()))
                c.add("", 0, std::string(jc.what) + " '" + text(st, 0) + "' has a definition that is not valid JSON");
        });
    }
    // Values the attachment reader would refuse on import or take wrongly: a scale that is not a
    // positive number, a clip that is not a polygon of at least three points.
    if (c.readable("reference_attachments"))
        c.each("SELECT id, file, scale, nest_depth, displayed, clip FROM reference_attachments", "the reference table", [&](sqlite3_stmt* st) {
            // The file name goes through hostDgnJson_validUtf8 so the message stays valid UTF-8
            // even when the stored path is not.
            std::string where = "reference attachment " + std::to_string(sqlite3_column_int64(st, 0)) + " ('" +
                                hostDgnJson_validUtf8(text(st, 1), nullptr) + "')";
            double scale = sqlite3_column_double(st, 2);
            // The storage type is checked first because sqlite3_column_double turns NULL into 0.0
            // and converts text, which would hide a non-numeric scale behind a misleading number.
            if (sqlite3_column_type(st, 2) != SQLITE_FLOAT && sqlite3_column_type(st, 2) != SQLITE_INTEGER)
                c.add("", 0, where + " has a scale that is not a number");
            else if (!(scale > 0) || !std::isfinite(scale))
                c.add("", 0, where + " has scale " + hostNumber_general(scale, 15) + ", which is not positive");
            int64_t depth = sqlite3_column_int64(st, 3), displayed = sqlite3_column_int64(st, 4);
            if (depth < 0 || depth > 99) c.add("", 0, where + " has nest depth " + std::to_string(depth) + ", outside 0-99");
            if (displayed != 0 && displayed != 1) c.add("", 0, where + " has a displayed flag of " + std::to_string(displayed) + ", neither 0 nor 1");
            std::string clip = text(st, 5);
            // An empty or NULL clip passes with no further check.
            if (clip.empty()) return;
            json j = json::parse(clip, nullptr, false);
            // A failed parse is not an array and so fails here; [[0,0],[1,0],[1,1]] passes, while
            // [[0,0],[1,0]] or a point of three numbers does not.
            bool polygon = j.is_array() && j.size() >= 3;
            for (size_t i = 0; polygon && i < j.size(); ++i)
                polygon = j[i].is_array() && j[i].size() == 2 && j[i][0].is_number() && j[i][1].is_number() &&
                          std::isfinite(j[i][0].get<double>()) && std::isfinite(j[i][1].get<double>());
            if (!polygon) c.add("", 0, where + " has a clip that is not a polygon of at least 3 points");
        });
    // Reports attachments whose model id has no row; it runs only when both tables can be read,
    // since the subquery needs the models.
    if (c.readable("reference_attachments") && c.readable("models")) c.each("SELECT id, model, file FROM reference_attachments WHERE model NOT IN (SELECT id FROM models)", "the reference table",
           [&](sqlite3_stmt* st) {
               c.add("", 0, "reference attachment " + std::to_string(sqlite3_column_int64(st, 0)) + " ('" + text(st, 2) +
                                "') belongs to model " + std::to_string(sqlite3_column_int64(st, 1)) + ", which does not exist");
           });
}

// The texts of an element and its components that must be UTF-8, by what they are; and the levels
// of its components (the header's own is checked with its row).
void checkNode(Checker& c, const std::string& model, uint32_t pos, const HostElmNode& node, const std::set<int64_t>& levels,
               bool header) {
    // header is true only for the top node, whose level checkRows has already compared with the
    // level table; components that are not graphic or are on level 0 are exempt.
    const HostElmInfo& e = node.info;
    std::pair<const std::string*, const char*> texts[] = {{&e.text, "text string"}, {&e.name, "cell name"}, {&e.tagSet, "tag-set name"},
                                                          {&e.tagName, "tag name"}, {&e.tagText, "tag value"}, {&e.patternCell, "pattern cell name"}};
    for (auto& [t, what] : texts)
        if (!utf8(*t)) c.add(model, pos, "the " + hostElm_typeName(e.type) + "'s " + what + " is not valid UTF-8");
    if (!header && e.graphic && e.level != 0 && !levels.count(e.level))
        c.add(model, pos, "a component " + hostElm_typeName(e.type) + " is on level " + std::to_string(e.level) +
                              ", which is not in the level table");
    // The recursion follows the nesting of the components, reporting everything under the top
    // element's model and position.
    for (auto& comp : node.components) checkNode(c, model, pos, comp, levels, false);
}

// The models (id to name) and the level ids of a file, read once for its element checks.
struct RowFacts {
    std::map<int64_t, std::string> models;
    std::set<int64_t> levels;
};

// The models query has no readability guard; checkElements calls this only after confirming that
// the model table is readable. levels stays empty when the level table cannot be read.
RowFacts rowFacts(Checker& c) {
    RowFacts f;
    c.each("SELECT id, name FROM models", "the model table", [&](sqlite3_stmt* st) { f.models[sqlite3_column_int64(st, 0)] = text(st, 1); });
    if (c.readable("levels")) c.each("SELECT id FROM levels", "the level table", [&](sqlite3_stmt* st) { f.levels.insert(sqlite3_column_int64(st, 0)); });
    return f;
}

// What the rows of the element table say, before any element is decoded: every row belongs
// to a model, its deleted flag is 0 or 1, the type, level and id it is indexed by are its record's
// own, and a graphic element is on a level of the level table (level 0 is "none").  each
// receives each live row whose record may be decoded (model name, file position, bytes).
template <class Fn>
void checkRows(Checker& c, const RowFacts& facts, Fn&& each) {
    const std::string sql = "SELECT key, type, level, element_id, deleted, data FROM elements";
    const bool levelsKnown = c.readable("levels");
    c.each(sql, "the element table", [&](sqlite3_stmt* st) {
        int64_t key = sqlite3_column_int64(st, 0);
        // The key holds the model id in its upper 32 bits and the file position in the lower 32,
        // as hostElmDb_key builds it; the unsigned cast makes the shift logical. Key
        // 0x0000000200000010 gives model 2, position 16.
        auto modelId = static_cast<int64_t>(static_cast<uint64_t>(key) >> 32);
        auto pos = static_cast<uint32_t>(key & 0xFFFFFFFF);
        auto m = facts.models.find(modelId);
        if (m == facts.models.end()) {
            // The row is reported under "#" and its model id and is not examined further.
            c.add("#" + std::to_string(modelId), pos, "the element belongs to model " + std::to_string(modelId) + ", which does not exist");
            return;
        }
        const std::string& model = m->second;
        // Flags other than 0 and 1 are reported by checkDeletedFlags; every reader skips them.
        if (sqlite3_column_int64(st, 4) != 0) return;
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 5));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 5));
        // A record shorter than HOST_ELM_OFS_MTIME bytes is taken to lack its header; a NULL blob,
        // which SQLite also returns for an empty one, is reported as no data.
        if (!p || n < HOST_ELM_OFS_MTIME) {
            c.add(model, pos, p ? "the element's record has " + std::to_string(n) + " bytes, fewer than its header"
                                : "the element has no data");
            return;
        }
        uint16_t type = hostElm_get16(p, HOST_ELM_OFS_TYPE);
        uint32_t level = hostElm_get32(p, HOST_ELM_OFS_LEVEL);
        if (type != sqlite3_column_int64(st, 1))
            c.add(model, pos, "the element is a " + hostElm_typeName(type) + " but is indexed as type " +
                                  std::to_string(sqlite3_column_int64(st, 1)));
        if (level != sqlite3_column_int64(st, 2))
            c.add(model, pos, "the element is on level " + std::to_string(level) + " but is indexed under level " +
                                  std::to_string(sqlite3_column_int64(st, 2)));
        // Both ids are compared as unsigned 64-bit values, so an id whose top bit is set matches
        // its record's bit pattern.
        if (hostElm_get64(p, HOST_ELM_OFS_ID) != static_cast<uint64_t>(sqlite3_column_int64(st, 3)))
            c.add(model, pos, "the element has id " + std::to_string(hostElm_get64(p, HOST_ELM_OFS_ID)) + " but is indexed as id " +
                                  std::to_string(sqlite3_column_int64(st, 3)));
        bool graphic = hostElm_get16(p, HOST_ELM_OFS_FLAGS) & HOST_ELMFLAG_GRAPHIC;
        // Without a readable level table every level would look missing, so this check is dropped
        // instead.
        if (levelsKnown && graphic && level != 0 && !facts.levels.count(level))
            c.add(model, pos, "the element is on level " + std::to_string(level) + ", which is not in the level table");
        // Only live rows with a header-sized record whose model exists reach the decoder.
        each(model, pos, p, n);
    });
    // Gives one damage per duplicated id among live rows: id 42 on three rows gives "element id 42
    // is used by 3 elements".
    c.each("SELECT element_id, count(*) FROM elements WHERE deleted = 0 GROUP BY element_id HAVING count(*) > 1", "the element ids",
           [&](sqlite3_stmt* st) {
               c.add("", 0, "element id " + std::to_string(sqlite3_column_int64(st, 0)) + " is used by " +
                                std::to_string(sqlite3_column_int64(st, 1)) + " elements");
           });
}

void checkDeletedFlags(Checker& c) {
    if (!c.readable("elements") || !c.readable("models")) return;
    // The LEFT JOIN keeps rows whose model does not exist; their NULL name becomes an empty model,
    // so the damage shows only a file position.
    c.each("SELECT e.key, e.deleted, m.name FROM elements e LEFT JOIN models m ON m.id = (e.key >> 32) "
           "WHERE e.deleted NOT IN (0, 1)",
           "the element table", [&](sqlite3_stmt* st) {
               auto pos = static_cast<uint32_t>(sqlite3_column_int64(st, 0) & 0xFFFFFFFF);
               c.add(text(st, 2), pos, "the element's deleted flag is " + std::to_string(sqlite3_column_int64(st, 1)) +
                                           ", neither 0 nor 1; every reader skips it as deleted");
           });
}

void checkElements(Checker& c) {
    if (!c.readable("elements") || !c.readable("models")) return;
    checkDeletedFlags(c);
    RowFacts facts = rowFacts(c);
    checkRows(c, facts, [&](const std::string& model, uint32_t pos, const uint8_t* p, size_t n) {
        HostElmNode node;
        std::string why;
        // A record that cannot be decoded is reported with the decoder's reason, and its
        // components go unchecked.
        if (hostElmdscr_decode(p, n, node, &why) != HOST_SUCCESS) {
            c.add(model, pos, why);
            return;
        }
        checkNode(c, model, pos, node, facts.levels, true);
    });
}

}  // namespace

// Each entry point builds its own Checker, so missingTables and the count start empty on every
// call.
size_t hostDgnCheck_tables(HostDgnFile* file, std::vector<HostDgnDamage>& out) {
    Checker c(file, out);
    checkTables(c);
    return c.found;
}

size_t hostDgnCheck_deletedFlags(HostDgnFile* file, std::vector<HostDgnDamage>& out) {
    Checker c(file, out);
    checkDeletedFlags(c);
    return c.found;
}

size_t hostDgnCheck_quick(HostDgnFile* file, std::vector<HostDgnDamage>& out) {
    Checker c(file, out);
    checkTables(c);
    checkElements(c);
    return c.found;
}

size_t hostDgnCheck_all(HostDgnFile* file, std::vector<HostDgnDamage>& out) {
    Checker c(file, out);
    c.each("PRAGMA integrity_check", "the database", [&](sqlite3_stmt* st) {
        std::string line = text(st, 0);
        if (line != "ok") c.add("", 0, "database integrity: " + line);
    });
    checkTables(c);
    checkElements(c);
    return c.found;
}

// Gives, for example, "'a.dgn', model 'Design', file position 16: what"; the model name is passed
// through hostDgnJson_validUtf8 because the model check may itself have found it invalid.
std::string hostDgnCheck_text(HostDgnFile* file, const HostDgnDamage& d) {
    std::string s = hostDgnDb_where(file);
    if (!d.model.empty()) s += ", model '" + hostDgnJson_validUtf8(d.model, nullptr) + "'";
    if (d.filePos) s += ", file position " + std::to_string(d.filePos);
    return s + ": " + d.what;
}
