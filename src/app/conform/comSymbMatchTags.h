// The tag and item-type checks of a comparison: the number of tag sets attached, which tag sets
// are allowed, which tags are required, the feature chosen by tag values, the tag values
// themselves, and the item-type properties of an element.
//
// Texts of the records these read:
//   tagSetNames, tagNames, tagValues  comma-separated lists, entries CSV-quoted ("a,b" ->
//                                     "\"a,b\""); tagNames entries are "SET.TAG", tagValues are
//                                     parallel to tagNames (a feature's value entries are the
//                                     patterns its tags must match; empty entries are not checked)
//   tagTypes, tagDisplay (element)    one character a tag, parallel to tagNames: value type
//                                     and displayed state.  A tag whose feature value is numeric
//                                     (numbers and low-high ranges) must not be a text tag; a
//                                     tag must be displayed as its tag-set definition says.
//   tagSymbology                      the feature names selected by the element's tag values
//   itemTypes (element)               one property a line: "LIBRARY.TYPE.PROPERTY=VALUE", a full
//                                     stop inside a name written twice
//   itemTypes (feature)               entries separated by ';', each a comma-separated record:
//                                     library, item type, property, required (1), wildcard level,
//                                     then the allowed values (patterns)
#pragma once

#include <string>
#include <vector>

#include "app/conform/comSymbMatchContext.h"

// Step 12 of the comparison (only with _KESTRALINE_CHECK_ATTACHED_TAGS; skipped for components
// of complex elements).
void comSymbMatchTags_tags(COMSYMB_MATCHCONTEXT& c);
// Step 13 (only with _KESTRALINE_CHECK_ITEMTYPES and a feature item-type list).
void comSymbMatch_itemTypes(COMSYMB_MATCHCONTEXT& c);

// The feature node being compared while a search over a feature tree runs (null: none).  The
// tag-symbology check looks the feature named by an element's tags up in that node's forest
// (without one, in the session's loaded tables) to tell a feature that is not there ("tag
// feature not found") from another one.  Set by the searches of featureMatch; the scope below
// restores the previous node.
void comSymbMatchTags_setFeatureNode(const PQLIB_SYMBOLOGYFEATURE* node);
const PQLIB_SYMBOLOGYFEATURE* comSymbMatchTags_featureNode();
struct ComSymbMatchFeatureNodeScope {
    const PQLIB_SYMBOLOGYFEATURE* saved;
    explicit ComSymbMatchFeatureNodeScope(const PQLIB_SYMBOLOGYFEATURE* node) : saved(comSymbMatchTags_featureNode()) {
        comSymbMatchTags_setFeatureNode(node);
    }
    ~ComSymbMatchFeatureNodeScope() { comSymbMatchTags_setFeatureNode(saved); }
    ComSymbMatchFeatureNodeScope(const ComSymbMatchFeatureNodeScope&) = delete;
    ComSymbMatchFeatureNodeScope& operator=(const ComSymbMatchFeatureNodeScope&) = delete;
};

// Splits a list of CSV-quoted entries at commas outside quotes; quotes are removed ("" inside a
// quoted entry is one quote) and blanks around unquoted entries dropped.  An empty text gives
// no entries.
std::vector<std::string> comSymbMatchTags_splitQuotedList(const std::string& text);
// The name as an item-type key part: every full stop written twice.
std::string comSymbMatchTags_itemTypeKeyPart(const std::string& name);
