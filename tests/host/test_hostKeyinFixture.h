// A command table shaped like the application's main table: root word KESTRALINE as table 3
// with 38 first-level words (CONFORM is word 24, NEXT its word 12), a handler word with
// sub-words (REPORT), a word continuing in a sub-table (DIMSET, table 4) and a second root
// table (DQMCE, table 12).
#pragma once

#include <string>
#include <vector>

#include "host/hostKeyinTable.h"
#include "host/hostStatus.h"

namespace kltest {

inline std::vector<HostKeyinWord> leafWords(const std::vector<std::string>& names) {
    std::vector<HostKeyinWord> out;
    for (const auto& n : names) out.push_back(HostKeyinWord{n, {}, 0, false});
    return out;
}

inline std::vector<HostKeyinWord> mainWords() {
    std::vector<HostKeyinWord> w = leafWords({"UNLOAD", "AUTOLOGIN", "LEVELQUERY", "DRAFTMENU",
                                              "RUNSCRIPT", "OPENFILE", "RUNFROMCACHE", "RESTART",
                                              "AUTOSTART", "DRAFT", "SETFENCETOGGLE", "FTEMENU",
                                              "LAUNCH", "RUNPROGRAM", "FILE", "FTE", "TOOLS",
                                              "FTM", "PROFILE", "DATABASE", "DISCIPLINES"});
    HostKeyinWord report{"REPORT", {}, 0, true};
    report.subWords = {HostKeyinWord{"GENERATE", {}, 0, false},
                       HostKeyinWord{"FILE", leafWords({"OPEN", "SAVEAS"}), 0, false}};
    w.push_back(report);                              // 22
    w.push_back(HostKeyinWord{"VIEWREPORT", {}, 0, false});  // 23
    w.push_back(HostKeyinWord{"CONFORM",
                              leafWords({"SINGLE", "BATCH", "START", "IGNORE", "CHANGE",
                                         "CHANGEALL", "ADD", "MATCH", "LEVELS", "IGNOREALL",
                                         "SCANAREA", "NEXT", "DELETE", "DELETEALL"}),
                              0, false});             // 24
    for (const auto& x : leafWords({"SETTINGS", "DIALOG", "DRAFTCMD", "EDITOR", "CHOOSECELL",
                                    "WATERMARK", "BATCH", "ELEMENT", "ADMINISTRATION", "CLEAR",
                                    "SPARE"}))
        w.push_back(x);                               // 25-35
    w.push_back(HostKeyinWord{"CONFIG", leafWords({"EXPORT", "DEBUG"}), 0, false});  // 36
    w.push_back(HostKeyinWord{"STANDARD", {}, 0, false});                             // 37
    w.push_back(HostKeyinWord{"DIMSET", {}, 4, true});                                // 38
    return w;
}

inline std::vector<HostKeyinWord> dimWords() {
    return {HostKeyinWord{"TEXT", leafWords({"FONT", "WIDTH"}), 0, false},
            HostKeyinWord{"ANNSCALE", {}, 0, false}};
}

// Declares and loads the fixture tables for the main task; true when all of it worked.
inline bool declareFixtureTables() {
    return hostKeyin_declareTable("KESTRALINE", 3, mainWords()) == HOST_SUCCESS &&
           hostKeyin_declareTable("KESTRALINE_DIMSET", 4, dimWords()) == HOST_SUCCESS &&
           hostKeyin_declareTable("DQMCE", 12, leafWords({"ABOUT", "PROJECT"})) == HOST_SUCCESS &&
           hostKeyin_loadCommandTable("KESTRALINE") == HOST_SUCCESS &&
           hostKeyin_loadCommandTable("DQMCE") == HOST_SUCCESS;
}

}  // namespace kltest
