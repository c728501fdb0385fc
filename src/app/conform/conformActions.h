// The actions of the conform pass on the current stop: next, ignore, ignore all, change, change
// all, drop, drop all, delete, delete all, add, select, select all, zoom, show differences, find
// border, check colour table, levels, match, single and the scan area.  Each works on the current
// element (or model-wide error); with none it only refreshes the dialog.  Fixes clear the
// current element and end with "Press <Next> to continue"; Next, Ignore and Ignore all go on
// scanning at once.  A fix that could not be written is told with the write's reason (the
// read-only warning for a file open read-only) and returns HOST_ERROR; Change all and Drop all go
// on past an element that fails, and say how many failed.  Every write to the design file is one host write of a whole element
// (committed before the call returns), so an interrupted action leaves each element old or new.
#pragma once

#include <cstdint>
#include <string>

#include "app/featuretables/featureRecord.h"

struct HostModelRef;
struct PQSYMB_WRITEOPTIONS;

// Starts a pass over the active model (the start keyin): flagged and temporary features go,
// the global checks run unless the pass is limited to a fence, tracking opens, and the first
// error is shown.  HOST_ERROR when no design file is open or no scan feature type is on.
int conformActions_startPass();
int conformActions_actionIgnore();
int conformActions_actionIgnoreAll();
// candidate: 1-based number in the list (0: the selected one).
int conformActions_actionChange(int candidate);
int conformActions_actionChangeAll(int candidate);
int conformActions_actionDrop();
int conformActions_actionDropAll();
int conformActions_actionDelete();
int conformActions_actionDeleteAll();
int conformActions_actionAdd();
int conformActions_actionSelect();
int conformActions_actionSelectAll();
int conformActions_actionZoom();
int conformActions_actionShowDiffs(int candidate);
int conformActions_actionFindBorder();
int conformActions_actionCheckColourTable();
int conformActions_actionLevels(const std::string& filter);
int conformActions_actionMatch(bool single);
int conformActions_actionScanArea(const std::string& area);

// Writes the feature's symbology onto the element at (filePos, offset): the element itself, or
// a component written in place inside its complex element, which is then validated (ranges
// recomputed) and rewritten whole in one write.  HOST_SUCCESS when the element now carries it;
// when it could not be read or written, options->failure holds the reason.
int conformActions_writeElement(HostModelRef* model, uint32_t filePos, size_t offset, const PQLIB_SYMBOLOGYDIALOG* criteria,
                         PQSYMB_WRITEOPTIONS* options);
// Reads the element at the position again, recomputes the ranges of its complex element (a
// cell's range reset to its components') and rewrites it when they changed.
int conform_validateWrittenElm(HostModelRef* model, uint32_t filePos);
// Replaces a complex element by its components as elements of their own (one undoable step).
// HOST_ERROR with the reason in *error (when given) when it cannot be read or written.
int conformActions_dropElement(HostModelRef* model, uint32_t filePos, std::string* error = nullptr);
// Drops a shared-cell instance: to a normal cell of its definition placed as it is (one write),
// or to the parts of that cell as elements of their own.  HOST_ERROR with the reason in *error.
int conformActions_dropSharedCell(HostModelRef* model, uint32_t filePos, bool toPrimitives, std::string* error = nullptr);
// Asks again how shared cells are dropped ("Do not show me again." forgotten).
void conformActions_resetDropPrompt();
