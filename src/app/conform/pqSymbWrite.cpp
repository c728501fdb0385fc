/*
 * Applies a feature's symbology to one element. pqSymb_writeToElement decodes the descriptor,
 * scales a copy of the feature to the model's drawing scale, and compares the feature with the
 * element's captured record to get the flags this write reads. The checks that can refuse the
 * write (model template, size limit, level) run before the decoded node changes. Then the per-kind
 * writers and the common properties update the node, which is rebuilt into the descriptor bytes,
 * and tags go to the model by element id. pqSymbWrite_writeToElementAt wraps this with a read and
 * an in-place rewrite.
 */
#include "app/conform/featureMatchInputs.h"
#include "app/conform/pqSymbWrite.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbTolerance.h"
#include "app/conform/comSymbWriteTags.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbWriteCell.h"
#include "app/conform/pqSymbWriteSupport.h"
#include "app/log/errorMsg.h"
#include "app/symbology/comSymb.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDgnFile.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

HostDgnFile* fileOf(HostModelRef* model) { return hostModel_file(model); }

// The element types whose fill and line-style scale writeLinear sets.
bool isLinear(int type) {
    switch (type) {
    case HOST_ELM_LINE: case HOST_ELM_LINESTRING: case HOST_ELM_SHAPE: case HOST_ELM_CURVE: case HOST_ELM_CHAIN:
    case HOST_ELM_COMPLEXSHAPE: case HOST_ELM_ELLIPSE: case HOST_ELM_ARC: case HOST_ELM_POINTSTRING:
    case HOST_ELM_BSPLINE:
        return true;
    default:
        return false;
    }
}

// Line style of a style text: HOST_SUCCESS with the number, HOST_ERROR for an unknown custom name.
int styleNumber(HostModelRef* model, const char* name, uint32_t* out) {
    // The by-level and by-cell names map to the host's own markers, and a non-negative number is
    // the style number itself. Anything else is looked up as a custom style name in the model's
    // file.
    int32_t n = pqSymbology_getStyleNumber(name);
    if (n == PQSYMB_STYLE_BYLEVEL) *out = HOST_STYLE_BYLEVEL;
    else if (n == PQSYMB_STYLE_BYCELL) *out = HOST_STYLE_BYCELL;
    else if (n >= 0) *out = static_cast<uint32_t>(n);
    else {
        HostLineStyle ls;
        if (hostSymb_lineStyleByName(fileOf(model), name, ls) != HOST_SUCCESS) return HOST_ERROR;
        *out = ls.number;
    }
    return HOST_SUCCESS;
}

}  // namespace

// Scales the criteria in place; a null pointer or a locked scale leaves them untouched.
void pqSymb_applyDrawingScale(PQLIB_SYMBOLOGYDIALOG* c, double scale) {
    if (!c || c->scaleLock) return;
    // Zero, negative and NaN scales are all taken as 1, since !(scale > 0) holds for each of them.
    if (!(scale > 0)) scale = 1;
    // Each size follows the scale the matcher compares it at: text sizes and cell scales unless
    // their scale mode is 1 (scale 1 alone), line-style scales when the cell scale mode is above 0.
    // Written otherwise, the element would differ from the feature it was just changed to.
    const double text = c->textScaleMode == 1 ? 1.0 : scale;
    // With scale 100, a cell scale mode of 1 keeps scaleX as it is, while any other mode makes it
    // 100 times larger.
    const double cell = c->cellScaleMode == 1 ? 1.0 : scale;
    PQLIB_SYMBOLOGY& s = c->sample;
    s.textWidth *= text;
    s.textHeight *= text;
    s.lineSpacing *= text;
    s.scaleX *= cell;
    s.scaleY *= cell;
    s.scaleZ *= cell;
    if (c->cellScaleMode > 0) s.lineStyleScale *= scale;
    // Hatch spacings and scale follow the drawing scale whatever the modes are: at scale 2, a
    // spacing of 0.5 becomes 1.
    s.hatch.spacing1 *= scale;
    s.hatch.spacing2 *= scale;
    s.hatch.scale *= scale;
    c->noteTextWidth *= text;
    c->noteTextHeight *= text;
}

namespace {

void writeLinear(HostElmInfo& e, const PQLIB_SYMBOLOGYDIALOG& f, const PQLIB_MATCHFLAGS& d) {
    // Fill is written only on closed elements. A resulting fill type of none forces the fill
    // colour to 0, whichever flags applied.
    if (hostElm_isClosed(e)) {
        if (d.matchFillType) e.fillType = static_cast<uint16_t>(f.sample.fillType);
        if (d.matchFillColour) e.fillColour = f.sample.fillColour;
        if (e.fillType == HOST_FILL_NONE) e.fillColour = 0;
    }
    // A feature line-style scale of exactly 1 is written as 0; any other value is written as it
    // is.
    if (d.matchLineStyleScale) e.lineStyleScale = f.sample.lineStyleScale == 1.0 ? 0 : f.sample.lineStyleScale;
}

// Sizes of the feature are in master units; the element takes units of resolution.
void writeHatch(HostElmInfo& e, const PQLIB_SYMBOLOGYDIALOG& f, const PQLIB_MATCHFLAGS& d, double uor) {
    // Open elements take no hatch, and each pattern property is written only when its flag is set.
    if (!hostElm_isClosed(e)) return;
    const PQLIB_HATCHSYMBOLOGY& h = f.sample.hatch;
    if (d.matchHatchAngle) e.patternAngle = h.angle1, e.patternAngle2 = h.angle2;
    // Spacings are converted from master units to units of resolution: at 1000 per master unit,
    // 0.5 is written as 500. Angles and the pattern scale are copied unchanged.
    if (d.matchHatchSpacing1) e.patternSpacing = h.spacing1 * uor;
    if (d.matchHatchSpacing2) e.patternSpacing2 = h.spacing2 * uor;
    if (d.matchHatchCell) e.patternCell = h.cellName.str();
    if (d.matchHatchScale) e.patternScale = h.scale;
}

// Returns false when the feature cannot be applied (the write is refused).
bool writeText(HostElmNode& node, const PQLIB_SYMBOLOGYDIALOG& f, const PQLIB_MATCHFLAGS& d, HostModelRef* model,
               PQSYMB_WRITEOPTIONS* o) {
    HostElmInfo& e = node.info;
    const PQLIB_SYMBOLOGY& s = f.sample;
    // Setting a named style also loads its font, sizes, spacing and slant and clears the override
    // mask. The flags below may then overwrite single values of the style.
    if (d.matchTextStyle) {
        if (comSymb_isNoTextStyle(s.textStyleName)) {
            // The no-style name clears the style id and leaves the element's other text values
            // alone.
            e.textStyle = 0;
        } else {
            HostTextStyle ts;
            if (hostSymbStyle_textStyleByName(fileOf(model), s.textStyleName, ts) != HOST_SUCCESS) {
                pqSymbWriteSupport_message(o, "conform.textStyleUndefined", ErrorMsgBox::Warning,
                                    pqStringDynamic_format("WARNING: Text style '%s' is not defined in this model. The "
                                                       "feature '%s' could not be applied.",
                                                       s.textStyleName.c_str(), f.name.c_str()));
                // An undefined style refuses the whole write. The caller then returns without
                // building the node, so the descriptor keeps its bytes.
                return false;
            }
            e.textStyle = ts.id;
            e.overrideMask = 0;
            e.font = ts.font;
            e.width = ts.width;
            e.height = ts.height;
            e.lineSpacing = ts.lineSpacing;
            e.lineSpacingType = static_cast<uint16_t>(ts.lineSpacingType);
            e.slant = ts.slant;
        }
    }
    if (d.matchFontName) {
        HostFont font;
        // A missing font only warns and keeps the current font. A font group of 0 or less is
        // passed as -1.
        if (hostSymb_fontByName(fileOf(model), s.fontName, s.fontGroup > 0 ? s.fontGroup : -1, font) == HOST_SUCCESS)
            e.font = font.number;
        else
            pqSymbWriteSupport_message(o, "conform.fontMissing", ErrorMsgBox::Warning,
                                pqStringDynamic_format("WARNING: Couldn't find a font named '%s' in font group %d.",
                                                   s.fontName.c_str(), s.fontGroup));
    }
    const double uor = comSymbTolerance_uorPerMaster(model);
    // The sizes, already at the drawing scale, go from master units to units of resolution.
    if (d.matchTextWidth) e.width = s.textWidth * uor;
    if (d.matchTextHeight) e.height = s.textHeight * uor;
    if (d.matchLineSpacing) e.lineSpacing = s.lineSpacing * uor;
    if (d.matchSpacingType) e.lineSpacingType = static_cast<uint16_t>(s.lineSpacingType);
    if (d.matchSlant) e.slant = s.slant;
    if (d.matchOverrideColour) e.overrideColour = s.textColour;
    // With the case flag set, a text case of 2 makes every character upper case, and any other
    // value makes it lower case.
    auto recase = [&](std::string& t) {
        if (!d.matchCase) return;
        for (char& ch : t)
            ch = s.textCase == 2 ? hostText_upper(ch) : hostText_lower(ch);
    };
    auto replace = [&](std::string& t) {
        // Without a replacement string, or without a string difference, the text stays as it is.
        if (!d.matchString || !f.textReplacement[0]) return;
        std::string out;
        // The replacement is written as the new string, each of its wildcards taking the whole
        // old string: "B*" turns "ATEXT" into "BATEXT", which the pattern "B*" then accepts.
        pqStringMatch_replaceWithWildcards(t, out, "*", f.textReplacement, PQSTRING_WILDCARD_Simple, false);
        t = out;
    };
    if (e.type == HOST_ELM_TEXT) {
        replace(e.text);
        recase(e.text);
        if (!e.edfs.empty()) {
            // Data fields keep their places; a string whose length changed loses the ones past its end.
            std::erase_if(e.edfs, [&](const HostEdf& x) { return x.start + x.length > e.text.size(); });
        }
    } else {
        // For a text node, the header's font, sizes, style and override colour, as just written,
        // are copied to every text component. Each component's string is then replaced, recased
        // and cleared of the data fields past its end.
        for (HostElmNode& c : node.components) {
            if (c.info.type != HOST_ELM_TEXT) continue;
            c.info.font = e.font;
            c.info.width = e.width;
            c.info.height = e.height;
            c.info.textStyle = e.textStyle;
            c.info.overrideColour = e.overrideColour;
            replace(c.info.text);
            recase(c.info.text);
            std::erase_if(c.info.edfs, [&](const HostEdf& x) { return x.start + x.length > c.info.text.size(); });
        }
    }
    return true;
}

// Returns false when the user cancelled a change-all run.
bool writeDimension(HostElmInfo& e, const PQLIB_SYMBOLOGYDIALOG& f, const PQLIB_MATCHFLAGS& d, HostModelRef* model,
                    PQSYMB_WRITEOPTIONS* o) {
    // With no dimension-style difference the dimension is left as it is.
    if (!d.matchDimStyle) return true;
    const char* name = f.sample.dim.styleName;
    if (comSymb_isNoDimStyle(name)) {
        e.dimStyle = 0;
    } else {
        HostDimStyle ds;
        // A style that cannot be found in the file leaves the dimension unchanged, and the write
        // goes on.
        if (hostSymbStyle_dimStyleByName(fileOf(model), name, ds) != HOST_SUCCESS) return true;
        e.dimStyle = ds.id;
    }
    // The style governs from now on; only the dimension's own scale is kept, after asking.
    auto scaleIt = std::find_if(e.dimSettings.begin(), e.dimSettings.end(),
                                [](const HostDimSetting& s) { return s.id == HOST_DIMPROP_DIMSCALE; });
    // Every other dimension setting is dropped; only the scale setting, when there is one, goes
    // into the new list.
    std::vector<HostDimSetting> kept;
    if (scaleIt != e.dimSettings.end()) {
        HostDimSetting scale = *scaleIt;
        // Without messages, the old scale is kept without asking.
        if (o->showMessages) {
            o->messageShown = true;
            std::string answer;
            const std::string current = hostNumber_general(scale.value);
            if (hostUi_textPromptExt("conform.dimensionScale", "Dimension Scale",
                                     "The existing dimension has a scale applied. Enter the scale for the new dimension.",
                                     "Scale Factor", current, &answer) != HOST_SUCCESS) {
                // Cancelling the prompt during a change-all run stops the run. Outside one, the
                // old scale is kept.
                if (o->changeAll) {
                    pqSymbWriteSupport_message(o, "conform.changeAllAborted", ErrorMsgBox::Information,
                                        "Change All operation aborted by user.");
                    o->aborted = true;
                    return false;
                }
            } else {
                double v = 0;
                // An answer that reads as no number, or as a number of 0 or less, keeps the old
                // scale value.
                if (hostNumber_readPrefix(answer, &v) > 0 && v > 0) scale.value = v;
            }
        }
        kept.push_back(scale);
    }
    e.dimSettings = kept;
    return true;
}

}  // namespace

int pqSymb_writeToElement(HostElmDescr* descriptor, PQSYMB_WRITEOPTIONS* options, const PQLIB_SYMBOLOGYDIALOG* feature,
                          HostModelRef* model) {
    // Missing arguments or empty bytes return HOST_ERROR with the options untouched, because done
    // is set only after this check.
    if (!descriptor || !options || !feature || !model || descriptor->bytes.empty()) return HOST_ERROR;
    PQSYMB_WRITEOPTIONS& o = *options;
    // done starts true; every refusal clears it, and so do the partial failures below that still
    // let the write go on.
    o.done = true;
    // 1. the element, and the feature at the drawing scale
    HostElmNode node;
    std::string err;
    // A decode failure stores the host's reason in failure for the caller's message.
    if (hostElmdscr_decode(descriptor->bytes.data(), descriptor->bytes.size(), node, &err) != HOST_SUCCESS) {
        o.failure = err;
        o.done = false;
        return HOST_ERROR;
    }
    // The scale the model is matched at, so that the element written matches the feature.
    double drawingScale = featureMatchInputs_forModel(model).drawingScale;
    // The caller's feature stays unchanged; a heap copy takes the scaled sizes and feeds every
    // writer below.
    auto scaled = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(*feature);
    pqSymb_applyDrawingScale(scaled.get(), drawingScale);
    const PQLIB_SYMBOLOGYDIALOG& f = *scaled;
    // 2. what differs
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    // The captured record is what the feature is compared with, and the template, size and tag
    // steps read it.
    if (pqSymb_readFromElement(descriptor, nullptr, descriptor->filePos, model, record.get()) != PQLIB_SUCCESS) {
        o.done = false;
        return HOST_ERROR;
    }
    PQLIB_MATCHFLAGS d;
    // All flags start clear, so only those comSymb_match sets drive the writes below.
    std::memset(&d, 0, sizeof d);
    std::string differences;
    if (comSymb_match(feature, record.get(), drawingScale, 0, 0, nullptr, &differences, false, &d, false, nullptr, model))
        return HOST_SUCCESS;  // nothing to change

    // Refusals first, so a refused write leaves the element as it was.
    // 5. design/model template
    if (f.modelTemplate[0] &&
        !pqDgnFile_isFileNameModelNameInList(record->fileModelName, f.modelTemplate, PQSTRING_WILDCARD_Alternatives)) {
        pqSymbWriteSupport_message(&o, "conform.modelTemplate", ErrorMsgBox::Warning,
                            pqStringDynamic_format("WARNING: This feature can only be written to a design/model matching "
                                               "the template string:\n'%s'.\n\nYou need to either manually move the "
                                               "feature to this design/model, rename the current design/model to "
                                               "match this name, or choose a different feature to change it to.",
                                               f.modelTemplate.c_str()));
        o.done = false;
        return HOST_ERROR;
    }
    // 7. size limits
    if (d.matchSize && f.maxSize > 0) {
        // The limit counts components when the feature's cell option says so, otherwise kilobytes.
        // With a limit of 50 and 60 components found, the write is refused.
        bool components = (f.cellOptions & FEATURE_CELLOPT_SIZEINCOMPONENTS) != 0;
        double found = components ? record->componentCount : record->sizeKB;
        if (found > f.maxSize) {
            pqSymbWriteSupport_message(
                &o, "conform.sizeLimit", ErrorMsgBox::Warning,
                components ? pqStringDynamic_format("WARNING: this element is beyond the maximum allowed size.\n\nNumber of "
                                                "components allowed: %.0lf\nNumber of components found: %.0lf.\n\nYou "
                                                "will need to edit this element manually to resize it.",
                                                f.maxSize, found)
                           : pqStringDynamic_format("WARNING: this element is beyond the maximum allowed size.\n\nSize "
                                                "allowed: %.0lf KB\nSize found: %.0lf KB.\n\nYou will need to edit "
                                                "this element manually to resize it.",
                                                f.maxSize, found));
            o.done = false;
            return HOST_ERROR;
        }
    }
    // 8. the level (asked for before anything changes, so a refusal changes nothing)
    uint32_t levelId = node.info.level;
    if (d.matchLevel) {
        // A failure to get the level ends the write here, before the node has changed.
        if (pqSymbWriteSupport_level(model, f.sample.levelName, &o, &levelId) != HOST_SUCCESS) {
            o.done = false;
            return HOST_ERROR;
        }
    }

    // 3. by type
    HostElmInfo& e = node.info;
    // Every writer below changes only the decoded node. A refusal returns before the rebuild, so
    // the descriptor keeps its old bytes.
    if (isLinear(e.type)) writeLinear(e, f, d);
    if (e.type == HOST_ELM_TEXT || e.type == HOST_ELM_TEXTNODE) {
        if (!writeText(node, f, d, model, &o)) {
            o.done = false;
            return HOST_ERROR;
        }
    }
    if (e.type == HOST_ELM_DIMENSION && !writeDimension(e, f, d, model, &o)) {
        o.done = false;
        return HOST_ERROR;
    }
    if (e.type == HOST_ELM_CELL) {
        // The cell writer may replace the node whole. Since e refers to node.info, every later
        // step then works on the new cell's header.
        int rc = pqSymbWriteCell_cell(node, f, d, model, &o);
        if (rc != HOST_SUCCESS) {
            o.done = false;
            return HOST_ERROR;
        }
    }
    // Hatches are written on any closed element, whatever its kind, after the kind writers.
    if (hostElm_isClosed(e)) writeHatch(e, f, d, comSymbTolerance_uorPerMaster(model));
    // 4. line style
    uint32_t style = e.style;
    if (d.matchStyle) {
        // An unknown custom style warns and clears done but does not refuse: the old style is kept
        // and everything else is still written.
        if (styleNumber(model, f.sample.lineStyleName, &style) != HOST_SUCCESS) {
            pqSymbWriteSupport_message(&o, "conform.customStyle", ErrorMsgBox::Warning,
                                pqStringDynamic_format("WARNING: Could not set custom linestyle: '%s'.\nPlease check that "
                                                   "the appropriate linestyle resources are attached in this workspace.",
                                                   f.sample.lineStyleName.c_str()));
            o.done = false;
            style = e.style;
        }
    }
    // 6. class and graphic group
    if (d.matchClass && f.sample.elementClass >= 0 && f.sample.elementClass <= 6)
        e.properties = (e.properties & ~HOST_ELMPROP_CLASS_MASK) | static_cast<uint32_t>(f.sample.elementClass);
    if (d.matchGraphicGroup) e.graphicGroup = static_cast<uint32_t>(f.sample.graphicGroup);
    // 9. level, colour, weight and style together
    e.level = levelId;
    if (d.matchColour) e.colour = f.sample.colour;
    if (d.matchWeight) e.weight = f.sample.weight;
    e.style = style;
    // attributes
    if (d.matchAttribute || d.matchAttributeContents) {
        // A failure to write attributes clears done, but the element is still rebuilt and written.
        if (comSymb_writeApplyAttribsToHeader(e, f, &o) != HOST_SUCCESS) o.done = false;
    }
    std::vector<uint8_t> bytes;
    // Only a successful build replaces the descriptor's bytes; on failure the host's reason goes
    // to failure.
    if (hostElmdscr_build(node, bytes, &err) != HOST_SUCCESS) {
        o.failure = err;
        o.done = false;
        return HOST_ERROR;
    }
    descriptor->bytes = std::move(bytes);
    // tags live in the model, attached to the element by its id
    if (d.matchTagSetCount || d.matchTagSets || d.matchRequiredTags || d.matchTagValues || d.matchCellTags) {
        if (comSymbWrite_applyTagsToHeader(model, e.id, f, *record, &o) != HOST_SUCCESS) o.done = false;
    }
    return HOST_SUCCESS;
}

int pqSymbWrite_writeToElementAt(HostModelRef* model, uint32_t filePos, PQSYMB_WRITEOPTIONS* options,
                            const PQLIB_SYMBOLOGYDIALOG* feature) {
    // Missing arguments return HOST_ERROR before any read, with the options untouched.
    if (!model || !options || !feature) return HOST_ERROR;
    HostElmDescr d;
    std::string err;
    if (hostElmdscr_read(model, filePos, d, &err) != HOST_SUCCESS) {
        options->failure = err;
        options->done = false;
        return HOST_ERROR;
    }
    // The original bytes are kept, so an element the write left unchanged is not rewritten.
    std::vector<uint8_t> before = d.bytes;
    int rc = pqSymb_writeToElement(&d, options, feature, model);
    // An error from the write is returned as it is. Unchanged bytes return success without
    // touching the file.
    if (rc != HOST_SUCCESS || d.bytes == before) return rc;
    if (hostElmdscr_rewrite(model, filePos, d, &err) != HOST_SUCCESS) {
        options->failure = err;
        // A failed rewrite both stores the host's reason and shows a warning built from it.
        pqSymbWriteSupport_message(options, "conform.rewriteFailed", ErrorMsgBox::Warning,
                            pqSymbWrite_rewriteFailedText(model, err));
        options->done = false;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

std::string pqSymbWrite_rewriteFailedText(HostModelRef* model, const std::string& reason) {
    // A read-only file gets its own warning whatever the reason. Otherwise the reason is appended
    // when there is one.
    HostDgnFile* file = model ? hostModel_file(model) : nullptr;
    if (file && hostDgn_isReadOnly(file))
        return "WARNING: The element could not be rewritten. Please ensure that the active design file is not opened "
               "as read-only.";
    return reason.empty() ? std::string("WARNING: The element could not be rewritten.")
                          : "WARNING: The element could not be rewritten: " + reason;
}
