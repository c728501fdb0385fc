#include "host/hostDgnCheck.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <set>

#include "host/hostDgn.h"
#include "host/hostDgnInternal.h"
#include "host/hostDgnJson.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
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

struct Checker {
    HostDgnFile* f;
    std::vector<HostDgnDamage>& out;
    size_t found = 0;
    std::set<std::string> missingTables;  // tables that cannot be read at all: their rows are not checked again
    bool readable(const char* table) const { return !missingTables.count(table); }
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

bool utf8(const std::string& s) {
    bool replaced = false;
    hostDgnJson_validUtf8(s, &replaced);
    return !replaced;
}

std::string text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

void checkTables(Checker& c) {
    for (const auto& t : kTables) {
        std::string sql = std::string("SELECT ") + t.columns + " FROM " + t.table + " LIMIT 0";
        if (!c.each(sql, (std::string("table ") + t.table).c_str(), [](sqlite3_stmt*) {})) c.missingTables.insert(t.table);
    }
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
        if (!(uor > 0) || !std::isfinite(uor)) c.add("", 0, where + " has units of resolution per master unit that are not positive");
        if (!(sub > 0) || !std::isfinite(sub)) c.add("", 0, where + " has sub units per master unit that are not positive");
        if (!(ann > 0) || !std::isfinite(ann)) c.add("", 0, where + " has an annotation scale that is not positive");
        int kind = sqlite3_column_int(st, 4);
        if (kind != HOST_MODEL_DESIGN && kind != HOST_MODEL_SHEET) c.add("", 0, where + " has an unknown kind " + std::to_string(kind));
    });
    if (c.readable("levels")) c.each("SELECT id, name, colour, weight, style FROM levels", "the level table", [&](sqlite3_stmt* st) {
        std::string where = "level " + std::to_string(sqlite3_column_int64(st, 0));
        if (!utf8(text(st, 1))) c.add("", 0, where + " has a name that is not valid UTF-8");
        else where += " '" + text(st, 1) + "'";
        int64_t colour = sqlite3_column_int64(st, 2), weight = sqlite3_column_int64(st, 3), style = sqlite3_column_int64(st, 4);
        if (text(st, 1).empty()) c.add("", 0, where + " has no name");
        if (colour < 0 || colour > 0xFFFFFFFFLL || !hostSymb_isValidColour(static_cast<uint32_t>(colour)))
            c.add("", 0, where + " has colour " + std::to_string(colour) + ", which is not a colour");
        if (weight < 0 || weight > 31) c.add("", 0, where + " has weight " + std::to_string(weight) + ", outside 0-31");
        if (style < 0 || style > 0xFFFFFFFFLL) c.add("", 0, where + " has line style " + std::to_string(style) + ", which is not a style");
    });
    int colours = 0;
    if (c.readable("colours")) c.each("SELECT idx, red, green, blue FROM colours", "the colour table", [&](sqlite3_stmt* st) {
        ++colours;
        for (int i = 1; i <= 3; ++i) {
            int64_t v = sqlite3_column_int64(st, i);
            if (v < 0 || v > 255)
                c.add("", 0, "colour-table entry " + std::to_string(sqlite3_column_int64(st, 0)) + " has a value " + std::to_string(v) +
                                 " outside 0-255");
        }
    });
    if (c.readable("colours") && colours != 256) c.add("", 0, "the colour table has " + std::to_string(colours) + " entries instead of 256");
    struct JsonColumn {
        const char* table;
        const char* sql;
        const char* what;
    };
    for (auto& jc : {JsonColumn{"text_styles", "SELECT name, props FROM text_styles", "text style"},
                     JsonColumn{"dim_styles", "SELECT name, props FROM dim_styles", "dimension style"},
                     JsonColumn{"tag_sets", "SELECT name, tags FROM tag_sets", "tag set"},
                     JsonColumn{"item_libraries", "SELECT name, definition FROM item_libraries", "item-type library"}}) {
        if (!c.readable(jc.table)) continue;
        c.each(jc.sql, jc.what, [&](sqlite3_stmt* st) {
            json j = json::parse(text(st, 1), nullptr, false);
            if (j.is_discarded() || !(j.is_object() || j.is_array()))
                c.add("", 0, std::string(jc.what) + " '" + text(st, 0) + "' has a definition that is not valid JSON");
        });
    }
    if (c.readable("reference_attachments") && c.readable("models")) c.each("SELECT id, model, file FROM reference_attachments WHERE model NOT IN (SELECT id FROM models)", "the reference table",
           [&](sqlite3_stmt* st) {
               c.add("", 0, "reference attachment " + std::to_string(sqlite3_column_int64(st, 0)) + " ('" + text(st, 2) +
                                "') belongs to model " + std::to_string(sqlite3_column_int64(st, 1)) + ", which does not exist");
           });
}

// The texts of an element and its components that must be UTF-8, by what they are.
void checkTexts(Checker& c, const std::string& model, uint32_t pos, const HostElmNode& node) {
    const HostElmInfo& e = node.info;
    std::pair<const std::string*, const char*> texts[] = {{&e.text, "text string"}, {&e.name, "cell name"}, {&e.tagSet, "tag-set name"},
                                                          {&e.tagName, "tag name"}, {&e.tagText, "tag value"}, {&e.patternCell, "pattern cell name"}};
    for (auto& [t, what] : texts)
        if (!utf8(*t)) c.add(model, pos, "the " + hostElm_typeName(e.type) + "'s " + what + " is not valid UTF-8");
    for (auto& comp : node.components) checkTexts(c, model, pos, comp);
}

void checkElements(Checker& c) {
    if (!c.readable("elements") || !c.readable("models")) return;
    std::map<int64_t, std::string> models;
    c.each("SELECT id, name FROM models", "the model table", [&](sqlite3_stmt* st) { models[sqlite3_column_int64(st, 0)] = text(st, 1); });
    c.each("SELECT key, type, deleted, data FROM elements", "the element table", [&](sqlite3_stmt* st) {
        int64_t key = sqlite3_column_int64(st, 0);
        auto modelId = static_cast<int64_t>(static_cast<uint64_t>(key) >> 32);
        auto pos = static_cast<uint32_t>(key & 0xFFFFFFFF);
        auto m = models.find(modelId);
        std::string model = m == models.end() ? "#" + std::to_string(modelId) : m->second;
        if (m == models.end()) {
            c.add(model, pos, "the element belongs to model " + std::to_string(modelId) + ", which does not exist");
            return;
        }
        if (sqlite3_column_int(st, 2)) return;  // deleted, skipped by every reader
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 3));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 3));
        HostElmNode node;
        std::string why;
        if (!p || hostElmdscr_decode(p, n, node, &why) != HOST_SUCCESS) {
            c.add(model, pos, p ? why : "the element has no data");
            return;
        }
        checkTexts(c, model, pos, node);
        if (node.info.type != sqlite3_column_int(st, 1))
            c.add(model, pos, "the element is a " + hostElm_typeName(node.info.type) + " but is indexed as type " +
                                  std::to_string(sqlite3_column_int(st, 1)));
    });
}

}  // namespace

size_t hostDgnCheck_tables(HostDgnFile* file, std::vector<HostDgnDamage>& out) {
    Checker c{file, out};
    checkTables(c);
    return c.found;
}

size_t hostDgnCheck_all(HostDgnFile* file, std::vector<HostDgnDamage>& out) {
    Checker c{file, out};
    c.each("PRAGMA integrity_check", "the database", [&](sqlite3_stmt* st) {
        std::string line = text(st, 0);
        if (line != "ok") c.add("", 0, "database integrity: " + line);
    });
    checkTables(c);
    checkElements(c);
    return c.found;
}

std::string hostDgnCheck_text(HostDgnFile* file, const HostDgnDamage& d) {
    std::string s = hostDgnDb_where(file);
    if (!d.model.empty()) s += ", model '" + hostDgnJson_validUtf8(d.model, nullptr) + "'";
    if (d.filePos) s += ", file position " + std::to_string(d.filePos);
    return s + ": " + d.what;
}
