/*
 * Turns the text of a level-name file into names indexed by level number, checking each line with
 * its number for messages. hostDgn7Levels_configured finds that file through the configuration or,
 * failing that, the environment, reads it and hands the text to hostDgn7Levels_parse.
 * hostDgn7Levels_nameOf falls back to a numbered name where the file gives none.
 */
#include "host/hostDgn7Levels.h"

#include <cstdlib>
#include <set>
#include <string_view>

#include "host/hostCfg.h"
#include "host/hostError.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

constexpr size_t kMaxName = 255;

}  // namespace

int hostDgn7Levels_parse(const std::string& text, const std::string& where, HostDgn7LevelNames* names, std::string* err) {
    // Names collect in a local array and reach *names only after every line parses, so a refused
    // text leaves the caller's names unchanged.
    HostDgn7LevelNames out{};
    std::set<std::string> seen;
    std::string_view rest = text;
    // A UTF-8 byte-order mark is skipped only at the very start of the text.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    for (size_t lineNo = 1; !rest.empty(); ++lineNo) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line needs no newline; after it rest becomes empty and the loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Drops the carriage return of CRLF line ends before trimming.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = hostText_trimView(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        auto fail = [&](const std::string& why) {
            return hostError_fail(err, where + ", line " + std::to_string(lineNo) + ": " + why);
        };
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        // At most three digits keep stoi far from overflow: '007 X' is level 7, and '0 X' passes
        // here but fails the range check.
        if (digits == 0 || digits > 3) return fail("a line starts with the level number (1-63)");
        const int number = std::stoi(std::string(line.substr(0, digits)));
        if (number < 1 || number > 63) return fail("level " + std::to_string(number) + " is outside 1-63");
        std::string_view after = line.substr(digits);
        if (after.empty()) return fail("level " + std::to_string(number) + " has no name");
        if (!(after[0] == ' ' || after[0] == '\t' || after[0] == ',' || after[0] == '='))
            return fail("the level number is followed by a blank, a tab, ',' or '=' and the name");
        const std::string name(hostText_trimView(after.substr(1)));
        if (name.empty()) return fail("level " + std::to_string(number) + " has no name");
        if (name.size() > kMaxName) return fail("the name of level " + std::to_string(number) + " is longer than 255 bytes");
        // Duplicates are checked by number, then by lower-cased name, so 'Road' and 'ROAD' on two
        // levels are refused.
        if (!out[static_cast<size_t>(number)].empty()) return fail("level " + std::to_string(number) + " is named twice");
        if (!seen.insert(hostText_lowered(name)).second) return fail("the name '" + name + "' is given to two levels");
        out[static_cast<size_t>(number)] = name;
    }
    *names = out;
    return HOST_SUCCESS;
}

int hostDgn7Levels_configured(HostDgn7LevelNames* names, std::string* err) {
    *names = HostDgn7LevelNames{};
    // *names is already cleared, so a missing, unreadable or refused file leaves no names.
    std::string path;
    if (hostCfg_getVariable("KESTRALINE_DGN7_LEVEL_NAMES", &path, true) != HOST_SUCCESS) {
        // The tools that read no configuration (dgn info, dump, import, export) take it from the
        // environment.
        const char* env = std::getenv("KESTRALINE_DGN7_LEVEL_NAMES");
        path = env ? env : "";
    }
    // A value of blanks alone counts as not defined and gives no names.
    path = hostText_trim(path);
    if (path.empty()) return HOST_SUCCESS;
    std::string text, why;
    if (hostFile_read(path, &text, &why) != HOST_SUCCESS)
        return hostError_fail(err, "the level-name file (KESTRALINE_DGN7_LEVEL_NAMES): " + why);
    return hostDgn7Levels_parse(text, "level-name file '" + path + "'", names, err);
}

// A number the file leaves unnamed, or one past the array such as 70, gives a numbered name such
// as 'Level 70'.
std::string hostDgn7Levels_nameOf(const HostDgn7LevelNames& names, uint32_t level) {
    if (level < names.size() && !names[level].empty()) return names[level];
    return "Level " + std::to_string(level);
}
