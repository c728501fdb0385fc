// The tag and item-type checks of a comparison: the number of tag sets attached, which tag sets
// are allowed, which tags are required, the feature chosen by tag values, the tag values
// themselves, and the item-type properties of an element.
//
// Texts of the records these read:
//   tagSetNames, tagNames, tagValues  comma-separated lists, entries CSV-quoted ("a,b" ->
//                                     "\"a,b\""); tagNames entries are "SET.TAG", tagValues are
//                                     parallel to tagNames (a feature's value entries are the
//                                     patterns its tags must match; empty entries are not checked)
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
void comSymbMatch_tags(COMSYMB_MATCHCONTEXT& c);
// Step 13 (only with _KESTRALINE_CHECK_ITEMTYPES and a feature item-type list).
void comSymbMatch_itemTypes(COMSYMB_MATCHCONTEXT& c);

// Splits a list of CSV-quoted entries at commas outside quotes; quotes are removed ("" inside a
// quoted entry is one quote) and blanks around unquoted entries dropped.  An empty text gives
// no entries.
std::vector<std::string> comSymbMatch_splitQuotedList(const std::string& text);
// The name as an item-type key part: every full stop written twice.
std::string comSymbMatch_itemTypeKeyPart(const std::string& name);
