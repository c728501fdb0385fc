/*
 * Reads and rewrites File DSNs, the KEY=value text files naming an ODBC data source, and parses
 * connect strings. Files are read whole through hostFile_read and split by readLines;
 * pqDB_setKeyValueInFileDSN rebuilds the whole text and hands it to hostFile_replace, and
 * pqDB_rewriteFileDSNDriver builds on it after copying a DSN to a file the user picks.
 * pqDB_getDSNParameterA works on a connect string alone and touches no file. No state is kept
 * between calls.
 */
#include "pqlib/pqDBFileDsn.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "host/hostFile.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

namespace fs = std::filesystem;

namespace {

// Splits on '\n' only, so the '\r' of a CRLF line stays at its end. A final newline adds no empty
// last line, and empty text gives no lines; *finalNewline records whether the text ended with '\n'
// (or was empty) so a rewrite can end the same way.
bool readLines(const std::string& path, std::vector<std::string>* lines, bool* finalNewline) {
    std::string text;
    if (hostFile_read(path, &text) != HOST_SUCCESS) return false;
    *finalNewline = text.empty() || text.back() == '\n';
    lines->clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool replaceFile(const std::string& path, const std::string& text) {
    return hostFile_replace(path, text) == HOST_SUCCESS;
}

}  // namespace

// Folders are trimmed and given '/' before use; empty segments, as in "a;;b" or after a trailing
// ';', are skipped. A folder that cannot be listed, or whose listing fails partway, keeps what
// matched before the error, and the search goes on to the next folder.
int pqDB_findFileDSN(std::string* path, const std::string& name, const std::string& searchPath) {
    if (!path || name.empty() || searchPath.empty()) return PQLIB_ERROR;
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(';', start);
        if (end == std::string::npos) end = searchPath.size();
        const std::string folder = hostPath_forwardSlashes(hostText_trim(searchPath.substr(start, end - start)));
        start = end + 1;
        if (folder.empty()) continue;
        std::error_code error;
        std::vector<fs::path> matches;
        for (fs::directory_iterator it(folder, error), last; !error && it != last; it.increment(error)) {
            std::error_code typeError;
            if (!it->is_regular_file(typeError)) continue;
            const fs::path& file = it->path();
            // The name as written, or the name of a ".dsn" file (never the database beside it).
            if (pqStringMatch_cmpNoCase(file.filename().string(), name) == 0 ||
                (pqStringMatch_cmpNoCase(file.stem().string(), name) == 0 &&
                 pqStringMatch_cmpNoCase(file.extension().string(), ".dsn") == 0))
                matches.push_back(file);
        }
        if (!matches.empty()) {
            // Several spellings of one name: the exact one, else the first in name order.
            std::sort(matches.begin(), matches.end());
            // Exact means the same case in the stem or the whole file name: for name "Roads" with
            // Roads.DSN and roads.dsn, Roads.DSN wins; with only ROADS.dsn and roads.dsn, the sort
            // puts ROADS.dsn first.
            auto exact = std::find_if(matches.begin(), matches.end(), [&](const fs::path& p) {
                return p.stem().string() == name || p.filename().string() == name;
            });
            *path = (exact != matches.end() ? *exact : matches.front()).string();
            return PQLIB_SUCCESS;
        }
    }
    return PQLIB_ERROR;
}

int pqDB_getKeyValueFromFileDSN(std::string* value, const std::string& path,
                                const std::string& key, bool readAll) {
    if (!value || path.empty() || key.empty()) return PQLIB_ERROR;
    std::vector<std::string> lines;
    bool finalNewline = false;
    if (!readLines(path, &lines, &finalNewline)) return PQLIB_ERROR;
    bool found = false;
    // The key is compared trimmed and case-blind, and the value is all after the first '=',
    // trimmed, so " Driver = {X} " gives "{X}". With readAll the loop runs on and *value is left
    // holding the last match.
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (pqStringMatch_cmpNoCase(hostText_trim(line.substr(0, eq)), key) != 0) continue;
        *value = hostText_trim(line.substr(eq + 1));
        found = true;
        if (!readAll) break;
    }
    return found ? PQLIB_SUCCESS : PQLIB_ERROR;
}

int pqDB_setKeyValueInFileDSN(const std::string& path, const std::string& key,
                              const std::string& value, bool append) {
    if (path.empty() || key.empty()) return PQLIB_ERROR;
    // A line break would add lines of its own to the DSN; '=' in a key would split it.
    if (key.find_first_of("\r\n=") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos ||
        key.find('\0') != std::string::npos || value.find('\0') != std::string::npos)
        return PQLIB_ERROR;
    std::vector<std::string> lines;
    bool finalNewline = true;
    if (!readLines(path, &lines, &finalNewline)) return PQLIB_ERROR;
    bool found = false;
    std::string text;
    // Each matching line becomes key=value with the key spelled as given, keeping a trailing '\r'
    // so CRLF files stay CRLF; other lines are copied as they were.
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && pqStringMatch_cmpNoCase(hostText_trim(line.substr(0, eq)), key) == 0) {
            const bool carriageReturn = !line.empty() && line.back() == '\r';
            text += key + "=" + value + (carriageReturn ? "\r" : "") + "\n";
            found = true;
        } else {
            text += line + "\n";
        }
    }
    // Every line was given a '\n', so the last one is removed again when the file had none; an
    // appended key then gets its separator back below.
    if (!finalNewline && !text.empty()) text.pop_back();
    if (!found) {
        // Without append a missing key fails and the file is not touched.
        if (!append) return PQLIB_ERROR;
        if (!text.empty() && text.back() != '\n') text += "\n";
        text += key + "=" + value + "\n";
    }
    return replaceFile(path, text) ? PQLIB_SUCCESS : PQLIB_ERROR;
}

int pqDB_rewriteFileDSNDriver(std::string* newPath, const std::string& fileDSNPath) {
    if (!newPath || fileDSNPath.empty()) return PQLIB_ERROR;
    const fs::path old(hostPath_forwardSlashes(fileDSNPath));
    // For C:/dsn/Roads.dsn the proposal is C:/dsn/Roads (ACE).dsn; a path Roads with no extension
    // also gets Roads (ACE).dsn.
    fs::path proposed = old.parent_path() / (old.stem().string() + " (ACE)" + old.extension().string());
    if (!old.has_extension()) proposed += ".dsn";
    std::string chosen;
    if (hostUi_filePicker("pqDB.rewriteFileDSN", "Create New File Data Source Name (DSN)",
                          "*.dsn,ODBC File Data Sources [*.dsn]", proposed.string(), true,
                          &chosen) != HOST_SUCCESS ||
        chosen.empty())
        return PQLIB_ERROR;
    chosen = hostPath_forwardSlashes(chosen);
    std::error_code error;
    // fs::equivalent is false with an error when the chosen file does not exist yet, so a new name
    // is copied first; picking the old file itself rewrites its DRIVER in place.
    if (!fs::equivalent(old, chosen, error)) {
        std::string bytes;
        if (hostFile_read(old, &bytes) != HOST_SUCCESS || !replaceFile(chosen, bytes)) return PQLIB_ERROR;
    }
    if (pqDB_setKeyValueInFileDSN(chosen, "DRIVER", PQDB_DRIVER_ACCESS_ACE, true) != PQLIB_SUCCESS)
        return PQLIB_ERROR;
    *newPath = chosen;
    return PQLIB_SUCCESS;
}

int pqDB_getDSNParameterA(std::string* value, std::string_view connectString,
                          std::string_view key) {
    if (!value || key.empty()) return PQLIB_ERROR;
    size_t i = 0;
    // For "DRIVER={SQL Server};DSN= Roads ;" and key dsn, the first pair gives DRIVER with the
    // braced value taken raw up to the first '}'; i then moves past the ';', and the second pair
    // gives "Roads", trimmed because it is unbraced.
    while (i < connectString.size()) {
        const size_t eq = connectString.find('=', i);
        if (eq == std::string_view::npos) break;
        const std::string name = hostText_trim(std::string(connectString.substr(i, eq - i)));
        size_t j = eq + 1;
        std::string v;
        // A braced value keeps its spaces and may hold ';'; an unclosed brace runs to the end of
        // the string, which also ends the walk.
        if (j < connectString.size() && connectString[j] == '{') {
            const size_t close = connectString.find('}', j + 1);
            const size_t stop = close == std::string_view::npos ? connectString.size() : close;
            v = std::string(connectString.substr(j + 1, stop - j - 1));
            j = connectString.find(';', stop);
        } else {
            const size_t semi = connectString.find(';', j);
            v = hostText_trim(std::string(connectString.substr(j, (semi == std::string_view::npos ? connectString.size() : semi) - j)));
            j = semi;
        }
        if (pqStringMatch_cmpNoCase(name, key) == 0) {
            *value = v;
            return PQLIB_SUCCESS;
        }
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return PQLIB_ERROR;
}
