/*
 * Implements the DraftCmd setting keyins by turning each argument, with its blanks trimmed, into
 * the host's own setting keyin and sending it at once. A few commands work on the host's active
 * parameters directly. The predefined-text commands set the active text string before starting the
 * placement, and the angle flip rewrites the active angle. The text-style colour turns the
 * override flag on only for a colour the host parses. The wrappers keep no state and check their
 * arguments no further.
 */
#include "app/draft/draftSettings.h"

#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostText.h"
#include "host/hostMsg.h"

namespace {


// Runs one of the host's setting keyins at once, as the next step of the feature's key-in text
// relies on it being set.
void sendSetting(const std::string& keyin) { hostKeyin_send(keyin, true); }

// The text becomes the active text string as it stands (its blanks and quotes are part of it),
// then the placement starts; without a text nothing starts.
void placePredefined(const std::string& unparsed, const char* command) {
    // An argument that trims to nothing reports the missing text and leaves the active text string
    // and placement untouched.
    std::string text = hostText_trimBlanks(unparsed);
    if (text.empty()) {
        hostMsg_error(std::string("Missing text to place: the predefined text follows the keyin (") + command + ")");
        return;
    }
    // The read-modify-write keeps every other active parameter as it was; the text is set before
    // the command is sent, so the placement starts with it.
    HostActiveParams params = hostActive_get();
    params.textString = text;
    hostActive_set(params);
    sendSetting(command);
}

}  // namespace

void cmd_kestraline_draftcmd_annotationscale_set(const std::string& unparsed) {
    // The argument is passed on unchecked; an empty one sends the bare keyin and the host reports
    // it.
    sendSetting("annotation scale " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_annotationscale_default(const std::string& unparsed) {
    (void)unparsed;
    // The argument is ignored and the scale is always set to 1.0.
    sendSetting("annotation scale 1.0");
}

void cmd_kestraline_draftcmd_dimension_extension_color(const std::string& unparsed) {
    sendSetting("dimension extension color " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_level(const std::string& unparsed) {
    sendSetting("dimension level " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_linestyle(const std::string& unparsed) {
    sendSetting("dimension linestyle " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_text_font(const std::string& unparsed) {
    sendSetting("dimension text font " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_text_justification(const std::string& unparsed) {
    sendSetting("dimension text justification " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_terminator_arrow(const std::string& unparsed) {
    sendSetting("dimension terminator arrow " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_terminator_stroke(const std::string& unparsed) {
    sendSetting("dimension terminator stroke " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_terminator_origin(const std::string& unparsed) {
    sendSetting("dimension terminator origin " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_terminator_dot(const std::string& unparsed) {
    sendSetting("dimension terminator dot " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimension_terminator_color(const std::string& unparsed) {
    sendSetting("dimension terminator color " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_textnode_number(const std::string& unparsed) {
    // The text node number goes to the host's active textnode keyin.
    sendSetting("active textnode " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_predefinedtext_text(const std::string& unparsed) {
    placePredefined(unparsed, "place text");
}

void cmd_kestraline_draftcmd_predefinedtext_note(const std::string& unparsed) {
    placePredefined(unparsed, "place note");
}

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
    // The terminator scale goes through the host's ts= keyin, not a dimension keyin like its
    // neighbours.
    sendSetting("ts=" + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_angle_flip(const std::string& unparsed) {
    (void)unparsed;
    HostActiveParams params = hostActive_get();
    // Only angles strictly between 90 and 270 turn: 120 gives -60, wrapped to 300, and 200 gives
    // 20. Angles of 90, 270 or 45 stay as they are and nothing is written.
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
    // The line spacing type goes to the host's lspace keyin.
    sendSetting("lspace " + hostText_trimBlanks(unparsed));
}

void cmd_kestraline_draftcmd_dimstyle_none(const std::string& unparsed) {
    (void)unparsed;
    // The argument is ignored and the (none) dimension style is always selected.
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
    // The flag is sent before the value, each at once, so the value keyin lands with the override
    // already on.
    sendSetting("textstyleset colorflag on");
    sendSetting("textstyleset colorvalue " + colour);
}

void cmd_kestraline_draftcmd_font_active(const std::string& unparsed) {
    // The font is passed to the host's ft= keyin as given, by number or name.
    sendSetting("ft=" + hostText_trimBlanks(unparsed));
}
