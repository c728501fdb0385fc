/*
 * Attaches a feature's missing tags to an element and adds the attribute linkage the feature
 * defines. The tag routine compares the quoted tag-set and tag lists of the element's captured
 * record with the feature's lists. It attaches each missing tag it finds in the design file's
 * tag-set definitions. What is left over (missing sets, unknown or patterned tags, failed
 * attaches, a tag-set count that is off) goes into one warning. The linkage routine edits the
 * element's linkage list in memory only; the caller writes the element.
 */
#include "app/conform/comSymbWriteTags.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/conform/comSymbMatchTags.h"
#include "app/conform/pqSymbWriteSupport.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostTag.h"
#include "host/hostText.h"
#include "pqlib/pqMathCompare.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// Words for the count operator in the warning. Any operator not listed, equality included, reads
// "exactly".
const char* operatorText(int op) {
    switch (op) {
    case PQMATH_OP_NOTEQUAL: return "not";
    case PQMATH_OP_LESS: return "less than";
    case PQMATH_OP_LESSEQUAL: return "at most";
    case PQMATH_OP_GREATER: return "more than";
    case PQMATH_OP_GREATEREQUAL: return "at least";
    default: return "exactly";
    }
}

// A value holding any of these characters is treated as a pattern, and such a tag is reported
// rather than written.
bool hasPattern(const std::string& s) { return s.find_first_of("*?[|") != std::string::npos; }

// Membership is case-insensitive, as the names from the two lists may differ in case.
bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& x) { return hostText_equalNoCase(x, s); });
}

// Joins with ", " and adds no separator before the first entry or after the last.
std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ", ") + s;
    return out;
}

}  // namespace

int comSymbWrite_applyTagsToHeader(HostModelRef* model, uint64_t elementId, const PQLIB_SYMBOLOGYDIALOG& f,
                                   const PQLIB_SYMBOLOGY& e, PQSYMB_WRITEOPTIONS* o) {
    if (!model || !o) return HOST_ERROR;
    HostDgnFile* file = hostModel_file(model);
    HostModelRef* owner = nullptr;
    uint32_t pos = 0;
    // The element is found by its id in the model's file. Tags are attached through the model and
    // position that the lookup returns, which need not be the model passed in.
    if (hostElmdscr_findById(file, elementId, &owner, &pos) != HOST_SUCCESS) return HOST_ERROR;
    std::vector<std::string> haveSets = comSymbMatchTags_splitQuotedList(e.tagSetNames);
    std::vector<std::string> haveTags = comSymbMatchTags_splitQuotedList(e.tagNames);
    std::vector<std::string> wantSets = comSymbMatchTags_splitQuotedList(f.sample.tagSetNames);
    std::vector<std::string> wantTags = comSymbMatchTags_splitQuotedList(f.sample.tagNames);
    std::vector<std::string> wantValues = comSymbMatchTags_splitQuotedList(f.sample.tagValues);
    std::vector<std::string> missingSets, missingTags, notWritten;
    // Tags are paired with values by index. A tag with no value at its index gets an empty value,
    // and so the tag definition's default.
    for (size_t i = 0; i < wantTags.size(); ++i) {
        if (contains(haveTags, wantTags[i])) continue;
        // "Set.Tag" is split at the first dot. A name without a dot looks up a set with an empty
        // name.
        size_t dot = wantTags[i].find('.');
        std::string set = dot == std::string::npos ? "" : wantTags[i].substr(0, dot);
        std::string tag = dot == std::string::npos ? wantTags[i] : wantTags[i].substr(dot + 1);
        std::string value = i < wantValues.size() ? wantValues[i] : "";
        HostTagSet def;
        auto it = def.tags.end();
        // When the set is not found, it stays at the end, so the tag is reported as missing.
        if (hostTag_setByName(file, set, def) == HOST_SUCCESS)
            it = std::find_if(def.tags.begin(), def.tags.end(),
                              [&](const HostTagDef& t) { return hostText_equalNoCase(t.name, tag); });
        if (it == def.tags.end() || hasPattern(value)) {
            missingTags.push_back(wantTags[i]);
            continue;
        }
        HostTagValue v;
        v.setName = def.name;
        v.tagName = it->name;
        v.type = it->type;
        // Text tags take the text as it is. Other tag types take the number read from the start of
        // the value or of the default.
        if (it->type == HOST_TAG_TEXT) v.text = value.empty() ? it->defaultValue : value;
        else
            hostNumber_readPrefix(value.empty() ? it->defaultValue : value, &v.number);
        std::string err;
        uint32_t tagPos = 0;
        if (hostTag_attach(owner, pos, v, &tagPos, &err) != HOST_SUCCESS) {
            missingTags.push_back(wantTags[i]);
            notWritten.push_back(wantTags[i] + ": " + err);
        } else if (!contains(haveSets, def.name)) {
            haveSets.push_back(def.name);
        }
    }
    for (const std::string& s : wantSets)
        if (!contains(haveSets, s)) missingSets.push_back(s);
    // The count is compared only when the feature asks for it. It uses the number of sets after
    // the attachments above.
    bool countOff = f.match.matchTagSetCount &&
                    !pqMath_matchIntByOperator(static_cast<long long>(haveSets.size()),
                                               static_cast<long long>(wantSets.size()), f.tagSetCountOperator);
    // Success only when nothing is left to report; tags attached above stay attached either way.
    if (missingSets.empty() && missingTags.empty() && !countOff) return HOST_SUCCESS;
    std::string text = pqStringDynamic_format("Cannot conform tags to match symbology of feature:\n '%s'.\n\n", f.name.c_str());
    if (countOff)
        text += pqStringDynamic_format("This feature requires: %s %.0lf tag set(s).\nThere are %.0lf tag set(s) currently "
                                   "attached to this element.\n\n",
                                   operatorText(f.tagSetCountOperator), static_cast<double>(wantSets.size()),
                                   static_cast<double>(haveSets.size()));
    if (!missingSets.empty())
        text += pqStringDynamic_format("This feature is missing the following required tag sets:\n'%s'.\n\n",
                                   joined(missingSets).c_str());
    if (!missingTags.empty())
        text += pqStringDynamic_format("This feature is missing the following required tags:\n'%s'.\n\n",
                                   joined(missingTags).c_str());
    // Tags the feature could have had but that the design file did not take.
    if (!notWritten.empty()) {
        text += "These tags could not be written:";
        for (const std::string& n : notWritten) text += "\n" + n;
        text += "\n\n";
    }
    text += "Missing or extra tag sets need to be added or removed manually, as required.";
    // The warning goes through the write options, which decide whether it is shown.
    pqSymbWriteSupport_message(o, "conform.tags", ErrorMsgBox::Warning, text);
    return HOST_ERROR;
}

int comSymb_writeApplyAttribsToHeader(HostElmInfo& element, const PQLIB_SYMBOLOGYDIALOG& f, PQSYMB_WRITEOPTIONS* o) {
    uint32_t id = f.sample.attributeId;
    // User data beyond PQSYMB_USERDATA_SIZE bytes is not copied.
    size_t size = std::min<size_t>(f.sample.userDataSize, PQSYMB_USERDATA_SIZE);
    if (size == 0) {
        pqSymbWriteSupport_message(o, "conform.attributeNoData", ErrorMsgBox::Error,
                            "ERROR: Can't add element linkage, no user data defined.\n\nKestraline can not fix this "
                            "element, you will need to use the original tool to place it again.");
        return HOST_ERROR;
    }
    // Id 0 and ids that do not fit in 16 bits are refused, since the linkage id is stored as a
    // uint16_t below.
    if (id == 0 || id > 0xFFFF) {
        pqSymbWriteSupport_message(o, "conform.attributeUndefined", ErrorMsgBox::Error,
                            "ERROR: Can't add element linkage, this feature does not have the linkage fully defined.\n\n"
                            "Kestraline can not fix this element, you will need to use the original tool to place it "
                            "again.");
        return HOST_ERROR;
    }
    std::vector<uint8_t> payload(f.sample.userData, f.sample.userData + size);
    // Any existing linkage whose 16-bit value at byte offset 2 equals the id is removed first, so
    // the id appears once. Records shorter than 4 bytes are kept.
    std::erase_if(element.linkages, [&](const std::vector<uint8_t>& l) {
        return l.size() >= 4 && hostElm_get16(l.data(), 2) == id;
    });
    // The new linkage goes to the front of the element's linkage list.
    element.linkages.insert(element.linkages.begin(), hostElm_makeLinkage(static_cast<uint16_t>(id), payload, true));
    return HOST_SUCCESS;
}
