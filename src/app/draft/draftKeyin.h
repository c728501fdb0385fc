// Sending a feature's key-in text to the host: the text is split into keyins, each is rewritten
// for the drawing scale, the host's annotation scale and the feature (size keyins scaled,
// colours sent again in the host's own form, dimension text sizes unscaled by the annotation
// scale, style names quoted, level names quoted and the level offered for creation, text
// mirroring turned into the mirror toggles, string keyins collected) and sent as a synchronised
// keyin.  A keyin the host refuses is reported by the host and does not stop the sequence.
// Criteria keyins of the feature text are the application's own and are not sent.
//
// Rules, in this order for each keyin (prefixes without regard to case; S the drawing scale,
// U the use-drawing-scale setting):
//   1. with U on and S not 1: as= xs= ys= zs= ps= ts= (value × S when the feature's cells are
//      scaled by the drawing scale, "%lf"), tw= th= tx= ("%f" of value × S), "lspace " (sent,
//      and remembered as the line-spacing type), ls= and "active line space " ("ls=%f", × S
//      unless the line-spacing type is At Least), "linestyle scale " (× S when the feature
//      compares line-style scales); a value that is not a number is sent as it stands;
//   2. co= and "active color " with a colour the host reads: also "active color %s";
//   3. "dimension text height|width " (÷ the annotation scale when it applies and exceeds 1; a
//      Note also gets th=/tw= at the drawing scale), "dimension text color|weight " (a Note
//      also gets "textstyle color %s" / "wt=%s");
//   4. string= (collected), "dimstyle active " / "textstyle active " (the name quoted),
//      "place dialogtext" and "wordprocessor `" (the text colour override collected), "place
//      text", "place note", aax= / aay= (the text mirror toggles), "Kestraline draftcmd
//      selectcell dialog" (the feature id added); a keyin whose second character is a comma is
//      sent as it stands;
//   5. anything else as it stands, except lv=: a level missing from the active model is offered
//      for creation (when the host allows it), and a name that is not a plain number is quoted.
// The collected text keyins (at most DRAFT_PENDING_TEXT_MAX characters) are sent last, as one
// keyin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

constexpr size_t DRAFT_PENDING_TEXT_MAX = 1023;

// Sends the key-in text for the feature with that id (looked up in the draft tables; an id not
// found sends the text without the feature's own rules).  Returns 0, or 32768 for a null text.
int draft_callFeatureKeyin(const char* keyinText, uint32_t featureId);
// The same for a feature record (may be null).
int draftKeyin_callFeatureKeyinExt(const char* keyinText, const PQLIB_SYMBOLOGYFEATURE* feature);
// Rewrites the key-in text for the feature as above but collects the keyins in *out instead of
// sending them (for keyins that run later).  Questions the rewriting asks (a level to create)
// are asked now.
int draftKeyin_rewriteFeatureKeyin(const char* keyinText, const PQLIB_SYMBOLOGYFEATURE* feature,
                              std::vector<std::string>* out);
