#include "cli/cliCheck.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/conform/pqSymbCheck.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileTableJson.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

namespace {

struct CheckOptions {
    std::string file, model;
    std::vector<std::string> tables;
    std::vector<std::string> cfgFiles;
    bool json = false;
    bool references = false;
};

int fail(const std::string& text) {
    std::cerr << "kestraline: " << text << "\n";
    return 2;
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
    auto onElement = [&](const PQSYMB_CHECKELEMENT& e) {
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
    auto onProblem = [](const std::string& p) { std::cerr << "kestraline: warning: " << p << "\n"; };
    if (pqSymbCheck_model(model, tables, options, onElement, onProblem, &summary) != PQLIB_SUCCESS)
        return fail("cannot scan '" + o.file + "'");
    if (o.json) {
        nlohmann::json doc = {{"file", text(o.file)},
                              {"model", text(hostModel_info(model).name)},
                              {"checked", summary.checked},
                              {"matched", summary.matched},
                              {"unmatched", summary.unmatched},
                              {"elements", elements}};
        if (summary.damaged) doc["unreadable"] = summary.damaged;
        std::cout << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        std::cout << "checked " << summary.checked << ", matched " << summary.matched << ", unmatched "
                  << summary.unmatched;
        if (summary.damaged) std::cout << ", unreadable " << summary.damaged;
        std::cout << "\n";
    }
    return 0;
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
    check->callback([opts, &status] {
        try {
            status = run(*opts);
        } catch (const std::exception& e) {
            status = fail(std::string("check stopped: ") + e.what());
        }
    });
}
