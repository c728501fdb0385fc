// The cell of the feature being drafted: choosing it from the design file's cell libraries and
// how it is placed, set up by the "KESTRALINE DraftCmd" keyins of the feature's key-in text.  This
// module owns the cell options of the feature being drafted (forgotten when another is).
//
//   DraftCmd SelectCell Regex 0|1      1: the feature's cell name is a regular expression when
//                                      cells are chosen (else the wildcards of the feature's
//                                      cell-name rule)
//   DraftCmd SelectCell Dialog ID      the cells of the attached libraries whose names the
//                                      feature's cell name matches are offered (question id
//                                      draft.selectCell); the one chosen becomes the active cell
//                                      and cell placement starts.  One match is taken at once.
//   DraftCmd PlaceCell Interactive 0|1 1: cell placement starts with the feature's cell (chosen
//                                      as above when its name is a pattern); 0: no placement
//                                      command stays current
//   DraftCmd PlaceCell Origin 0|1      1: the feature's cell is placed once at once, its origin
//                                      at the last data point given
//
// Messages: "No cell library is attached to the design file", "No cell in the attached cell
// libraries matches \"P\"", "Feature 'F' names no cell", "No data point given to place the cell
// at", "Invalid value ...", and the host's own for a cell it cannot place.
#pragma once

#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

// The cells of the session design file's cell libraries whose names match the feature's cell
// name (in library order, each name once).
std::vector<std::string> draftCell_candidates(const PQLIB_SYMBOLOGYFEATURE* feature, bool regex);

void cmd_kestraline_draftcmd_placecell_interactive(const std::string& unparsed);
void cmd_kestraline_draftcmd_placecell_origin(const std::string& unparsed);
void cmd_kestraline_draftcmd_selectcell_regex(const std::string& unparsed);
void cmd_kestraline_draftcmd_selectcell_dialog(const std::string& unparsed);
