// The keyin text of a feature, in both directions.  A feature's keyin member is a sequence of
// host keyins, each ended by ";" and a line break: the keyins that put the host into the
// feature's symbology and placement (sent by Draft), any keyins the administrator wrote, and
// the application's criteria keyins, "Kestraline Criteria <name> <value>;", which carry every
// criterion that the host keyins do not carry exactly.  Stored tables keep the criteria only
// through this text, so reading back the text of a record gives the same criteria.
//
// Host keyins written (each only when its comparison toggle is on and the value can be said in
// that keyin), in this order: "lv=%s", "active color %s" ("co=%s" for ByLevel and ByCell),
// "lc=%s", "wt=%s", "active class %s", "active graphicgroup %d", "linestyle scale %lf", then
// "lock useannotationscale on|off", "active fill %s", "active fillcolor %s", "tfset active
// celllib %s" (a cell feature's cell library, whatever its toggles), "ac=%s",
// "xs=" "ys=" "zs=", "ft=%s", "tw=" "th=", "ls=", "lspace %s", "textstyle active %s",
// "dimstyle active %s", "ap=%s", "pa=", "pd=", "ps=%.5lf", "place %s".  Reading also takes their
// synonyms ("active level", "active colour", "active weight", "active style", "active
// linestyle", "active cell", "as=", "active scale", "tx=", "active font", "active line space",
// "active fillcolour").  Numbers are written and read without regard to the locale.
//
// Criteria keyins name the member as in featureRecord.h without its "sample." or "match."
// prefix ("Kestraline Criteria levelName Road Edge", "... dim.arrow.font 3",
// "... elementTypeMask 2:1,3:1").  Texts escape '%', ';', '"', line breaks and control
// characters as %XX; numbers are written exactly; arrays list their nonzero entries as
// index:value; byte blocks are hexadecimal.  Draft passes these keyins to no one
// (featureKeyin_isCriteriaKeyin).
//
// Stateless; the caller owns every buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/featuretables/featureRecord.h"

constexpr const char* FEATUREKEYIN_CRITERIA = "Kestraline Criteria";
// The most characters of keyin text (line breaks not counted) that a stored table keeps.
constexpr size_t FEATUREKEYIN_MAX_STORED = 8000;

// Builds the keyin text of the criteria: the keyins of symbology->keyin that the criteria do not
// produce (the administrator's) first, then the generated keyins.  PQLIB_ERROR, with *error
// saying why, when the text would not fit in the keyin member or would be longer than a stored
// table keeps (FEATUREKEYIN_MAX_STORED characters without line breaks).
int featureKeyin_buildKeyin(const PQLIB_SYMBOLOGYDIALOG* symbology, std::string& out, std::string* error = nullptr);
// The same written into keyinOut (FEATURE_KEYIN_SIZE bytes; may be symbology->keyin itself);
// keyinOut is left unchanged on failure.
int featureKeyin_getKeyinFromDialog(const PQLIB_SYMBOLOGYDIALOG* symbology, char* keyinOut,
                                    std::string* error = nullptr);
int featureKeyin_getKeyinFromDialog(const PQLIB_SYMBOLOGYDIALOG* symbology, PQLIB_TEXT<FEATURE_KEYIN_SIZE>& keyinOut,
                                    std::string* error = nullptr);
// Reads a keyin text into the criteria: every recognised keyin sets its criterion (host keyins
// also switch on their comparison toggle); criteria not named keep their value, so read into
// a record prepared with featureKeyin_prepareForReading to get back exactly the criteria the
// text was built from.  The keyin member itself is not changed.  PQLIB_ERROR, the record
// unchanged and *error naming the keyin, for an unknown criteria name or a value that cannot be
// read.
int featureKeyin_getDialogFromKeyin(PQLIB_SYMBOLOGYDIALOG* symbology, const char* keyin, std::string* error = nullptr);
// The same for the record's own keyin text, read straight into the record: for a reader that
// throws the record away on PQLIB_ERROR (the record is then partly changed).  *ownKeyins (when
// given) receives the keyins of the text that the criteria do not produce, as
// featureKeyin_rebuildKeyin takes them.
int featureKeyin_readKeyinInPlace(PQLIB_SYMBOLOGYDIALOG* symbology, std::string* error = nullptr,
                                  std::string* ownKeyins = nullptr);
// The same for a keyin text held elsewhere (not symbology->keyin, which is not changed): for a
// reader that rebuilds the keyin member afterwards anyway.
int featureKeyin_readKeyinText(PQLIB_SYMBOLOGYDIALOG* symbology, std::string_view keyin, std::string* error = nullptr,
                               std::string* ownKeyins = nullptr);
// featureKeyin_getKeyinFromDialog into symbology->keyin for a record just read with
// featureKeyin_readKeyinInPlace, given what that left in *ownKeyins: the same text, without
// reading the old one again.
int featureKeyin_rebuildKeyin(PQLIB_SYMBOLOGYDIALOG* symbology, const std::string& ownKeyins,
                              std::string* error = nullptr);
// The state a record is read into: every criterion zero, then the options that are not
// symbology at their defaults (feature_setDefaultOptions without symbology).  Name,
// description and keyin are kept.
void featureKeyin_prepareForReading(PQLIB_SYMBOLOGYDIALOG* symbology);

// The keyins of a text, split at semicolons (a line break after a semicolon is skipped, blanks
// before a keyin are dropped; a last keyin without semicolon counts).
std::vector<std::string> featureKeyin_split(const char* keyin);
// True for a criteria keyin (case ignored).
bool featureKeyin_isCriteriaKeyin(const char* keyin);
// True when the keyin is one that the criteria produce (a host keyin above or a criteria
// keyin), i.e. one that regeneration replaces.
bool featureKeyin_isGenerated(const char* keyin);
// Length of a keyin text as a stored table keeps it (line feeds and carriage returns removed).
size_t featureKeyin_storedLength(const char* keyin);

// The criteria that reading a host keyin can set (its value and its comparison toggle).
std::vector<std::string> featureKeyin_hostKeyinCriteria();
// The names of all criteria that criteria keyins can carry, in writing order.
std::vector<std::string> featureKeyin_criteriaNames();
// One criterion by name (case ignored) in the value form of criteria keyins.  PQLIB_ERROR for
// an unknown name or (set) a value that cannot be read; the record is unchanged then.
int featureKeyin_getCriterionText(const PQLIB_SYMBOLOGYDIALOG* symbology, const char* name, std::string& out);
int featureKeyin_setCriterionText(PQLIB_SYMBOLOGYDIALOG* symbology, const char* name, const char* value);
