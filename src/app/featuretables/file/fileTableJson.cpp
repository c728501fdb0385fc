/*
 * Converts feature tables between a JSON description and dictionary files, and provides a summary,
 * CSV export and CSV import on those files. Reading checks the JSON through HostJsonReader, and
 * every c.fail leaves by throwing to fileTableJson_read, which frees the partly built tree, so
 * *info only receives a whole table. Nodes are allocated, checked, then pasted under the list root
 * in document order. Writing walks the same firstChild/next tree back into groups, separators and
 * features. The file functions load a dictionary into a TableHolder, whose destructor frees the
 * tree unless ownership was passed on by nulling its features pointer.
 */
#include "app/featuretables/file/fileTableJson.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fileCSVExport.h"
#include "app/log/comLog.h"
#include "host/hostFile.h"
#include "host/hostJsonPath.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// ---- Flag names ------------------------------------------------------------------------------

struct FlagName {
    // The key written to and read from the JSON "flags" array.
    const char* name;
    uint32_t bit;
};

// In bit order; dumps list them in this order.
const FlagName kFlagNames[] = {
    {"autoName", FEATURE_FLAG_AUTONAME},
    {"folderOpen", FEATURE_FLAG_FOLDEROPEN},
    {"hiddenInShortMenu", FEATURE_FLAG_HIDDENINSHORTMENU},
    {"selected", FEATURE_FLAG_SELECTED},
    {"specialOps", FEATURE_FLAG_SPECIALOPS},
    {"hiddenInDraft", FEATURE_FLAG_HIDDENINDRAFT},
    {"draftMarked", FEATURE_FLAG_DRAFTMARKED},
    {"temporary", FEATURE_FLAG_TEMPORARY},
    {"notFound", FEATURE_FLAG_NOTFOUND},
    {"hiddenByUser", FEATURE_FLAG_HIDDENBYUSER},
    {"excludedFromDropdown", FEATURE_FLAG_EXCLUDEDFROMDROPDOWN},
    {"dropdown", FEATURE_FLAG_DROPDOWN},
};

// The named bits plus group and flagged, neither of which may appear as a flag entry. readFlags
// refuses numeric flags that touch any of these bits, so each such bit has exactly one way to be
// written.
uint32_t namedBits() {
    uint32_t bits = FEATURE_FLAG_GROUP | FEATURE_FLAG_FLAGGED;
    for (const FlagName& f : kFlagNames) bits |= f.bit;
    return bits;
}

std::string flagNameList() {
    std::string out;
    // Gives "autoName, folderOpen, ..." for error messages, in table order.
    for (const FlagName& f : kFlagNames) out += std::string(out.empty() ? "" : ", ") + f.name;
    return out;
}

// ---- Reading ---------------------------------------------------------------------------------

using Ctx = HostJsonReader;

// A text of at most maxBytes bytes on one line (stored tables keep one line per text).
std::string getText(const Ctx& c, const json& j, const std::string& path, const char* key, const std::string& dflt,
                    size_t maxBytes, bool required) {
    // On a missing key the default is returned, unless the key is required. The maxBytes callers
    // pass one less than the field size, leaving room for the terminator.
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) c.fail(hostJson_at(path, key), "missing");
        return dflt;
    }
    if (!it->is_string()) c.fail(hostJson_at(path, key), "expected a string");
    std::string s = it->get<std::string>();
    if (s.size() > maxBytes)
        c.fail(hostJson_at(path, key), "too long: " + std::to_string(s.size()) + " bytes, at most " + std::to_string(maxBytes));
    // Line breaks and NULs are refused rather than stripped, because a stored table keeps each
    // text on one line and a NUL would cut the field short.
    for (char ch : s)
        if (ch == '\n' || ch == '\r') c.fail(hostJson_at(path, key), "a line break cannot be stored here");
        else if (ch == '\0') c.fail(hostJson_at(path, key), "a NUL character cannot be stored here");
    return s;
}

uint32_t readFlags(const Ctx& c, const json& node, const std::string& path) {
    auto it = node.find("flags");
    // An absent "flags" key means no flags. An empty array gives the same result.
    if (it == node.end()) return 0;
    std::string p = hostJson_at(path, "flags");
    if (!it->is_array()) c.fail(p, "expected an array of flag names");
    uint32_t flags = 0;
    for (size_t i = 0; i < it->size(); ++i) {
        const json& v = (*it)[i];
        std::string q = hostJson_at(p, i);
        if (v.is_string()) {
            std::string name = v.get<std::string>();
            if (name == "group") c.fail(q, "a group is written as a group node, not as a flag");
            if (name == "flagged") c.fail(q, "flagged features are left out of stored tables");
            bool found = false;
            for (const FlagName& f : kFlagNames)
                if (name == f.name) flags |= f.bit, found = true;
            if (!found) c.fail(q, "unknown flag '" + name + "' (known: " + flagNameList() + ")");
        } else if (v.is_number_unsigned() && v.get<uint64_t>() > 0 && v.get<uint64_t>() <= 0xFFFFFFFFull) {
            uint32_t bits = static_cast<uint32_t>(v.get<uint64_t>());
            if (bits & namedBits()) c.fail(q, "flag bits that have names are given by their names");
            flags |= bits;
        } else {
            c.fail(q, "expected a flag name");
        }
    }
    return flags;
}

struct FeatureDeleter {
    // Frees a node that was never linked into a table.
    void operator()(PQLIB_SYMBOLOGYFEATURE* f) const { featureTree_free(f); }
};
using FeaturePtr = std::unique_ptr<PQLIB_SYMBOLOGYFEATURE, FeatureDeleter>;

FeaturePtr allocate(const Ctx& c, const std::string& path) {
    // Wraps the new node so that any c.fail before it is pasted frees it.
    FeaturePtr f(featureTree_allocate());
    if (!f) c.fail(path, "out of memory");
    return f;
}

bool isCellElementType(int t) { return t == 1 || t == 2 || t == 34 || t == 35; }

void readFeature(const Ctx& c, const json& node, const std::string& p, PQLIB_SYMBOLOGYFEATURE* f) {
    hostJson_allowKeys(c, node, p, {"feature", "description", "flags", "type", "keyin"});
    PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
    // The name must be non-empty and at most FEATURE_NAME_SIZE - 1 bytes.
    std::string name = getText(c, node, p, "feature", "", FEATURE_NAME_SIZE - 1, true);
    if (name.empty()) c.fail(hostJson_at(p, "feature"), "a feature needs a name");
    pqString_setField(s.name, name);
    pqString_setField(s.description, getText(c, node, p, "description", "", FEATURE_DESCRIPTION_SIZE - 1, false));
    f->flags = readFlags(c, node, p);
    // Prepares the dialog before the type and keyin are filled in, because the keyin is parsed
    // into this same dialog further down.
    featureKeyin_prepareForReading(&s);

    // The type: a feature type by its name, or a host element type (which gives the feature
    // type and is the element type the feature applies to).
    auto type = node.find("type");
    std::string tp = hostJson_at(p, "type");
    if (type == node.end()) c.fail(tp, "missing (a feature type name such as \"Linear\", or an element type number)");
    int expected = -1;
    if (type->is_string()) {
        std::string t = type->get<std::string>();
        // Names are compared without case across the codes from Cell to Any, with Separator
        // skipped, so "linear" matches. When several names match, the last one wins.
        for (int code = FEATURE_TYPE_CELL; code <= FEATURE_TYPE_ANY; ++code)
            if (code != FEATURE_TYPE_SEPARATOR && pqStringMatch_cmpNoCase(t, feature_getFeatureTypeName(code)) == 0)
                expected = code;
        if (expected < 0)
            c.fail(tp, "unknown feature type '" + t +
                           "' (known: Cell, Linear, Shape, Text, Unknown, Dimension, Note, Hatch, 3D Object, Any Element)");
    } else if (type->is_number_integer()) {
        int64_t n = type->get<int64_t>();
        // An element type number sets the sample element type and its match-mask slot. The feature
        // type is then derived from it, so the bound check must come before the index is used.
        if (n < 0 || n >= FEATURE_ELEMENT_TYPES)
            c.fail(tp, "expected an element type from 0 to " + std::to_string(FEATURE_ELEMENT_TYPES - 1));
        s.sample.elementType = static_cast<int32_t>(n);
        s.match.elementTypeMask[n] = 1;
        expected = feature_getFeatureType(static_cast<int>(n), false);
    } else {
        c.fail(tp, "expected a feature type name or an element type number");
    }
    s.featureType = expected;

    // The keyin text: one text, or one keyin per entry.
    std::string keyin;
    auto k = node.find("keyin");
    std::string kp = hostJson_at(p, "keyin");
    if (k != node.end()) {
        if (k->is_string()) {
            keyin = k->get<std::string>();
        } else if (k->is_array()) {
            // Each array entry becomes one keyin ended by ";\n", so ["a","b"] gives "a;\nb;\n". An
            // entry containing ';' is refused, because it would split into two keyins on reading.
            for (size_t i = 0; i < k->size(); ++i) {
                if (!(*k)[i].is_string()) c.fail(hostJson_at(kp, i), "expected a keyin");
                std::string one = (*k)[i].get<std::string>();
                if (one.find(';') != std::string::npos)
                    c.fail(hostJson_at(kp, i), "one keyin per entry: a semicolon would split it");
                keyin += one + ";\n";
            }
        } else {
            c.fail(kp, "expected the keyin text or an array of keyins");
        }
    }
    // Both the string form and the joined array form are checked against the field's capacity,
    // keeping one place for the terminator.
    if (keyin.size() >= s.keyin.capacity) c.fail(kp, "the keyin text of feature '" + name + "' is too long");
    if (keyin.find('\0') != std::string::npos) c.fail(kp, "a keyin text cannot hold a NUL character");
    pqString_setField(s.keyin, keyin);
    std::string why;
    // Parsing the keyin fills the dialog and can change its feature type. The check that follows
    // compares the result with the declared type and refuses the node when they disagree.
    if (featureKeyin_getDialogFromKeyin(&s, s.keyin, &why) != PQLIB_SUCCESS)
        c.fail(kp, "the keyin text of feature '" + name + "' does not read: " + why);
    if (s.featureType != expected)
        c.fail(kp, "the keyin text makes feature '" + name + "' a " + feature_getFeatureTypeName(s.featureType) +
                       " feature, but its type is " + feature_getFeatureTypeName(expected));
    // A stored cell feature gets its feature type back from its element type.
    if (s.featureType == FEATURE_TYPE_CELL && !isCellElementType(s.sample.elementType))
        c.fail(tp, "feature '" + name + "' is a Cell feature, but its element type " +
                       std::to_string(s.sample.elementType) +
                       " is not a cell (1, 2, 34 or 35): give the element type number as the type, such as 2");
    // The keyin is rebuilt from the parsed dialog, so the stored text is the form the builder
    // produces rather than the text as given.
    if (featureKeyin_getKeyinFromDialog(&s, s.keyin, &why) != PQLIB_SUCCESS)
        c.fail(kp, "the keyin text of feature '" + name + "' cannot be built: " + why);
}

// groups: how many groups hold this list.
void readNodes(const Ctx& c, const json& list, const std::string& path, PQLIB_SYMBOLOGYFEATURE* root,
               PQLIB_SYMBOLOGYFEATURE* parent, int groups) {
    // groups counts the enclosing groups and is checked against FILETABLEJSON_GROUPS_MAX before a
    // group is read.
    if (!list.is_array()) c.fail(path, "expected an array of groups, separators and features");
    // Each node goes after the one before it, so that no paste walks the siblings already read.
    PQLIB_SYMBOLOGYFEATURE* previous = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& node = list[i];
        std::string p = hostJson_at(path, i);
        if (!node.is_object()) c.fail(p, "expected a group, a separator or a feature");
        // The contains results add up as 0 or 1, so a node with both "group" and "feature", or
        // with neither, is refused.
        int kinds = node.contains("group") + node.contains("separator") + node.contains("feature");
        if (kinds != 1) c.fail(p, "expected exactly one of \"group\", \"separator\" and \"feature\"");
        FeaturePtr f = allocate(c, p);
        bool group = node.contains("group");
        if (group) {
            if (groups >= FILETABLEJSON_GROUPS_MAX)
                c.fail(p, "groups nested more than " + std::to_string(FILETABLEJSON_GROUPS_MAX) + " deep");
            hostJson_allowKeys(c, node, p, {"group", "description", "flags", "features"});
            std::string name = getText(c, node, p, "group", "", FEATURE_NAME_SIZE - 1, true);
            if (name.empty()) c.fail(hostJson_at(p, "group"), "a group needs a name");
            pqString_setField(f->symbology.name, name);
            pqString_setField(f->symbology.description, getText(c, node, p, "description", "", FEATURE_DESCRIPTION_SIZE - 1, false));
            f->flags = readFlags(c, node, p) | FEATURE_FLAG_GROUP;
        } else if (node.contains("separator")) {
            hostJson_allowKeys(c, node, p, {"separator"});
            // Only the JSON literal true is accepted; false, 1 and "true" are all refused.
            if (node["separator"] != true) c.fail(hostJson_at(p, "separator"), "expected true");
            f->symbology.featureType = FEATURE_TYPE_SEPARATOR;
        } else {
            readFeature(c, node, p, f.get());
        }
        PQLIB_SYMBOLOGYFEATURE* linked = f.get();
        // The first node goes at the end of parent's children. Each later node goes after the
        // previous sibling, so each paste starts from the node just read instead of walking the
        // list.
        int linkedStatus = previous
                               ? feature_pasteChainByFeature(root, linked, previous, FEATURE_PASTE_AFTER_SIBLING, false)
                               : feature_pasteChainByFeature(root, linked, parent, FEATURE_PASTE_INTO_END, false);
        if (linkedStatus != PQLIB_SUCCESS) c.fail(p, "the feature cannot be linked into the table");
        // Once pasted, the node belongs to the tree that root frees, so the unique_ptr must not
        // free it as well.
        f.release();
        previous = linked;
        // Children are read after their group is linked, so linked can serve as their parent, with
        // one more level counted against the nesting limit.
        if (group && node.contains("features")) readNodes(c, node["features"], hostJson_at(p, "features"), root, linked, groups + 1);
    }
}

bool validTableName(const std::string& name) {
    // The name becomes the file's base name, so ".", "..", control characters, DEL and either
    // slash are refused.
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\') return false;
    return true;
}

// ---- Writing ---------------------------------------------------------------------------------

template <size_t N>
std::string text(const char (&field)[N]) {
    // strnlen stops at N, so a field that fills the array without a terminator is still read
    // within its bounds.
    return std::string(field, strnlen(field, N));
}
std::string text(const PQLIB_TEXTBASE& field) { return field.str(); }

json flagsOf(uint32_t flags) {
    json out = json::array();
    for (const FlagName& f : kFlagNames)
        if (flags & f.bit) out.push_back(f.name);
    // Bits without names, and group and flagged, are left out of the names list. Any remaining
    // unnamed bits go last as a single number, which readFlags accepts.
    uint32_t rest = flags & ~namedBits();
    if (rest) out.push_back(rest);
    return out;
}

json nodesOf(const PQLIB_SYMBOLOGYFEATURE* first) {
    json out = json::array();
    for (const PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) {
        const PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
        json node = json::object();
        bool group = f->flags & FEATURE_FLAG_GROUP;
        // A non-group node whose feature type is the separator type is written as {"separator":
        // true} and nothing else.
        if (!group && s.featureType == FEATURE_TYPE_SEPARATOR) {
            node["separator"] = true;
            out.push_back(std::move(node));
            continue;
        }
        node[group ? "group" : "feature"] = text(s.name);
        if (s.description[0]) node["description"] = text(s.description);
        // Group is shown by the node kind, and flagged features are refused on reading, so neither
        // bit is written as a flag.
        json flags = flagsOf(f->flags & ~(FEATURE_FLAG_GROUP | FEATURE_FLAG_FLAGGED));
        if (!flags.empty()) node["flags"] = std::move(flags);
        if (group) {
            node["features"] = nodesOf(f->firstChild);
        } else {
            const char* typeName = feature_getFeatureTypeName(s.featureType);
            // An empty type name is written as the sample element type number, which readFeature
            // maps back to the feature type through that same number.
            if (*typeName) node["type"] = typeName;
            else node["type"] = s.sample.elementType;
            json keyins = json::array();
            // The keyin is always written as an array, one entry per keyin, even when there are
            // none.
            for (const std::string& k : featureKeyin_split(s.keyin)) keyins.push_back(k);
            node["keyin"] = std::move(keyins);
        }
        out.push_back(std::move(node));
    }
    return out;
}

// ---- Files -----------------------------------------------------------------------------------

struct TableHolder {
    FEATURETABLE_INFO info{};
    // Frees the tree still held. A function that hands the table on must first set features to
    // null.
    ~TableHolder() {
        if (info.features) featureTable_destroyList(&info.features);
    }
};

std::string oneLine(std::string s) {
    for (char& ch : s)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

void count(const PQLIB_SYMBOLOGYFEATURE* f, int& groups, int& separators, int& features, int& hidden) {
    for (; f; f = f->next) {
        if (f->flags & FEATURE_FLAG_GROUP) ++groups;
        else if (f->symbology.featureType == FEATURE_TYPE_SEPARATOR) ++separators;
        else ++features;
        // Hidden nodes are also counted in their kind, so Hidden overlaps Groups, Separators and
        // Features.
        if (f->flags & FEATURE_FLAG_HIDDEN_ANY) ++hidden;
        // Recurses into every node's children; for a node with no children, firstChild is expected
        // to be null.
        count(f->firstChild, groups, separators, features, hidden);
    }
}

}  // namespace

int fileTableJson_read(const json& doc, const std::string& sourceName, FEATURETABLE_INFO* info, std::string* companyOut,
                       std::string* error) {
    if (!info) return PQLIB_ERROR;
    Ctx c{sourceName};
    // The table is built in a local, and *info is written only on success, so a failed read leaves
    // the caller's record untouched.
    FEATURETABLE_INFO t{};
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    try {
        hostJson_allowKeys(c, doc, "", {"name", "description", "created", "modified", "company", "version", "tricad", "features"});
        std::string name = getText(c, doc, "", "name", "", sizeof t.tableName - 1, true);
        if (!validTableName(name))
            c.fail("name", "'" + name + "' cannot name a table (it names the table's file: no slashes or control characters)");
        pqString_setField(t.tableName, name);
        pqString_setField(t.description, getText(c, doc, "", "description", "", sizeof t.description - 1, false));
        pqString_setField(t.created, getText(c, doc, "", "created", "", sizeof t.created - 1, false));
        pqString_setField(t.modified, getText(c, doc, "", "modified", "", sizeof t.modified - 1, false));
        std::string company = getText(c, doc, "", "company", "", FDICT_HEADER_LINE_MAX, false);
        std::string version = getText(c, doc, "", "version", "1.0", sizeof t.dictVersion - 1, false);
        std::string rebuilt;
        // The version must split into major and minor numbers and rebuild to exactly the same
        // text, so the stored text and the numbers agree. "1.0" passes.
        if (fDict_splitDictVersion(version, &t.dictMajor, &t.dictMinor) != PQLIB_SUCCESS ||
            fDict_buildDictVersion(rebuilt, t.dictMajor, t.dictMinor) != PQLIB_SUCCESS || rebuilt != version)
            c.fail("version", "expected a dictionary version such as \"1.0\", not '" + version + "'");
        pqString_setField(t.dictVersion, version);
        bool tricad = false;
        if (auto it = doc.find("tricad"); it != doc.end()) {
            if (!it->is_boolean()) c.fail("tricad", "expected true or false");
            tricad = it->get<bool>();
        }
        t.tricad = tricad ? 1 : 0;
        pqString_setField(t.tricadText, tricad ? "TRICAD=True" : "TRICAD=False");
        auto features = doc.find("features");
        if (features == doc.end()) c.fail("features", "missing");

        root = featureTable_createList(t.tableName);
        if (!root) c.fail("", "out of memory");
        // root serves both as the list head and as the parent of the top-level nodes.
        readNodes(c, *features, "features", root, root, 0);
        featureTable_addListIds(root);
        uint32_t size = featureTable_getListSize(root);
        // A list size of FEATURE_ID_NONE is stored as zero records.
        t.recordCount = size == FEATURE_ID_NONE ? 0 : size;
        t.features = root;
        *info = t;
        if (companyOut) *companyOut = company;
        return PQLIB_SUCCESS;
    } catch (const HostJsonError& e) {
        // Both handlers free the partial tree, and the caller receives only the error text.
        if (root) featureTable_destroyList(&root);
        if (error) *error = e.text;
    } catch (const std::exception& e) {
        if (root) featureTable_destroyList(&root);
        if (error) *error = sourceName + ": " + e.what();
    }
    return PQLIB_ERROR;
}

int fileTableJson_readText(const std::string& text, const std::string& sourceName, FEATURETABLE_INFO* info,
                           std::string* companyOut, std::string* error) {
    json doc;
    // A table is a handful of levels deep; a document nested deeper than any table needs is
    // refused while it is parsed, before its nesting costs memory or stack.  A field given twice
    // is refused too (the parser would keep the last in silence).
    try {
        std::string why;
        // Depth is checked during parsing, so deep nesting is refused before its nodes are built.
        // The parser also refuses a key given twice, which would otherwise keep the last value
        // without notice.
        HostJsonParse parsed = hostJson_parse(text, &doc, FILETABLEJSON_DEPTH_MAX, &why);
        if (parsed == HostJsonParse::TooDeep) {
            if (error)
                *error = sourceName + ": nested more than " + std::to_string(FILETABLEJSON_DEPTH_MAX) +
                         " JSON levels deep (groups may nest at most " + std::to_string(FILETABLEJSON_GROUPS_MAX) +
                         " deep)";
            return PQLIB_ERROR;
        }
        if (parsed != HostJsonParse::Ok) {
            if (error) *error = sourceName + ": " + why;
            return PQLIB_ERROR;
        }
    } catch (const json::exception& e) {
        if (error) *error = sourceName + ": not valid JSON: " + e.what();
        return PQLIB_ERROR;
    }
    return fileTableJson_read(doc, sourceName, info, companyOut, error);
}

int fileTableJson_readFile(const std::string& path, FEATURETABLE_INFO* info, std::string* companyOut,
                           std::string* error) {
    // Regular files only, with the reason ("is not a regular file", "is a folder, not a file").
    std::string text;
    // The reason for failure is written by hostFile_read into error.
    if (hostFile_read(path, &text, error) != HOST_SUCCESS) return PQLIB_ERROR;
    return fileTableJson_readText(text, "'" + path + "'", info, companyOut, error);
}

int fileTableJson_write(const FEATURETABLE_INFO* info, const std::string& company, json& out, std::string* error) {
    if (!info || !info->features) {
        if (error) *error = "there is no table to write";
        return PQLIB_ERROR;
    }
    std::string version;
    // The version text is rebuilt from the numbers rather than copied from dictVersion.
    fDict_buildDictVersion(version, info->dictMajor, info->dictMinor);
    out = json::object();
    out["name"] = text(info->tableName);
    out["description"] = text(info->description);
    out["created"] = text(info->created);
    out["modified"] = text(info->modified);
    out["company"] = company;
    out["version"] = version;
    // tricad is true only when the normalised text is exactly "TRICAD=True".
    out["tricad"] = fDict_normaliseTricad(info->tricadText) == "TRICAD=True";
    // The list root is not written: its first child becomes the first top-level node.
    out["features"] = nodesOf(info->features->firstChild);
    return PQLIB_SUCCESS;
}

int fileTableJson_loadDictionary(const std::string& path, FEATURETABLE_INFO* info, std::string* companyOut,
                                 std::string* error) {
    if (!info) return PQLIB_ERROR;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        // hostFile_read words why (missing, a folder, a device or a pipe) without reading it.
        std::string why;
        // hostFile_read is called only to word the reason. If it succeeds anyway, a general
        // message is used.
        if (hostFile_read(path, nullptr, &why) == HOST_SUCCESS) why = "cannot read '" + path + "'";
        if (error) *error = why;
        return PQLIB_ERROR;
    }
    TableHolder t;
    std::string company;
    if (fDict_getSingleFileInfo(path, &t.info, &company) != PQLIB_SUCCESS) {
        if (error) *error = "'" + path + "' is not a dictionary file that can be read";
        return PQLIB_ERROR;
    }
    std::string stem = fs::path(path).stem().string();
    // The table name comes from the file's base name, so "roads.dict" gives "roads".
    pqString_setField(t.info.tableName, stem);
    t.info.features = featureTable_createList(t.info.tableName);
    if (!t.info.features) {
        if (error) *error = "out of memory";
        return PQLIB_ERROR;
    }
    // The loader shows its refusals to the user; they are taken from the boxes shown.
    size_t shown = hostUi_history().size();
    if (fDict_loadDictionary(t.info.features, 0, path) != PQLIB_SUCCESS) {
        std::string why;
        const auto& boxes = hostUi_history();
        for (size_t i = shown; i < boxes.size(); ++i) why += (why.empty() ? "" : " ") + oneLine(boxes[i].text);
        if (error) *error = "'" + path + "' cannot be loaded" + (why.empty() ? std::string() : ": " + why);
        return PQLIB_ERROR;
    }
    featureTable_addListIds(t.info.features);
    *info = t.info;
    // Ownership of the tree moves to *info. Nulling the pointer keeps the holder from freeing it.
    t.info.features = nullptr;
    if (companyOut) *companyOut = company;
    return PQLIB_SUCCESS;
}

int fileTableJson_build(const std::string& jsonPath, const std::string& outPath, bool replace, std::string* error) {
    TableHolder t;
    std::string company;
    if (fileTableJson_readFile(jsonPath, &t.info, &company, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::string stem = fs::path(outPath).stem().string();
    // The comparison is case-sensitive: a file "Roads.dict" for a table named "roads" is refused.
    if (stem != t.info.tableName) {
        if (error)
            *error = "'" + outPath + "' would hold a table named '" + stem + "', but the description names it '" +
                     t.info.tableName + "'; nothing was written";
        return PQLIB_ERROR;
    }
    std::error_code ec;
    // The checks run after the JSON is read and before anything is written, so a refusal leaves
    // outPath unchanged.
    if (fs::is_directory(outPath, ec)) {
        if (error) *error = "'" + outPath + "' is a folder; nothing was written";
        return PQLIB_ERROR;
    }
    if (!replace && fs::exists(outPath, ec)) {
        if (error) *error = "'" + outPath + "' already exists; nothing was written";
        return PQLIB_ERROR;
    }
    if (fDict_saveDictionary(&t.info, outPath, company, FDICT_FORMAT_VERSION) != PQLIB_SUCCESS) {
        if (error) *error = "cannot write '" + outPath + "'";
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int fileTableJson_dump(const std::string& dictPath, std::string& out, std::string* error) {
    TableHolder t;
    std::string company;
    if (fileTableJson_loadDictionary(dictPath, &t.info, &company, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    return fileTableJson_dumpTable(&t.info, company, "'" + dictPath + "'", out, error);
}

int fileTableJson_dumpTable(const FEATURETABLE_INFO* info, const std::string& company, const std::string& where,
                            std::string& out, std::string* error) {
    json doc;
    if (fileTableJson_write(info, company, doc, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    try {
        // Dumping throws on text that is not valid UTF-8, and this is reported as such.
        out = doc.dump(2) + "\n";
    } catch (const json::exception&) {
        if (error) *error = where + " holds text that is not UTF-8, which JSON cannot carry";
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int fileTableJson_info(const std::string& dictPath, std::string& out, std::string* error) {
    TableHolder t;
    std::string company;
    if (fileTableJson_loadDictionary(dictPath, &t.info, &company, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    int groups = 0, separators = 0, features = 0, hidden = 0;
    // Counting starts below the root, so the root itself is not counted.
    count(t.info.features->firstChild, groups, separators, features, hidden);
    const FEATURETABLE_INFO& i = t.info;
    std::ostringstream s;
    s << "Table: " << text(i.tableName) << "\n"
      << "Description: " << text(i.description) << "\n"
      << "Created: " << text(i.created) << "\n"
      << "Modified: " << text(i.modified) << "\n"
      << "Company: " << company << "\n"
      << "Dictionary version: " << text(i.dictVersion) << "\n"
      << "TRICAD: " << text(i.tricadText) << "\n"
      << "Code page: " << text(i.codepage) << "\n"
      << "Decimal separator: " << text(i.decimal) << "\n"
      << "Records: " << i.recordCount << "\n"
      << "Groups: " << groups << "\n"
      << "Separators: " << separators << "\n"
      << "Features: " << features << "\n"
      << "Hidden: " << hidden << "\n";
    out = s.str();
    return PQLIB_SUCCESS;
}

FILECSV_EXPORTSETTINGS fileTableJson_defaultExportSettings() {
    static const int32_t fields[] = {
        FILECSV_FIELD_HIERARCHY, FILECSV_FIELD_NAME,      FILECSV_FIELD_DESCRIPTION, FILECSV_FIELD_FEATURETYPE,
        FILECSV_FIELD_ELEMENTTYPE, FILECSV_FIELD_LEVEL,   FILECSV_FIELD_COLOUR,      FILECSV_FIELD_WEIGHT,
        FILECSV_FIELD_LINESTYLE, FILECSV_FIELD_FLAGS,     FILECSV_FIELD_KEYIN,
    };
    FILECSV_EXPORTSETTINGS s;
    s.separator = FILECSV_SEP_COMMA;
    s.header = true;
    // Eleven columns in the listed order, with a header line and comma separators.
    for (int32_t f : fields) s.fieldTypes[s.numColumns++] = f;
    return s;
}

int fileTableJson_loadExportSettings(const std::string& path, FILECSV_EXPORTSETTINGS& settings, std::string* error) {
    FILECSV_SETTINGS file;
    if (fileCSV_loadSettingsFile(file, path, error) != PQLIB_SUCCESS) {
        if (error && error->empty()) *error = "cannot read the settings file '" + path + "'";
        return PQLIB_ERROR;
    }
    if (file.numColumns == 0) {
        if (error) *error = path + ": the settings assign no columns";
        return PQLIB_ERROR;
    }
    FILECSV_EXPORTSETTINGS s;
    s.separator = file.separator;
    // The header is always on. Only the separator, the columns and their widths are taken from the
    // file.
    s.header = true;
    s.numColumns = file.numColumns;
    for (int i = 0; i < file.numColumns; ++i) {
        s.fieldTypes[i] = file.fieldTypes[i];
        s.columnWidths[i] = file.columnWidths[i];
    }
    settings = s;
    return PQLIB_SUCCESS;
}

int fileTableJson_exportCsv(const std::string& dictPath, const std::string& csvPath,
                            const FILECSV_EXPORTSETTINGS& settings, std::string* error, bool replace) {
    std::error_code ec;
    if (fs::is_directory(csvPath, ec)) {
        if (error) *error = "'" + csvPath + "' is a folder; nothing was written";
        return PQLIB_ERROR;
    }
    if (!replace && fs::exists(csvPath, ec)) {
        if (error) *error = "'" + csvPath + "' already exists; nothing was written";
        return PQLIB_ERROR;
    }
    // fs::equivalent needs both paths to exist, so it is asked only when the CSV file already
    // exists. This keeps the export from overwriting its own source.
    if (fs::exists(csvPath, ec) && fs::equivalent(dictPath, csvPath, ec)) {
        if (error) *error = "'" + csvPath + "' is the table itself; nothing was written";
        return PQLIB_ERROR;
    }
    TableHolder t;
    if (fileTableJson_loadDictionary(dictPath, &t.info, nullptr, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::string text, why;
    FILECSV_EXPORTRESULT result;
    if (fileCSVExport_exportText(text, t.info.features, true, settings, nullptr, &result, &why) != PQLIB_SUCCESS) {
        if (error) *error = "cannot export '" + dictPath + "': " + why;
        return PQLIB_ERROR;
    }
    // The table is loaded and exported before hostFile_replace writes the file, so a load or
    // export failure leaves the CSV file unchanged.
    return hostFile_replace(csvPath, text, error) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

FILECSV_SETTINGS fileTableJson_defaultImportSettings() {
    FILECSV_SETTINGS s;
    s.separator = FILECSV_SEP_COMMA;
    // Skips one line, the header, and assigns no columns here, so fileTableJson_importCsv takes
    // the columns from that header.
    s.skipLines = 1;
    return s;
}

int fileTableJson_importCsv(const std::string& csvPath, const std::string& outPath, const FILECSV_SETTINGS& given,
                            bool replace, const std::string& userName, FILECSV_IMPORTRESULT* resultOut,
                            std::string* error) {
    std::error_code ec;
    std::string stem = fs::path(outPath).stem().string();
    // The output's base name becomes the table name, so it must be a valid name and shorter than
    // the tableName field.
    if (!validTableName(stem) || stem.size() >= sizeof(FEATURETABLE_INFO::tableName)) {
        if (error) *error = "'" + outPath + "' cannot name a table (its base name is the table's name); nothing was written";
        return PQLIB_ERROR;
    }
    if (fs::is_directory(outPath, ec)) {
        if (error) *error = "'" + outPath + "' is a folder; nothing was written";
        return PQLIB_ERROR;
    }
    if (!replace && fs::exists(outPath, ec)) {
        if (error) *error = "'" + outPath + "' already exists; nothing was written";
        return PQLIB_ERROR;
    }
    if (fs::exists(outPath, ec) && fs::exists(csvPath, ec) && fs::equivalent(outPath, csvPath, ec)) {
        if (error) *error = "'" + outPath + "' is the CSV file itself; nothing was written";
        return PQLIB_ERROR;
    }
    FILECSV_SETTINGS settings = given;
    std::string why;
    // With no columns given, the preview fills settings from the header line. Its reason, or
    // failing that the message boxes it showed, becomes the error.
    if (settings.numColumns == 0) {
        // The columns come from the header line, as the preview of the import sets them up.
        FILECSV_PREVIEW preview;
        size_t shown = hostUi_history().size();
        if (fileCSV_importPreview(csvPath, settings, preview, &why) != PQLIB_SUCCESS) {
            if (why.empty())
                for (size_t i = shown; i < hostUi_history().size(); ++i)
                    why += (why.empty() ? "" : " ") + oneLine(hostUi_history()[i].text);
            if (error) *error = "cannot import '" + csvPath + "'" + (why.empty() ? std::string() : ": " + why);
            return PQLIB_ERROR;
        }
    }
    TableHolder t;
    pqString_setField(t.info.tableName, stem);
    t.info.features = featureTable_createList(t.info.tableName);
    if (!t.info.features) {
        if (error) *error = "out of memory";
        return PQLIB_ERROR;
    }
    FILECSV_IMPORTRESULT result;
    size_t shown = hostUi_history().size();
    if (fileCSV_importCSV(t.info.features, csvPath, settings, result, &why) != PQLIB_SUCCESS) {
        if (why.empty())
            for (size_t i = shown; i < hostUi_history().size(); ++i)
                why += (why.empty() ? "" : " ") + oneLine(hostUi_history()[i].text);
        if (error) *error = "cannot import '" + csvPath + "'" + (why.empty() ? std::string() : ": " + why);
        return PQLIB_ERROR;
    }
    // The result counts are handed back even when no feature was read, so the caller can report
    // what was skipped.
    if (resultOut) *resultOut = result;
    if (result.featuresImported == 0) {
        if (error) *error = "no feature of '" + csvPath + "' could be read; nothing was written";
        return PQLIB_ERROR;
    }
    featureTable_addListIds(t.info.features);
    // Created and modified both get "<time> by <user>.". The version is 1.0, TRICAD is off, and
    // the company is left empty when saving.
    std::string now = pqStringDynamic_format("%s by %s.", comLog_timeText().c_str(), userName.c_str());
    pqString_setField(t.info.created, now);
    pqString_setField(t.info.modified, now);
    pqString_setField(t.info.dictVersion, "1.0");
    t.info.dictMajor = 1;
    t.info.dictMinor = 0;
    pqString_setField(t.info.tricadText, "TRICAD=False");
    if (fDict_saveDictionary(&t.info, outPath, "", FDICT_FORMAT_VERSION) != PQLIB_SUCCESS) {
        if (error) *error = "cannot write '" + outPath + "'";
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}
