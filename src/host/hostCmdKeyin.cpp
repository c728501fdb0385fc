/*
 * Turns one host keyin text into a call of the module that owns it. hostCmdKeyin_run first offers
 * the raw text to hostPick, then trims and tokenizes it and matches the first one or two lowered
 * words against each keyin in turn. Each branch takes the rest of the text as its value and
 * rejects an empty one through the take lambda. It then parses the value with the helpers in the
 * anonymous namespace and calls the owning module. A failure is reported through hostMsg_error and
 * gives HOST_ERROR; nothing is kept between calls, and hostCmdKeyin_describe lists the same words
 * for the keyin table.
 */
#include "host/hostCmdKeyin.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "host/hostColorFile.h"
#include "host/hostDgn.h"
#include "host/hostDgnProps.h"
#include "host/hostDgnSaveAs.h"
#include "host/hostKeyinTable.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostPick.h"
#include "host/hostPlatform.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostText.h"
#include "host/hostView.h"

namespace {

// Reports the message and yields HOST_ERROR, so a branch can fail and return in one statement.
int fail(const std::string& text) {
    hostMsg_error(text);
    return HOST_ERROR;
}

// For example invalid("view", "9", "1-8 or all") gives: Invalid view "9": expected 1-8 or all.
std::string invalid(const char* what, const std::string& value, const char* expected) {
    return std::string("Invalid ") + what + " \"" + value + "\": expected " + expected;
}

// Trims, then drops one pair of outer quotes only when both ends carry the same quote character; a
// lone or mismatched quote stays part of the text, and blanks inside the quotes are kept.
std::string unquoted(const std::string& s) {
    std::string t = hostText_trim(s);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) return t.substr(1, t.size() - 2);
    return t;
}

// Only plain decimal digits pass, so a sign, blank or "0x" is refused before strtol runs; errno
// catches values beyond the range of long, and min/max bound the rest. On failure *out is left as
// it was.
bool parseWholeNumber(const std::string& text, long min, long max, long* out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

// Accepts "on" or "off" in any case; any other text returns false and leaves *on unchanged.
bool parseOnOff(const std::string& v, bool* on) {
    if (hostText_equalNoCase(v, "on")) *on = true;
    else if (hostText_equalNoCase(v, "off")) *on = false;
    else return false;
    return true;
}

// "1".."8" as 0-7, "all" as HOST_VIEW_ALL.
bool parseView(const std::string& v, bool allowAll, int* view) {
    long n = 0;
    if (allowAll && hostText_equalNoCase(v, "all")) {
        *view = HOST_VIEW_ALL;
        return true;
    }
    // Views are typed from 1, so "1" becomes view 0 and "8" becomes 7; "0", "9" or any non-digit
    // text fails.
    if (!parseWholeNumber(v, 1, HOST_VIEW_COUNT, &n)) return false;
    *view = static_cast<int>(n - 1);
    return true;
}

// Splits a list of level names at commas outside quotes.
std::vector<std::string> splitLevels(const std::string& text) {
    // Quote characters are kept in each piece (unquoted strips them later), and an unclosed quote
    // runs to the end of the text. Empty text, or "a,,b", yields an empty piece, which
    // resolveLevels rejects. For example "\"a,b\",c" splits into "\"a,b\"" and "c".
    std::vector<std::string> out;
    std::string cur;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
            cur += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Level ids of the names or numbers in the list; "" on success, else the error.
std::string resolveLevels(HostDgnFile* file, const std::string& list, std::vector<uint32_t>* ids) {
    // Each piece is tried in order: "*" adds every level, then an exact name, then a number as a
    // level code, then as a level id. Ids are appended, so the same level can appear twice; the
    // first piece that matches nothing ends the call with ids partly filled.
    std::vector<HostLevelInfo> levels = hostLevel_list(file);
    for (const std::string& raw : splitLevels(list)) {
        std::string name = unquoted(raw);
        if (name.empty()) return "Level \"\" not found";
        if (name == "*") {
            for (const auto& l : levels) ids->push_back(l.id);
            continue;
        }
        HostLevelInfo found;
        if (hostLevel_byName(file, name, found) == HOST_SUCCESS) {
            ids->push_back(found.id);
            continue;
        }
        long n = 0;
        bool matched = false;
        // The upper bound is the largest uint32_t, so the casts below never truncate a parsed
        // number.
        if (parseWholeNumber(name, 0, 0xFFFFFFFFL, &n)) {
            // A number is a level code first (what users number levels by), then a level id.
            for (const auto& l : levels)
                if (l.code != 0 && l.code == static_cast<uint32_t>(n)) {
                    ids->push_back(l.id);
                    matched = true;
                }
            // A code shared by several levels adds all of them; only when no level carries that
            // code is the number tried as an id, and code 0 is skipped above, so "0" can only be
            // an id.
            if (!matched && hostLevel_byId(file, static_cast<uint32_t>(n), found) == HOST_SUCCESS) {
                ids->push_back(found.id);
                matched = true;
            }
        }
        if (!matched) return "Level \"" + name + "\" not found";
    }
    return "";
}

// Splits at every comma and trims each piece; there must be exactly count pieces and each must be
// read whole by hostNumber_readPrefix as a finite value. "1, 2,3" with count 3 gives 1, 2, 3,
// while "1,2," fails on its empty third piece. out may be partly written when false is returned.
bool parseNumbers(const std::string& text, size_t count, double* out) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.push_back(hostText_trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].empty()) return false;
        errno = 0;
        if (hostNumber_readPrefix(parts[i], &out[i]) != parts[i].size() || errno != 0 || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

// Reports the missing design file itself, so callers only return HOST_ERROR on null.
HostModelRef* activeModel() {
    HostModelRef* m = hostModel_getActive();
    if (!m) hostMsg_error("No design file is open");
    return m;
}

int levelDisplayKeyin(const std::string& value, bool on) {
    HostModelRef* model = activeModel();
    if (!model) return HOST_ERROR;
    std::vector<uint32_t> ids;
    // Every name must resolve before the pending levels are set, so one bad name leaves them as
    // they were.
    std::string e = resolveLevels(hostModel_file(model), value, &ids);
    if (!e.empty()) return fail(e);
    hostView_setPendingLevels(hostModel_file(model), ids, on);
    return HOST_SUCCESS;
}

int fitKeyin(const std::string& value) {
    HostModelRef* model = activeModel();
    if (!model) return HOST_ERROR;
    int view = hostView_current();
    // An empty value keeps the current view; "all" becomes HOST_VIEW_ALL for the loop below.
    if (!value.empty() && !parseView(value, true, &view)) return fail(invalid("view", value, "1-8 or all"));
    std::string err;
    for (int v = 0; v < HOST_VIEW_COUNT; ++v) {
        // With "all" every open view is visited; with one view only that one is fitted, open or
        // not. The first view that fails to fit ends the loop, and views already fitted stay so.
        if (view == HOST_VIEW_ALL ? !hostView_isOpen(v) : v != view) continue;
        if (hostView_fit(v, model, &err) != HOST_SUCCESS) return fail(err);
    }
    return HOST_SUCCESS;
}

int zoomKeyin(const std::string& value) {
    HostModelRef* model = activeModel();
    if (!model) return HOST_ERROR;
    double c[4];
    if (!parseNumbers(value, 4, c)) return fail(invalid("area", value, "X1,Y1,X2,Y2"));
    // A zero width or height would give an area with nothing to show, so equal X or Y corners are
    // refused.
    if (c[0] == c[2] || c[1] == c[3]) return fail(invalid("area", value, "two corners of an area with a width and a height"));
    const HostModelInfo& m = hostModel_info(model);
    // Corners may be given in any order: the lower corner takes the smaller X and Y, and each is
    // master units times uorPerMaster plus the global origin. With X1=10, X2=2, uorPerMaster 1000
    // and origin 0, low.x is 2000 and high.x is 10000; Z is 0 on both.
    HostRange r{{std::fmin(c[0], c[2]) * m.uorPerMaster + m.globalOrigin.x, std::fmin(c[1], c[3]) * m.uorPerMaster + m.globalOrigin.y, 0},
                {std::fmax(c[0], c[2]) * m.uorPerMaster + m.globalOrigin.x, std::fmax(c[1], c[3]) * m.uorPerMaster + m.globalOrigin.y, 0}};
    // Large master values multiplied by uorPerMaster can overflow to infinity, which is caught
    // here.
    if (!std::isfinite(r.low.x) || !std::isfinite(r.low.y) || !std::isfinite(r.high.x) || !std::isfinite(r.high.y))
        return fail(invalid("area", value, "two corners within the design plane"));
    std::string err;
    if (hostView_zoomToRange(hostView_current(), r, &err) != HOST_SUCCESS) return fail(err);
    return HOST_SUCCESS;
}

// The caller passes only the four words it checked, so any word not tested below is treated as
// celllibrary.
int setKeyin(const std::string& what, const std::string& value) {
    std::string err;
    if (what == "levelcreation") {
        bool on = false;
        if (!parseOnOff(value, &on)) return fail(invalid("level creation switch", value, "on or off"));
        hostLevel_setCreationAllowed(on);
        return HOST_SUCCESS;
    }
    if (what == "locate") {
        double v = 0;
        if (!parseNumbers(value, 1, &v) || v < 0) return fail(invalid("locate tolerance", value, "a number of 0 or more"));
        hostPick_setTolerance(v, nullptr);
        return HOST_SUCCESS;
    }
    if (what == "decimals") {
        long n = 0;
        // The value is checked before the model, so a bad number is reported even when no design
        // file is open.
        if (!parseWholeNumber(value, 0, HOST_DECIMALS_MAX, &n)) return fail(invalid("decimal places", value, "0-8"));
        HostModelRef* model = activeModel();
        if (!model) return HOST_ERROR;
        if (hostDgnProps_setDecimalPlaces(model, static_cast<int>(n), &err) != HOST_SUCCESS) return fail(err);
        return HOST_SUCCESS;
    }
    // celllibrary
    bool on = false;
    if (!parseOnOff(value, &on)) return fail(invalid("cell library mark", value, "on or off"));
    // The cell-library mark belongs to the session's design file rather than the active model.
    HostDgnFile* file = hostDgn_sessionFile();
    if (!file) return fail("No design file is open");
    if (hostDgnProps_setCellLibrary(file, on, &err) != HOST_SUCCESS) return fail(err);
    return HOST_SUCCESS;
}

int colourTableKeyin(bool attach, const std::string& path) {
    HostModelRef* model = activeModel();
    if (!model) return HOST_ERROR;
    std::string err;
    if (attach) {
        if (hostColorFile_attach(model, path, &err) != HOST_SUCCESS) return fail(err);
        return HOST_SUCCESS;
    }
    HostColourTable table;
    // The table written is the one of the active model's design file.
    if (hostSymb_getColourTable(hostModel_file(model), table) != HOST_SUCCESS) return fail("the colour table cannot be read");
    if (hostColorFile_write(path, table, &err) != HOST_SUCCESS) return fail(err);
    return HOST_SUCCESS;
}

void printHostInfo() {
    // Login and computer start as "(unknown)" and are printed so unless the platform calls replace
    // them.
    std::string login = "(unknown)", computer = "(unknown)";
    hostPlatform_loginName(&login);
    hostPlatform_computerName(&computer);
    std::cout << "version: " << hostPlatform_productName() << " " << hostPlatform_versionText() << "\n"
              << "format: " << hostPlatform_designFormatName() << "\n"
              << "login: " << login << "\n"
              << "computer: " << computer << "\n"
              << std::flush;
}

// The text after the first n words, trimmed.
std::string restAfter(const std::string& text, const std::vector<HostTextToken>& tokens, size_t n) {
    // Cuts the trimmed text from the start of token n rather than joining tokens, so blanks and
    // commas inside the value survive: for "zoom 1, 2,3,4" and n 1 the result is "1, 2,3,4".
    return tokens.size() > n ? hostText_trim(text.substr(tokens[n].start)) : std::string();
}

}  // namespace

int hostCmdKeyin_run(const std::string& rawText, bool* recognised) {
    if (recognised) *recognised = false;
    bool pick = false;
    // hostPick_keyin answers the data-point and reset keyins; when it claims the text its status
    // is returned unchanged.
    int status = hostPick_keyin(rawText, &pick);
    if (pick) {
        if (recognised) *recognised = true;
        return status;
    }
    std::string text = hostText_trim(rawText);
    std::vector<HostTextToken> tokens = hostText_tokenize(text);
    // A blank keyin is not recognised and shows nothing.
    if (tokens.empty()) return HOST_ERROR;
    std::string w0 = hostText_lowered(tokens[0].text);
    std::string w1 = tokens.size() > 1 ? hostText_lowered(tokens[1].text) : "";
    auto take = [&](const char* shown, const std::string& value) {
        // The keyin counts as recognised before its value is checked, so a known keyin with a
        // missing value is reported rather than passed on.
        if (recognised) *recognised = true;
        if (value.empty()) {
            hostMsg_error(std::string("Missing value in keyin \"") + shown + "\"");
            return false;
        }
        return true;
    };

    // The value is cut from the text after the first three characters rather than from tokens, so
    // "on=a, b" gives "a, b"; the second letter tells "on=" ('n') from "of=" ('f').
    if (w0.rfind("on=", 0) == 0 || w0.rfind("of=", 0) == 0) {
        bool on = w0[1] == 'n';
        std::string value = hostText_trim(text.substr(3));
        if (!take(on ? "on=" : "of=", value)) return HOST_ERROR;
        return levelDisplayKeyin(value, on);
    }
    if (w0 == "selview") {
        std::string value = restAfter(text, tokens, 1);
        if (!take("selview", value)) return HOST_ERROR;
        int view = 0;
        if (!parseView(value, true, &view)) return fail(invalid("view", value, "1-8 or all"));
        std::string err;
        if (hostView_select(view, &err) != HOST_SUCCESS) return fail(err);
        return HOST_SUCCESS;
    }
    // "view" followed by any word other than on or off is left unrecognised.
    if (w0 == "view" && (w1 == "on" || w1 == "off")) {
        std::string value = restAfter(text, tokens, 2);
        if (!take(w1 == "on" ? "view on" : "view off", value)) return HOST_ERROR;
        int view = 0;
        if (!parseView(value, false, &view)) return fail(invalid("view", value, "1-8"));
        hostView_setOpen(view, w1 == "on", nullptr);
        return HOST_SUCCESS;
    }
    if (w0 == "fit") {
        // fit is recognised with or without a value; an empty one means the current view.
        if (recognised) *recognised = true;
        return fitKeyin(restAfter(text, tokens, 1));
    }
    if (w0 == "zoom") {
        std::string value = restAfter(text, tokens, 1);
        if (!take("zoom", value)) return HOST_ERROR;
        return zoomKeyin(value);
    }
    // "set" with any other second word falls through unrecognised.
    if (w0 == "set" && (w1 == "levelcreation" || w1 == "locate" || w1 == "decimals" || w1 == "celllibrary")) {
        std::string value = restAfter(text, tokens, 2);
        if (!take(("set " + w1).c_str(), value)) return HOST_ERROR;
        return setKeyin(w1, value);
    }
    if (w0 == "colortable" && (w1 == "attach" || w1 == "write")) {
        // The file name may be quoted; the quotes are dropped before the empty check.
        std::string value = unquoted(restAfter(text, tokens, 2));
        if (!take(("colortable " + w1).c_str(), value)) return HOST_ERROR;
        return colourTableKeyin(w1 == "attach", value);
    }
    if (w0 == "saveas") {
        std::string value = unquoted(restAfter(text, tokens, 1));
        if (!take("saveas", value)) return HOST_ERROR;
        std::string err;
        if (hostDgnSaveAs_session(value, &err) != HOST_SUCCESS) return fail(err);
        hostMsg_status("Saved as '" + value + "'");
        return HOST_SUCCESS;
    }
    // Only exactly "host info" is answered; extra words leave the text unrecognised.
    if (w0 == "host" && w1 == "info" && tokens.size() == 2) {
        if (recognised) *recognised = true;
        printHostInfo();
        return HOST_SUCCESS;
    }
    // No keyin matched: *recognised is still false and nothing has been shown.
    return HOST_ERROR;
}

void hostCmdKeyin_describe() {
    // Builds a keyin word with its sub-words; the two middle fields are always 0 and false here.
    auto word = [](const char* text, const char* description, std::vector<HostKeyinWord> sub = {}) {
        HostKeyinWord w{text, std::move(sub), 0, false, description};
        return w;
    };
    hostKeyin_describeHostKeyins("commands", {
        word("xy=", "A data point in the current view: xy=X,Y[,Z] (master units)"),
        word("reset", "A reset: ends or steps back the current command"),
        word("on=", "Levels to turn on in the views selected next: on=NAME[,NAME...]"),
        word("of=", "Levels to turn off in the views selected next: of=NAME[,NAME...]"),
        word("selview", "Selects a view (1-8) or all of them, applying a pending on= / of="),
        word("view", "Opens or closes a view",
             {word("on", "Opens a view: view on N"), word("off", "Closes a view: view off N")}),
        word("fit", "Fits a view (or all) to the active model: fit [N|all]"),
        word("zoom", "Shows an area in the current view: zoom X1,Y1,X2,Y2"),
        word("set", "Host switches",
             {word("levelcreation", "Whether writes may create levels: set levelcreation on|off"),
              word("locate", "The locate tolerance in master units: set locate V"),
              word("decimals", "Working-unit decimal places of the active model: set decimals N"),
              word("celllibrary", "Marks the design file as a cell library: set celllibrary on|off")}),
        word("colortable", "Colour-table files",
             {word("attach", "Reads a colour-table file into the design file: colortable attach FILE"),
              word("write", "Writes the colour table to a file: colortable write FILE")}),
        word("saveas", "Copies the design file under a new name and moves the session to it: saveas FILE"),
        word("host", "The host", {word("info", "Prints the host's version, format, login and computer names")}),
    });
}
