// The design list of a report: turning the design and reference lines of a report job (or a
// path typed in the report dialog) into list rows, one per design file and model, each followed
// by its references.  Folders and wildcards are expanded, cell libraries and files of other
// formats are skipped with their messages, models are taken as AddAllModels says, and
// references are added to the configured nesting depth.
//
// Nothing is kept between calls; design files opened to look at them are closed again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/report/reportJob.h"

struct REPORT_LIST_OPTIONS {
    int addAllModels = REPORT_MODELS_DEFAULT;
    bool batch = true;               // nobody can choose models
    bool autoGetRefs = false;        // add every reference of a design row
    int refsNestLevel = 0;           // how deep (0: as each attachment's own nest depth allows)
    bool addUndisplayedRefs = true;  // references switched off for display as well
    // AddAllModels = 2: which of a file's models to take (null: all of them).
    std::function<std::vector<std::string>(const std::string& file, const std::vector<std::string>& models)> chooseModels;
};

// Asks which models of a file to take: their names separated by commas, nothing for all of them
// (what is taken when nobody answers), none when the question is cancelled.  Names that are no
// model of the file are left out with a warning in *warnings.
std::vector<std::string> reportDesignList_askModels(const std::string& file, const std::vector<std::string>& models,
                                                    std::vector<std::string>* warnings);

struct REPORT_LIST_RESULT {
    std::vector<std::string> warnings;     // each a whole message
    std::vector<std::string> missingRefs;  // listed under one warning
    std::vector<std::string> errors;       // settings that cannot be run
};

// The files a design path names: itself, the design files of a folder, or those matching a
// wildcard in the last part, in name order.  A path that names nothing gives an empty list.
std::vector<std::string> reportDesignList_expandPath(const std::string& path, bool* wildcardOrFolder);

// Appends the rows of one design value ("PATH[,MODEL] [? LEVELS]") to *rows.
void reportDesignList_addDesign(std::vector<REPORT_DESIGN_ROW>* rows, const std::string& value,
                                const REPORT_LIST_OPTIONS& options, REPORT_LIST_RESULT* result);
// Appends a reference row (nest level, display name, levels) under the last design row; with
// no design row before it the line has nothing to attach to and is dropped (false).
bool reportDesignList_addReference(std::vector<REPORT_DESIGN_ROW>* rows, int nest, const std::string& name,
                                   const std::string& levels, REPORT_LIST_RESULT* result);
// Adds the references of the design row at index to the list after it (and its existing
// reference rows), without doubling a reference already listed at the same nest level.
void reportDesignList_addReferencesOf(std::vector<REPORT_DESIGN_ROW>* rows, size_t index,
                                      const REPORT_LIST_OPTIONS& options, REPORT_LIST_RESULT* result);

// Builds the whole list from the design and reference lines of a job file.
void reportDesignList_build(std::vector<REPORT_DESIGN_ROW>* rows, const std::vector<REPORT_JOB_LINE>& lines,
                            const REPORT_LIST_OPTIONS& options, REPORT_LIST_RESULT* result);

// The message texts.
std::string reportDesignList_cellLibraryMessage(const std::string& path);
std::string reportDesignList_unknownFormatMessage(const std::string& path);
std::string reportDesignList_notOpenedMessage(const std::string& path);
std::string reportDesignList_missingMessage(const std::string& path);
