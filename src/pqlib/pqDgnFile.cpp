/*
 * Decides whether a "FILE, MODEL" display name appears in a semicolon-separated pattern list. The
 * name is split once at its first comma, and each list entry is split the same way, trimmed of
 * blanks and quotes, and stripped of folders. The parts are then compared through
 * pqStringMatch_withWildcards.
 */
#include "pqlib/pqDgnFile.h"

#include <string>

#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Names in a list may be quoted and padded: blanks and double quotes around them are not part
// of them.
constexpr std::string_view kPadding = " \t\r\n\"";

bool matches(std::string_view pattern, std::string_view subject, int level) {
    bool m = false;
    // A failing match call counts as no match, so a bad pattern skips its entry instead of ending
    // the search.
    if (pqStringMatch_withWildcards(m, pattern, subject, static_cast<PQSTRING_WILDCARD_Level>(level), false) !=
        PQLIB_SUCCESS)
        return false;
    return m;
}

}  // namespace

bool pqDgnFile_isFileNameModelNameInList(std::string_view fileModelName, std::string_view list, int wildcardLevel) {
    if (!pqStringMatch_isValidLevel(wildcardLevel)) return false;
    std::string_view file = fileModelName, model;
    size_t comma = fileModelName.find(',');
    // Without a comma the whole name is the file part and the model stays empty, which an entry
    // with no model part accepts.
    if (comma != std::string_view::npos) {
        file = hostText_trimChars(fileModelName.substr(0, comma), kPadding);
        model = hostText_trimChars(fileModelName.substr(comma + 1), kPadding);
    }
    size_t start = 0;
    // Using <= also visits the segment after a final ';' (empty, skipped); an empty list yields
    // one empty entry and returns false.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view entry = hostText_trimChars(list.substr(start, end - start), kPadding);
        start = end + 1;
        if (entry.empty()) continue;
        std::string_view entryFile = entry, entryModel;
        size_t c = entry.find(',');
        if (c != std::string_view::npos) {
            entryFile = hostText_trimChars(entry.substr(0, c), kPadding);
            entryModel = hostText_trimChars(entry.substr(c + 1), kPadding);
        }
        // Only the entry's folders are stripped; the display name's file part is compared as
        // given.
        size_t slash = entryFile.find_last_of("/\\");
        if (slash != std::string_view::npos) entryFile = entryFile.substr(slash + 1);
        if (!matches(entryFile, file, wildcardLevel)) continue;
        if (!entryModel.empty() && !matches(entryModel, model, wildcardLevel)) continue;
        return true;
    }
    return false;
}
