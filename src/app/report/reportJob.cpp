/*
 * Reads and writes the report job file from one key table that is built once and kept for the
 * program's life. The table's order is the order keys are written, its kinds decide the defaults,
 * and the parser looks each line's key up in it without regard to case. Parsing fills a REPORT_JOB
 * from "KEY = VALUE" lines, collects problems in REPORT_JOB_READ and hands DGN and REF lines back
 * unexpanded. The split functions later break those values into path, model and levels, or nest,
 * name and levels. Formatting walks the table, skipping keys by right or presence, then lists the
 * design rows, and saving stamps the local time before replacing the file.
 */
#include "app/report/reportJob.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "app/ground/mainState.h"
#include "app/users/usersFile.h"
#include "host/hostFile.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// A line longer than kMaxLine is reported as an error and skipped. A key or value over its own
// limit is skipped without a message.
constexpr size_t kMaxLine = 511;
constexpr size_t kMaxKey = 255;
constexpr size_t kMaxValue = 511;
// The only key of kind Custom: it may appear on many lines, and each line is one command.
constexpr const char* kCustomKey = "Output_Design_CustomCmdsA";

// Builds the fixed keys first and then the composed Output_Design_, custom, summary and detail
// keys, in the order the writer emits them. Only FailOnErrors, JUnitFile and HTMLReport are marked
// onlyWhenSet.
std::vector<REPORT_JOB_KEY> buildKeys() {
    using K = ReportKeyKind;
    std::vector<REPORT_JOB_KEY> k = {
        {"JobName", K::Text, 0},
        {"ReportName", K::Text, 0},
        {"UserName", K::Text, 0},
        {"TargetCell", K::Text, 0},
        {"WaterMarkCell", K::Text, 0},
        {"WaterMarkCellLibrary", K::Text, USERS_RIGHT_CERTIFY},
        {"SigTargetCell", K::Text, 0},
        {"SignatureCell", K::Text, 0},
        {"SignatureCellLibrary", K::Text, USERS_RIGHT_SIGN},
        {"StandardName", K::Text, 0},
        {"FeatureTables", K::Text, 0},
        {"FeatureDiscipline", K::Text, 0},
        {"FeatureDatasource", K::Text, 0},
        {"ReportDiscipline", K::Text, 0},
        {"ReportDatasource", K::Text, 0},
        {"TextOutputDir", K::Text, 0},
        {"CSVOutputDir", K::Text, 0},
        {"XMLOutputDir", K::Text, 0},
        {"OutputColumnNames", K::Number, 0},
        {"ReportAllErrors", K::Number, 0},
        {"ReportErrorSummary", K::Number, 0},
        {"ReportFeatureSummary", K::Number, 0},
        {"ReportWatermarks", K::Number, 0},
        {"SQLInfoTable", K::Text, 0},
        {"SQLDesignFiles", K::Text, 0},
        {"SQLAllErrors", K::Text, 0},
        {"SQLErrorSummary", K::Text, 0},
        {"SQLFeatureSummary", K::Text, 0},
        {"SQLWatermarks", K::Text, 0},
        {"SQLSearchReplace", K::Text, 0},
        {"SQLMatchList", K::Text, 0},
        {"SQLMatchSummary", K::Text, 0},
        {"ScanType", K::Text, 0},
        {"OverrideBranding", K::Number, 0},
        {"AllowRanges", K::Number, 0},
        {"ClipByFence", K::Number, 0},
        {"UseRefAttachScale", K::Number, 0},
        {"UseRefClipping", K::Number, 0},
        {"ApplyGlobalScale", K::Number, 0},
        {"DefaultGlobalScale", K::Real, 0},
        {"UpdateWatermarks", K::Number, 0},
        {"CertifyRefFiles", K::Number, 0},
        {"CertifyGfxSettings", K::Number, 0},
        {"CertifyRasterImages", K::Number, 0},
        {"DefaultLevelMode", K::Number, 0},
        {"AddAllModels", K::Number, 0},
        {"AddUndisplayedRefs", K::Number, 0},
        {"FailOnErrors", K::Number, 0, true},
        {"JUnitFile", K::Text, 0, true},
        {"HTMLReport", K::Number, 0, true},
    };
    // The composed keys hold const char* into these strings, so the vector is static to outlive
    // the table. Its 85 names stay under the 200 reserved, so no reallocation moves a string after
    // its pointer is taken.
    static std::vector<std::string> names;  // keeps the composed key texts alive
    names.reserve(200);
    // Stores the name first, then points the new key at that stored copy, with no right and
    // onlyWhenSet false.
    auto add = [&](const std::string& name, K kind) {
        names.push_back(name);
        k.push_back({names.back().c_str(), kind, 0});
    };
    for (const char* s : {"MSLevel", "MasterUnits", "SubUnits", "MasterUnitsLabel", "SubUnitsLabel", "GlobalOrg",
                          "RefScale", "DgnScale", "ActiveDiscipline", "ActiveFeatureTables", "BrandedDiscipline",
                          "BrandedFeatureTables", "NumElmsPassed", "NumElmsFailed", "MissingRefFiles", "ValidFileName",
                          "ValidModelName", "NumDesignModels", "NumSheetModels", "CorrectBorder",
                          "NothingOutsideBorder", "ValidColourTable"})
        add(std::string("Output_Design_") + s, K::Number);
    // Placed between the design and summary keys, so custom command lines are written at that
    // point of the file.
    add(kCustomKey, K::Custom);
    const char* summary[] = {"FeatureType", "ElementType", "ElementLevel", "TextSize", "CellName", "TextHeight",
                             "TextFont", "TextStyle", "DimStyle", "DimScale", "LineStyle", "LineColour",
                             "LineWeight", "SymbologyDescription", "FullDescription", "PartialDescription"};
    for (const char* s : summary) add(std::string("Output_Summary_Error_") + s, K::Number);
    add("Output_Summary_Error_ComponentCount", K::Number);
    add("Output_Summary_Error_GroupBy_Type", K::Number);
    add("Output_Summary_Error_GroupBy_ErrorPerc", K::Real);
    add("Output_Summary_Feature_FeatureName", K::Number);
    add("Output_Summary_Feature_FeatureDescr", K::Number);
    for (const char* s : summary) add(std::string("Output_Summary_Feature_") + s, K::Number);
    add("Output_Summary_Feature_FullPath", K::Number);
    add("Output_Summary_Feature_ComponentCount", K::Number);
    add("Output_Summary_Feature_GroupBy_Type", K::Number);
    add("Output_Summary_Feature_GroupBy_ErrorPerc", K::Real);
    for (const char* s : {"FeatureType", "ElementType", "ElementLevel", "LineColour", "LineWeight", "LineStyle",
                          "TextSize", "CellName", "TextStyle", "DimStyle", "DimScale", "TextHeight", "TextFont",
                          "SymbologyDescription", "FullDescription", "PartialDescription", "XCoord", "YCoord",
                          "FilePos", "ElementID", "ComponentCount"})
        add(std::string("Output_Detail_Error_") + s, K::Number);
    return k;
}

// A linear, case-blind search whose first match wins. The pointer is into the static table, so it
// stays valid.
const REPORT_JOB_KEY* findKey(const std::string& name) {
    for (const REPORT_JOB_KEY& k : reportJob_keys())
        if (hostText_equalNoCase(k.name, name)) return &k;
    return nullptr;
}

// strtol skips leading blanks and stops at the first non-digit, so "12abc" gives 12. Only text
// with no leading number fails.
bool parseInt(const std::string& text, int* out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    *out = static_cast<int>(v);
    return true;
}

// Splits a custom command value "ENABLED,NAME,COMMAND,TYPE,TEXT1,TEXT2,TEXT3".  The command may
// hold commas of its own only when it is the last texts that are left empty; the fields are
// taken from both ends so that a keyin with commas keeps them.
bool splitCustom(const std::string& value, REPORT_CUSTOM_COMMAND* c, int* badPosition) {
    // Cuts at every comma and trims each field. A command rejoined from several fields therefore
    // loses blanks next to its commas: "a , b" comes back as "a,b".
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        size_t comma = value.find(',', start);
        f.push_back(hostText_trimBlanks(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The reported position is that of the first missing field: "1,N,cmd" has 3 fields, so the
    // position is 4.
    if (f.size() < 7) {
        *badPosition = static_cast<int>(f.size()) + 1;
        return false;
    }
    // Commas inside the command: the command is everything between the name and the last four.
    std::string command = f[2];
    // Joins the fields from the fourth up to the fifth from the end. For "1,N,cmd,x,y,0,a,b,c" (9
    // fields) the command is "cmd,x,y".
    for (size_t i = 3; i + 4 < f.size(); ++i) command += "," + f[i];
    // TYPE is the fourth field from the end, index 5 in the 9-field example. The three texts
    // follow it and may be empty.
    size_t t = f.size() - 4;
    // On failure, c may already hold a parsed enabled or type value. Only the return value says
    // whether c is usable.
    if (!parseInt(f[0], &c->enabled)) {
        *badPosition = 1;
        return false;
    }
    if (f[1].empty()) {
        *badPosition = 2;
        return false;
    }
    if (command.empty()) {
        *badPosition = 3;
        return false;
    }
    if (!parseInt(f[t], &c->type)) {
        *badPosition = 4;
        return false;
    }
    c->name = f[1];
    c->command = command;
    c->text1 = f[t + 1];
    c->text2 = f[t + 2];
    c->text3 = f[t + 3];
    return true;
}

}  // namespace

// Built on the first call. Every later call returns the same vector.
const std::vector<REPORT_JOB_KEY>& reportJob_keys() {
    static const std::vector<REPORT_JOB_KEY> keys = buildKeys();
    return keys;
}

// Gives every Text, Number and Real key an entry of "", 0 or 0, then raises the switches that
// default on. Custom commands are left as an empty REPORT_JOB holds them.
REPORT_JOB reportJob_defaults() {
    REPORT_JOB job;
    for (const REPORT_JOB_KEY& k : reportJob_keys()) {
        if (k.kind == ReportKeyKind::Text) job.texts[k.name] = "";
        if (k.kind == ReportKeyKind::Number) job.numbers[k.name] = 0;
        if (k.kind == ReportKeyKind::Real) job.reals[k.name] = 0;
    }
    // Overwrites the "" set above with the default query for each table kind's SQL key.
    for (const auto& kind : reportTables_kinds()) job.texts[kind.sqlKey] = REPORT_DEFAULT_SQL;
    job.texts["ScanType"] = "Linear, Shapes, Text, Text & Dimensions, Cells, Dimensions, Leaders, Hatches, Solids, Tags";
    for (const char* k : {"OutputColumnNames", "ReportAllErrors", "ReportErrorSummary", "ReportFeatureSummary",
                          "UseRefAttachScale", "AddUndisplayedRefs", "AllowRanges"})
        job.numbers[k] = 1;
    job.reals["DefaultGlobalScale"] = 1.0;
    // HTMLReport defaults on but is still written only when a parsed file named it, because the
    // key is onlyWhenSet.
    job.numbers["HTMLReport"] = 1;
    for (const char* k : {"MasterUnitsLabel", "SubUnitsLabel", "DgnScale", "ActiveDiscipline", "ActiveFeatureTables",
                          "BrandedDiscipline", "BrandedFeatureTables", "NumElmsPassed", "NumElmsFailed",
                          "MissingRefFiles", "NumDesignModels", "NumSheetModels"})
        job.numbers[std::string("Output_Design_") + k] = 1;
    for (const char* k : {"FeatureType", "ElementType", "ElementLevel", "LineColour", "LineWeight", "LineStyle",
                          "CellName", "TextSize", "TextFont", "TextStyle", "SymbologyDescription", "FullDescription",
                          "XCoord", "YCoord", "FilePos", "ElementID"})
        job.numbers[std::string("Output_Detail_Error_") + k] = 1;
    for (const char* k : {"FeatureType", "ElementType", "ElementLevel", "LineColour", "LineWeight", "LineStyle",
                          "CellName", "SymbologyDescription"}) {
        job.numbers[std::string("Output_Summary_Error_") + k] = 1;
        job.numbers[std::string("Output_Summary_Feature_") + k] = 1;
    }
    job.numbers["Output_Summary_Feature_FeatureName"] = 1;
    job.numbers["Output_Summary_Feature_FullPath"] = 1;
    return job;
}

// A missing key reads as "", 0 or 0, so an absent switch behaves as off.
std::string reportJob_text(const REPORT_JOB& job, const std::string& key) {
    auto it = job.texts.find(key);
    return it == job.texts.end() ? "" : it->second;
}
int reportJob_number(const REPORT_JOB& job, const std::string& key) {
    auto it = job.numbers.find(key);
    return it == job.numbers.end() ? 0 : it->second;
}
double reportJob_real(const REPORT_JOB& job, const std::string& key) {
    auto it = job.reals.find(key);
    return it == job.reals.end() ? 0 : it->second;
}

// Copies every number whose key starts with a prefix, without the prefix: "Output_Design_MSLevel"
// = 1 becomes design["MSLevel"] = 1. Keys in the maps but not in the table are taken too.
REPORT_COLUMN_SWITCHES reportJob_columnSwitches(const REPORT_JOB& job) {
    REPORT_COLUMN_SWITCHES s;
    auto take = [&](std::map<std::string, int>& out, const std::string& prefix) {
        for (const auto& [key, value] : job.numbers)
            if (key.rfind(prefix, 0) == 0) out[key.substr(prefix.size())] = value;
    };
    take(s.design, "Output_Design_");
    take(s.detail, "Output_Detail_Error_");
    take(s.errorSummary, "Output_Summary_Error_");
    take(s.featureSummary, "Output_Summary_Feature_");
    // Model names are switched on whatever the job says.
    s.modelNames = true;
    s.customCommands = job.customCommands;
    return s;
}

std::string reportJob_format(const REPORT_JOB& job, uint32_t rights, const std::string& date) {
    std::string hashes(79, '#');
    std::ostringstream o;
    o << hashes << "\n"
      << "# Report Job File\n"
      << "# " << MAIN_VERSION_BANNER << "\n"
      << "# on " << date << "\n"
      << "# Design files can be specified by manually editing this file in the format:\n"
      << "#\tDGN = FILEPATH[,MODELNAME] [? LEVELS]\n"
      << "# For example:\n"
      << "#\tDGN = C:\\test\\myfile.dgn, Default ? <ALL>\n"
      << "# Note that the model name and levels are optional.\n"
      << "# Wildcards '?' and '*' are supported in file names, as are directory names, e.g.:\n"
      << "#\tDGN = C:\\test\\\n"
      << "#\tDGN = C:\\test\\*.dgn ? <ALL>\n"
      << hashes << "\n";
    o << "\n#\n# Settings for this Report:\n#\n";
    for (const REPORT_JOB_KEY& k : reportJob_keys()) {
        // A key tied to a right is written only when the writer holds that right.
        if (k.right && !(rights & k.right)) continue;
        // present is filled only by parsing, so a job built from defaults never writes these keys.
        if (k.onlyWhenSet && !job.present.count(k.name)) continue;
        switch (k.kind) {
            case ReportKeyKind::Text:
                // The name is left-justified in 52 columns so the '=' signs line up.
                o << pqStringDynamic_format("%-52s = %s", k.name, reportJob_text(job, k.name).c_str()) << "\n";
                break;
            case ReportKeyKind::Number:
                o << pqStringDynamic_format("%-52s = %d", k.name, reportJob_number(job, k.name)) << "\n";
                break;
            case ReportKeyKind::Real:
                // Five decimals: 1.0 is written as 1.00000.
                o << pqStringDynamic_format("%-52s = %.5lf", k.name, reportJob_real(job, k.name)) << "\n";
                break;
            case ReportKeyKind::Custom:
                // Each command is written on its own line under the same key, in list order. No
                // line is written when the list is empty.
                for (const REPORT_CUSTOM_COMMAND& c : job.customCommands)
                    o << pqStringDynamic_format("%52s = %d,%s,%s,%d,%s,%s,%s", k.name, c.enabled, c.name.c_str(),
                                                c.command.c_str(), c.type, c.text1.c_str(), c.text2.c_str(),
                                                c.text3.c_str())
                      << "\n";
                break;
        }
    }
    o << "\n# Design files to report on:\n#\n";
    for (const REPORT_DESIGN_ROW& r : job.rows) {
        if (r.reference) {
            // The leading blank is harmless on reading because the parser trims lines.
            o << " REF = " << r.nestLevel << ", " << r.displayName << " ? " << r.levels << "\n";
        } else {
            // ", model" is added only when the row names a model. A default-model row writes the
            // path alone.
            std::string file = r.model.empty() ? r.path : r.path + ", " + r.model;
            o << "DGN = " << file << " ? " << r.levels << "\n";
        }
    }
    return o.str();
}

int reportJob_save(const REPORT_JOB& job, const std::string& path, uint32_t rights, std::string* error) {
    std::time_t now = std::time(nullptr);
    char date[64];
    // The "# on" text is the local time in ctime-like form, at most 63 characters in the buffer.
    std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
    // The error text comes from hostFile_replace. Only its HOST_SUCCESS maps to PQLIB_SUCCESS.
    return hostFile_replace(path, reportJob_format(job, rights, date), error) == HOST_SUCCESS ? PQLIB_SUCCESS
                                                                                               : PQLIB_ERROR;
}

std::string reportJob_nearestKey(const std::string& key) {
    // Keys over 64 characters are not compared and give "".
    if (key.size() > 64) return "";
    std::string best;
    size_t bestDistance = 0;
    auto consider = [&](const std::string& name) {
        size_t d = hostText_editDistanceNoCase(key, name);
        // The comparison is strict, so on a tie the first name tried is kept, in table order
        // followed by DGN and REF.
        if (best.empty() || d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    };
    for (const REPORT_JOB_KEY& k : reportJob_keys()) consider(k.name);
    consider("DGN");
    consider("REF");
    // A few edits, and fewer than a third of the word: beyond that it is another word.
    return bestDistance <= 3 && bestDistance * 3 < std::max(key.size(), best.size()) ? best : "";
}

bool reportJob_isBuiltInUser(const std::string& name) {
    for (const char* n : {REPORT_USER_REPORT, REPORT_USER_CERTIFY, REPORT_USER_SIGNING, REPORT_USER_CLIENT_VIEW,
                          REPORT_USER_CLIENT_SERVICE})
        if (hostText_equalNoCase(name, n)) return true;
    return false;
}

void reportJob_parse(const std::string& text, REPORT_JOB* job, REPORT_JOB_READ* read,
                     bool (*isUser)(const std::string& name)) {
    int lineNumber = 0;
    bool customSeen = false;
    // Blank and comment lines are counted too, so every message names the file's real line.
    for (const std::string& line : hostText_splitLines(text)) {
        ++lineNumber;
        std::string trimmed = hostText_trimBlanks(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        // Length is checked only after blank and comment lines are skipped, so long comments pass.
        // It is measured on the untrimmed line.
        if (line.size() > kMaxLine) {
            read->errors.push_back("Line " + std::to_string(lineNumber) + " is longer than " +
                                   std::to_string(kMaxLine) + " characters.");
            continue;
        }
        size_t eq = trimmed.find('=');
        // A line without '=' is dropped silently. The value is everything after the first '=', so
        // it may itself hold '='.
        if (eq == std::string::npos) continue;
        std::string key = hostText_trimBlanks(trimmed.substr(0, eq));
        std::string value = hostText_trimBlanks(trimmed.substr(eq + 1));
        // An empty value leaves the key's current value, default or earlier, in place.
        if (key.empty() || value.empty() || key.size() > kMaxKey || value.size() > kMaxValue) continue;
        // DGN and REF are not in the key table. Their lines are kept in file order, with their
        // line numbers, for later expansion.
        if (hostText_equalNoCase(key, "DGN") || hostText_equalNoCase(key, "REF")) {
            read->designLines.push_back({lineNumber, hostText_equalNoCase(key, "REF"), value});
            continue;
        }
        const REPORT_JOB_KEY* k = findKey(key);
        if (!k) {
            // The run goes on without it, but a misspelt key must not pass unseen.
            std::string near = reportJob_nearestKey(key);
            read->warnings.push_back("WARNING: Unknown key '" + key + "' at line " + std::to_string(lineNumber) +
                                     " of the report job file is ignored" +
                                     (near.empty() ? "." : " (did you mean '" + near + "'?)."));
            continue;
        }
        // present holds the table's spelling of the key, whatever case the file used.
        job->present.insert(k->name);
        switch (k->kind) {
            case ReportKeyKind::Text:
                // With isUser null, only the five built-in names are accepted. A rejected name is
                // not stored, so texts keeps the earlier UserName.
                if (std::string(k->name) == "UserName" && !reportJob_isBuiltInUser(value) && !(isUser && isUser(value))) {
                    read->errors.push_back("Error: '" + value + "' is not a supported built-in UserName.");
                    // The job then runs as the default reporting user, never as someone else.
                    job->present.erase(k->name);
                    break;
                }
                job->texts[k->name] = value;
                break;
            case ReportKeyKind::Number: {
                int v = 0;
                // A value that is not a number leaves the earlier number unchanged, and no message
                // is given.
                if (parseInt(value, &v)) job->numbers[k->name] = v;
                break;
            }
            case ReportKeyKind::Real: {
                double v = 0;
                // The real is stored only when hostNumber_readPrefix returns more than zero.
                // Otherwise the earlier value stays.
                if (hostNumber_readPrefix(value, &v) > 0) job->reals[k->name] = v;
                break;
            }
            case ReportKeyKind::Custom: {
                // A file's custom commands replace the defaults as a whole.
                if (!customSeen) job->customCommands.clear();
                customSeen = true;
                // Every line past the limit gives its own error and is dropped.
                if (static_cast<int>(job->customCommands.size()) >= REPORT_MAX_CUSTOM_COMMANDS) {
                    read->errors.push_back("Exceeded maximum of " + std::to_string(REPORT_MAX_CUSTOM_COMMANDS) +
                                           " custom commands at line " + std::to_string(lineNumber) + ".");
                    break;
                }
                REPORT_CUSTOM_COMMAND c;
                int position = 0;
                if (!splitCustom(value, &c, &position)) {
                    read->errors.push_back("Incomplete custom command defined at position " + std::to_string(position) +
                                           " of line " + std::to_string(lineNumber) + ".");
                    break;
                }
                job->customCommands.push_back(c);
                break;
            }
        }
    }
}

// "C:\test\myfile.dgn, Default ? <ALL>" gives path "C:\test\myfile.dgn", model "Default" and
// levels "<ALL>". Levels stay <ALL> when omitted or empty after the '?'.
void reportJob_splitDesignValue(const std::string& value, std::string* path, std::string* model, std::string* levels) {
    std::string v = value;
    *levels = REPORT_ALL_LEVELS;
    // Only the last '?' can start the levels, so "C:\test\*.dg? ? 1" keeps its wildcard.
    size_t q = v.rfind('?');
    // A '?' that is a wildcard of the file name has no blank before it.
    if (q != std::string::npos && q > 0 && (v[q - 1] == ' ' || v[q - 1] == '\t')) {
        std::string l = hostText_trimBlanks(v.substr(q + 1));
        if (!l.empty()) *levels = l;
        v = hostText_trimBlanks(v.substr(0, q));
    }
    model->clear();
    // The last comma divides path from model. With no comma the model is "" and the whole text is
    // the path.
    size_t comma = v.rfind(',');
    if (comma != std::string::npos) {
        *model = hostText_trimBlanks(v.substr(comma + 1));
        v = hostText_trimBlanks(v.substr(0, comma));
    }
    *path = v;
}

// "1, Ref1 ? 1-5" gives nest 1, name "Ref1" and levels "1-5". Levels start only at a blank
// directly followed by '?'.
bool reportJob_splitReferenceValue(const std::string& value, int* nest, std::string* name, std::string* levels) {
    std::string v = value;
    *levels = REPORT_ALL_LEVELS;
    size_t q = v.rfind(" ?");
    if (q != std::string::npos) {
        std::string l = hostText_trimBlanks(v.substr(q + 2));
        if (!l.empty()) *levels = l;
        v = hostText_trimBlanks(v.substr(0, q));
    }
    size_t comma = v.find(',');
    // The first comma ends the nest, so a name may hold commas. The result is false when there is
    // no comma, no leading number, or an empty name, and the outputs may be partly set.
    if (comma == std::string::npos || !parseInt(hostText_trimBlanks(v.substr(0, comma)), nest)) return false;
    *name = hostText_trimBlanks(v.substr(comma + 1));
    return !name->empty();
}
