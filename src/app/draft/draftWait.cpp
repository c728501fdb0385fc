/*
 * Keeps one wait state for the feature being drafted, filled by the DraftCmd wait keyins in the
 * feature's key-in text. The state holds keyins to queue after each placed element or on a reset,
 * restart flags, and options applied to placed text. The append hook checks that the feature is
 * still active and rewrites placed texts and text nodes with the case, justification and offset
 * options. It then checks their texts against the match pattern and queues the post-place keyins.
 * Queued keyins come back through the PostPlaceCmd command tagged with a mark byte, and run with
 * inAction set so their own placements and resets queue nothing.
 */
#include "app/draft/draftWait.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/draft/draftContext.h"
#include "app/draft/draftHooks.h"
#include "app/draft/draftKeyin.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostActive.h"
#include "host/hostElmdscr.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStringMatch.h"

namespace {

// All fields are reset together by draftWait_begin or draftWait_clear; a featureId of
// FEATURE_ID_NONE means no wait command is set up.
struct WaitState {
    uint32_t featureId = FEATURE_ID_NONE;
    std::vector<std::string> onReset;    // keyins to send on a reset (already rewritten)
    std::vector<std::string> postPlace;  // ... after each element placed
    // Each restart flag queues a KESTRALINE Draft keyin for the feature after the other actions.
    bool restartOnReset = false;
    bool restartAfterPlace = false;
    int textCase = 0;                    // 0 as typed, 1 upper, 2 lower, 3 words capitalised
    std::string match;                   // pattern each text placed must match ("" none)
    bool matchRegex = false;
    // offsetSet is true only for a non-zero offset, so an offset of 0 0 counts as no text option.
    bool offsetSet = false;
    double offsetX = 0, offsetY = 0;     // master units, before the drawing scale
    int origin = -1;                     // justification given to texts, -1 leave
};

WaitState& state() {
    // A function-local static: one shared state, built on first use.
    static WaitState s;
    return s;
}

// Set while a queued action runs: what an action places or resets is not waited for again, so
// an action that places an element (a data point) cannot feed itself for ever.
bool& inAction() {
    static bool running = false;
    return running;
}

// Queued actions carry this mark before their keyin, which no keyin typed or stored begins with.
constexpr char kActionMark = '\x1e';

// The upper bound String Origin accepts; values from 0 up to it are given to texts as their
// justification.
constexpr int kMaxJustification = 14;


// The wait command belongs to the feature being drafted; a DraftCmd keyin given with nothing
// activated has nothing to set up.
bool forActiveFeature() {
    DraftContext& c = draftContext_context();
    if (c.activeFeatureId == FEATURE_ID_NONE) {
        hostMsg_error("No feature is being drafted");
        return false;
    }
    // A state left over from another feature is discarded so its settings do not carry over; the
    // same feature keeps adding to its state.
    if (state().featureId != c.activeFeatureId) draftWait_begin(c.activeFeatureId);
    return true;
}

std::string argument(const std::string& unparsed) { return hostText_trimBlanks(unparsed); }

bool needKeyin(const std::string& keyin, const char* word) {
    if (!keyin.empty()) return true;
    hostMsg_error(std::string("Missing keyin in \"DraftCmd ") + word + "\"");
    return false;
}

void invalid(const std::string& value, const char* word, const char* expected) {
    hostMsg_error("Invalid value \"" + value + "\" in \"DraftCmd " + word + "\": expected " + expected);
}

bool parseInt(const std::string& text, int low, int high, int* out) {
    std::string v = hostText_trimBlanks(text);
    if (v.empty()) return false;
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // The whole trimmed text must be a base-10 integer within [low, high]: for 0-3, "2" passes
    // while "2x" and "4" fail and leave *out unchanged.
    if (*end != '\0' || n < low || n > high) return false;
    *out = static_cast<int>(n);
    return true;
}

bool parseDouble(const std::string& text, double* out) {
    double d = 0;
    // Fails unless the number read covers every character and is finite, so text like "1.5m" is
    // refused.
    if (text.empty() || hostNumber_readPrefix(text, &d) != text.size() || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

// KEYIN rewritten for the feature being drafted, as its own keyins are.
void addFeatureKeyin(std::vector<std::string>& to, const std::string& keyin) {
    const PQLIB_SYMBOLOGYFEATURE* feature = draftContext_featureById(state().featureId);
    std::vector<std::string> rewritten;
    // The rewrite may yield several keyins; all are appended in order after the ones already
    // stored.
    draftKeyin_rewriteFeatureKeyin(keyin.c_str(), feature, &rewritten);
    to.insert(to.end(), rewritten.begin(), rewritten.end());
}

void queueAction(const std::string& keyin) {
    // The mark prefix lets postplacecmd tell a queued action from a PostPlaceCmd keyin written in
    // the feature's text.
    hostKeyin_queueCommand(CMD_KESTRALINE_DRAFTCMD_POSTPLACECMD, std::string(1, kActionMark) + keyin, false);
}

void queueActions(const std::vector<std::string>& keyins, bool restart) {
    for (const std::string& k : keyins) queueAction(k);
    // The restart keyin is queued last, after the actions, and activates the feature again by id.
    if (restart) queueAction("KESTRALINE Draft " + std::to_string(state().featureId));
}

// Runs a queued action: true when the argument was one.
bool runAction(const std::string& unparsed) {
    if (unparsed.empty() || unparsed.front() != kActionMark) return false;
    // The earlier flag is restored rather than cleared, so a nested action does not end the outer
    // one's guard.
    bool before = inAction();
    inAction() = true;
    // The mark is stripped before the keyin is sent at once.
    hostKeyin_send(unparsed.substr(1), true);
    inAction() = before;
    return true;
}

std::string withCase(std::string text, int textCase) {
    switch (textCase) {
    case 1: return hostText_uppered(text);
    case 2: return hostText_lowered(text);
    // Capitalises words: a letter after a space or tab is uppered and other letters are lowered,
    // so "mAIN  rd" becomes "Main  Rd".
    case 3: {
        bool wordStart = true;
        for (char& ch : text) {
            bool blank = ch == ' ' || ch == '\t';
            // Bytes of multi-byte characters are left alone: only ASCII letters change case.
            if (static_cast<unsigned char>(ch) < 0x80) ch = wordStart ? hostText_upper(ch) : hostText_lower(ch);
            wordStart = blank;
        }
        return text;
    }
    default: return text;
    }
}

bool isText(const HostElmInfo& e) { return e.type == HOST_ELM_TEXT; }

// The text options on one text record (or a text node's texts).  True when anything changed.
bool applyTextOptions(HostElmNode& node, double offsetX, double offsetY, std::vector<std::string>* texts) {
    const WaitState& s = state();
    bool changed = false;
    // Text records get case and justification; text records and text nodes alike are offset, and
    // components are visited either way.
    if (isText(node.info) || node.info.type == HOST_ELM_TEXTNODE) {
        if (isText(node.info)) {
            // The text is collected before its case changes; the match check applies the case
            // itself.
            texts->push_back(node.info.text);
            std::string cased = withCase(node.info.text, s.textCase);
            if (cased != node.info.text) {
                node.info.text = cased;
                changed = true;
            }
            if (s.origin >= 0 && node.info.justification != s.origin) {
                node.info.justification = static_cast<uint16_t>(s.origin);
                changed = true;
            }
        }
        if (offsetX != 0 || offsetY != 0) {
            node.info.origin.x += offsetX;
            node.info.origin.y += offsetY;
            // The range is recomputed after the origin moves, so the element's stored extent
            // follows the text.
            node.info.range = hostElm_computeRange(node.info);
            changed = true;
        }
    }
    // The recursive call comes first in the ||, so components are still visited once changed is
    // true.
    for (HostElmNode& c : node.components) changed = applyTextOptions(c, offsetX, offsetY, texts) || changed;
    return changed;
}

void checkMatch(const std::string& text, const PQLIB_SYMBOLOGYFEATURE* feature) {
    const WaitState& s = state();
    if (s.match.empty()) return;
    bool matched = false;
    PQSTRING_WILDCARD_Level level = s.matchRegex ? PQSTRING_WILDCARD_Perl
                                                 : static_cast<PQSTRING_WILDCARD_Level>(gSettings.cfg.iWildcardType);
    if (!pqStringMatch_isValidLevel(level)) level = PQSTRING_WILDCARD_Alternatives;
    // A non-zero return means the pattern itself is bad: an error is shown and no mismatch warning
    // is given.
    if (pqStringMatch_withWildcards(matched, s.match, text, level, false) != 0) {
        hostMsg_error("Invalid text pattern \"" + s.match + "\" of feature '" + feature->symbology.name + "'");
        return;
    }
    // A mismatch only warns; the placed text stays as it is.
    if (!matched)
        errorMsg_logMessageExt("draft.stringMatch",
                               "Text \"" + text + "\" placed for feature '" + feature->symbology.name +
                                   "' does not match \"" + s.match + "\"",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

bool hasTextOptions() {
    const WaitState& s = state();
    // Any one of case, match pattern, non-zero offset or origin makes the text options active.
    return s.textCase != 0 || !s.match.empty() || s.offsetSet || s.origin >= 0;
}

}  // namespace

void draftWait_begin(uint32_t featureId) {
    // Starts a fresh state for the feature and drops everything kept for the previous one.
    state() = WaitState{};
    state().featureId = featureId;
}

void draftWait_clear() { state() = WaitState{}; }

bool draftWait_isActive() {
    const WaitState& s = state();
    if (s.featureId == FEATURE_ID_NONE) return false;
    // A feature id alone is not enough: something must be queued, restarted or applied to texts.
    return !s.onReset.empty() || !s.postPlace.empty() || s.restartOnReset || s.restartAfterPlace || hasTextOptions();
}

void draftWait_elementAppended(HostModelRef* model, uint32_t filePos, const HostElmDescr* descr, std::string* log) {
    WaitState& s = state();
    // Descriptors shorter than the display header are skipped before the header words at byte
    // offsets 0 and 12 are read.
    if (!draftWait_isActive() || !descr || descr->bytes.size() < HOST_ELM_DISPLAY_BYTES) return;
    draftHooks_logLine(log, "Kestraline Drafting wait command is active\n");
    const DraftContext& c = draftContext_context();
    if (c.activeFeatureId != s.featureId) {
        // The drafting check cancelled the feature (or another took over): nothing is waited for.
        draftHooks_logLine(log, "Disabling wait command, active settings are no longer active\n");
        draftWait_clear();
        return;
    }
    int type = hostElm_get16(descr->bytes.data(), 0);
    uint32_t level = hostElm_get32(descr->bytes.data(), 12);
    // Tags and non-graphic elements are only logged; no options are applied and no actions are
    // queued.
    if (type == HOST_ELM_TAG || !hostElm_isGraphic(descr->bytes.data())) {
        draftHooks_logLine(log, "Ignoring wait command for appended element of unspported type: %d, level: %u.\n", type, level);
        return;
    }
    const PQLIB_SYMBOLOGYFEATURE* feature = draftContext_featureById(s.featureId);
    if (!feature) {
        draftWait_clear();
        return;
    }
    draftHooks_logLine(log, "Running wait command for feature '%s'. First chain has ID of %u.\n", feature->symbology.name.c_str(), filePos);

    if (hasTextOptions() && (type == HOST_ELM_TEXT || type == HOST_ELM_TEXTNODE)) {
        HostElmNode node;
        std::string err;
        if (hostElmdscr_decode(descr->bytes.data(), descr->bytes.size(), node, &err) == HOST_SUCCESS) {
            // The offset is in master units before the drawing scale: an offset of 2 at scale 50
            // with a uorPerMaster of 1000 moves the text by 100000.
            double scale = gSettings.tools.toolsDrawingScale.UseScale ? toolsDrawingScale_getEffective() : 1.0;
            if (!(scale > 0)) scale = 1.0;
            double uor = hostModel_info(model).uorPerMaster;
            double dx = s.offsetSet ? s.offsetX * scale * uor : 0, dy = s.offsetSet ? s.offsetY * scale * uor : 0;
            std::vector<std::string> texts;
            // The element is rewritten in the file only when an option changed it; a failed build
            // or rewrite only shows the error.
            if (applyTextOptions(node, dx, dy, &texts)) {
                HostElmDescr changed;
                if (hostElmdscr_build(node, changed.bytes, &err) != HOST_SUCCESS ||
                    hostElmdscr_rewrite(model, filePos, changed, &err) != HOST_SUCCESS)
                    hostMsg_error(err);
            }
            // The match check runs even when nothing changed, on each text cased as it was placed.
            for (const std::string& t : texts) checkMatch(withCase(t, s.textCase), feature);
        } else {
            // A decode failure shows the error, but the post-place actions below are still queued.
            hostMsg_error(err);
        }
    }
    // What the wait command's own actions place is not followed by them again.
    if (!inAction()) queueActions(s.postPlace, s.restartAfterPlace);
}

void draftWait_reset() {
    const WaitState& s = state();
    // A reset during an action, with no wait command, or after the active feature changed queues
    // nothing; unlike the append hook, this does not clear the state.
    if (inAction() || !draftWait_isActive() || draftContext_context().activeFeatureId != s.featureId) return;
    queueActions(s.onReset, s.restartOnReset);
}

void cmd_kestraline_draftcmd_onreset(const std::string& unparsed) {
    std::string keyin = argument(unparsed);
    if (!needKeyin(keyin, "OnReset") || !forActiveFeature()) return;
    // OnReset rewrites its keyin for the feature, while OnResetCmd below stores it as typed.
    addFeatureKeyin(state().onReset, keyin);
}

void cmd_kestraline_draftcmd_onresetcmd(const std::string& unparsed) {
    std::string keyin = argument(unparsed);
    if (!needKeyin(keyin, "OnResetCmd") || !forActiveFeature()) return;
    state().onReset.push_back(keyin);
}

void cmd_kestraline_draftcmd_onresetrestart(const std::string&) {
    if (forActiveFeature()) state().restartOnReset = true;
}

void cmd_kestraline_draftcmd_postplace(const std::string& unparsed) {
    std::string keyin = argument(unparsed);
    if (!needKeyin(keyin, "PostPlace") || !forActiveFeature()) return;
    addFeatureKeyin(state().postPlace, keyin);
}

void cmd_kestraline_draftcmd_postplacecmd(const std::string& unparsed) {
    // Queued actions arrive through this command and are run instead of stored.
    if (runAction(unparsed)) return;
    std::string keyin = argument(unparsed);
    if (!needKeyin(keyin, "PostPlaceCmd") || !forActiveFeature()) return;
    state().postPlace.push_back(keyin);
}

void cmd_kestraline_draftcmd_postplacerestart(const std::string&) {
    if (forActiveFeature()) state().restartAfterPlace = true;
}

void cmd_kestraline_draftcmd_postplaceorresetcmd(const std::string& unparsed) {
    std::string keyin = argument(unparsed);
    if (!needKeyin(keyin, "PostPlaceOrResetCmd") || !forActiveFeature()) return;
    // The same keyin is stored for both events, placement and reset.
    state().postPlace.push_back(keyin);
    state().onReset.push_back(keyin);
}

void cmd_kestraline_draftcmd_postplaceorresetrestart(const std::string&) {
    if (!forActiveFeature()) return;
    state().restartAfterPlace = true;
    state().restartOnReset = true;
}

void cmd_kestraline_draftcmd_string_case(const std::string& unparsed) {
    int n = 0;
    // A bad value is reported and the state is left alone, before any feature check is made.
    if (!parseInt(unparsed, 0, 3, &n)) return invalid(argument(unparsed), "String Case", "0-3");
    if (forActiveFeature()) state().textCase = n;
}

void cmd_kestraline_draftcmd_string_match(const std::string& unparsed) {
    std::string pattern = argument(unparsed);
    if (!forActiveFeature()) return;
    // An empty pattern turns the match check off.
    state().match = pattern;
}

void cmd_kestraline_draftcmd_string_regex(const std::string& unparsed) {
    int n = 0;
    if (!parseInt(unparsed, 0, 1, &n)) return invalid(argument(unparsed), "String Regex", "0 or 1");
    if (forActiveFeature()) state().matchRegex = n == 1;
}

void cmd_kestraline_draftcmd_string_offset(const std::string& unparsed) {
    std::vector<HostTextToken> words = hostText_tokenize(argument(unparsed));
    double x = 0, y = 0;
    // Exactly two numbers are needed, each covering its whole token.
    if (words.size() != 2 || !parseDouble(words[0].text, &x) || !parseDouble(words[1].text, &y))
        return invalid(argument(unparsed), "String Offset", "two numbers DX DY");
    if (!forActiveFeature()) return;
    state().offsetSet = x != 0 || y != 0;
    state().offsetX = x;
    state().offsetY = y;
}

void cmd_kestraline_draftcmd_string_origin(const std::string& unparsed) {
    int n = 0;
    if (!parseInt(unparsed, 0, kMaxJustification, &n))
        return invalid(argument(unparsed), "String Origin", "a justification 0-14");
    if (forActiveFeature()) state().origin = n;
}

void cmd_kestraline_draftcmd_string_suggest(const std::string& unparsed) {
    std::string proposed = argument(unparsed);
    if (!forActiveFeature()) return;
    std::string text = proposed;
    // Only in graphics mode is the proposed text offered for editing, and cancelling leaves the
    // active text as it was; otherwise the proposal is used as it is.
    if (mainMode_isGraphics() &&
        hostUi_textPrompt("draft.string", "Text to place", proposed, &text) != HOST_SUCCESS)
        return;
    // An empty result leaves the active text string unchanged.
    if (text.empty()) return;
    HostActiveParams p = hostActive_get();
    p.textString = text;
    hostActive_set(p);
}

void cmd_kestraline_draftcmd_placetext(const std::string& unparsed) {
    std::string text = argument(unparsed);
    // Without text the placement starts with the active text as it stands; this command needs no
    // active feature.
    if (!text.empty()) {
        HostActiveParams p = hostActive_get();
        p.textString = text;
        hostActive_set(p);
    }
    hostKeyin_send("place text", true);
}
