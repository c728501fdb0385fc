/*
 * Implements the `check` subcommand. The callback of cliCheck_register runs run on a shared
 * CheckOptions and turns any exception into status 1. run applies the configuration files, loads
 * every feature table and opens the design file read-only. It refuses the file, and with
 * --references each referenced file, when the quick damage check finds anything, and then lets
 * pqSymbCheck_model call back once per element. Each callback adds to a REPORT_OUTCOME, one row
 * per model, and prints either a text line or one JSON array entry. After the scan, the counts,
 * the not-checked notes, the JUnit and HTML files and the exit status all come from that outcome
 * and the summary.
 */
#include "cli/cliCheck.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/conform/pqSymbCheck.h"
#include "app/report/reportHtml.h"
#include "app/report/reportJunit.h"
#include "app/report/reportOutcome.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileTableJson.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "host/hostCfg.h"
#include "host/hostDgnJson.h"
#include "host/hostDgn.h"
#include "host/hostDgnCheck.h"
#include "host/hostJsonWriter.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostRef.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

namespace {

// Filled by the parser and read by run; an empty junit or html means that file is not written.
struct CheckOptions {
    std::string file, model;
    std::vector<std::string> tables;
    std::vector<std::string> cfgFiles;
    bool json = false;
    bool references = false;
    bool failOnErrors = false;
    std::string junit, html;
};

// A check that cannot run: the reason on stderr, status 1.
int fail(const std::string& text) {
    std::cerr << "kestraline: " << text << "\n";
    return REPORT_EXIT_FAILED;
}

// Local time to the second, without a zone; it is the Date of the HTML page and the start given to
// the JUnit file.
std::string nowText() {
    std::time_t t = std::time(nullptr);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", std::localtime(&t));
    return buf;
}

// The files a person or a build server reads: each written whole or not at all.  False when one
// could not be written (said on stderr).
bool writeReaderFiles(const CheckOptions& o, const REPORT_OUTCOME& outcome, const std::string& modelName,
                      double seconds, const std::string& started) {
    bool ok = true;
    std::string error;
    // A failed JUnit file does not stop the HTML page: both are tried, and ok tells whether every
    // file asked for was written.
    if (!o.junit.empty() && reportJunit_write(o.junit, o.file, outcome, seconds, started, &error) != PQLIB_SUCCESS) {
        std::cerr << "kestraline: " << error << "\n";
        ok = false;
    }
    if (!o.html.empty()) {
        REPORT_HTML page;
        page.title = "Check of " + o.file;
        page.run = {{"Design file", o.file}, {"Model", modelName}, {"Date", started},
                    {"Duration", hostNumber_fixed(seconds, 2) + "s"}};
        std::string tables;
        for (const std::string& t : o.tables) tables += (tables.empty() ? "" : ", ") + t;
        // The tables, joined with ", ", go third in the run details, after the design file and
        // model.
        page.run.insert(page.run.begin() + 2, {"Feature tables", tables});
        page.outcome = &outcome;
        if (reportHtml_write(o.html, page, &error) != PQLIB_SUCCESS) {
            std::cerr << "kestraline: " << error << "\n";
            ok = false;
        }
    }
    return ok;
}

using Json = nlohmann::ordered_json;

// Text that is not valid UTF-8 is written with its bad bytes replaced, so the JSON stays valid.
Json text(const std::string& s) { return s; }

void writeJson(HostJsonWriter& w, const char* key, const Json& value) {
    // Passing the replace handler means invalid UTF-8 anywhere in the value is written with
    // replacement characters instead of making the JSON library throw.
    hostJsonWriter_value(w, key, value, nlohmann::json::error_handler_t::replace);
}

// The damages listed on stderr before a check refuses a file: enough to act on, and the count.
constexpr size_t kDamagesShown = 20;

// A file that a check would misread is not checked: its damage on stderr, status 2.
int refuseDamaged(HostDgnFile* file, const std::string& name, const std::vector<HostDgnDamage>& damage) {
    // With 25 damages, the first 20 are printed, then "... and 5 more", then the line giving the
    // full count of 25.
    for (size_t i = 0; i < damage.size() && i < kDamagesShown; ++i)
        std::cerr << "kestraline: " << hostDgnJson_validUtf8(hostDgnCheck_text(file, damage[i]), nullptr) << "\n";
    if (damage.size() > kDamagesShown) std::cerr << "kestraline: ... and " << damage.size() - kDamagesShown << " more\n";
    std::cerr << "kestraline: '" << name << "' is damaged (" << damage.size() << (damage.size() == 1 ? " damage" : " damages")
              << "); it was not checked: `kestraline dgn check` lists what is damaged\n";
    return REPORT_EXIT_CANNOT_START;
}

int run(const CheckOptions& o) {
    // Standard output is the result alone: the table loader's progress and every message of the
    // message centre go to stderr.
    hostMsg_setTerminalStderr(true);
    // The administrator's variables decide what is checked (tags, item types, element types).
    std::string error;
    std::vector<std::string> warnings;
    // Warnings are printed even when applying fails; an error ends the check before any table or
    // design file is opened.
    int rc = comConfig_applyFiles(&gSettings, o.cfgFiles, &error, &warnings);
    for (const auto& w : warnings) std::cerr << "kestraline: warning: " << w << "\n";
    if (rc != PQLIB_SUCCESS) return fail(error);
    std::vector<PQLIB_SYMBOLOGYFEATURE*> tables;
    // Destroys every loaded table on each return from run, including the early return when a later
    // table fails to load; it is declared before the loop fills tables.
    struct Free {
        std::vector<PQLIB_SYMBOLOGYFEATURE*>& t;
        ~Free() {
            for (auto*& root : t) featureTable_destroyList(&root);
        }
    } freeTables{tables};
    for (const std::string& path : o.tables) {
        FEATURETABLE_INFO info{};
        std::string company, err;
        if (fileTableJson_loadDictionary(path, &info, &company, &err) != PQLIB_SUCCESS)
            return fail("cannot load feature table: " + err);
        // Tables are kept in the order given, and the option's help gives that as the order in
        // which a match is sought.
        tables.push_back(info.features);
        if (featureTable_isEmpty(info.features))
            std::cerr << "kestraline: warning: feature table '" << path << "' has no features: no element can match it\n";
    }
    HostDgnFile* file = nullptr;
    std::string err;
    if (hostDgn_open(o.file, true, &file, &err) != HOST_SUCCESS) return fail(err);
    std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(file, hostDgn_close);
    if (!hostDgn_drawingNote(file).empty()) std::cerr << "kestraline: " << hostDgn_drawingNote(file) << "\n";
    // A damaged file would be checked as if whole and its damage reported as drafting errors.
    std::vector<HostDgnDamage> damage;
    // The damage check comes before any model is looked up; the same damage vector is reused for
    // the referenced files below.
    if (hostDgnCheck_quick(file, damage)) return refuseDamaged(file, o.file, damage);
    HostModelRef* model = nullptr;
    if (!o.model.empty()) {
        model = hostModel_find(file, o.model);
        if (!model) return fail("'" + o.file + "' has no model named '" + o.model + "'");
    } else {
        std::vector<HostModelInfo> models = hostModel_list(file);
        if (models.empty()) return fail("'" + o.file + "' has no model");
        // Without --model the first model listed is checked; the other models are noted as not
        // checked at the end.
        model = hostModel_get(file, models.front().id);
    }
    if (o.references) {
        // seen starts with the checked file, so references into that file and files met a second
        // time are not checked again; references without a model are skipped.
        std::set<HostDgnFile*> seen{file};
        for (const HostRefEntry& ref : hostRef_enumerate(model)) {
            HostDgnFile* refFile = ref.model ? hostModel_file(ref.model) : nullptr;
            if (!refFile || !seen.insert(refFile).second) continue;
            if (hostDgnCheck_quick(refFile, damage)) return refuseDamaged(refFile, hostDgn_path(refFile), damage);
        }
    }
    PQSYMB_CHECKOPTIONS options;
    options.references = o.references;
    PQSYMB_CHECKSUMMARY summary;
    // Starts as the checked model, so the text output prints a "reference" header only when an
    // element of another model arrives.
    std::string lastModel = hostModel_displayName(model);
    const std::string masterName = hostModel_displayName(model);
    const std::string started = nowText();
    const auto t0 = std::chrono::steady_clock::now();
    // One row for the model checked, one for each reference model met.
    REPORT_OUTCOME outcome;
    outcome.rows.push_back({});
    outcome.rows.front().path = o.file;
    outcome.rows.front().model = hostModel_info(model).name;
    // Finds the row for a model's display name and adds a reference row the first time a name is
    // seen; two references with one display name share a row. The returned reference points into
    // outcome.rows, which a later push_back may move.
    auto rowOf = [&](const std::string& displayName) -> REPORT_OUTCOME_ROW& {
        if (displayName == masterName) return outcome.rows.front();
        for (REPORT_OUTCOME_ROW& r : outcome.rows)
            if (r.reference == displayName) return r;
        REPORT_OUTCOME_ROW r;
        r.path = o.file;
        r.model = outcome.rows.front().model;
        r.reference = displayName;
        outcome.rows.push_back(r);
        return outcome.rows.back();
    };
    // The JSON document is written as the check goes: the file and model, each element as it is
    // checked, then the counts, which are known only at the end.
    HostJsonWriter json(std::cout);
    // In JSON mode the object and its elements array stay open through the scan.
    if (o.json) {
        hostJsonWriter_beginObject(json);
        writeJson(json, "file", text(o.file));
        writeJson(json, "model", text(hostModel_info(model).name));
        hostJsonWriter_beginArray(json, "elements");
    }
    auto onElement = [&](const PQSYMB_CHECKELEMENT& e) {
        REPORT_OUTCOME_ROW& row = rowOf(e.model);
        ++row.checked;
        // An empty feature means no match. The error is described by the first candidate's
        // differences joined with "; ", or "No feature matches" when there is no candidate.
        if (e.feature.empty()) {
            REPORT_OUTCOME_ERROR err;
            err.filePos = e.position;
            err.elementType = e.typeName;
            err.level = e.level;
            std::vector<std::string> differences;
            if (!e.candidates.empty()) {
                err.nearest = e.candidates.front().feature;
                differences = e.candidates.front().differences;
                for (const std::string& d : differences) err.description += (err.description.empty() ? "" : "; ") + d;
            } else {
                err.description = "No feature matches";
            }
            reportOutcome_addError(&outcome, &row, err, differences);
        }
        if (o.json) {
            // feature is null for no match; "model" is added only for elements of reference
            // models.
            Json j = {{"position", e.position},
                      {"type", text(e.typeName)},
                      {"level", text(e.level)},
                      {"feature", e.feature.empty() ? Json(nullptr) : text(e.feature)}};
            if (e.model != masterName) j["model"] = text(e.model);
            if (e.feature.empty()) {
                Json cands = Json::array();
                for (const auto& c : e.candidates) {
                    Json d = Json::array();
                    for (const auto& x : c.differences) d.push_back(text(x));
                    cands.push_back({{"feature", text(c.feature)}, {"score", c.score}, {"differences", d}});
                }
                j["candidates"] = cands;
            }
            writeJson(json, nullptr, j);
            // In JSON mode none of the text lines below are printed.
            return;
        }
        if (e.model != lastModel) {
            std::cout << "reference " << e.model << "\n";
            lastModel = e.model;
        }
        // Tab-separated fields, then one indented line per candidate with its differences after ":
        // ", joined by "; ".
        std::cout << e.position << "\t" << e.typeName << "\t" << e.level << "\t"
                  << (e.feature.empty() ? "no match" : e.feature) << "\n";
        for (const auto& c : e.candidates) {
            std::cout << "\tcandidate " << c.feature << " (score " << c.score << ")";
            for (size_t i = 0; i < c.differences.size(); ++i) std::cout << (i ? "; " : ": ") << c.differences[i];
            std::cout << "\n";
        }
    };
    std::string firstProblem;
    auto onProblem = [&](const std::string& p) {
        std::cerr << "kestraline: warning: " << p << "\n";
        // Every problem is printed; only the first is kept, to explain the count of unreadable
        // elements.
        if (firstProblem.empty()) firstProblem = p;
    };
    if (pqSymbCheck_model(model, tables, options, onElement, onProblem, &summary) != PQLIB_SUCCESS) {
        // What was written stays a whole document; the reason is on stderr.
        if (o.json) {
            // The first end closes the elements array and the second the top object, so no counts
            // are written.
            hostJsonWriter_end(json);
            hostJsonWriter_end(json);
        }
        std::cout.flush();
        return fail("cannot scan '" + o.file + "'");
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // All unreadable elements are put on the row of the checked model, whichever model they came
    // from.
    if (summary.damaged) {
        REPORT_OUTCOME_ROW& master = outcome.rows.front();
        master.damaged = static_cast<long>(summary.damaged);
        master.reason = std::to_string(summary.damaged) + (summary.damaged == 1 ? " element" : " elements") +
                        " could not be read" + (firstProblem.empty() ? "" : " (" + firstProblem + ")");
        outcome.skipped.push_back({reportOutcome_rowName(master), "damaged: " + master.reason});
    }
    // Each row is settled before the outcome is read by the report writers and the exit status.
    for (REPORT_OUTCOME_ROW& r : outcome.rows) reportOutcome_settle(&r);
    // References are noted as not followed only when --references was not given.
    if (size_t refs = hostRef_list(model).size(); !o.references && refs)
        outcome.skipped.push_back({reportOutcome_rowName(outcome.rows.front()),
                                   std::to_string(refs) + (refs == 1 ? " reference" : " references") +
                                       " not followed (--references checks them)"});
    // A file with one model gives zero and no note; a file with no model returned earlier, so the
    // subtraction has at least one.
    if (size_t others = hostModel_list(file).size() - 1; others > 0)
        outcome.skipped.push_back({o.file, std::to_string(others) + (others == 1 ? " other model" : " other models") +
                                               " not checked (--model names another)"});
    outcome.rows.front().seconds = seconds;
    // The report files are written before the JSON counts; their failure shows only in the exit
    // status.
    bool written = writeReaderFiles(o, outcome, hostModel_info(model).name, seconds, started);
    if (o.json) {
        hostJsonWriter_end(json);  // elements
        writeJson(json, "checked", summary.checked);
        writeJson(json, "matched", summary.matched);
        writeJson(json, "unmatched", summary.unmatched);
        if (summary.damaged) writeJson(json, "unreadable", summary.damaged);
        if (!outcome.skipped.empty()) {
            Json skipped = Json::array();
            for (const REPORT_OUTCOME_SKIP& k : outcome.skipped) skipped.push_back({{"what", text(k.what)}, {"why", text(k.why)}});
            writeJson(json, "notChecked", skipped);
        }
        hostJsonWriter_end(json);
    } else {
        std::cout << "checked " << summary.checked << ", matched " << summary.matched << ", unmatched "
                  << summary.unmatched;
        if (summary.damaged) std::cout << ", unreadable " << summary.damaged;
        std::cout << "\n";
    }
    // In JSON mode these notes are the notChecked array instead.
    if (!o.json) std::cerr << reportOutcome_skippedText(outcome);
    std::cout.flush();
    // A failed standard output returns status 1 before the damage and error statuses are
    // considered.
    if (!std::cout) return fail("the result of '" + o.file + "' could not be written to standard output");
    // Elements that could not be read make the file damaged: what was read is above, but the
    // check of the whole file did not happen.
    if (summary.damaged) {
        std::cerr << "kestraline: '" << o.file << "' is damaged (" << summary.damaged
                  << (summary.damaged == 1 ? " element" : " elements")
                  << " could not be read); `kestraline dgn check` lists what is damaged\n";
        // The results were printed, but the file counts as damaged and not checked: status 2.
        return REPORT_EXIT_CANNOT_START;
    }
    // Combines whether a report file was left unwritten, the unmatched count and --fail-on-errors
    // into 1, 3 or 0, as the footer describes.
    return reportOutcome_exitStatus(!written, static_cast<long>(summary.unmatched), o.failOnErrors);
}

}  // namespace

void cliCheck_register(CLI::App& app, int& status) {
    auto opts = std::make_shared<CheckOptions>();
    CLI::App* check = app.add_subcommand("check", "check a design file against feature tables, element by element");
    check->add_option("DESIGNFILE", opts->file, "the design file")->required();
    check->add_option("--table", opts->tables, "a feature table (dictionary file); repeat for more, first match wins")
        ->required();
    check->add_option("--model", opts->model, "the model to check (default: the first)");
    check->add_option("--cfg", opts->cfgFiles,
                      "a configuration file whose variables set what is checked (repeatable, read at level Site)");
    check->add_flag("--references", opts->references, "also check the models attached as references");
    check->add_flag("--json", opts->json, "print one JSON document instead of text");
    check->add_flag("--fail-on-errors", opts->failOnErrors,
                    "exit with status 3 when an element matches no feature (default: 0 whatever is found)");
    check->add_option("--junit", opts->junit, "also write a JUnit XML file: one test case per model checked");
    check->add_option("--html", opts->html, "also write the HTML report: one self-contained page");
    check->footer("Exit status: 0 checked (errors or not, unless --fail-on-errors), 1 could not check or an output "
                  "file was not written, 2 usage error or a damaged design file (not checked), 3 errors found with "
                  "--fail-on-errors.");
    // An exception from the check becomes status 1 with its text instead of ending the process.
    check->callback([opts, &status] {
        try {
            status = run(*opts);
        } catch (const std::exception& e) {
            status = fail(std::string("check stopped: ") + e.what());
        }
    });
}
