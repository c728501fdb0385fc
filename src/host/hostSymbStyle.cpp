/*
 * Stores text and dimension styles as rows (id, name, props) in the text_styles and dim_styles
 * tables, with props holding the JSON form of the struct, and overlays per-element dimension
 * settings on a dimension style. Adding a style first looks up the name, which is matched without
 * regard to ASCII case, and rejects duplicates. addStyle then serialises the props and does the
 * insert between hostDgnDb_writeBegin and hostDgnDb_writeEnd. Reading goes through queryStyles,
 * which parses each row's props with a fromJson reader and then takes id and name from their own
 * columns. The fromJson readers share FieldReader, which reads fields one by one and stops at the
 * first bad field; kDimProps maps property numbers to JSON names in both directions.
 */
#include "host/hostSymbStyle.h"

#include <cmath>
#include <functional>

#include "host/hostDgnInternal.h"
#include "host/hostDgnJson.h"
#include "host/hostError.h"
#include "host/hostStatus.h"

using nlohmann::json;

namespace {

// Reads optional fields of a JSON object into a record; the first field of a wrong kind stops it.
struct FieldReader {
    // The object being read; each get looks up one key in it.
    const json& j;
    std::string* err;
    // Prefix for error messages, e.g. "text style", giving "text style.font: expected an integer".
    std::string where;
    // Goes false at the first failing field; every later get then returns at once, so err keeps
    // naming that first field.
    bool ok = true;
    template <typename T>
    void get(const char* key, T& out) {
        // A missing key leaves out untouched, so the caller's default or earlier value survives.
        if (!ok || !j.contains(key)) return;
        const json& v = j.at(key);
        try {
            // bool is tested first because it is an integral type and would otherwise fall to the
            // integer branch.
            if constexpr (std::is_same_v<T, bool>) {
                if (!v.is_boolean()) throw std::runtime_error("a boolean");
                out = v.get<bool>();
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (!v.is_string()) throw std::runtime_error("a string");
                out = v.get<std::string>();
            } else if constexpr (std::is_floating_point_v<T>) {
                // Any JSON number is accepted for a floating-point field, integers included.
                if (!v.is_number()) throw std::runtime_error("a number");
                out = v.get<T>();
            } else {
                // Integer fields refuse JSON floats, even 3.0.
                if (!v.is_number_integer()) throw std::runtime_error("an integer");
                if constexpr (std::is_unsigned_v<T>) {
                    // For unsigned targets, an unsigned JSON value above the type's maximum or a
                    // negative signed value is refused, e.g. 4294967296 for a uint32_t field gives
                    // "expected an integer from 0 to 4294967295".
                    if (v.is_number_unsigned() ? v.get<uint64_t>() > std::numeric_limits<T>::max() : v.get<int64_t>() < 0)
                        throw std::runtime_error("an integer from 0 to " + std::to_string(std::numeric_limits<T>::max()));
                }
                out = v.get<T>();
            }
        } catch (const std::exception& e) {
            // The exception text only carries the expected kind; the key path is added here.
            ok = false;
            hostError_set(err, where + "." + key + ": expected " + e.what());
        }
    }
};

json terminatorToJson(const HostDimTerminator& t) {
    return json{{"kind", t.kind}, {"font", t.font}, {"character", t.character}, {"cell", t.cell}};
}

// where is the path for messages, e.g. "dimension style.arrow"; fields read before a failure stay
// written into t.
bool terminatorFromJson(const json& j, const std::string& where, HostDimTerminator& t, std::string* err) {
    if (!j.is_object()) {
        hostError_set(err, where + ": expected an object");
        return false;
    }
    FieldReader r{j, err, where};
    r.get("kind", t.kind);
    r.get("font", t.font);
    r.get("character", t.character);
    r.get("cell", t.cell);
    return r.ok;
}

template <typename Style>
int addStyle(HostDgnFile* file, const char* table, Style& style, const json& props, std::string* err) {
    // The message picks its wording from the table name, so only "text_styles" says "a text
    // style".
    if (style.name.empty()) {
        hostError_set(err, std::string(table == std::string("text_styles") ? "a text style" : "a dimension style") + " needs a name");
        return HOST_ERROR;
    }
    // The properties are stored as JSON, which holds only UTF-8: refuse other text before
    // anything is written.
    std::string text;
    try {
        // dump throws a type_error on strings that are not valid UTF-8; this happens before
        // writeBegin, so nothing has been written yet.
        text = props.dump();
    } catch (const json::type_error&) {
        hostError_set(err, "style '" + hostDgnJson_validUtf8(style.name, nullptr) + "' has a property text that is not valid UTF-8; nothing was written");
        return HOST_ERROR;
    }
    // The insert runs between writeBegin and writeEnd; writeEnd gets the outcome in ok, and its
    // result is what the caller sees.
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    std::string sql = std::string("INSERT INTO ") + table + "(id, name, props) VALUES (?, ?, ?)";
    sqlite3_stmt* st = hostDgnDb_statement(file, sql.c_str());
    // An id of 0 binds NULL; after a successful insert, style.id is read back from the last
    // inserted rowid.
    if (style.id) sqlite3_bind_int64(st, 1, style.id);
    else sqlite3_bind_null(st, 1);
    hostDgnDb_bindText(st, 2, style.name);
    hostDgnDb_bindText(st, 3, text);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot add style '" + style.name + "': " + hostDgnDb_error(file));
    else style.id = static_cast<uint32_t>(sqlite3_last_insert_rowid(file->db));
    // The statement is reset whether the step succeeded or not.
    sqlite3_reset(st);
    return hostDgnDb_writeEnd(file, ok, err);
}

// Runs a style query; each row's props are parsed by the reader given.
template <typename Style>
std::vector<Style> queryStyles(HostDgnFile* file, const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind,
                               int (*fromJson)(const json&, Style&, std::string*)) {
    std::vector<Style> out;
    // With no statement the result is empty, exactly as with no matching row.
    sqlite3_stmt* st = hostDgnDb_statement(file, sql.c_str());
    if (!st) return out;
    bind(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Style s;
        // Parsing does not throw: malformed props leave s at its defaults. Errors from fromJson go
        // nowhere, so fields read before a bad field are kept and the rest keep their defaults.
        json props = json::parse(hostDgnDb_columnText(st, 2), nullptr, false);
        if (!props.is_discarded()) fromJson(props, s, nullptr);
        // id and name come from the columns and are set after props, so they cannot be altered by
        // the JSON.
        s.id = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
        s.name = hostDgnDb_columnText(st, 1);
        out.push_back(s);
    }
    sqlite3_reset(st);
    return out;
}

struct DimPropName {
    uint16_t id;
    const char* name;
};
// Searched linearly in both directions, so entry order does not matter.
constexpr DimPropName kDimProps[] = {
    {HOST_DIMPROP_STACKOFFSET, "stackOffset"},         {HOST_DIMPROP_EXTOFFSET, "extOffset"},
    {HOST_DIMPROP_EXTOVERLAP, "extOverlap"},           {HOST_DIMPROP_TERMWIDTH, "termWidth"},
    {HOST_DIMPROP_TERMHEIGHT, "termHeight"},           {HOST_DIMPROP_TERMMINLEADER, "termMinLeader"},
    {HOST_DIMPROP_TEXTWIDTH, "textWidth"},             {HOST_DIMPROP_TEXTHEIGHT, "textHeight"},
    {HOST_DIMPROP_TEXTHORIZMARGIN, "textHorizMargin"}, {HOST_DIMPROP_TEXTVERTMARGIN, "textVertMargin"},
    {HOST_DIMPROP_DIMSCALE, "dimScale"},               {HOST_DIMPROP_TEXTCOLOUR, "textColour"},
    {HOST_DIMPROP_EXTCOLOUR, "extColour"},             {HOST_DIMPROP_TERMCOLOUR, "termColour"},
    {HOST_DIMPROP_FONT, "font"},                       {HOST_DIMPROP_ARROWHEAD, "arrowhead"},
    {HOST_DIMPROP_JUSTIFICATION, "justification"},     {HOST_DIMPROP_TEXTFRAME, "textFrame"},
    {HOST_DIMPROP_EXTENSIONLINES, "extensionLines"},
};

}  // namespace

// Unknown ids give "".
std::string hostSymbStyle_dimPropName(uint16_t id) {
    for (auto& p : kDimProps)
        if (p.id == id) return p.name;
    return "";
}

// Unknown names give 0, which is no HostDimProp.
uint16_t hostSymbStyle_dimPropFromName(const std::string& name) {
    for (auto& p : kDimProps)
        if (name == p.name) return p.id;
    return 0;
}

// Works on a copy; settings apply in order, so a later setting for the same id overrides an
// earlier one.
HostDimStyle hostSymbStyle_applyDimSettings(const HostDimStyle& style, const std::vector<HostDimSetting>& settings) {
    HostDimStyle s = style;
    // Settings come from element bytes: numbers that are no colour, font or choice are ignored.
    auto whole = [](double v, double hi) { return v >= 0 && v <= hi && v == std::trunc(v); };
    for (auto& set : settings) {
        double v = set.value;
        // Both are computed for every setting; the first switch decides which one the property
        // needs.
        bool asU32 = whole(v, 4294967295.0), asInt = whole(v, 1000000.0);
        auto u = asU32 ? static_cast<uint32_t>(v) : 0u;
        auto i = asInt ? static_cast<int>(v) : 0;
        switch (set.id) {
            // Colour and font properties need an integral value that fits in uint32_t; otherwise
            // the setting is skipped and the style keeps its value.
            case HOST_DIMPROP_TEXTCOLOUR: case HOST_DIMPROP_EXTCOLOUR: case HOST_DIMPROP_TERMCOLOUR: case HOST_DIMPROP_FONT:
                if (!asU32) continue;
                break;
            // These choice properties need an integer from 0 to 1000000; e.g. 2.5 for arrowhead is
            // skipped.
            case HOST_DIMPROP_ARROWHEAD: case HOST_DIMPROP_JUSTIFICATION: case HOST_DIMPROP_TEXTFRAME:
                if (!asInt) continue;
                break;
            default:
                break;
        }
        switch (set.id) {
            case HOST_DIMPROP_STACKOFFSET: s.stackOffset = v; break;
            case HOST_DIMPROP_EXTOFFSET: s.extOffset = v; break;
            case HOST_DIMPROP_EXTOVERLAP: s.extOverlap = v; break;
            case HOST_DIMPROP_TERMWIDTH: s.termWidth = v; break;
            case HOST_DIMPROP_TERMHEIGHT: s.termHeight = v; break;
            case HOST_DIMPROP_TERMMINLEADER: s.termMinLeader = v; break;
            case HOST_DIMPROP_TEXTWIDTH: s.textWidth = v; break;
            case HOST_DIMPROP_TEXTHEIGHT: s.textHeight = v; break;
            case HOST_DIMPROP_TEXTHORIZMARGIN: s.textHorizMargin = v; break;
            case HOST_DIMPROP_TEXTVERTMARGIN: s.textVertMargin = v; break;
            case HOST_DIMPROP_DIMSCALE: s.dimScale = v; break;
            case HOST_DIMPROP_TEXTCOLOUR: s.textColour = u; break;
            case HOST_DIMPROP_EXTCOLOUR: s.extColour = u; break;
            case HOST_DIMPROP_TERMCOLOUR: s.termColour = u; break;
            case HOST_DIMPROP_FONT: s.font = u; break;
            case HOST_DIMPROP_ARROWHEAD: s.arrowhead = i; break;
            case HOST_DIMPROP_JUSTIFICATION: s.justification = i; break;
            case HOST_DIMPROP_TEXTFRAME: s.textFrame = i; break;
            // Any non-zero value turns extension lines on.
            case HOST_DIMPROP_EXTENSIONLINES: s.extensionLines = v != 0; break;
            // Unknown property numbers are ignored.
            default: break;
        }
    }
    return s;
}

// id and name are left out; they live in their own columns.
json hostSymbStyle_textToJson(const HostTextStyle& s) {
    return json{{"font", s.font},
                {"width", s.width},
                {"height", s.height},
                {"lineSpacing", s.lineSpacing},
                {"lineSpacingType", s.lineSpacingType},
                {"slant", s.slant},
                {"charSpacing", s.charSpacing},
                {"colour", s.colour},
                {"colourOn", s.colourOn},
                {"justification", s.justification},
                {"underline", s.underline},
                {"overline", s.overline},
                {"bold", s.bold},
                {"italic", s.italic}};
}

int hostSymbStyle_textFromJson(const json& j, HostTextStyle& s, std::string* err) {
    if (!j.is_object()) {
        hostError_set(err, "text style: expected an object");
        return HOST_ERROR;
    }
    FieldReader r{j, err, "text style"};
    r.get("font", s.font);
    r.get("width", s.width);
    r.get("height", s.height);
    r.get("lineSpacing", s.lineSpacing);
    r.get("lineSpacingType", s.lineSpacingType);
    r.get("slant", s.slant);
    r.get("charSpacing", s.charSpacing);
    r.get("colour", s.colour);
    r.get("colourOn", s.colourOn);
    r.get("justification", s.justification);
    r.get("underline", s.underline);
    r.get("overline", s.overline);
    r.get("bold", s.bold);
    r.get("italic", s.italic);
    // Checked only when every field read cleanly, so a type error is reported ahead of a range
    // error; e.g. 4 gives "expected 0 to 3".
    if (r.ok && (s.lineSpacingType < 0 || s.lineSpacingType > 3)) {
        hostError_set(err, "text style.lineSpacingType: expected 0 to 3");
        return HOST_ERROR;
    }
    return r.ok ? HOST_SUCCESS : HOST_ERROR;
}

// The four terminators are nested objects; id and name are left out here too.
json hostSymbStyle_dimToJson(const HostDimStyle& s) {
    return json{{"stackOffset", s.stackOffset},
                {"extensionLines", s.extensionLines},
                {"extColour", s.extColour},
                {"extWeight", s.extWeight},
                {"extStyle", s.extStyle},
                {"extOffset", s.extOffset},
                {"extOverlap", s.extOverlap},
                {"arrowhead", s.arrowhead},
                {"termWidth", s.termWidth},
                {"termHeight", s.termHeight},
                {"termMinLeader", s.termMinLeader},
                {"termColour", s.termColour},
                {"termWeight", s.termWeight},
                {"termStyle", s.termStyle},
                {"orientation", s.orientation},
                {"termCellScale", s.termCellScale},
                {"arrow", terminatorToJson(s.arrow)},
                {"origin", terminatorToJson(s.origin)},
                {"stroke", terminatorToJson(s.stroke)},
                {"note", terminatorToJson(s.note)},
                {"location", s.location},
                {"justification", s.justification},
                {"textFrame", s.textFrame},
                {"notesTextFrame", s.notesTextFrame},
                {"textHorizMargin", s.textHorizMargin},
                {"textVertMargin", s.textVertMargin},
                {"font", s.font},
                {"textStyle", s.textStyle},
                {"textColour", s.textColour},
                {"textWeight", s.textWeight},
                {"textWidth", s.textWidth},
                {"textHeight", s.textHeight},
                {"dimScale", s.dimScale},
                {"annotationScale", s.annotationScale}};
}

int hostSymbStyle_dimFromJson(const json& j, HostDimStyle& s, std::string* err) {
    if (!j.is_object()) {
        hostError_set(err, "dimension style: expected an object");
        return HOST_ERROR;
    }
    FieldReader r{j, err, "dimension style"};
    r.get("stackOffset", s.stackOffset);
    r.get("extensionLines", s.extensionLines);
    r.get("extColour", s.extColour);
    r.get("extWeight", s.extWeight);
    r.get("extStyle", s.extStyle);
    r.get("extOffset", s.extOffset);
    r.get("extOverlap", s.extOverlap);
    r.get("arrowhead", s.arrowhead);
    r.get("termWidth", s.termWidth);
    r.get("termHeight", s.termHeight);
    r.get("termMinLeader", s.termMinLeader);
    r.get("termColour", s.termColour);
    r.get("termWeight", s.termWeight);
    r.get("termStyle", s.termStyle);
    r.get("orientation", s.orientation);
    r.get("termCellScale", s.termCellScale);
    r.get("location", s.location);
    r.get("justification", s.justification);
    r.get("textFrame", s.textFrame);
    r.get("notesTextFrame", s.notesTextFrame);
    r.get("textHorizMargin", s.textHorizMargin);
    r.get("textVertMargin", s.textVertMargin);
    r.get("font", s.font);
    r.get("textStyle", s.textStyle);
    r.get("textColour", s.textColour);
    r.get("textWeight", s.textWeight);
    r.get("textWidth", s.textWidth);
    r.get("textHeight", s.textHeight);
    r.get("dimScale", s.dimScale);
    r.get("annotationScale", s.annotationScale);
    // The terminators are read only after every scalar field succeeded.
    if (!r.ok) return HOST_ERROR;
    // The references bind into s, so terminatorFromJson writes straight into the style.
    struct {
        const char* key;
        HostDimTerminator& t;
    } terms[] = {{"arrow", s.arrow}, {"origin", s.origin}, {"stroke", s.stroke}, {"note", s.note}};
    // An absent terminator key keeps the current terminator. The first bad one stops the loop, and
    // terminators read before it stay changed.
    for (auto& t : terms)
        if (j.contains(t.key) && !terminatorFromJson(j.at(t.key), std::string("dimension style.") + t.key, t.t, err))
            return HOST_ERROR;
    return HOST_SUCCESS;
}

// The lookup matches names without regard to ASCII case, so "Notes" is refused when "notes"
// exists.
int hostSymbStyle_addTextStyle(HostDgnFile* file, HostTextStyle& style, std::string* err) {
    HostTextStyle existing;
    if (hostSymbStyle_textStyleByName(file, style.name, existing) == HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(file) + " already has a text style named '" + style.name + "'");
        return HOST_ERROR;
    }
    return addStyle(file, "text_styles", style, hostSymbStyle_textToJson(style), err);
}

// Returns the first row found and leaves out unchanged when there is none.
int hostSymbStyle_textStyleById(HostDgnFile* file, uint32_t id, HostTextStyle& out) {
    auto v = queryStyles<HostTextStyle>(file, "SELECT id, name, props FROM text_styles WHERE id = ?",
                                        [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, id); }, hostSymbStyle_textFromJson);
    if (v.empty()) return HOST_ERROR;
    out = v.front();
    return HOST_SUCCESS;
}

int hostSymbStyle_textStyleByName(HostDgnFile* file, const std::string& name, HostTextStyle& out) {
    auto v = queryStyles<HostTextStyle>(file, "SELECT id, name, props FROM text_styles WHERE name = ? COLLATE NOCASE",
                                        [&](sqlite3_stmt* st) { hostDgnDb_bindText(st, 1, name); }, hostSymbStyle_textFromJson);
    if (v.empty()) return HOST_ERROR;
    out = v.front();
    return HOST_SUCCESS;
}

// Rows come back in id order; an empty table gives an empty vector.
std::vector<HostTextStyle> hostSymbStyle_textStyles(HostDgnFile* file) {
    return queryStyles<HostTextStyle>(file, "SELECT id, name, props FROM text_styles ORDER BY id", [](sqlite3_stmt*) {},
                                      hostSymbStyle_textFromJson);
}

// Same duplicate-name rule as for text styles, against dim_styles only.
int hostSymbStyle_addDimStyle(HostDgnFile* file, HostDimStyle& style, std::string* err) {
    HostDimStyle existing;
    if (hostSymbStyle_dimStyleByName(file, style.name, existing) == HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(file) + " already has a dimension style named '" + style.name + "'");
        return HOST_ERROR;
    }
    return addStyle(file, "dim_styles", style, hostSymbStyle_dimToJson(style), err);
}

int hostSymbStyle_dimStyleById(HostDgnFile* file, uint32_t id, HostDimStyle& out) {
    auto v = queryStyles<HostDimStyle>(file, "SELECT id, name, props FROM dim_styles WHERE id = ?",
                                       [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, id); }, hostSymbStyle_dimFromJson);
    if (v.empty()) return HOST_ERROR;
    out = v.front();
    return HOST_SUCCESS;
}

int hostSymbStyle_dimStyleByName(HostDgnFile* file, const std::string& name, HostDimStyle& out) {
    auto v = queryStyles<HostDimStyle>(file, "SELECT id, name, props FROM dim_styles WHERE name = ? COLLATE NOCASE",
                                       [&](sqlite3_stmt* st) { hostDgnDb_bindText(st, 1, name); }, hostSymbStyle_dimFromJson);
    if (v.empty()) return HOST_ERROR;
    out = v.front();
    return HOST_SUCCESS;
}

std::vector<HostDimStyle> hostSymbStyle_dimStyles(HostDgnFile* file) {
    return queryStyles<HostDimStyle>(file, "SELECT id, name, props FROM dim_styles ORDER BY id", [](sqlite3_stmt*) {},
                                     hostSymbStyle_dimFromJson);
}

// The font property is not counted here, although applyDimSettings applies the same uint32_t check
// to it as to the colours.
bool hostSymbStyle_isDimColourProp(uint16_t id) {
    return id == HOST_DIMPROP_TEXTCOLOUR || id == HOST_DIMPROP_EXTCOLOUR || id == HOST_DIMPROP_TERMCOLOUR;
}
