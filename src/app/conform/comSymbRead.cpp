/*
 * Reads an element's symbology from host element data into the PQLIB_SYMBOLOGY records the
 * comparison uses. Colours become RGB, either unpacked from an extended colour or looked up in a
 * colour table that a capture context loads once and keeps. Dimension symbology starts from the
 * element's dimension style (or a default one) and applies its per-element settings, and lengths
 * are converted from units of resolution to master units. comSymb_readLeader copies the dimension
 * text fields from r->dim, so r->dim must already be filled, as comSymb_readDimensionFromElm does.
 */
#include "app/conform/comSymbRead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/conform/comSymbMatchCellCache.h"
#include "app/conform/comSymbMatchHatch.h"
#include "app/conform/comSymbTolerance.h"
#include "app/conform/pqSymbCapture.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostTag.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

// Falls back to the font number as text when there is no model or the lookup fails; group is set
// only on success.
std::string fontName(HostModelRef* model, uint32_t font, int32_t* group) {
    HostFont f;
    if (model && hostSymb_fontByNumber(pqSymbCapture_fileOf(model), font, f) == HOST_SUCCESS) {
        if (group) *group = f.fontGroup;
        return f.name;
    }
    return std::to_string(font);
}

}  // namespace

int comSymb_readSymbologyFromElm(const HostElmInfo& e, HostModelRef* model, PQLIB_SYMBOLOGY* r,
                                 PQSYMB_CAPTURECONTEXT* ctx) {
    if (!r) return PQLIB_ERROR;
    r->colour = e.colour;
    std::memset(r->colourRGB, 0, sizeof r->colourRGB);
    // Extended colours hold RGB in their low 24 bits, with red highest.
    if (hostSymb_isExtendedColour(e.colour)) {
        r->colourRGB[0] = (e.colour >> 16) & 0xFF;
        r->colourRGB[1] = (e.colour >> 8) & 0xFF;
        r->colourRGB[2] = e.colour & 0xFF;
    } else if (e.colour < 256) {
        if (ctx && !ctx->coloursLoaded) {
            if (!model || hostSymb_getColourTable(pqSymbCapture_fileOf(model), ctx->colours) != HOST_SUCCESS)
                ctx->colours = hostSymb_defaultColourTable();
            ctx->coloursLoaded = true;
        }
        // Without a context, every call uses the default table rather than the model's.
        HostRgb rgb = ctx ? ctx->colours[e.colour] : hostSymb_defaultColourTable()[e.colour];
        r->colourRGB[0] = rgb.red;
        r->colourRGB[1] = rgb.green;
        r->colourRGB[2] = rgb.blue;
    }
    r->weight = e.weight;
    if (ctx) r->lineStyleName = pqSymbCapture_styleField(model, e.style, ctx);
    else pqString_setField(r->lineStyleName, pqSymbCapture_styleText(model, e.style));
    // Styles 0 to 7 and the by-level and by-cell styles are not custom. For example, style 3 reads
    // as scale 1 whatever the element holds.
    bool custom = e.style > 7 && e.style != HOST_STYLE_BYLEVEL && e.style != HOST_STYLE_BYCELL;
    // A custom style drawn without a scale of its own (or with 0) draws at scale 1.
    r->lineStyleScale = custom && e.lineStyleScale != 0 ? e.lineStyleScale : 1.0;
    return PQLIB_SUCCESS;
}

int comSymb_readDimensionFromElm(const HostElmInfo& e, HostModelRef* model, PQLIB_SYMBOLOGY* r) {
    if (!r) return PQLIB_ERROR;
    HostDimStyle style;
    // A style id of 0, no model or a failed lookup all mean the default style, and its name is
    // recorded as no style.
    bool found = e.dimStyle != 0 && model && hostSymbStyle_dimStyleById(pqSymbCapture_fileOf(model), e.dimStyle, style) == HOST_SUCCESS;
    if (!found) style = HostDimStyle{};
    HostDimStyle effective = hostSymbStyle_applyDimSettings(style, e.dimSettings);
    comSymb_readFromDimStyle(effective, model, &r->dim);
    pqString_setField(r->dim.styleName, found ? style.name : std::string(PQSYMB_NO_STYLE));
    // Bit 0 of dimFlags marks an edited dimension string.
    r->dim.editedString = (e.dimFlags & 1) ? 1 : 0;
    r->dim.overrides = 0;
    // Setting ids 1 to 32 set bits 0 to 31 of overrides; for example, id 5 sets 0x10. Ids outside
    // that range are still applied to the style but are not recorded here.
    for (const HostDimSetting& s : e.dimSettings)
        if (s.id >= 1 && s.id <= 32) r->dim.overrides |= 1u << (s.id - 1);
    return PQLIB_SUCCESS;
}

int comSymb_readFromDimStyle(const HostDimStyle& s, HostModelRef* model, PQLIB_DIMSYMBOLOGY* d) {
    if (!d) return PQLIB_ERROR;
    // Every length is divided by units per master; counts, colours, weights and flags are copied
    // as they are.
    const double uor = comSymbTolerance_uorPerMaster(model);
    // Stored as a 1 or 0 flag rather than the style's value.
    d->annotationScale = s.annotationScale ? 1.0 : 0.0;
    d->stackOffset = s.stackOffset / uor;
    d->extensionLines = s.extensionLines ? 1 : 0;
    d->extensionColour = s.extColour;
    d->extensionWeight = s.extWeight;
    pqString_setField(d->extensionStyle, pqSymbCapture_styleText(model, s.extStyle));
    d->extensionOffset = s.extOffset / uor;
    d->extensionOverlap = s.extOverlap / uor;
    d->terminatorArrowhead = s.arrowhead;
    d->terminatorWidth = s.termWidth / uor;
    d->terminatorHeight = s.termHeight / uor;
    d->terminatorMinLeader = s.termMinLeader / uor;
    d->terminatorColour = s.termColour;
    d->terminatorWeight = s.termWeight;
    pqString_setField(d->terminatorStyle, pqSymbCapture_styleText(model, s.termStyle));
    d->orientation = s.orientation;
    d->terminatorCellScale = s.termCellScale;
    auto term = [](const HostDimTerminator& t, PQLIB_DIMTERMINATOR& out) {
        out.kind = t.kind;
        out.font = static_cast<int32_t>(t.font);
        out.character = static_cast<int32_t>(t.character);
        pqString_setField(out.cellName, t.cell);
    };
    term(s.arrow, d->arrow);
    term(s.origin, d->origin);
    term(s.stroke, d->stroke);
    term(s.note, d->note);
    d->location = s.location;
    d->justification = s.justification;
    d->textFrame = s.textFrame;
    d->notesTextFrame = s.notesTextFrame;
    d->textHorizMargin = s.textHorizMargin / uor;
    d->textVertMargin = s.textVertMargin / uor;
    pqString_setField(d->fontName, fontName(model, s.font, nullptr));
    // An empty text style name is stored as no style.
    pqString_setField(d->textStyleName, s.textStyle.empty() ? std::string(PQSYMB_NO_STYLE) : s.textStyle);
    d->textColour = s.textColour;
    d->textWeight = s.textWeight;
    d->textWidth = s.textWidth / uor;
    d->textHeight = s.textHeight / uor;
    d->scale = s.dimScale;
    return PQLIB_SUCCESS;
}

// Only hatch, crosshatch and cell patterns are read: kind 1 is line hatching and kind 2 is a cell
// pattern. Any other pattern leaves the hatch record unchanged and still returns success.
// patternFlags says which of the values copied below apply; a plain hatch, for example, uses angle
// 1 and spacing 1 even though angle 2 and spacing 2 are copied too.
int comSymb_readHatchFromElm(const HostElmInfo& e, PQLIB_SYMBOLOGY* r) {
    if (!r) return PQLIB_ERROR;
    PQLIB_HATCHSYMBOLOGY& h = r->hatch;
    switch (e.patternKind) {
    case HOST_PATTERN_HATCH:
        h.kind = 1;
        h.patternFlags = COMSYMB_PATTERN_ANGLE1 | COMSYMB_PATTERN_SPACING1;
        break;
    case HOST_PATTERN_CROSSHATCH:
        h.kind = 1;
        h.patternFlags = COMSYMB_PATTERN_ANGLE1 | COMSYMB_PATTERN_SPACING1 | COMSYMB_PATTERN_ANGLE2 |
                         COMSYMB_PATTERN_SPACING2;
        break;
    case HOST_PATTERN_CELL:
        h.kind = 2;
        h.patternFlags = COMSYMB_PATTERN_ANGLE1 | COMSYMB_PATTERN_SPACING1 | COMSYMB_PATTERN_SPACING2 |
                         COMSYMB_PATTERN_CELL | COMSYMB_PATTERN_SCALE;
        pqString_setField(h.cellName, e.patternCell);
        break;
    default:
        return PQLIB_SUCCESS;
    }
    h.angle1 = e.patternAngle;
    h.angle2 = e.patternAngle2;
    h.spacing1 = e.patternSpacing;
    h.spacing2 = e.patternSpacing2;
    h.scale = e.patternScale;
    return PQLIB_SUCCESS;
}

// Fails for any dimension other than a note or a leader. The text frame is taken from the notes
// text frame.
int comSymb_readLeader(const HostElmInfo& e, PQLIB_SYMBOLOGY* r) {
    if (!r || (e.dimType != HOST_DIM_NOTE && e.dimType != HOST_DIM_LEADER)) return PQLIB_ERROR;
    r->fontName = r->dim.fontName;
    r->textWidth = r->dim.textWidth;
    r->textHeight = r->dim.textHeight;
    r->textColour = r->dim.textColour;
    r->textFrame = r->dim.notesTextFrame;
    return PQLIB_SUCCESS;
}
