/*
 * Answers KESTRALINE LEVEL. cmd_kestraline_level trims the argument and strips surrounding double
 * quotes. conformLevelQuery_describe then looks the level up in the active model's file and builds
 * one line for the level and one per open view saying whether the level is displayed there. The
 * keyin prints that text to stdout, or shows the error instead.
 */
#include "app/conform/conformLevelQuery.h"

#include <iostream>

#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostView.h"
#include "pqlib/pqStringDynamic.h"

int conformLevelQuery_describe(const std::string& name, std::string* text, std::string* error) {
    HostModelRef* model = hostModel_getActive();
    HostDgnFile* file = model ? hostModel_file(model) : nullptr;
    if (!file) {
        *error = "There is no active model to look up level '" + name + "' in";
        return HOST_ERROR;
    }
    HostLevelInfo level;
    if (hostLevel_byName(file, name, level) != HOST_SUCCESS) {
        *error = "Level '" + name + "' is not defined in the active model";
        return HOST_ERROR;
    }
    std::string out = pqStringDynamic_format("Level '%s': number %u, code %u\n", level.name.c_str(),
                                             static_cast<unsigned>(level.id), static_cast<unsigned>(level.code));
    int shown = 0;
    // Views are counted from 0 but numbered from 1 in the text. When no view is open, a single
    // note replaces the view lines.
    for (int view = 0; view < HOST_VIEW_COUNT; ++view) {
        if (!hostView_isOpen(view)) continue;
        ++shown;
        out += pqStringDynamic_format("  view %d: %s\n", view + 1,
                                      hostView_isLevelDisplayed(view, file, level.id) ? "displayed" : "not displayed");
    }
    if (shown == 0) out += "  no view is open\n";
    *text = out;
    return HOST_SUCCESS;
}

void cmd_kestraline_level(const std::string& unparsed) {
    std::string name = hostText_trim(unparsed);
    // Only a matching pair of quotes at both ends is removed. A name typed in quotes loses them; a
    // lone leading quote stays part of the name.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) {
        hostMsg_error("KESTRALINE LEVEL needs the name of a level");
        return;
    }
    std::string text, error;
    if (conformLevelQuery_describe(name, &text, &error) != HOST_SUCCESS) {
        hostMsg_error(error);
        return;
    }
    std::cout << text << std::flush;
}
