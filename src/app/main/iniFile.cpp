/*
 * Parses INI text into ordered sections of key/value entries and looks values up by section and
 * key, both ignoring ASCII case. iniFile_read loads a regular file whole and passes it to
 * iniFile_parse. Parsing stops at the first bad line and reports it as "source:line: reason". The
 * output INIFILE is written only when the whole text is accepted.
 */
#include "app/main/iniFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/hostStatus.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Folds only ASCII letters, so bytes outside A–Z must match exactly.
bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

int fail(std::string* error, const std::string& source, int line, const std::string& reason) {
    if (error) *error = source + ":" + std::to_string(line) + ": " + reason;
    return HOST_ERROR;
}

}  // namespace

int iniFile_parse(const std::string& text, const std::string& sourceName, INIFILE* ini,
                  std::string* error) {
    INIFILE result;
    result.path = sourceName;
    size_t pos = 0;
    // Skips a UTF-8 byte-order mark; line numbers still count from 1.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A NUL byte is refused rather than carried into a key or value.
        if (line.find('\0') != std::string::npos)
            return fail(error, sourceName, lineNo, "the line holds a NUL byte");
        std::string t = trim(line);
        // Comments are recognised only at the start of a trimmed line, so in "k = v ; note" the
        // value is "v ; note".
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            if (t.back() != ']') return fail(error, sourceName, lineNo, "section header without ']'");
            // The brackets are dropped and the name trimmed, so "[ Paths ]" names the section
            // "Paths".
            std::string name = trim(t.substr(1, t.size() - 2));
            if (name.empty()) return fail(error, sourceName, lineNo, "empty section name");
            if (name.find_first_of("[]") != std::string::npos)
                return fail(error, sourceName, lineNo, "section name '" + name + "' holds a bracket");
            // Duplicate section names are compared without case, so "[paths]" after "[Paths]" is
            // an error.
            for (const auto& s : result.sections)
                if (equalsNoCase(s.name, name))
                    return fail(error, sourceName, lineNo, "section '" + name + "' given twice");
            result.sections.push_back({name, {}});
            continue;
        }
        // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c"; an empty value is
        // allowed.
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            return fail(error, sourceName, lineNo, "neither a section, a key=value line nor a comment");
        std::string key = trim(t.substr(0, eq));
        if (key.empty()) return fail(error, sourceName, lineNo, "a value without a key");
        if (result.sections.empty())
            return fail(error, sourceName, lineNo, "key '" + key + "' before the first section");
        // Each key belongs to the most recent section header.
        INIFILE_SECTION& section = result.sections.back();
        for (const auto& e : section.entries)
            if (equalsNoCase(e.key, key))
                return fail(error, sourceName, lineNo,
                            "key '" + key + "' given twice in section '" + section.name + "'");
        section.entries.push_back({key, trim(t.substr(eq + 1))});
    }
    // On any error the function returns before this line, leaving *ini as it was.
    if (ini) *ini = std::move(result);
    return HOST_SUCCESS;
}

int iniFile_read(const std::string& path, INIFILE* ini, std::string* error) {
    std::error_code ec;
    // Directories, missing paths and other non-regular files are refused before the file is
    // opened.
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error) *error = path + ": not a file";
        return HOST_ERROR;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be read: " + std::strerror(errno);
        return HOST_ERROR;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        if (error) *error = path + ": read error";
        return HOST_ERROR;
    }
    return iniFile_parse(bytes.str(), path, ini, error);
}

// Returns false both for an absent section and for a key missing from the first section of that
// name. A null value pointer only tests whether the key is present.
bool iniFile_getValue(const INIFILE& ini, const std::string& section, const std::string& key,
                      std::string* value) {
    for (const auto& s : ini.sections) {
        if (!equalsNoCase(s.name, section)) continue;
        for (const auto& e : s.entries) {
            if (equalsNoCase(e.key, key)) {
                if (value) *value = e.value;
                return true;
            }
        }
        return false;
    }
    return false;
}
