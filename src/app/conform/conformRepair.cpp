/*
 * Carries out the two optional repairs made after a conform change. fixTagValues reads the element
 * and walks its tags. For each tag named in the feature's quoted list, it writes the paired value
 * when that is a plain text or a single number different from the current one. takeDimLayout runs
 * before the change and keeps the text-layout settings of a dimension with flag bit 1 set.
 * restoreDimLayout runs after it, adds back any of those settings the dimension lost, and rewrites
 * the element once.
 */
#include "app/conform/conformRepair.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/conform/comSymbMatchTags.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostSymbStyle.h"
#include "host/hostTag.h"
#include "host/hostText.h"
#include "pqlib/pqStringMatch.h"

namespace {

// The settings that lay out a dimension's text.
bool isTextLayout(uint16_t id) {
    // Margins, justification and text frame are the settings kept. All other dimension settings
    // follow whatever the change applies.
    return id == HOST_DIMPROP_TEXTHORIZMARGIN || id == HOST_DIMPROP_TEXTVERTMARGIN || id == HOST_DIMPROP_JUSTIFICATION ||
           id == HOST_DIMPROP_TEXTFRAME;
}

// The one number a numeric tag value names (not a range or a list).
bool plainNumber(const std::string& text, double* value) {
    std::string t = hostText_trim(text);
    // The whole trimmed text must be read as a number: "12.5" passes, while "10-20" or "1,2" stop
    // early and fail. An empty text also fails.
    return hostNumber_readPrefix(t, value) == t.size() && !t.empty();
}

}  // namespace

int conformRepair_fixTagValues(HostModelRef* model, uint32_t filePos, const PQLIB_SYMBOLOGYDIALOG& f, std::string* err) {
    // Returns 0 without reading the element when there is no model or the feature does not match
    // on tag values.
    if (!model || !f.match.matchTagValues) return 0;
    HostElmDescr d;
    if (hostElmdscr_read(model, filePos, d, err) != HOST_SUCCESS) return -1;
    uint64_t id = hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID);
    std::vector<std::string> names = comSymbMatchTags_splitQuotedList(f.sample.tagNames);
    std::vector<std::string> values = comSymbMatchTags_splitQuotedList(f.sample.tagValues);
    // The feature's own wildcard kind decides what counts as a pattern; the simple kind is used
    // when none is set.
    int level = f.tagValueWildcard > 0 ? f.tagValueWildcard : PQSTRING_WILDCARD_Simple;
    int changed = 0;
    for (const HostTagValue& tag : hostTag_list(model, id)) {
        std::string full = tag.setName + "." + tag.tagName;
        // Names and values are paired by position, and surplus entries of the longer list are
        // ignored. A name matches either as set.tag or as the bare tag name, case ignored.
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
            if (!hostText_equalNoCase(names[i], full) && !hostText_equalNoCase(names[i], tag.tagName)) continue;
            HostTagValue wanted = tag;
            if (tag.type == HOST_TAG_TEXT) {
                // An empty value or a pattern names no single value, so the tag is left alone.
                // Each break ends the search for this tag at its first matching name.
                if (values[i].empty() || pqStringMatch_isRegEx(values[i], static_cast<PQSTRING_WILDCARD_Level>(level))) break;
                wanted.text = values[i];
            } else if (!plainNumber(values[i], &wanted.number)) {
                break;
            }
            // Values are compared as text, so an already-correct tag costs no write and is not
            // counted.
            if (hostTag_valueText(wanted) == hostTag_valueText(tag)) break;
            // A write failure returns -1 at once, even when earlier tags were already changed.
            if (hostTag_setValue(model, tag.filePos, wanted, err) != HOST_SUCCESS) return -1;
            ++changed;
            break;
        }
    }
    return changed;
}

CONFORM_DIMLAYOUT conformRepair_takeDimLayout(HostModelRef* model, uint32_t filePos) {
    CONFORM_DIMLAYOUT out;
    HostElmDescr d;
    HostElmInfo info;
    std::string err;
    // A read or decode failure, a non-dimension, or flag bit 1 clear all yield take false, and the
    // restore then does nothing.
    if (hostElmdscr_read(model, filePos, d, &err) != HOST_SUCCESS ||
        hostElm_decode(d.bytes.data(), hostElm_recordBytes(d.bytes.data(), d.bytes.size()), info, &err) != HOST_SUCCESS ||
        info.type != HOST_ELM_DIMENSION || !(info.dimFlags & 1))
        return out;
    for (const HostDimSetting& s : info.dimSettings)
        if (isTextLayout(s.id)) out.settings.push_back(s);
    out.take = !out.settings.empty();
    return out;
}

int conformRepair_restoreDimLayout(HostModelRef* model, uint32_t filePos, const CONFORM_DIMLAYOUT& layout, std::string* err) {
    if (!layout.take) return HOST_SUCCESS;
    HostElmDescr d;
    HostElmNode node;
    if (hostElmdscr_read(model, filePos, d, err) != HOST_SUCCESS ||
        hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, err) != HOST_SUCCESS)
        return HOST_ERROR;
    // If the element is no longer a dimension, nothing is restored and this is not treated as an
    // error.
    if (node.info.type != HOST_ELM_DIMENSION) return HOST_SUCCESS;
    bool added = false;
    for (const HostDimSetting& s : layout.settings) {
        auto it = std::find_if(node.info.dimSettings.begin(), node.info.dimSettings.end(),
                               [&](const HostDimSetting& have) { return have.id == s.id; });
        // Settings the dimension still carries keep their current values; only missing ones are
        // added.
        if (it != node.info.dimSettings.end()) continue;
        node.info.dimSettings.push_back(s);
        added = true;
    }
    // No write happens when nothing was missing.
    if (!added) return HOST_SUCCESS;
    HostElmDescr rebuilt;
    rebuilt.filePos = filePos;
    if (hostElmdscr_build(node, rebuilt.bytes, err) != HOST_SUCCESS) return HOST_ERROR;
    return hostElmdscr_rewrite(model, filePos, rebuilt, err);
}
