#include "cli/cliCheck.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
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
#include "host/hostDgn.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostRef.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

namespace {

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
        page.run.insert(page.run.begin() + 2, {"Feature tables", tables});
        page.outcome = &outcome;
        if (reportHtml_write(o.html, page, &error) != PQLIB_SUCCESS) {
            std::cerr << "kestraline: " << error << "\n";
            ok = false;
        }
    }
    return ok;
}

// Text that is not valid UTF-8 is written with its bad bytes replaced, so the JSON stays valid.
nlohmann::json text(const std::string& s) { return s; }

int run(const CheckOptions& o) {
    // The administrator's variables decide what is checked (tags, item types, element types).
    std::string error;
    std::vector<std::string> warnings;
    int rc = comConfig_applyFiles(&gSettings, o.cfgFiles, &error, &warnings);
    for (const auto& w : warnings) std::cerr << "kestraline: warning: " << w << "\n";
    if (rc != PQLIB_SUCCESS) return fail(error);
    std::vector<PQLIB_SYMBOLOGYFEATURE*> tables;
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
        tables.push_back(info.features);
    }
    HostDgnFile* file = nullptr;
    std::string err;
    if (hostDgn_open(o.file, true, &file, &err) != HOST_SUCCESS) return fail(err);
    std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(file, hostDgn_close);
    if (!hostDgn_drawingNote(file).empty()) std::cerr << "kestraline: " << hostDgn_drawingNote(file) << "\n";
    HostModelRef* model = nullptr;
    if (!o.model.empty()) {
        model = hostModel_find(file, o.model);
        if (!model) return fail("'" + o.file + "' has no model named '" + o.model + "'");
    } else {
        std::vector<HostModelInfo> models = hostModel_list(file);
        if (models.empty()) return fail("'" + o.file + "' has no model");
        model = hostModel_get(file, models.front().id);
    }
    PQSYMB_CHECKOPTIONS options;
    options.references = o.references;
    PQSYMB_CHECKSUMMARY summary;
    nlohmann::json elements = nlohmann::json::array();
    std::string lastModel = hostModel_displayName(model);
    const std::string masterName = hostModel_displayName(model);
    const std::string started = nowText();
    const auto t0 = std::chrono::steady_clock::now();
    // One row for the model checked, one for each reference model met.
    REPORT_OUTCOME outcome;
    outcome.rows.push_back({});
    outcome.rows.front().path = o.file;
    outcome.rows.front().model = hostModel_info(model).name;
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
    auto onElement = [&](const PQSYMB_CHECKELEMENT& e) {
        REPORT_OUTCOME_ROW& row = rowOf(e.model);
        ++row.checked;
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
            nlohmann::json j = {{"position", e.position},
                                {"type", text(e.typeName)},
                                {"level", text(e.level)},
                                {"feature", e.feature.empty() ? nlohmann::json(nullptr) : text(e.feature)}};
            if (e.model != hostModel_displayName(model)) j["model"] = text(e.model);
            if (e.feature.empty()) {
                nlohmann::json cands = nlohmann::json::array();
                for (const auto& c : e.candidates) {
                    nlohmann::json d = nlohmann::json::array();
                    for (const auto& x : c.differences) d.push_back(text(x));
                    cands.push_back({{"feature", text(c.feature)}, {"score", c.score}, {"differences", d}});
                }
                j["candidates"] = cands;
            }
            elements.push_back(j);
            return;
        }
        if (e.model != lastModel) {
            std::cout << "reference " << e.model << "\n";
            lastModel = e.model;
        }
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
        if (firstProblem.empty()) firstProblem = p;
    };
    if (pqSymbCheck_model(model, tables, options, onElement, onProblem, &summary) != PQLIB_SUCCESS)
        return fail("cannot scan '" + o.file + "'");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (summary.damaged) {
        REPORT_OUTCOME_ROW& master = outcome.rows.front();
        master.damaged = static_cast<long>(summary.damaged);
        master.reason = std::to_string(summary.damaged) + (summary.damaged == 1 ? " element" : " elements") +
                        " could not be read" + (firstProblem.empty() ? "" : " (" + firstProblem + ")");
        outcome.skipped.push_back({reportOutcome_rowName(master), "damaged: " + master.reason});
    }
    for (REPORT_OUTCOME_ROW& r : outcome.rows) reportOutcome_settle(&r);
    if (size_t refs = hostRef_list(model).size(); !o.references && refs)
        outcome.skipped.push_back({reportOutcome_rowName(outcome.rows.front()),
                                   std::to_string(refs) + (refs == 1 ? " reference" : " references") +
                                       " not followed (--references checks them)"});
    if (size_t others = hostModel_list(file).size() - 1; others > 0)
        outcome.skipped.push_back({o.file, std::to_string(others) + (others == 1 ? " other model" : " other models") +
                                               " not checked (--model names another)"});
    outcome.rows.front().seconds = seconds;
    bool written = writeReaderFiles(o, outcome, hostModel_info(model).name, seconds, started);
    if (o.json) {
        nlohmann::json doc = {{"file", text(o.file)},
                              {"model", text(hostModel_info(model).name)},
                              {"checked", summary.checked},
                              {"matched", summary.matched},
                              {"unmatched", summary.unmatched},
                              {"elements", elements}};
        if (summary.damaged) doc["unreadable"] = summary.damaged;
        if (!outcome.skipped.empty()) {
            nlohmann::json skipped = nlohmann::json::array();
            for (const REPORT_OUTCOME_SKIP& k : outcome.skipped) skipped.push_back({{"what", text(k.what)}, {"why", text(k.why)}});
            doc["notChecked"] = skipped;
        }
        std::cout << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        std::cout << "checked " << summary.checked << ", matched " << summary.matched << ", unmatched "
                  << summary.unmatched;
        if (summary.damaged) std::cout << ", unreadable " << summary.damaged;
        std::cout << "\n";
    }
    if (!o.json) std::cerr << reportOutcome_skippedText(outcome);
    std::cout.flush();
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
                  "file was not written, 2 usage error, 3 errors found with --fail-on-errors.");
    check->callback([opts, &status] {
        try {
            status = run(*opts);
        } catch (const std::exception& e) {
            status = fail(std::string("check stopped: ") + e.what());
        }
    });
}
