// The report job: the saved description of a batch report run (its settings and its list of
// design files and references), and the report job file that holds it ("*.repjob").
//
// The record is plain values owned by its holder.  Writing produces the file's exact layout and
// key order; reading applies the file's rules (case-blind keys, blanks trimmed, comments, empty
// values and unknown keys skipped) and collects every problem as text instead of stopping at the
// first.  Expanding design lines (folders, wildcards, models, references) is reportDesignList's.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/report/reportTables.h"

constexpr const char* REPORT_JOB_EXTENSION = "repjob";
constexpr const char* REPORT_DEFAULT_SQL = "SELECT * FROM <TABLE>;";
constexpr const char* REPORT_ALL_LEVELS = "<ALL>";
// The second info field of a list row that is a reference.
constexpr int REPORT_ROW_REFERENCE_MARK = 38805;

// The built-in user names a job may run under instead of a user of the user file.
constexpr const char* REPORT_USER_REPORT = "API Report";
constexpr const char* REPORT_USER_CERTIFY = "API Certify";
constexpr const char* REPORT_USER_SIGNING = "API Signing";
// The outside reporting client's two names.
constexpr const char* REPORT_USER_CLIENT_VIEW = "API Report Viewer";
constexpr const char* REPORT_USER_CLIENT_SERVICE = "API Report Service";

// AddAllModels: which models of a file the design list takes.
constexpr int REPORT_MODELS_DEFAULT = 0;  // the default (first) model
constexpr int REPORT_MODELS_ALL = 1;      // every model
constexpr int REPORT_MODELS_CHOOSE = 2;   // the user chooses (not in batch)

// One row of the design list: a design file and model, or one of its references.
struct REPORT_DESIGN_ROW {
    bool reference = false;
    std::string path;                      // design file (a reference: its resolved file)
    std::string model;                     // model name ("" for the default model)
    std::string levels = REPORT_ALL_LEVELS;
    int nestLevel = 0;                     // references: 1 for a direct attachment
    std::string displayName;               // references: the logical name or file name
    int master = -1;                       // references: index of the design row
    int slot = 0;                          // references: attachment slot
    // List-entry info fields as the report dialog keeps them.
    int infoMark() const { return reference ? REPORT_ROW_REFERENCE_MARK : 0; }
    int infoIndent() const { return 20 * (nestLevel + 1); }
};

// Kinds of job keys.
enum class ReportKeyKind { Text, Number, Real, Custom };
struct REPORT_JOB_KEY {
    const char* name;
    ReportKeyKind kind;
    uint32_t right;  // written only for users with this right (0: always)
    // Keys of unattended runs (exit status, JUnit and HTML files): written only when the job
    // sets them, so that a job file that does not use them reads as it always has.
    bool onlyWhenSet = false;
};
// Every key in the order written.
const std::vector<REPORT_JOB_KEY>& reportJob_keys();

struct REPORT_JOB {
    std::map<std::string, std::string> texts;  // by the key's own spelling
    std::map<std::string, int> numbers;
    std::map<std::string, double> reals;
    std::vector<REPORT_CUSTOM_COMMAND> customCommands;
    std::vector<REPORT_DESIGN_ROW> rows;
    std::set<std::string> present;  // keys the file set
    // Files of the job's design lines that were left out of the list, each with the warning
    // that said why (not a design file, a cell library, not found): reported as not checked.
    std::vector<std::string> leftOut;
};

// A job with every setting at its default.
REPORT_JOB reportJob_defaults();
std::string reportJob_text(const REPORT_JOB& job, const std::string& key);
int reportJob_number(const REPORT_JOB& job, const std::string& key);
double reportJob_real(const REPORT_JOB& job, const std::string& key);
// The column switches of the job's tables.
REPORT_COLUMN_SWITCHES reportJob_columnSwitches(const REPORT_JOB& job);

// The job file's text.  rights are the writing user's (USERS_RIGHT_...), deciding whether the
// watermark and signature libraries are written; date is the "# on" text.
std::string reportJob_format(const REPORT_JOB& job, uint32_t rights, const std::string& date);
// Writes the file whole or not at all.  PQLIB_ERROR with *error when it cannot be written.
int reportJob_save(const REPORT_JOB& job, const std::string& path, uint32_t rights, std::string* error);

// A design or reference line as read, before expansion.
struct REPORT_JOB_LINE {
    int lineNumber = 0;
    bool reference = false;
    std::string value;  // after "DGN =" or "REF ="
};

struct REPORT_JOB_READ {
    std::vector<std::string> errors;    // shown under "ERROR: The following errors were found ..."
    std::vector<std::string> warnings;  // each shown as it stands (unknown keys among them)
    std::vector<REPORT_JOB_LINE> designLines;
};

// Parses the text of a job file into *job (starting from its current values).  Design and
// reference lines are returned for expansion.  A user name that is neither a user nor a
// built-in name is an error; isUser says whether a name is a user of the user file.
void reportJob_parse(const std::string& text, REPORT_JOB* job, REPORT_JOB_READ* read,
                     bool (*isUser)(const std::string& name));
// The known key nearest to an unknown one ("" when none is near enough to be a likely typo).
std::string reportJob_nearestKey(const std::string& key);
// True for one of the five built-in user names.
bool reportJob_isBuiltInUser(const std::string& name);

// Splits a DGN value "PATH[,MODEL] [? LEVELS]" and a REF value "NEST, NAME [? LEVELS]".
void reportJob_splitDesignValue(const std::string& value, std::string* path, std::string* model, std::string* levels);
bool reportJob_splitReferenceValue(const std::string& value, int* nest, std::string* name, std::string* levels);
