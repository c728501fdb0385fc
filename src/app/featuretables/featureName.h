// Names of features: full path names (group and feature names joined by full stops, with full
// stops inside names doubled when escaped), splitting a full name into leaf name and path,
// joining them again, and finding features by full name.  Keeps nothing.
#pragma once

#include <cstddef>
#include <string>

#include "app/featuretables/featureRecord.h"

// The limit of full path names unless one is given.
constexpr size_t FEATURE_FULLPATH_LIMIT = 1023;
// The table of features that users proposed.
constexpr const char* FEATURE_SUGGESTION_TABLE = "Suggested_Features";

// The full path name of a feature: the names from the topmost ancestor down to the feature,
// each followed by a full stop, the last full stop removed.  The topmost node (the table root)
// contributes only with includeTableName; empty names contribute nothing; with escaped every
// full stop inside a name is written twice.  A result longer than the limit is cut after a
// separator and "..." marks the cut; it never fails for length.  The A forms measure bytes of
// UTF-8 text (never splitting a character), the wide forms UTF-16 units; Ext has no limit.
int feature_buildFullPathNameA(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature,
                               bool includeTableName, bool escaped);
int feature_buildFullPathNameAN(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature,
                                bool includeTableName, bool escaped, size_t limit);
int feature_buildFullPathNameAExt(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature,
                                  bool includeTableName, bool escaped);
int feature_buildFullPathName(std::u16string& out, const PQLIB_SYMBOLOGYFEATURE* feature,
                              bool includeTableName, bool escaped);
int feature_buildFullPathNameN(std::u16string& out, const PQLIB_SYMBOLOGYFEATURE* feature,
                               bool includeTableName, bool escaped, size_t limit);
int feature_buildFullPathNameExt(std::u16string& out, const PQLIB_SYMBOLOGYFEATURE* feature,
                                 bool includeTableName, bool escaped);

// Splits at the last separating full stop.  With escaped, pairs of full stops are read as
// full stops inside names (left to right) and both parts come back unescaped.  Without a
// separator the name is the whole text and the path empty.  PQLIB_ERROR for null or empty text.
int feature_splitNameAndPath(std::string& nameOut, std::string& pathOut, const char* fullName, bool escaped);
// Writes the path, a full stop unless the path is empty or already ends with one, and the name
// (its full stops doubled when escaped).  Not escaped, a doubled full stop in the result reads
// as one.
int feature_buildNameAndPath(std::string& out, const char* name, const char* path, bool escaped);

// The first feature of list in pre-order that matches the full name; null when none.
PQLIB_SYMBOLOGYFEATURE* feature_getByFullName(PQLIB_SYMBOLOGYFEATURE* list, const char* fullName,
                                              bool includeTableName, bool escaped);
// The same, also requiring the symbology test (the matcher of the checking engine) to accept
// the record for the feature.
using FeatureSymbologyTest = bool (*)(const PQLIB_SYMBOLOGYFEATURE* feature, const PQLIB_SYMBOLOGY* record,
                                      void* context);
PQLIB_SYMBOLOGYFEATURE* feature_getByFullNameMatchingSym(PQLIB_SYMBOLOGYFEATURE* list, const char* fullName,
                                                         bool includeTableName, bool escaped,
                                                         const PQLIB_SYMBOLOGY* symbology,
                                                         FeatureSymbologyTest test, void* context);
