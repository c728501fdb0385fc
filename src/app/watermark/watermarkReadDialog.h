// The texts of the watermark information dialog: the state of a watermark (valid, modified,
// tampered, expired, conform failed, not a watermark), who placed it with which version, what it
// covers and what it leaves out, and the verification's explanation; showing them, and verifying
// the current watermark before showing it.  This
// module owns those texts; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>

#include "app/watermark/watermarkInfo.h"

struct HostModelRef;
struct WatermarkVerifyResult;

struct WatermarkStateText {
    std::string state;        // "FILE MODIFIED", ...
    std::string explanation;  // "This watermark was invalidated by design file changes on ..."
};

// info null: no watermark at the position.  inReference: the watermark lies in a reference
// model, so it was not verified here.  undetermined: verification could not decide.
WatermarkStateText watermarkReadDialog_stateText(const WatermarkInfo* info, bool inReference, bool undetermined,
                                             uint32_t now);
// The whole text of the dialog for one watermark.
std::string watermarkReadDialog_text(const WatermarkInfo& info, bool inReference, const WatermarkVerifyResult* verify,
                                 uint32_t now);
// Whether the dictionary versions are shown instead of the description: _KESTRALINE_USEDICTVERSIONING,
// or its spelling without the leading underscore, set to a true value.
bool watermarkReadDialog_useDictVersioning();
// Verifies the watermark at the position and shows the dialog ("NOT A WATERMARK" when there is
// none).
void watermarkRead_showDialog(const WatermarkInfo* info, uint32_t position, HostModelRef* model);

// Verifies the current watermark (the first of the active model when none is current) and shows
// it; with several watermarks the note says that each was verified.
void watermarkRead_verifyWatermark();
