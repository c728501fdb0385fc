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
int conform_startPass();
// Next: goes on from the resume position (starts a pass when none is running).
int conformCommands_findNext();
int conform_actionIgnore();
int conform_actionIgnoreAll();
// candidate: 1-based number in the list (0: the selected one).
int conform_actionChange(int candidate);
int conform_actionChangeAll(int candidate);
int conform_actionDrop();
int conform_actionDropAll();
int conform_actionDelete();
int conform_actionDeleteAll();
int conform_actionAdd();
int conform_actionSelect();
int conform_actionSelectAll();
int conform_actionZoom();
int conform_actionShowDiffs(int candidate);
int conform_actionFindBorder();
int conform_actionCheckColourTable();
int conform_actionLevels(const std::string& filter);
int conform_actionMatch(bool single);
int conform_actionScanArea(const std::string& area);

// Writes the feature's symbology onto the element at (filePos, offset): the element itself, or
// a component written in place inside its complex element, which is then validated (ranges
// recomputed) and rewritten whole in one write.  HOST_SUCCESS when the element now carries it;
// when it could not be read or written, options->failure holds the reason.
int conform_writeElement(HostModelRef* model, uint32_t filePos, size_t offset, const PQLIB_SYMBOLOGYDIALOG* criteria,
                         PQSYMB_WRITEOPTIONS* options);
// Reads the element at the position again, recomputes the ranges of its complex element (a
// cell's range reset to its components') and rewrites it when they changed.
int conform_validateWrittenElm(HostModelRef* model, uint32_t filePos);
// Replaces a complex element by its components as elements of their own (one undoable step).
// HOST_ERROR with the reason in *error (when given) when it cannot be read or written.
int conform_dropElement(HostModelRef* model, uint32_t filePos, std::string* error = nullptr);
// Drops a shared-cell instance: to a normal cell of its definition placed as it is (one write),
// or to the parts of that cell as elements of their own.  HOST_ERROR with the reason in *error.
int conform_dropSharedCell(HostModelRef* model, uint32_t filePos, bool toPrimitives, std::string* error = nullptr);
// Asks again how shared cells are dropped ("Do not show me again." forgotten).
void conform_resetDropPrompt();
