// The names and tests of codes that the symbology record and the checking engine share: the
// ByLevel and ByCell words, text-node frame names, the words that mean "no style", element type
// display names, application types of linkage signatures and the test of user-defined linkages.
// Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>

// True when the text is the word (ignoring case) or begins with it.
bool comSymb_isByLevel(const char* text);
bool comSymb_isByCell(const char* text);

// Frame names 0-10 ("None" ... "Octagon"); "" for other numbers.
const char* comSymb_getMLTextFrameNameFromNum(int frame);
int comSymb_getMLTextFrameNumFromName(const char* name);

// "Style (none)", "none", "<NONE>" for dimension styles; "Style (none)", "<NONE>", "None" for
// text styles (case ignored); an empty name means no style as well.
bool comSymb_isNoDimStyle(const char* name);
bool comSymb_isNoTextStyle(const char* name);

// Display name of an element type ("Element Type %d" for unknown types); a closed B-spline
// curve (27 with isOpen 0) is "Bspline Shape".
std::string comSymb_readElmTypeName(int elementType, bool isOpen);
// Element type of a display name (case ignored), also "Point Cell", "Graphic Cell", "Marker
// Cell" (cells), "Watermark" (cell), "3D Object" (solid), "Terrain Model" (extended element),
// "Element type %d" / "Element Type %d".  -1 when the name is unknown.
int comSymb_readElmTypeFromName(const char* name);

// Application type of a linkage signature: 20299 Geopak 1, 22185 InRoads 2, 20343 Triforma 3,
// anything else 0.  The user-data form also knows 31575 (4).
int comSymb_getThirdPartyType(uint32_t signature);
int comSymb_getUserDataType(uint32_t signature);
// Names of the types: "Geopak", "InRoads", "Triforma", "Zuverer Uvuzi" (user data only), and
// "User Defined" for anything else.
const char* comSymb_get3rdPartyNameFromType(int type);
const char* comSymb_getUserDataNameFromType(int type);
// A linkage counts as a user-defined attribute unless its signature is 0, 63, 22544, 31225,
// 32980, 45086, or lies in 20357-22530 or in 48384-48895.
bool comSymb_isAttribUserDefined(uint32_t signature);
