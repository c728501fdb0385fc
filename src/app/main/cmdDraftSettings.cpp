#include "app/main/cmdDraftSettings.h"

#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostText.h"

namespace {


// Runs one of the host's setting keyins at once, as the next step of the feature's key-in text
// relies on it being set.
void sendSetting(const std::string& keyin) { hostKeyin_send(keyin, true); }

}  // namespace

void cmd_kestraline_draftcmd_dimension_text_width(const std::string& unparsed) {
    sendSetting("dimension text width " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_text_height(const std::string& unparsed) {
    sendSetting("dimension text height " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_text_color(const std::string& unparsed) {
    sendSetting("dimension text color " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_text_weight(const std::string& unparsed) {
    sendSetting("dimension text weight " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_terminator_scale(const std::string& unparsed) {
    sendSetting("ts=" + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_angle_flip(const std::string& unparsed) {
    (void)unparsed;
    HostActiveParams params = hostActive_get();
    if (params.angle > 90.0 && params.angle < 270.0) {
        params.angle -= 180.0;
        if (params.angle < 0.0) params.angle += 360.0;
        hostActive_set(params);
    }
}

void cmd_kestraline_draftcmd_linestyle_scale(const std::string& unparsed) {
    sendSetting("linestyle scale " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_linespacing_type(const std::string& unparsed) {
    sendSetting("lspace " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimstyle_none(const std::string& unparsed) {
    (void)unparsed;
    sendSetting("dimstyle active style:(none)");
}

void cmd_kestraline_draftcmd_textstyle_color(const std::string& unparsed) {
    const std::string colour = hostText_trimBlanks(unparsed);
    HostColour parsed;
    // The override is switched on only for a colour the host takes; a bad one is reported by the
    // colour keyin and leaves the override as it was.
    if (!hostActive_parseColour(colour, &parsed)) {
        sendSetting("textstyleset colorvalue " + colour);
        return;
    }
    sendSetting("textstyleset colorflag on");
    sendSetting("textstyleset colorvalue " + colour);
}

void cmd_kestraline_draftcmd_font_active(const std::string& unparsed) {
    sendSetting("ft=" + hostText_trimBlanks(unparsed));
}
