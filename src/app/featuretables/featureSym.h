// The default names of a feature's symbology fields.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"

// The generated name: a type word (cells: the kind and name, "%s: '%s'", and " in lib='%s'")
// followed by every compared attribute in its short form (" lv='%s'", " co=%s", ...), cut at a
// blank outside quotes so that it fits in 254 characters.
int featureSym_getDefaultName(const PQLIB_SYMBOLOGYDIALOG* symbology, std::string& out);
