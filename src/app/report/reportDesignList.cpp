/*
 * Builds the report job's list of design rows from job lines or a typed path. A path may name a
 * file, a folder or a simple wildcard pattern. Each file found is probed read-only and filtered,
 * then gives one row per chosen model. Reference rows follow their design row and point back to it
 * by index through master: reportDesignList_addReferencesOf inserts them and shifts later indexes,
 * while reportDesignList_addReference appends one named reference to the last design row. Problems
 * do not stop the build; they go into the result's warnings and missingRefs lists.
 */
#include "app/report/reportDesignList.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "host/hostDgn.h"
#include "host/hostDgnProps.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"
#include "pqlib/pqStringToken.h"

namespace fs = std::filesystem;

namespace {

// Backslashes become forward slashes so that std::filesystem splits parent and file name at either
// separator: a\b\c.dgn gives a/b/c.dgn.
std::string slashes(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string baseName(const std::string& path) { return fs::path(slashes(path)).filename().string(); }

}  // namespace

std::string reportDesignList_cellLibraryMessage(const std::string& path) {
    return "WARNING: MicroStation Version 7 cell libraries are not supported by this tool. The following file will "
           "be skipped:\n\n '" + path + "'";
}
std::string reportDesignList_unknownFormatMessage(const std::string& path) {
    return "WARNING: Unknown file format. This file will be skipped:\n\n '" + path + "'";
}
std::string reportDesignList_notOpenedMessage(const std::string& path) {
    return "WARNING: The file:\n '" + path + "'\ncould not be opened for reading as a standard CAD file.";
}
std::string reportDesignList_missingMessage(const std::string& path) {
    return "WARNING: Couldn't locate design file: '" + path +
           "' defined in Report Job file. This design file will be skipped.";
}

// Returns the matching files sorted by path. *wildcardOrFolder is set for a folder or a pattern,
// so callers can tell a named file from one found by expansion. A plain path that exists gives
// itself; a missing one gives an empty list.
std::vector<std::string> reportDesignList_expandPath(const std::string& pathIn, bool* wildcardOrFolder) {
    std::vector<std::string> out;
    std::string path = slashes(pathIn);
    std::error_code ec;
    *wildcardOrFolder = false;
    if (!hasWildcard(path)) {
        if (fs::is_directory(path, ec)) {
            *wildcardOrFolder = true;
            // Only regular files directly in the folder are taken; names starting with a dot are
            // left out and subfolders are not entered.
            for (const auto& e : fs::directory_iterator(path, ec))
                if (e.is_regular_file(ec) && e.path().filename().string()[0] != '.') out.push_back(e.path().string());
        } else if (fs::exists(path, ec)) {
            out.push_back(path);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    *wildcardOrFolder = true;
    fs::path p(path);
    // A bare pattern such as *.dgn has no parent and is matched in the current folder.
    fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string pattern = p.filename().string();
    if (hasWildcard(folder.string())) return out;  // wildcards in folder names are not expanded
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        bool matched = false;
        std::string name = e.path().filename().string();
        // A name is kept only when the matcher succeeds and reports a match; a matcher error drops
        // that file without a warning.
        if (pqStringMatch_withWildcards(matched, pattern, name, PQSTRING_WILDCARD_Simple, false) == PQLIB_SUCCESS &&
            matched)
            out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void reportDesignList_addDesign(std::vector<REPORT_DESIGN_ROW>* rows, const std::string& value,
                                const REPORT_LIST_OPTIONS& o, REPORT_LIST_RESULT* result) {
    std::string path, model, levels;
    reportJob_splitDesignValue(value, &path, &model, &levels);
    if (o.batch && o.addAllModels == REPORT_MODELS_CHOOSE) return;  // refused when the job was read
    bool expanded = false;
    std::vector<std::string> files = reportDesignList_expandPath(path, &expanded);
    if (files.empty()) {
        result->warnings.push_back(reportDesignList_missingMessage(path));
        // A file named on its own stays in the list, so that the run reports it in its row.
        if (!hasWildcard(path) && !path.empty()) {
            REPORT_DESIGN_ROW r;
            r.path = path;
            r.model = model;
            r.levels = levels;
            rows->push_back(r);
        }
        return;
    }
    for (const std::string& file : files) {
        std::string reason;
        HostDgnFile* f = nullptr;
        // Each file is opened read-only just to check it. A file found by expansion that fails to
        // open is dropped with an unknown-format warning.
        if (hostDgn_open(file, true, &f, &reason) != HOST_SUCCESS) {
            if (expanded) {
                result->warnings.push_back(reportDesignList_unknownFormatMessage(file));
            } else {
                // A file named on its own stays in the list: the run reports it in its row.
                result->warnings.push_back(reportDesignList_notOpenedMessage(file));
                REPORT_DESIGN_ROW r;
                r.path = file;
                r.model = model;
                r.levels = levels;
                rows->push_back(r);
            }
            continue;
        }
        // The handle is closed on every way out of this iteration, including the continue
        // statements below.
        std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(f, hostDgn_close);
        if (hostDgnProps_isCellLibrary(f)) {
            result->warnings.push_back(reportDesignList_cellLibraryMessage(file));
            continue;
        }
        // Models are chosen in this order: the model named in the value, even if the file lacks
        // it; every model; the caller's chooser, or all models when none is set; otherwise only
        // the first model, with an empty name when the file lists none.
        std::vector<std::string> models;
        if (!model.empty()) {
            models.push_back(model);  // checked when the file is processed
        } else if (o.addAllModels == REPORT_MODELS_ALL) {
            for (const HostModelInfo& m : hostModel_list(f)) models.push_back(m.name);
        } else if (o.addAllModels == REPORT_MODELS_CHOOSE) {
            std::vector<std::string> all;
            for (const HostModelInfo& m : hostModel_list(f)) all.push_back(m.name);
            models = o.chooseModels ? o.chooseModels(file, all) : all;
        } else {
            std::vector<HostModelInfo> all = hostModel_list(f);
            models.push_back(all.empty() ? "" : all.front().name);
        }
        for (const std::string& m : models) {
            REPORT_DESIGN_ROW r;
            r.path = file;
            r.model = m;
            r.levels = levels;
            rows->push_back(r);
            // The row just pushed is the last one, so its references are appended straight after
            // it, before the next model's row.
            if (o.autoGetRefs) reportDesignList_addReferencesOf(rows, rows->size() - 1, o, result);
        }
    }
}

// Attaches a reference named on a job line to the most recent design row. Returns false only when
// there is no design row yet. A duplicate at the same nest level returns true without a change. So
// does a name the design does not attach at that depth, which also adds an entry to missingRefs.
bool reportDesignList_addReference(std::vector<REPORT_DESIGN_ROW>* rows, int nest, const std::string& name,
                                   const std::string& levels, REPORT_LIST_RESULT* result) {
    int master = -1;
    for (int i = static_cast<int>(rows->size()) - 1; i >= 0; --i)
        if (!(*rows)[i].reference) {
            master = i;
            break;
        }
    if (master < 0) return false;
    const REPORT_DESIGN_ROW& m = (*rows)[master];
    for (size_t i = master + 1; i < rows->size(); ++i)
        if ((*rows)[i].nestLevel == nest && (*rows)[i].displayName == name) return true;  // listed already
    // The reference must be one the design file attaches.
    HostDgnFile* f = nullptr;
    std::string err;
    bool found = false;
    REPORT_DESIGN_ROW r;
    r.reference = true;
    r.nestLevel = nest;
    r.displayName = name;
    r.levels = levels;
    r.master = master;
    // If the design cannot be opened, found stays false and the name is reported as missing.
    if (hostDgn_open(m.path, true, &f, &err) == HOST_SUCCESS) {
        std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(f, hostDgn_close);
        HostModelRef* model = m.model.empty() ? nullptr : hostModel_find(f, m.model);
        if (!model) {
            std::vector<HostModelInfo> all = hostModel_list(f);
            if (!all.empty()) model = hostModel_get(f, all.front().id);
        }
        if (model)
            for (const HostRefEntry& e : hostRef_enumerate(model)) {
                std::string display = e.info.logicalName.empty() ? baseName(e.info.file) : e.info.logicalName;
                // At exactly the requested depth, a name matches the logical name (or the file's
                // base name when there is none) or the file's base name, ignoring case. The first
                // entry that matches decides.
                if (e.depth == nest && (hostText_equalNoCase(display, name) ||
                                        hostText_equalNoCase(baseName(e.info.file), name))) {
                    found = e.model != nullptr;
                    r.path = e.path;
                    r.slot = static_cast<int>(e.info.slot);
                    // A matched entry whose model did not load ends the search and is reported as
                    // missing.
                    if (!found) break;
                    r.model = hostModel_info(e.model).name;
                    break;
                }
            }
    }
    if (!found) {
        result->missingRefs.push_back(name + " (" + m.path + ")");
        return true;
    }
    rows->push_back(r);
    return true;
}

// Inserts the references of the design row at index, filtered by o, after that row's existing
// reference rows. A reference already listed with the same nest level and display name is skipped.
void reportDesignList_addReferencesOf(std::vector<REPORT_DESIGN_ROW>* rows, size_t index,
                                      const REPORT_LIST_OPTIONS& o, REPORT_LIST_RESULT* result) {
    if (index >= rows->size() || (*rows)[index].reference) return;
    REPORT_DESIGN_ROW master = (*rows)[index];
    HostDgnFile* f = nullptr;
    std::string err;
    if (hostDgn_open(master.path, true, &f, &err) != HOST_SUCCESS) return;
    std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(f, hostDgn_close);
    HostModelRef* model = master.model.empty() ? nullptr : hostModel_find(f, master.model);
    if (!model) {
        std::vector<HostModelInfo> all = hostModel_list(f);
        if (all.empty()) return;
        model = hostModel_get(f, all.front().id);
    }
    // insertAt moves past the reference rows the design already has, so new ones follow them.
    size_t insertAt = index + 1;
    while (insertAt < rows->size() && (*rows)[insertAt].reference) ++insertAt;
    std::vector<REPORT_DESIGN_ROW> added;
    for (const HostRefEntry& e : hostRef_enumerate(model, o.refsNestLevel > 0 ? o.refsNestLevel : -1)) {
        if (!e.info.displayed && !o.addUndisplayedRefs) continue;
        std::string display = e.info.logicalName.empty() ? baseName(e.info.file) : e.info.logicalName;
        // A reference whose model did not load is reported, not listed.
        if (!e.model) {
            result->missingRefs.push_back(display + " (" + e.path + ")");
            continue;
        }
        bool listed = false;
        for (size_t i = index + 1; i < insertAt; ++i)
            if ((*rows)[i].nestLevel == e.depth && (*rows)[i].displayName == display) listed = true;
        // added is checked too, so a reference reached twice in one walk gives only one row.
        for (const auto& a : added)
            if (a.nestLevel == e.depth && a.displayName == display) listed = true;
        if (listed) continue;
        REPORT_DESIGN_ROW r;
        r.reference = true;
        r.path = e.path;
        r.model = hostModel_info(e.model).name;
        r.nestLevel = e.depth;
        r.displayName = display;
        r.master = static_cast<int>(index);
        r.slot = static_cast<int>(e.info.slot);
        added.push_back(r);
    }
    // Example: a design at index 2 with one reference at 3 gets two new rows at 4 and 5. A later
    // reference whose master was 4 now has master 6, matching where its design row moved.
    rows->insert(rows->begin() + static_cast<long>(insertAt), added.begin(), added.end());
    // Rows after the insertion point keep pointing at their own design rows.
    for (size_t i = insertAt + added.size(); i < rows->size(); ++i)
        if ((*rows)[i].reference && (*rows)[i].master >= static_cast<int>(insertAt))
            (*rows)[i].master += static_cast<int>(added.size());
}

void reportDesignList_build(std::vector<REPORT_DESIGN_ROW>* rows, const std::vector<REPORT_JOB_LINE>& lines,
                            const REPORT_LIST_OPTIONS& o, REPORT_LIST_RESULT* result) {
    // noAuto is a copy, so only autoGetRefs changes per line and the caller's options stay as they
    // are.
    REPORT_LIST_OPTIONS noAuto = o;
    for (size_t i = 0; i < lines.size(); ++i) {
        const REPORT_JOB_LINE& l = lines[i];
        if (l.reference) {
            int nest = 0;
            std::string name, levels;
            // A reference line that does not parse is dropped without a warning. A valid one
            // attaches to the last design row added so far.
            if (!reportJob_splitReferenceValue(l.value, &nest, &name, &levels)) continue;
            reportDesignList_addReference(rows, nest, name, levels, result);
            continue;
        }
        // A design line followed by its own reference lines takes those, not every reference.
        noAuto.autoGetRefs = o.autoGetRefs && !(i + 1 < lines.size() && lines[i + 1].reference);
        reportDesignList_addDesign(rows, l.value, noAuto, result);
    }
}

// Asks which models of file to report on. A cancelled prompt returns an empty list, and a blank
// answer returns every model. Names are split at commas and trimmed, then matched ignoring case.
// Each is kept once, in the file's own spelling and in answer order. Unknown names are warned
// about only when warnings is given.
std::vector<std::string> reportDesignList_askModels(const std::string& file, const std::vector<std::string>& models,
                                                    std::vector<std::string>* warnings) {
    std::string listed;
    for (const std::string& m : models) listed += "\n  " + m;
    std::string answer;
    if (hostUi_textPromptExt("report.chooseModels", "Choose Models",
                             "The design file:\n '" + file + "'\nholds the models:" + listed,
                             "Models to report on, separated by commas (empty: all of them)", "", &answer) != HOST_SUCCESS)
        return {};
    if (hostText_trimBlanks(answer).empty()) return models;
    std::vector<std::string> out;
    for (const std::string& field : pqStringToken_splitCSV(answer, ',', '\0')) {
        std::string name = hostText_trimBlanks(field);
        if (name.empty()) continue;
        bool found = false;
        for (const std::string& m : models)
            if (hostText_equalNoCase(m, name)) {
                if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
                found = true;
            }
        if (!found && warnings)
            warnings->push_back("WARNING: '" + name + "' is not a model of the design file: '" + file +
                                "'. It will be skipped.");
    }
    return out;
}
