/*
 * Takes INI text apart into an INIFILE record and looks values up in it. iniFile_read fetches the
 * bytes with hostFile_read and passes them to iniFile_parse. The parser walks the text line by
 * line and stops at the first broken rule, with a "SOURCE:LINE: reason" message from fail. The
 * record is built locally and moved to the caller only after the last line, so a failed parse
 * leaves *ini untouched.
 */
#include "app/ground/iniFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

// The message is written only when error is non-null. HOST_ERROR is always returned, so each check
// can return this call directly.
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
    // The byte-order mark is skipped only at offset 0; anywhere else it stays part of the line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // A last line without '\n' is still read, and a final '\n' adds no empty line. lineNo
        // counts blank and comment lines too, so it matches an editor's numbering.
        pos = end == std::string::npos ? text.size() : end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos)
            return fail(error, sourceName, lineNo, "the line holds a NUL byte");
        std::string t = hostText_trimBlanks(line);
        // Comments are recognised only at the start of a line. In "a=1 ; note" the value is "1 ;
        // note".
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            if (t.back() != ']') return fail(error, sourceName, lineNo, "section header without ']'");
            std::string name = hostText_trimBlanks(t.substr(1, t.size() - 2));
            if (name.empty()) return fail(error, sourceName, lineNo, "empty section name");
            if (name.find_first_of("[]") != std::string::npos)
                return fail(error, sourceName, lineNo, "section name '" + name + "' holds a bracket");
            // Names are compared without regard to case, so "[Main]" followed by "[MAIN]" fails as
            // a duplicate.
            for (const auto& s : result.sections)
                if (hostText_equalNoCase(s.name, name))
                    return fail(error, sourceName, lineNo, "section '" + name + "' given twice");
            result.sections.push_back({name, {}});
            continue;
        }
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". "a=" gives an empty
        // value.
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            return fail(error, sourceName, lineNo, "neither a section, a key=value line nor a comment");
        std::string key = hostText_trimBlanks(t.substr(0, eq));
        if (key.empty()) return fail(error, sourceName, lineNo, "a value without a key");
        if (result.sections.empty())
            return fail(error, sourceName, lineNo, "key '" + key + "' before the first section");
        INIFILE_SECTION& section = result.sections.back();
        for (const auto& e : section.entries)
            if (hostText_equalNoCase(e.key, key))
                return fail(error, sourceName, lineNo,
                            "key '" + key + "' given twice in section '" + section.name + "'");
        section.entries.push_back({key, hostText_trimBlanks(t.substr(eq + 1))});
    }
    // With a null ini the call only checks the text.
    if (ini) *ini = std::move(result);
    return HOST_SUCCESS;
}

int iniFile_read(const std::string& path, INIFILE* ini, std::string* error) {
    std::string bytes;
    HostFileFailure failure;
    if (hostFile_read(path, &bytes, nullptr, &failure) != HOST_SUCCESS) {
        // A missing name, a folder or a device is "not a file"; a file that is there but cannot
        // be read says why.
        const bool notAFile = failure.errorNumber == ENOENT || failure.errorNumber == EISDIR ||
                              failure.errorNumber == EINVAL || failure.errorNumber == ENOTDIR;
        if (error) *error = path + (notAFile ? ": not a file" : ": cannot be read: " + failure.reason);
        return HOST_ERROR;
    }
    return iniFile_parse(bytes, path, ini, error);
}

bool iniFile_getValue(const INIFILE& ini, const std::string& section, const std::string& key,
                      std::string* value) {
    // Section names are unique after parsing, so the first case-blind match is the only one. A key
    // missing from that section returns false at once. *value is written only when the key is
    // found.
    for (const auto& s : ini.sections) {
        if (!hostText_equalNoCase(s.name, section)) continue;
        for (const auto& e : s.entries) {
            if (hostText_equalNoCase(e.key, key)) {
                if (value) *value = e.value;
                return true;
            }
        }
        return false;
    }
    return false;
}
