/*
 * Reads named drawing scales from a definition file, filtering lines by unit system and mapping
 * _[SYSTEM]_ lines onto the built-in standard scales. hostScaleDef_readForModel finds the file
 * through MS_CUSTOMSCALEDEF and takes the unit system from the model's master unit. Every ratio
 * goes through parseRatio, which accepts either a plain factor or A:B.
 */
#include "host/hostScaleDef.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/hostCfg.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    // Succeeds only when the whole text is a finite number; trailing characters, as in "100x",
    // make the consumed prefix shorter than the text.
    return hostNumber_readPrefix(text, &value) == text.size() && std::isfinite(value);
}

// A:B yields B / A, so 1:100 gives 100 and 2:1 gives 0.5. Both sides must be positive and the
// quotient finite, and a plain number must also be positive.
bool parseRatio(const std::string& text, double& factor) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return parseNumber(text, factor) && factor > 0;
    double a, b;
    if (!parseNumber(hostText_trim(text.substr(0, colon)), a) || !parseNumber(hostText_trim(text.substr(colon + 1)), b)) return false;
    if (!(a > 0) || !(b > 0)) return false;
    factor = b / a;
    return std::isfinite(factor) && factor > 0;
}

std::string formatFactor(double f) { return hostNumber_general(f); }

}  // namespace

std::string hostScaleDef_unitSystem(const std::string& masterUnit) {
    // Matching is exact after trimming and lowering, so " MM " is metric; a name in neither list,
    // including an empty one, is general.
    std::string u = hostText_lowered(hostText_trim(masterUnit));
    static const char* const kMetric[] = {"m", "mm", "cm", "km", "um", "dm", "meter", "meters", "metre", "metres",
                                          "millimeter", "millimeters", "millimetre", "millimetres", "centimeter",
                                          "centimetre", "kilometer", "kilometre"};
    static const char* const kEnglish[] = {"ft", "in", "mi", "yd", "foot", "feet", "inch", "inches", "mile", "miles",
                                           "yard", "yards", "'", "\""};
    for (const char* m : kMetric)
        if (u == m) return "metric";
    for (const char* e : kEnglish)
        if (u == e) return "english";
    return "general";
}

const std::vector<HostScaleDef>& hostScaleDef_standard() {
    // Built once on the first call: Full Size plus sixteen ratios from 1:2 to 1:10000, each with
    // its factor formatted as factorText.
    static const std::vector<HostScaleDef> kStandard = [] {
        std::vector<HostScaleDef> out;
        out.push_back({"Full Size 1 = 1", 1, "1"});
        for (double f : {2.0, 5.0, 10.0, 20.0, 25.0, 50.0, 100.0, 200.0, 250.0, 500.0, 1000.0, 1250.0, 2000.0, 2500.0,
                         5000.0, 10000.0})
            out.push_back({"1:" + formatFactor(f), f, formatFactor(f)});
        return out;
    }();
    return kStandard;
}

int hostScaleDef_read(const std::string& path, const std::string& unitSystem, std::vector<HostScaleDef>& out,
                      std::string* err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (err) *err = "cannot read scale definitions '" + path + "'";
        return HOST_ERROR;
    }
    std::vector<HostScaleDef> result;
    std::string line;
    int number = 0;
    std::string system = hostText_lowered(unitSystem);
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        std::string text = hostText_trim(line);
        if (text.empty() || text[0] == '#') continue;
        // number counts every physical line, including skipped ones, so error locations match the
        // file.
        auto fail = [&](const std::string& why) {
            if (err) *err = path + ":" + std::to_string(number) + ": " + why;
            return HOST_ERROR;
        };
        std::vector<std::string> fields;
        std::stringstream ss(text);
        std::string field;
        while (std::getline(ss, field, ';')) fields.push_back(hostText_trim(field));
        if (fields.size() < 2 || fields[0].empty()) return fail("a scale needs a name and a ratio");
        HostScaleDef def;
        def.name = fields[0];
        def.factorText = fields[1];
        if (!parseRatio(fields[1], def.factor)) return fail("ratio '" + fields[1] + "' is not a positive number");
        // For A:B the text is replaced by the computed factor, so 1:100 is kept as "100"; a plain
        // ratio keeps its written form.
        if (fields[1].find(':') != std::string::npos) def.factorText = formatFactor(def.factor);
        // The systems field is consulted only when a system was asked for and the field is not
        // empty. Words may be separated by blanks, tabs or commas and are compared lowercased, so
        // "Metric, English" applies to both metric and english.
        if (fields.size() > 2 && !fields[2].empty() && !system.empty()) {
            std::string systems = hostText_lowered(fields[2]);
            for (char& c : systems)
                if (c == ',' || c == '\t') c = ' ';
            std::stringstream words(systems);
            std::string w;
            bool applies = false;
            while (words >> w)
                if (w == system) applies = true;
            if (!applies) continue;
        }
        if (def.name == "_[SYSTEM]_") {
            bool found = false;
            for (const auto& s : hostScaleDef_standard()) {
                // The match uses a relative tolerance of 1e-9. A factor that matches no standard
                // scale drops the line without an error.
                if (std::fabs(s.factor - def.factor) <= 1e-9 * s.factor) {
                    def.name = s.name;
                    found = true;
                    break;
                }
            }
            if (!found) continue;
        }
        result.push_back(def);
    }
    // bad() is tested rather than fail(), since getline sets failbit at the normal end of the
    // file; out is left untouched on any error.
    if (in.bad()) {
        if (err) *err = "cannot read scale definitions '" + path + "'";
        return HOST_ERROR;
    }
    out = std::move(result);
    return HOST_SUCCESS;
}

int hostScaleDef_readForModel(HostModelRef* model, std::vector<HostScaleDef>& out, std::string* err) {
    std::string path;
    // A missing or blank MS_CUSTOMSCALEDEF is an error. A null model gives an empty unit system,
    // so every line is kept.
    if (hostCfg_getVariable("MS_CUSTOMSCALEDEF", &path, true) != HOST_SUCCESS || hostText_trim(path).empty()) {
        if (err) *err = "MS_CUSTOMSCALEDEF is not defined";
        return HOST_ERROR;
    }
    std::string system = model ? hostScaleDef_unitSystem(hostModel_info(model).masterUnit) : "";
    return hostScaleDef_read(hostText_trim(path), system, out, err);
}
