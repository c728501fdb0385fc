/*
 * Lists the cells of the attached libraries of the active model's design file whose names match a
 * simple-wildcard filter, as "library<TAB>name" lines, and prints them to standard output for the
 * CHOOSECELL keyin. Every failure, no match included, comes back as one error string with
 * HOST_ERROR, which the command shows.
 */
#include "app/draft/draftChooseCell.h"

#include <iostream>

#include "host/hostCell.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

int draftChooseCell_list(const std::string& filter, std::vector<std::string>* lines, std::string* error) {
    lines->clear();
    HostModelRef* model = hostModel_getActive();
    HostDgnFile* file = model ? hostModel_file(model) : nullptr;
    if (!file) {
        *error = "No design file is open";
        return HOST_ERROR;
    }
    std::vector<std::string> libraries = hostCell_libraries(file);
    if (libraries.empty()) {
        *error = "No cell library is attached to the design file";
        return HOST_ERROR;
    }
    // An empty filter becomes "*", so every cell is listed.
    std::string pattern = filter.empty() ? "*" : filter;
    for (const std::string& library : libraries) {
        std::vector<std::string> names;
        std::string why;
        // An unreadable library ends the whole listing with HOST_ERROR; lines gathered from
        // earlier libraries stay in *lines.
        if (hostCell_list(library, names, &why) != HOST_SUCCESS) {
            *error = "Cell library '" + library + "' cannot be read: " + why;
            return HOST_ERROR;
        }
        for (const std::string& name : names) {
            bool matched = false;
            // A pattern error only counts as no match for that name; a name in two libraries gives
            // two lines, each with its library.
            if (pqStringMatch_withWildcards(matched, pattern, name, PQSTRING_WILDCARD_Simple, false) == PQLIB_SUCCESS &&
                matched)
                lines->push_back(library + "\t" + name);
        }
    }
    if (lines->empty()) {
        *error = "No cell in the attached cell libraries matches \"" + pattern + "\"";
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

void cmd_kestraline_choosecell(const std::string& unparsed) {
    std::vector<std::string> lines;
    std::string error;
    if (draftChooseCell_list(hostText_trim(unparsed), &lines, &error) != HOST_SUCCESS) {
        hostMsg_error(error);
        return;
    }
    // Flushed so the listing shows at once.
    for (const std::string& line : lines) std::cout << line << '\n';
    std::cout.flush();
}
