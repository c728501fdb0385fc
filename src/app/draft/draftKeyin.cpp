/*
 * Rewrites a feature's keyin text one keyin at a time and sends the results either to the host or,
 * during draftKeyin_rewriteFeatureKeyin, into a caller's list. The list is chosen through the
 * shared collector pointer. draftKeyin_callFeatureKeyinExt reads the drawing scale, the use-scale
 * setting, the active line-spacing type and the annotation scale once, then runs each keyin
 * through the numbered rule groups in order; the first group that handles a keyin ends its turn.
 * Text keyins are held in a Pending buffer and sent after all other keyins as one semicolon-joined
 * keyin.
 */
#include "app/draft/draftKeyin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/conform/comSymbMatch.h"
#include "app/draft/draftContext.h"
#include "app/featuretables/featureKeyin.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"

namespace {

// Where rewritten keyins go: to the host, or into a list while one is being collected.
std::vector<std::string>*& collector() {
    // Null means keyins go straight to the host; a non-null list is set and restored only by the
    // Collecting guard below.
    static std::vector<std::string>* list = nullptr;
    return list;
}

// Every rewritten keyin passes through here, so the collecting mode sees exactly what would have
// been sent.
void send(const std::string& keyin) {
    if (collector())
        collector()->push_back(keyin);
    else
        hostKeyin_send(keyin, true);
}

// The number at the start of a value: up to the first comma.  False when it is not a number.
bool leadingNumber(const std::string& text, double* out) {
    // Only the text before the first comma counts, and the reader must consume all of it: "1.5,2"
    // gives 1.5, while "1.5x", an empty value or an infinite result gives false.
    std::string v = hostText_trim(text.substr(0, text.find(',')));
    double d = 0;
    if (v.empty() || hostNumber_readPrefix(v, &d) != v.size() || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

bool startsWith(const std::string& keyin, const char* prefix) { return hostText_startsWithNoCase(keyin, prefix); }

std::string after(const std::string& keyin, const char* prefix) { return keyin.substr(std::string(prefix).size()); }

std::string unquote(std::string s) {
    s = hostText_trim(s);
    // Strips one pair of matching outer quotes of either kind after trimming; a lone or mismatched
    // quote is left in place.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    return s;
}

// A colour in the form the host's colour keyins read back.
std::string colourText(const HostColour& c) {
    // An RGB colour is written as "r,g,b"; the two reserved index values become ByLevel and
    // ByCell, and any other index is written as its number.
    if (c.rgb) return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    if (c.index == 0xFFFFFFFFu) return "ByLevel";
    if (c.index == 0xFFFFFFFEu) return "ByCell";
    return std::to_string(c.index);
}

std::string featureColourText(uint32_t value) {
    // Feature colours share one 32-bit value: the two reserved values map as in colourText, and
    // values from 256 up are taken as packed RGB.
    if (value == 0xFFFFFFFFu) return "ByLevel";
    if (value == 0xFFFFFFFEu) return "ByCell";
    // Red comes from bits 16 to 23, green from bits 8 to 15 and blue from the low byte, so
    // 0xFF8000 becomes "255,128,0".
    if (value >= 256) {
        HostColour c;
        c.rgb = true;
        c.red = static_cast<uint8_t>(value >> 16);
        c.green = static_cast<uint8_t>(value >> 8);
        c.blue = static_cast<uint8_t>(value);
        return colourText(c);
    }
    return std::to_string(value);
}

int lineSpacingTypeOf(const std::string& text, int current) {
    std::string v = hostText_lowered(hostText_trim(text));
    // Accepts a type's name or its index digit, without regard to case; an unknown value keeps the
    // current type. For example, "At Least" and "3" both give 3.
    static const char* names[] = {"exact", "automatic", "from line top", "at least"};
    for (int i = 0; i < 4; ++i)
        if (v == names[i] || v == std::to_string(i)) return i;
    return current;
}

bool isPlainNumber(const std::string& s) {
    // Digits only: no sign, decimal point or spaces, and an empty string is not a number.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Makes the level exist in the active model when the user agrees and the host allows it.
void offerLevel(const std::string& name) {
    // Stops quietly without an active model or with an empty name, and also when the level already
    // exists by name.
    HostModelRef* model = hostModel_getActive();
    if (!model || name.empty()) return;
    HostDgnFile* file = hostModel_file(model);
    HostLevelInfo existing;
    if (hostLevel_byName(file, name, existing) == HOST_SUCCESS) return;
    if (isPlainNumber(name)) {
        // A number names a level by its code as well; the host looks it up as it stands.
        for (const HostLevelInfo& l : hostLevel_list(file))
            if (std::to_string(l.code) == name || std::to_string(l.id) == name) return;
    }
    // The question is asked only when the level is really missing and the host allows levels to be
    // made.
    if (!hostLevel_creationAllowed()) return;
    int answer = errorMsg_logMessageExtV(
        "draft.createLevel", ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, true,
        "The level '%s' does not exist in this model and is not defined in your active DGNLIB files for the "
        "current workspace.\n\nDo you wish to create it now?",
        name.c_str());
    // Any answer but Yes, including a closed box, leaves the level uncreated; the lv= keyin is
    // still sent by the caller.
    if (answer != ERRORMSG_RESULT_YES) return;
    HostLevelInfo info;
    info.name = name;
    std::string err;
    int rc = hostLevel_create(file, info, &err);
    // On failure the host's return code and its own text are both shown; the caller goes on
    // regardless.
    if (rc != HOST_SUCCESS)
        errorMsg_logMessageExt("draft.levelTable",
                               "WARNING: Couldn't rewrite level table, error code " + std::to_string(rc) +
                                   ". MicroStation reports the problem as follows:\n\n" + err,
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

// Collects text keyins for one call and joins them with ';'. After the first keyin that would push
// the total past DRAFT_PENDING_TEXT_MAX, that keyin and all later ones are dropped, with a single
// warning.
struct Pending {
    std::string text;
    bool warned = false;
    void add(const std::string& keyin, const PQLIB_SYMBOLOGYFEATURE* feature) {
        if (warned) return;  // the text keeps its order: nothing after the one that did not fit
        std::string next = text.empty() ? keyin : text + ";" + keyin;
        // For example, 1000 collected characters plus a 30-character keyin and its ';' make 1031,
        // which exceeds 1023, so that keyin is refused.
        if (next.size() > DRAFT_PENDING_TEXT_MAX) {
            if (!warned)
                errorMsg_logMessageExtV("draft.textTooLong", ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true,
                                        "WARNING: The text keyins of feature '%s' are longer than %d characters; "
                                        "'%s' and the text keyins after it were not sent.",
                                        feature ? feature->symbology.name.c_str() : "", static_cast<int>(DRAFT_PENDING_TEXT_MAX),
                                        keyin.c_str());
            warned = true;
            return;
        }
        text = next;
    }
};

// Whether the feature's cells (and other cell-scaled sizes) follow the drawing scale.
bool cellsFollowScale(const PQLIB_SYMBOLOGYFEATURE* f) {
    // Without a feature, cells do not follow the scale, whereas textsFollowScale treats a missing
    // feature as following it.
    return f && !f->symbology.scaleLock && f->symbology.cellScaleMode != 1;
}

// Whether the feature's text sizes and line spacing follow the drawing scale.  A feature whose
// text sizes are compared at scale 1 alone, or that locks its scale, keeps them as stored: scaled,
// every text drafted for it would differ from it and cancel the drafting.  Without a feature they
// follow the scale.
bool textsFollowScale(const PQLIB_SYMBOLOGYFEATURE* f) {
    return !f || (!f->symbology.scaleLock && f->symbology.textScaleMode != 1);
}

bool isNote(const PQLIB_SYMBOLOGYFEATURE* f) { return f && f->symbology.featureType == FEATURE_TYPE_NOTE; }

}  // namespace

// An id the draft tables do not know gives a null feature, so the text is rewritten without any
// feature-dependent rule.
int draft_callFeatureKeyin(const char* keyinText, uint32_t featureId) {
    return draftKeyin_callFeatureKeyinExt(keyinText, draftContext_featureById(featureId));
}

int draftKeyin_callFeatureKeyinExt(const char* keyinText, const PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!keyinText) return PQLIB_ERROR;
    // A drawing scale of zero or below counts as 1, which turns the scaling of step 1 off.
    const double S = gSettings.tools.toolsDrawingScale.ActiveScale > 0 ? gSettings.tools.toolsDrawingScale.ActiveScale : 1.0;
    const bool U = gSettings.tools.toolsDrawingScale.UseScale != 0;
    const bool scaled = U && S != 1.0;
    int spacingType = hostActive_get().lineSpacingType;
    double A = 1.0;
    bool annotation = false;
    // The annotation scale applies only when the active model has one switched on and the host's
    // annotation lock is set; otherwise A stays 1 and step 3 leaves sizes alone.
    if (HostModelRef* model = hostModel_getActive(); model && hostActive_get().annotationScaleLock &&
                                                     hostModel_info(model).annotationScaleOn) {
        annotation = true;
        A = hostModel_info(model).annotationScale;
    }
    Pending pending;

    for (const std::string& raw : featureKeyin_split(keyinText)) {
        std::string keyin = hostText_trim(raw);
        // Empty pieces and the application's own criteria keyins are dropped before any rule sees
        // them.
        if (keyin.empty() || featureKeyin_isCriteriaKeyin(keyin.c_str())) continue;

        // 1. Sizes at the drawing scale.
        if (scaled) {
            // A keyin that matches a size prefix but has no readable number leaves done false and
            // falls through to the later groups, finally being sent as it stands.
            bool done = false;
            static const char* cellPrefixes[] = {"as=", "xs=", "ys=", "zs=", "ps=", "ts="};
            for (const char* p : cellPrefixes)
                if (!done && startsWith(keyin, p)) {
                    double v = 0;
                    if (leadingNumber(after(keyin, p), &v)) {
                        // A zero cell scale is treated as 1 before scaling, so "as=0" at S=2 is
                        // sent with the value 2 when cells follow the scale. All six prefixes are
                        // three characters long, which is why the first three characters are kept.
                        if (v == 0) v = 1.0;
                        if (cellsFollowScale(feature)) v *= S;
                        send(keyin.substr(0, 3) + hostNumber_fixed(v, 6));
                        done = true;
                    }
                }
            static const char* textPrefixes[] = {"tw=", "th=", "tx="};
            for (const char* p : textPrefixes)
                if (!done && startsWith(keyin, p)) {
                    double v = 0;
                    if (leadingNumber(after(keyin, p), &v)) {
                        // For example, "th=0.5" at S=2 is sent with the value 1, unless the
                        // feature keeps its text sizes as stored.
                        send(std::string(p) + hostNumber_fixed(textsFollowScale(feature) ? v * S : v, 6));
                        done = true;
                    }
                }
            if (!done && startsWith(keyin, "lspace ")) {
                // The type is remembered so that a later ls= in the same text sees the type this
                // keyin sets.
                spacingType = lineSpacingTypeOf(after(keyin, "lspace "), spacingType);
                send(keyin);
                done = true;
            }
            for (const char* p : {"ls=", "active line space "})
                if (!done && startsWith(keyin, p)) {
                    double v = 0;
                    if (leadingNumber(after(keyin, p), &v)) {
                        // Both prefixes are rewritten to the short ls= form. At Least spacing
                        // (type 3) keeps its value.
                        send("ls=" + hostNumber_fixed(spacingType == 3 || !textsFollowScale(feature) ? v : v * S, 6));
                        done = true;
                    }
                }
            if (!done && startsWith(keyin, "linestyle scale ")) {
                double v = 0;
                if (leadingNumber(after(keyin, "linestyle scale "), &v)) {
                    // Scaled only for a feature that compares line-style scales; without a feature
                    // the value stays as given.
                    bool follow = feature && feature->symbology.match.matchLineStyleScale;
                    send("linestyle scale " + hostNumber_fixed(follow ? v * S : v, 6));
                    done = true;
                }
            }
            // Only a keyin that step 1 rewrote skips the remaining groups.
            if (done) continue;
        } else if (startsWith(keyin, "lspace ")) {
            spacingType = lineSpacingTypeOf(after(keyin, "lspace "), spacingType);
        }

        // 2. Colours, again in the host's own form.
        for (const char* p : {"co=", "active color "})
            if (startsWith(keyin, p)) {
                HostColour c;
                // This only adds the host-form keyin: the original keyin continues to step 5 and
                // is sent after it. A colour the host cannot read adds nothing.
                if (hostActive_parseColour(unquote(after(keyin, p)), &c)) send("active color " + colourText(c));
            }

        // 3. Dimension text.
        bool consumed = false;
        for (const char* p : {"dimension text height ", "dimension text width "}) {
            if (consumed || !startsWith(keyin, p)) continue;
            consumed = true;
            bool height = std::string(p).find("height") != std::string::npos;
            double v = 0;
            bool number = leadingNumber(after(keyin, p), &v);
            // A dimension keyin is always sent in some form: divided by A when the annotation
            // scale exceeds 1, otherwise unchanged, including when no number was read.
            if (number && annotation && A > 1.0)
                send(std::string(height ? "dimension text height " : "dimension text width ") +
                     hostNumber_fixed(v / A, 6));
            else
                send(keyin);
            // A Note feature also receives the matching text size, drafted at the drawing scale
            // under the same rule as tw=/th=.
            if (number && isNote(feature) && scaled && v * S > 0)
                send(std::string(height ? "th=" : "tw=") + hostNumber_fixed(textsFollowScale(feature) ? v * S : v, 6));
        }
        if (!consumed && startsWith(keyin, "dimension text color ")) {
            consumed = true;
            send(keyin);
            std::string colour = hostText_trim(after(keyin, "dimension text color "));
            // A Note also takes the dimension text colour as its text style colour; an empty
            // colour adds nothing.
            if (isNote(feature) && !colour.empty()) send("textstyle color " + colour);
        }
        if (!consumed && startsWith(keyin, "dimension text weight ")) {
            consumed = true;
            send(keyin);
            std::string weight = hostText_trim(after(keyin, "dimension text weight "));
            if (isNote(feature) && !weight.empty()) send("wt=" + weight);
        }
        if (consumed) continue;

        // 4. Keyins drafting answers itself.
        if (keyin.size() > 1 && keyin[1] == ',') {
            // Keyins with a comma in second place are sent before any of the later prefix checks
            // can claim them.
            send(keyin);
            continue;
        }
        if (startsWith(keyin, "string=")) {
            int mode = feature ? feature->symbology.textPlacementMode : 0;
            // Placement modes 0, 4 and 7, or no feature, keep the string exactly; other modes
            // remove every single and double quote character before it is collected.
            if (mode == 0 || mode == 4 || mode == 7) {
                pending.add(keyin, feature);
            } else {
                std::string value = after(keyin, "string=");
                std::string stripped;
                for (char c : value)
                    if (c != '\'' && c != '"') stripped += c;
                pending.add("string=" + stripped, feature);
            }
            continue;
        }
        bool styleKeyin = false;
        // A space is appended so that the bare keyin without a name still matches the prefix; with
        // no name nothing at all is sent for it.
        for (const char* p : {"dimstyle active ", "textstyle active "})
            if (!styleKeyin && startsWith(keyin + " ", p)) {
                styleKeyin = true;
                std::string rest = hostText_trim((keyin + " ").substr(std::string(p).size()));
                std::string name;
                // A quoted name runs to the next matching quote, or to the end of the text when
                // there is none; an unquoted name is the first token.
                if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
                    size_t close = rest.find(rest[0], 1);
                    name = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
                } else {
                    std::vector<HostTextToken> tokens = hostText_tokenize(rest);
                    if (!tokens.empty()) name = tokens[0].text;
                }
                if (!name.empty()) send(std::string(p) + "\"" + name + "\"");
            }
        if (styleKeyin) continue;
        // These keyins are not sent themselves; they can only contribute a text colour override to
        // the collected text.
        if (startsWith(keyin, "place dialogtext") || startsWith(keyin, "wordprocessor `")) {
            // The override is collected only when the feature compares colour, its text style does
            // not carry the colour, and the configuration forces the override.
            if (feature && feature->symbology.match.matchColour &&
                !(feature->symbology.textStyleMask & COMSYMB_TSO_COLOUR) && gSettings.cfg.bTextForceColourOverrideMatch)
                pending.add("textstyle color " + featureColourText(feature->symbology.sample.colour), feature);
            continue;
        }
        if (startsWith(keyin, "place text")) {
            send(keyin);
            continue;
        }
        // Anything after "place note" is dropped.
        if (startsWith(keyin, "place note")) {
            send("place note");
            continue;
        }
        // The angle keyin is not sent; it only changes the host's text mirror toggles. Both
        // prefixes are four characters, hence substr(4).
        if (startsWith(keyin, "aax=") || startsWith(keyin, "aay=")) {
            bool vertical = startsWith(keyin, "aay=");
            double v = 0;
            if (leadingNumber(keyin.substr(4), &v)) {
                HostActiveParams p = hostActive_get();
                // Within 0.25 of 0, only the toggle for that axis is cleared.
                if (std::fabs(v) <= 0.25) {
                    if (vertical)
                        p.textMirrorVertical = false;
                    else
                        p.textMirrorHorizontal = false;
                } else if (std::fabs(v - 180.0) <= 0.25) {
                    p.textMirrorHorizontal = true;
                    if (vertical) p.textMirrorVertical = true;
                }
                hostActive_set(p);
            }
            continue;
        }
        // Any arguments given are replaced by the feature's id, or by 0 without a feature.
        if (startsWith(keyin, "Kestraline draftcmd selectcell dialog")) {
            send("Kestraline draftcmd selectcell dialog " + std::to_string(feature ? feature->id : 0));
            continue;
        }

        // 5. As it stands; a level is made to exist and its name quoted.
        if (startsWith(keyin, "lv=")) {
            std::string name = unquote(after(keyin, "lv="));
            offerLevel(name);
            bool plain = isPlainNumber(name);
            send(plain ? "lv=" + name : "lv=\"" + name + "\"");
            continue;
        }
        send(keyin);
    }
    // Sent last, so all symbology and size keyins reach the host before the collected text keyins.
    if (!pending.text.empty()) send(pending.text);
    return PQLIB_SUCCESS;
}

int draftKeyin_rewriteFeatureKeyin(const char* keyinText, const PQLIB_SYMBOLOGYFEATURE* feature,
                              std::vector<std::string>* out) {
    // A null output list is refused before the collector is touched, so the host never receives
    // these keyins instead of the list.
    if (!keyinText || !out) return PQLIB_ERROR;
    // The previous collector comes back however the call ends, a throw included.
    struct Collecting {
        std::vector<std::string>* before;
        // The guard saves any collector already set, so a nested rewrite fills its own list and
        // hands the outer one back.
        explicit Collecting(std::vector<std::string>* list) : before(collector()) { collector() = list; }
        ~Collecting() { collector() = before; }
        Collecting(const Collecting&) = delete;
        Collecting& operator=(const Collecting&) = delete;
    } collecting(out);
    // Rewriting runs fully, level questions included; only the final send goes into the list.
    return draftKeyin_callFeatureKeyinExt(keyinText, feature);
}
