/*
 * Answers six keyins whose work needs something this host lacks. Each writes one fixed status line
 * through hostMsg_status, saying what the keyin would do and why nothing happens. Arguments are
 * ignored, and no state is read or changed. The four feature table editor keyins share one reason
 * text, which points the user to the CSV import and export keyins instead.
 */
#include "app/main/mainNoUseKeyins.h"

#include "host/hostMsg.h"

namespace {

// This is the shared tail of the four editor messages. It is appended after a colon, so each line
// reads as "what it would do: why not here".
constexpr const char* kNoEditor =
    "there is no feature table editor in this host; feature tables are changed with "
    "KESTRALINE FILE IMPORTCSV and EXPORTCSV";

}  // namespace

void cmd_kestraline_fte(const std::string& unparsed) {
    (void)unparsed;
    hostMsg_status(std::string("KESTRALINE FTE would open the feature table editor: ") + kNoEditor);
}

void cmd_kestraline_ftedialog(const std::string& unparsed) {
    (void)unparsed;
    hostMsg_status(std::string("KESTRALINE FTEDIALOG would act on the feature table editor's dialog: ") + kNoEditor);
}

void cmd_kestraline_ftelist(const std::string& unparsed) {
    (void)unparsed;
    hostMsg_status(std::string("KESTRALINE FTELIST would act on the feature table editor's lists: ") + kNoEditor);
}

void cmd_kestraline_ftemenu(const std::string& unparsed) {
    (void)unparsed;
    hostMsg_status(std::string("KESTRALINE FTEMENU would open the feature table editor's menu: ") + kNoEditor);
}

void cmd_kestraline_tools_reorderwindows(const std::string& unparsed) {
    (void)unparsed;
    hostMsg_status("KESTRALINE TOOLS REORDERWINDOWS would put the tool windows back in order: this host has no "
                   "windows, so there is nothing to reorder");
}

void cmd_kestraline_element(const std::string& unparsed) {
    (void)unparsed;
    hostMsg_status("KESTRALINE ELEMENT would act on the element whose file position follows: no tool of this host "
                   "sends it and it has no action of its own, so there is nothing to do");
}
