// Choosing and loading the feature tables of the active discipline: the table manager.  It reads
// the design file's branding, offers an administrator the suggested features, lists the tables
// the workspace allows, lets the user settle the selection (a form titled "Feature Table
// Manager: Select Tables"), and brings the session's forest in line with it: unchanged tables
// stay, changed ones are loaded again, new ones are imported, unselected ones are removed.
//
// This module owns the session's loaded tables: the forest of their roots, the table
// information list, and the comma-separated names of what is loaded.  They live from the first
// load until ftmCheck_destroy (logout, unload).  Everything runs on the host's one thread.
#pragma once

#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "pqlib/pqList.h"

constexpr const char* FTMCHECK_TITLE = "Feature Table Manager: Select Tables";

struct FTMCHECK_REQUEST {
    // Names to select without asking (a report job's tables, a keyin's list); empty to ask.
    std::vector<std::string> preset;
    bool useBranding = true;      // read the active model's branding
    bool showDialog = true;       // ask the user (graphics mode only)
    std::string lockedTables;     // the user's locked tables (comma or semicolon separated)
};

// Chooses and loads the tables.  HOST_SUCCESS when the forest holds the selection; HOST_ERROR
// when the user cancelled, the selection mixes TRICAD and other tables (nothing changes), or a
// table failed to load (the others stay loaded).
int ftm_checkFeatureTable(const std::string& title, const FTMCHECK_REQUEST& request);

// Brings the forest in line with these table names (the core of the above, without asking).
// *loadedOut counts the tables read from storage (kept ones are not counted).
int ftmCheck_applySelection(const std::vector<std::string>& names, int* loadedOut);

// The tables of the active discipline that may be listed: stored tables less those named in
// _KESTRALINE_DISALLOWED_TABLE_NAMES, in name order.
std::vector<std::string> ftmCheck_availableTables();

PQLIB_SYMBOLOGYFEATURE** ftmCheck_forest();
PQLIB_LINKEDLISTNODE* ftmCheck_tableInfoList();
// The loaded tables' names joined by commas ("" when none).
std::string ftmCheck_loadedNames();
// Frees the forest and the list.
void ftmCheck_destroy();

// TABLES [NAME,NAME...]: the table manager; with names, those tables are selected directly.
void cmd_kestraline_tables(const std::string& unparsed);
