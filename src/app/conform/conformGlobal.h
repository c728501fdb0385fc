// The model-wide checks of the conform pass, run when a pass starts from the start of the model:
// model and file naming conventions, the colour table, signature cells, title blocks, border
// sheets and elements outside the scan boundary, in that order.  The first that fails becomes
// the current error of the pass, with the fixes the user may choose instead of candidate
// features; applying a fix is conformGlobal_applyGlobalFix.
#pragma once

#include <string>

struct DICTIONARY_SETTINGS;
struct HostModelRef;
struct CONFORM_GLOBALFIX;

// Runs the checks in order; 0 when all pass, else the number of the failing check (1-7) with the
// conform state holding its text and fixes.
int conform_checkGlobalSettings(DICTIONARY_SETTINGS* settings);
// The colour-table check alone (the Check colour table action); 0 when the table is standard.
int conformGlobal_checkColourTable();
// Marks the model-wide error as shown and clears it (Ignore, Next).
int conform_clearGlobalSettings();
// Leaves the model-wide error as it is and goes on with the element scan.
int conform_ignoreGlobalSettings();
// Sets the model-wide error from outside (the report viewer's whole-file rows).
int conform_setGlobalSettings(int check, const std::string& text);
// Applies a fix of the current model-wide error; HOST_SUCCESS when it was applied.
int conformGlobal_applyGlobalFix(const CONFORM_GLOBALFIX& fix);
// Attaches a border sheet of the list ("FILE[, MODEL]") to the model; the pass finds its scan
// boundary again.  HOST_SUCCESS with the message area saying so.
int conformGlobal_attachBorderSheet(HostModelRef* model, const std::string& entry);
// "1st", "2nd", "3rd", "4th" ...
std::string conformGlobal_ordinal(int n);

// Each model-wide check of a model on its own, for reports: the pass's state is left as it was
// and no fix is offered.  Per check (1-6, in the order above) -1 when it is switched off or not
// configured, 0 when it passed, else the check's number, with what it says in texts[check - 1].
struct HostModelRef;
int conformGlobal_checkGlobalSettingsEach(HostModelRef* model, DICTIONARY_SETTINGS* settings, int results[6],
                                    std::string texts[6]);
