/*
 * Stores tag-set definitions in the design file's tag_sets table, keeping each set's tags as one
 * JSON array, and manages tag elements that point at another element by its element id. Defining a
 * set checks its tags and then adds a named row; reading a set back parses that JSON again.
 * Attaching a tag looks up the set and the tag and requires the value type to match. It then
 * builds a tag element from the target's own bytes and appends it to the model. Listing scans the
 * elements table for live tag elements of one target in this model, and changing or removing a tag
 * first checks that the position really holds a tag element.
 */
#include "host/hostTag.h"

#include <nlohmann/json.hpp>

#include "host/hostDgnInternal.h"
#include "host/hostElmdscr.h"
#include "host/hostError.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"

using nlohmann::json;

namespace {

// Each definition becomes an object with the keys name, type, default, prompt and displayed.
// tagsFromJson reads the same keys back, so the two must change together.
json tagsToJson(const std::vector<HostTagDef>& tags) {
    json a = json::array();
    for (auto& t : tags)
        a.push_back({{"name", t.name}, {"type", t.type}, {"default", t.defaultValue}, {"prompt", t.prompt}, {"displayed", t.displayed}});
    return a;
}

std::vector<HostTagDef> tagsFromJson(const std::string& text) {
    std::vector<HostTagDef> out;
    // Parsing without exceptions gives a discarded value on bad text, and that value is not an
    // array. A damaged definition therefore gives an empty tag list rather than an error.
    json a = json::parse(text, nullptr, false);
    if (!a.is_array()) return out;
    for (auto& t : a) {
        // Entries that are not objects are skipped. A missing key takes the same default as
        // HostTagDef: text type, displayed.
        if (!t.is_object()) continue;
        HostTagDef d;
        d.name = t.value("name", "");
        d.type = t.value("type", static_cast<uint16_t>(HOST_TAG_TEXT));
        d.defaultValue = t.value("default", "");
        d.prompt = t.value("prompt", "");
        d.displayed = t.value("displayed", true);
        out.push_back(d);
    }
    return out;
}

// Set names are looked up case-blind (COLLATE NOCASE), while tag names inside a set are compared
// exactly elsewhere in this file. Listing returns the sets in id order.
const HostDgnNamedTable TAG_SETS = {"tag set", "INSERT INTO tag_sets(name, tags) VALUES (?, ?)",
                                   "SELECT id, name, tags FROM tag_sets WHERE name = ? COLLATE NOCASE",
                                   "SELECT id, name, tags FROM tag_sets ORDER BY id"};

}  // namespace

// Every tag is checked before anything is written, so a refused set leaves the file untouched. On
// success set.id receives the row id from hostDgnDb_addNamed.
int hostTag_defineSet(HostDgnFile* file, HostTagSet& set, std::string* err) {
    if (set.name.empty()) {
        hostError_set(err, "a tag set needs a name");
        return HOST_ERROR;
    }
    for (size_t i = 0; i < set.tags.size(); ++i) {
        auto& t = set.tags[i];
        if (t.name.empty()) {
            // Tags are numbered from 1 in the message, so the third tag without a name is reported
            // as 'tag 3'.
            hostError_set(err, "tag set '" + set.name + "': tag " + std::to_string(i + 1) + " needs a name");
            return HOST_ERROR;
        }
        // Any type outside HOST_TAG_TEXT..HOST_TAG_DOUBLE is refused, so tag elements built later
        // only carry a type their set allows.
        if (t.type < HOST_TAG_TEXT || t.type > HOST_TAG_DOUBLE) {
            hostError_set(err, "tag set '" + set.name + "', tag '" + t.name + "': type " + std::to_string(t.type) + " is not 1 to 4");
            return HOST_ERROR;
        }
        // Each tag is compared with the ones before it, so a duplicate is reported at its second
        // occurrence. The comparison is case-sensitive, which lets 'Size' and 'size' both appear.
        for (size_t k = 0; k < i; ++k)
            if (set.tags[k].name == t.name) {
                hostError_set(err, "tag set '" + set.name + "' defines tag '" + t.name + "' twice");
                return HOST_ERROR;
            }
    }
    return hostDgnDb_addNamed(file, TAG_SETS, set.name, tagsToJson(set.tags).dump(), &set.id, err);
}

// out is filled only on success. Its tag list comes from the stored JSON, so a row with damaged
// JSON gives a set with no tags.
int hostTag_setByName(HostDgnFile* file, const std::string& name, HostTagSet& out) {
    HostDgnNamedRow row;
    if (hostDgnDb_namedByName(file, TAG_SETS, name, row) != HOST_SUCCESS) return HOST_ERROR;
    out.id = row.id;
    out.name = row.name;
    out.tags = tagsFromJson(row.definition);
    return HOST_SUCCESS;
}

std::vector<HostTagSet> hostTag_sets(HostDgnFile* file) {
    std::vector<HostTagSet> out;
    for (const HostDgnNamedRow& row : hostDgnDb_allNamed(file, TAG_SETS))
        out.push_back({row.id, row.name, tagsFromJson(row.definition)});
    return out;
}

// All three checks run before the model is touched: the set must exist, it must name the tag, and
// the value type must match. Only then is the target read, so a failing check appends nothing.
int hostTag_attach(HostModelRef* model, uint32_t targetPos, const HostTagValue& tag, uint32_t* tagPos, std::string* err) {
    HostTagSet set;
    if (hostTag_setByName(model->file, tag.setName, set) != HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(model) + ": tag set '" + tag.setName + "' is not defined");
        return HOST_ERROR;
    }
    const HostTagDef* def = nullptr;
    for (auto& t : set.tags)
        if (t.name == tag.tagName) def = &t;
    if (!def) {
        hostError_set(err, hostDgnDb_where(model) + ": tag set '" + set.name + "' has no tag '" + tag.tagName + "'");
        return HOST_ERROR;
    }
    if (def->type != tag.type) {
        hostError_set(err, hostDgnDb_where(model) + ": tag '" + set.name + "." + tag.tagName + "' holds type " + std::to_string(def->type) +
                        ", not type " + std::to_string(tag.type));
        return HOST_ERROR;
    }
    HostElmDescr target;
    if (hostElmdscr_read(model, targetPos, target, err) != HOST_SUCCESS) return HOST_ERROR;
    // The tag element takes the target's level and the target's element id. hostTag_list later
    // finds the tag by that id.
    const uint8_t* p = target.bytes.data();
    HostElmNode n;
    n.info.type = HOST_ELM_TAG;
    n.info.level = hostElm_get32(p, HOST_ELM_OFS_LEVEL);
    n.info.properties = model->info.is3d ? HOST_ELMPROP_3D : 0;
    // Visibility is stored twice: as the invisible property bit and as bit 0 of tagFlags.
    // hostTag_listAt reads the flag bit back as displayed.
    if (!tag.displayed) n.info.properties |= HOST_ELMPROP_INVISIBLE;
    n.info.tagTarget = hostElm_get64(p, HOST_ELM_OFS_ID);
    n.info.tagSet = set.name;
    n.info.tagName = tag.tagName;
    n.info.tagType = tag.type;
    n.info.tagText = tag.text;
    n.info.tagNumber = tag.number;
    n.info.tagFlags = tag.displayed ? 1 : 0;
    // Only graphic targets supply the three coordinates read from their bytes. For any other
    // target the tag keeps the default origin of HostElmInfo.
    if (hostElm_isGraphic(p))
        n.info.origin = {hostElm_getDouble(p, 56), hostElm_getDouble(p, 64), hostElm_getDouble(p, 72)};
    HostElmDescr d;
    if (hostElmdscr_build(n, d.bytes, err) != HOST_SUCCESS) return HOST_ERROR;
    // The tag's position is known only after the append has filled d.filePos. tagPos may be null.
    if (hostElmdscr_append(model, d, err) != HOST_SUCCESS) return HOST_ERROR;
    if (tagPos) *tagPos = d.filePos;
    return HOST_SUCCESS;
}

// Stamp 0 makes hostTag_listAt read the content stamp itself.
std::vector<HostTagValue> hostTag_list(HostModelRef* model, uint64_t targetElementId) {
    return hostTag_listAt(model, targetElementId, 0);
}

std::vector<HostTagValue> hostTag_listAt(HostModelRef* model, uint64_t targetElementId, uint64_t stamp) {
    std::vector<HostTagValue> out;
    // Most elements carry no tags; a scan asks for every one of them.  The ids are read from
    // the partial index alone (deleted tags and tags of other models included: a superset).
    if (!hostDgnDb_mayHaveId(model->file, model->file->tagTargetIds,
                             "SELECT DISTINCT target FROM elements WHERE target <> 0 ORDER BY target", targetElementId, stamp))
        return out;
    // "target <> 0" lets the planner use the partial index on target: with the target bound as a
    // parameter it cannot see that alone, and would walk every element of the model instead.
    sqlite3_stmt* st = hostDgnDb_statement(model->file,
                                           "SELECT key, data FROM elements WHERE target = ? AND target <> 0 AND deleted = 0 "
                                           "AND key >= ? AND key <= ? ORDER BY key");
    // When no statement can be prepared, the result is simply an empty list.
    if (!st) return out;
    sqlite3_bind_int64(st, 1, static_cast<int64_t>(targetElementId));
    // Keys built from this model's id with positions 0 and 0xFFFFFFFF bound the scan to this
    // model, and ORDER BY key returns the tags in file order.
    sqlite3_bind_int64(st, 2, hostElmDb_key(model->modelId, 0));
    sqlite3_bind_int64(st, 3, hostElmDb_key(model->modelId, 0xFFFFFFFFu));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const uint8_t* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 1));
        HostElmInfo e;
        // Rows that fail to decode, or decode to something other than a tag, are skipped without a
        // message.
        if (hostElm_decode(b, n, e, nullptr) != HOST_SUCCESS || e.type != HOST_ELM_TAG) continue;
        HostTagValue v;
        v.setName = e.tagSet;
        v.tagName = e.tagName;
        v.type = e.tagType;
        v.text = e.tagText;
        v.number = e.tagNumber;
        v.displayed = e.tagFlags & 1;
        // The file position is the key's low 32 bits, the part that the bounds above vary from 0
        // to 0xFFFFFFFF.
        v.filePos = static_cast<uint32_t>(sqlite3_column_int64(st, 0) & 0xFFFFFFFF);
        out.push_back(v);
    }
    // The reset leaves the statement from hostDgnDb_statement ready for its next use.
    sqlite3_reset(st);
    return out;
}

namespace {

// Reads the tag element at a position; HOST_ERROR naming the position when it is not a tag.
int readTag(HostModelRef* model, uint32_t tagPos, HostElmNode& node, std::string* err) {
    // Both setValue and remove pass their model straight through, so a null model is caught here
    // for both.
    if (!model) {
        hostError_set(err, "no model given");
        return HOST_ERROR;
    }
    HostElmDescr d;
    if (hostElmdscr_read(model, tagPos, d, err) != HOST_SUCCESS) return HOST_ERROR;
    if (hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, err) != HOST_SUCCESS) return HOST_ERROR;
    if (node.info.type != HOST_ELM_TAG) {
        hostError_set(err, hostDgnDb_where(model) + ": the element at file position " + std::to_string(tagPos) + " is not a tag");
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

}  // namespace

// The whole element is decoded, edited and rebuilt, so its position, set, name, target and flags
// come through unchanged and only the value fields are replaced.
int hostTag_setValue(HostModelRef* model, uint32_t tagPos, const HostTagValue& value, std::string* err) {
    HostElmNode node;
    if (readTag(model, tagPos, node, err) != HOST_SUCCESS) return HOST_ERROR;
    HostElmInfo& e = node.info;
    if (value.type != e.tagType) {
        hostError_set(err, hostDgnDb_where(model) + ": tag '" + e.tagSet + "." + e.tagName + "' holds type " + std::to_string(e.tagType) +
                        ", not type " + std::to_string(value.type));
        return HOST_ERROR;
    }
    // Only the field that matches the type is kept. A text tag gets number 0 and a numeric tag an
    // empty text, whatever else the caller's value held.
    e.tagText = value.type == HOST_TAG_TEXT ? value.text : std::string();
    e.tagNumber = value.type == HOST_TAG_TEXT ? 0 : value.number;
    HostElmDescr d;
    if (hostElmdscr_build(node, d.bytes, err) != HOST_SUCCESS) return HOST_ERROR;
    return hostElmdscr_rewrite(model, tagPos, d, err);
}

// Reading first refuses any position that holds no tag, so this cannot delete an ordinary element.
int hostTag_remove(HostModelRef* model, uint32_t tagPos, std::string* err) {
    HostElmNode node;
    if (readTag(model, tagPos, node, err) != HOST_SUCCESS) return HOST_ERROR;
    return hostElmdscr_delete(model, tagPos, err);
}

std::string hostTag_valueText(const HostTagValue& tag) {
    switch (tag.type) {
        case HOST_TAG_SHORT:
        case HOST_TAG_LONG:
            // Integer types print the number truncated toward zero: 3.9 shows as '3' and -2.7 as
            // '-2'.
            return std::to_string(static_cast<int>(tag.number));
        case HOST_TAG_DOUBLE:
            return hostNumber_fixed(tag.number, 5);
        default: return tag.text;
    }
}

const char* hostTag_typeName(uint16_t type) {
    switch (type) {
    case HOST_TAG_TEXT: return "text";
    case HOST_TAG_SHORT: return "short";
    case HOST_TAG_LONG: return "long";
    case HOST_TAG_DOUBLE: return "double";
    default: return "";
    }
}
