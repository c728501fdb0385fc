/*
 * Parses the argument of KESTRALINE DIALOG DISPLAYPREVIEW and stores the display-preview setting
 * as 1 or 0. It reports either the new state or the parse error through the host's messages.
 */
#include "app/conform/conformDisplayPreview.h"

#include "app/ground/mainSettings.h"
#include "host/hostMsg.h"
#include "host/hostText.h"

// On success only *wanted is written; on failure only *error is.
bool conformDisplayPreview_wanted(const std::string& argument, bool current, bool* wanted, std::string* error) {
    std::string word = hostText_trim(argument);
    if (word.empty()) {
        *wanted = !current;
    } else if (hostText_equalNoCase(word, "ON")) {
        *wanted = true;
    } else if (hostText_equalNoCase(word, "OFF")) {
        *wanted = false;
    } else {
        *error = "KESTRALINE DIALOG DISPLAYPREVIEW takes ON, OFF or nothing (to switch), not '" + word + "'";
        return false;
    }
    return true;
}

void cmd_kestraline_dialog_displaypreview(const std::string& unparsed) {
    uint8_t& setting = gSettings.conform.display.iDisplayPreview;
    bool wanted = false;
    std::string error;
    // A bad argument leaves the setting unchanged and only shows the error.
    if (!conformDisplayPreview_wanted(unparsed, setting != 0, &wanted, &error)) {
        hostMsg_error(error);
        return;
    }
    setting = wanted ? 1 : 0;
    hostMsg_status(std::string("Conform display preview is ") + (wanted ? "ON" : "OFF"));
}
