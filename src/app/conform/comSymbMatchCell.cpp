/*
 * Runs the cell checks of one comparison in a fixed order. Each check reads the feature and the
 * element from the shared match context and reports through comSymbMatchContext_matched or
 * comSymbMatchContext_differs, which book the score, flags and messages. The driver returns as
 * soon as the context is marked stopped, so with stopAtFirst the later checks never run. The scale
 * check books its three axes as a group by swapping the context's score record for a local one.
 * The library check finds the cell's definition either through the cell-library cache or by
 * reading the library or design file directly, then compares checksums, dates and counts with the
 * element.
 */
#include "app/conform/comSymbMatchCell.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/conform/comSymbMatchCellCache.h"
#include "app/conform/comSymbTolerance.h"
#include "app/ground/mainSettings.h"
#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringList.h"
#include "pqlib/pqStringMatch.h"

// Each call starts from scale 1 and no list, so any mode other than 0 or 2 ends with exactly that.
// In mode 0 a null or empty caller list counts as none, which leaves only the drawing scale.
void comSymbMatchCell_scalesForMode(const COMSYMB_MATCHCONTEXT& c, int mode, double& scale, std::string& list,
                                bool& useList) {
    list.clear();
    useList = false;
    scale = 1;
    if (mode == 0) {
        scale = c.drawingScale;
        if (c.scaleList && *c.scaleList) {
            list = c.scaleList;
            useList = true;
        }
    } else if (mode == 2) {
        // The list holds the drawing scale as written by hostNumber_general (argument 10),
        // followed by ",1". A drawing scale of 0 or below is written as 1.0 in the list, while
        // scale itself keeps the raw value.
        list = hostNumber_general(c.drawingScale > 0 ? c.drawingScale : 1.0, 10) + ",1";
        useList = true;
        scale = c.drawingScale;
    }
}

namespace {

void checkName(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchCellName) return;
    const char* fn = comSymbMatchContext_field(f.sample.cellName);
    const char* en = comSymbMatchContext_field(c.element->cellName);
    // A wildcard level outside the valid set falls back to exact comparison (None). The feature's
    // name is the pattern and the element's name is the text.
    int level = pqStringMatch_isValidLevel(f.cellNameWildcard) ? f.cellNameWildcard : PQSTRING_WILDCARD_None;
    bool m = false;
    int w = gSettings.cfg.weightCellName;
    // A match is booked only when the call succeeds and also reports a match; a failing match call
    // counts as a difference.
    if (pqStringMatch_withWildcards(m, fn, en, static_cast<PQSTRING_WILDCARD_Level>(level), false) == PQLIB_SUCCESS && m)
        return comSymbMatchContext_matched(c, w);
    // The partial score rates how close the element's name is to the feature's, and the message
    // shows the expected name.
    comSymbMatchContext_differs(c, &f.match.matchCellName, w, comSymbMatch_getStringScore(en, fn, false), "cell name (%s)", fn);
}

void checkKinds(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& e = *c.element;
    // The three kind checks are independent. A true return from comSymbMatchContext_differs ends
    // the function, so no later kind check adds anything once the comparison asks to stop.
    if (f.match.matchCellKind) {
        // The message names what the element is: a graphic cell when its kind is graphic, a point
        // cell otherwise.
        if (e.cellKind == f.sample.cellKind) comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &f.match.matchCellKind, 0, -1,
                                      e.cellKind == PQSYMB_CELLKIND_GRAPHIC ? "is a graphic cell" : "is a point cell"))
            return;
    }
    if (f.match.matchAnnotationCell) {
        // Only the annotation bit of the element's flags and of the feature's cell options is
        // compared; other bits do not matter.
        bool isAnn = e.cellFlags & PQSYMB_CELLFLAG_ANNOTATION;
        bool wantAnn = f.cellOptions & FEATURE_CELLOPT_ANNOTATION;
        if (isAnn == wantAnn) comSymbMatchContext_matched(c, 0);
        else if (comSymbMatchContext_differs(c, &f.match.matchAnnotationCell, 0, -1,
                                      isAnn ? "is annotation cell" : "not annotation cell"))
            return;
    }
    if (f.match.matchAnnotationScale) {
        // Any non-zero state counts as on, so two different non-zero states still match.
        bool on = e.annotationScaleState != 0, want = f.sample.annotationScaleState != 0;
        if (on == want) comSymbMatchContext_matched(c, 0);
        else comSymbMatchContext_differs(c, &f.match.matchAnnotationScale, 0, -1,
                                  on ? "annotation scale is on" : "annotation scale is off");
    }
}

void checkScales(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& e = *c.element;
    double scale;
    std::string list;
    bool useList;
    // The feature's cell scale mode picks the scale, and the optional list of scales, against
    // which each axis is checked.
    comSymbMatchCell_scalesForMode(c, f.cellScaleMode, scale, list, useList);
    struct Axis {
        const int32_t* toggle;
        int rangeToggle;
        const char* range;
        double ev, fv;
        const char* format;
    } axes[] = {
        {&f.match.matchScaleX, f.match.cellScaleRangeToggles[0], comSymbMatchContext_field(f.cellScaleXRange), e.scaleX,
         f.sample.scaleX, "X scale (%.2f)"},
        {&f.match.matchScaleY, f.match.cellScaleRangeToggles[1], comSymbMatchContext_field(f.cellScaleYRange), e.scaleY,
         f.sample.scaleY, "Y scale (%.2f)"},
        {&f.match.matchScaleZ, f.match.cellScaleRangeToggles[2], comSymbMatchContext_field(f.cellScaleZRange), e.scaleZ,
         f.sample.scaleZ, "Z scale (%.2f)"},
    };
    // The axes are booked together: the outcome of each goes to a record of its own first.
    PQLIB_MATCHSCORE axesScore{};
    PQLIB_MATCHSCORE* outer = c.score;
    // Each axis books into axesScore instead of the caller's record; when the caller passed no
    // record, nothing is booked. The caller's pointer is put back before any return, so the rest
    // of the comparison books normally.
    c.score = outer ? &axesScore : nullptr;
    int compared = 0, matched = 0;
    for (const Axis& a : axes) {
        if (!*a.toggle) continue;
        ++compared;
        // An axis's range string is tried only when the caller allows ranges and that axis's range
        // toggle is on; otherwise the empty range means a plain tolerance comparison.
        std::string range = c.useRanges && a.rangeToggle ? a.range : "";
        int partial = 0;
        bool viaRange = false;
        // viaRange tells the context whether the axis passed through its range string rather than
        // by value.
        if (comSymb_matchTwoDoublesInRangeWithMultiScale(a.ev, a.fv, range, scale, useList ? list.c_str() : nullptr,
                                                         c.errorUors, c.errorScale, c.uorPerMaster, false, nullptr,
                                                         &partial, &viaRange)) {
            ++matched;
            comSymbMatchContext_matched(c, 0, viaRange);
            continue;
        }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The message is the axis's own format with the feature's expected value. A true return
        // stops the loop and leaves the remaining axes unchecked.
        if (comSymbMatchContext_differs(c, a.toggle, 0, partial, a.format, a.fv)) break;
#pragma GCC diagnostic pop
    }
    c.score = outer;
    // After a stop nothing is booked into the caller's record, so an early answer carries only
    // what was booked before it.
    if (!outer || compared == 0 || c.stopped) return;
    // When the axes agree (all matched or all differed), the summed outcomes are divided by the
    // number compared, so three matching axes weigh as one property. With a mix, for example X
    // matched and Y differed, both outcomes are booked in full.
    if (matched == compared || matched == 0)
        comSymbMatchScore_book(outer, axesScore.matched / compared, axesScore.mismatched / compared, axesScore.score / compared);
    else
        comSymbMatchScore_book(outer, axesScore.matched, axesScore.mismatched, axesScore.score);
}

void checkProportional(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& e = *c.element;
    if (!f.match.matchProportionalScale) return;
    int partial = 0;
    // The element's X and Y scales are compared with each other, not with the feature, under the
    // same unit and scale tolerances.
    if (comSymb_matchTwoDoublesByModel(e.scaleX, e.scaleY, c.errorUors, c.errorScale, c.uorPerMaster, &partial, false))
        return comSymbMatchContext_matched(c, 0);
    comSymbMatchContext_differs(c, &f.match.matchProportionalScale, 0, c.lastPartial / 3,
                         "Non-proportional scale (%.2lf x %.2lf)", e.scaleX, e.scaleY);
}

// Flags every enabled library toggle with one message.
void libraryDiffers(COMSYMB_MATCHCONTEXT& c, const std::string& message) {
    const auto& m = c.feature->match;
    // Only the first enabled toggle gets the message and a scored difference. Each further enabled
    // toggle is only flagged and booked as a difference, so one cause is reported once while every
    // affected toggle is still marked.
    bool first = true;
    for (const int32_t* t : {&m.matchCellLibrary, &m.matchCellDefinition, &m.matchCellLevels, &m.matchCellLibNewer,
                             &m.matchDataFieldCount}) {
        if (!*t) continue;
        if (first) {
            // A true return (the comparison asked to stop) leaves the later toggles unflagged.
            if (comSymbMatchContext_differs(c, t, 0, -1, "%s", message.c_str())) return;
            first = false;
        } else {
            comSymbMatchContext_setFlag(c, t);
            comSymbMatchScore_bookDifferenceOnly(c.score);
        }
    }
}

std::string shortName(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // Messages show at most the first 20 bytes of the library's file name; a 30-character name,
    // for example, is cut to its first 20.
    if (name.size() > 20) name.resize(20);
    return name;
}

// The library's definition of the cell as the checks need it, read directly.
bool readDefinition(HostCellDef& def, bool found, COMSYMB_CELLINFO* info) {
    // When the cell was not found, info keeps what the caller had already set, including
    // libraryFound.
    if (!found) return false;
    info->found = true;
    info->name = def.name;
    comSymbMatchCellCache_checksums(def, &info->geometryChecksum, &info->levelChecksum);
    // The definition's modification value is divided by 1000 and floored, so 12345 becomes 12. The
    // cache scales its dates the same way, so both can be compared with the element's cell date.
    info->date = std::floor(def.modified / 1000.0);
    info->dataFieldCount = 0;
    // Enter-data fields are counted over every nested component, walked depth first with an
    // explicit stack.
    std::vector<const HostElmNode*> stack;
    for (const auto& e : def.elements) stack.push_back(&e);
    while (!stack.empty()) {
        const HostElmNode* n = stack.back();
        stack.pop_back();
        info->dataFieldCount += static_cast<uint32_t>(n->info.edfs.size());
        for (const auto& k : n->components) stack.push_back(&k);
    }
    info->componentCount = static_cast<uint32_t>(def.componentCount);
    return true;
}

// Finds the element's cell in the feature's library (through the cell-library cache when
// caching is on), or in the design file's libraries when the feature names none.
void findCell(const COMSYMB_MATCHCONTEXT& c, const std::string& library, const std::string& name,
              COMSYMB_CELLINFO* info) {
    *info = COMSYMB_CELLINFO{};
    // Without a model there is no design file, so when no library is named nothing can be found
    // and info stays empty.
    HostDgnFile* file = c.model ? hostModel_file(c.model) : nullptr;
    HostCellDef def;
    std::string err;
    if (library.empty()) {
        // libraryFound false marks that no particular library was named; checkLibrary then reports
        // the standard cell libraries.
        info->libraryFound = false;
        if (file) readDefinition(def, hostCell_find(file, name, def, &err) == HOST_SUCCESS, info);
        return;
    }
    std::error_code ec;
    std::string path = library;
    // A relative library path is taken relative to the design file's folder. Without a design file
    // it stays relative to the working directory.
    if (file && !std::filesystem::path(path).is_absolute()) {
        std::filesystem::path base = std::filesystem::path(hostDgn_path(file)).parent_path();
        path = (base / path).string();
    }
    // A path that is not an existing regular file leaves info reset, so libraryFound is false and
    // the caller reports the library as not found. The error-code form keeps a failing check from
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return;
    if (gSettings.cfg.bCellCaching) {
        // The cached lookup compares names exactly (wildcard None), as the direct read does.
        comSymbMatch_findCellInLibraryCached(path, name, PQSTRING_WILDCARD_None, info);
        if (info->libraryFound) return;
        // A library the cache cannot read is tried directly, so its own error decides.
    }
    // From here the library exists, so a missing cell is reported as not in the library rather
    // than as library not found.
    info->libraryFound = true;
    readDefinition(def, hostCell_read(path, name, def, &err) == HOST_SUCCESS, info);
}

void checkLibrary(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& m = f.match;
    const auto& e = *c.element;
    if (!m.matchCellLibrary && !m.matchCellDefinition && !m.matchCellLevels && !m.matchCellLibNewer &&
        !m.matchDataFieldCount)
        return;
    std::string library = comSymbMatchContext_field(f.sample.cellLibrary);
    std::string name = comSymbMatchContext_field(e.cellName);
    // An element without a cell name cannot be looked up, so it is reported as not in the
    // feature's library.
    if (name.empty()) return libraryDiffers(c, "not in library '" + shortName(library) + "'");
    COMSYMB_CELLINFO info;
    findCell(c, library, name, &info);
    // The message depends on where the lookup ended: no library named, library missing or
    // unreadable, or the cell absent from it.
    if (!info.found) {
        if (library.empty()) return libraryDiffers(c, "Not in standard cell libraries");
        if (!info.libraryFound) return libraryDiffers(c, "library not found: '" + shortName(library) + "'");
        return libraryDiffers(c, "not in library '" + shortName(library) + "'");
    }
    // Finding the cell satisfies the library toggle itself; the other toggles still compare its
    // details.
    if (m.matchCellLibrary) comSymbMatchContext_matched(c, 0);
    // A shared cell has no components of its own to compare.
    if (e.elementType != HOST_ELM_SHAREDCELL) {
        if (m.matchCellDefinition) {
            if (e.cellGeometryChecksum == info.geometryChecksum) comSymbMatchContext_matched(c, 0);
            else if (comSymbMatchContext_differs(c, &m.matchCellDefinition, 0, -1, "Cell differs from library definition"))
                return;
        }
        if (m.matchCellLevels) {
            if (e.cellLevelChecksum == info.levelChecksum) comSymbMatchContext_matched(c, 0);
            else if (comSymbMatchContext_differs(c, &m.matchCellLevels, 0, -1, "Cell levels are not correct"))
                return;
        }
        if (m.matchCellLibNewer) {
            // The element passes when the library's date is not later than the cell's own date;
            // equal dates match.
            if (info.date <= e.cellDate) comSymbMatchContext_matched(c, 0);
            else if (comSymbMatchContext_differs(c, &m.matchCellLibNewer, 0, -1, "Cell lib definition is newer (%s)",
                                          comSymbMatchCellCache_dateText(info.date).c_str()))
                return;
        }
    }
    if (m.matchDataFieldCount) {
        // A negative element count is taken as 0. The score comes from comSymbMatch_getUIntScore,
        // with the larger of the two counts as its scale.
        uint32_t have = static_cast<uint32_t>(std::max(e.dataFieldCount, 0)), want = info.dataFieldCount;
        if (have == want) {
            comSymbMatchContext_matched(c, 0);
        } else if (comSymbMatchContext_differs(c, &m.matchDataFieldCount, 0,
                                        comSymbMatch_getUIntScore(have, want, std::max(have, want)),
                                        "%d data fields (expected %d)", static_cast<int>(have),
                                        static_cast<int>(want))) {
            return;
        }
    }
    double libraryComponents = static_cast<double>(info.componentCount);
    // Component counts are compared only when both are above zero, and shared cells are compared
    // too; a mismatch is reported on the definition toggle.
    if (e.componentCount > 0 && libraryComponents > 0 && e.componentCount != libraryComponents)
        comSymbMatchContext_differs(c, &m.matchCellDefinition, 0, -1, "%d components (expected %d)",
                             static_cast<int>(e.componentCount), static_cast<int>(libraryComponents));
}

void checkCellTags(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchCellTags) return;
    bool hasTags = c.element->tagCount > 0;
    // With tags required, the cell must carry at least one tag; otherwise any tag at all is a
    // difference.
    if (f.cellOptions & FEATURE_CELLOPT_TAGSREQUIRED) {
        if (hasTags) return comSymbMatchContext_matched(c, 0);
        comSymbMatchContext_differs(c, &f.match.matchCellTags, 0, -1, "Tag missing");
    } else {
        if (!hasTags) return comSymbMatchContext_matched(c, 0);
        comSymbMatchContext_differs(c, &f.match.matchCellTags, 0, -1, "Disallowed tag");
    }
}

void checkDataFields(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    std::string patterns = comSymbMatchContext_field(f.sample.dataFields);
    // An empty pattern list means there is no data-field rule, even when the toggle is on.
    if (!f.match.matchDataFields || patterns.empty()) return;
    std::string values = comSymbMatchContext_field(c.element->dataFields);
    // An invalid wildcard level falls back to Alternatives here, unlike the cell name, which falls
    // back to exact matching.
    PQSTRING_WILDCARD_Level level = pqStringMatch_isValidLevel(f.dataFieldWildcard)
                                        ? static_cast<PQSTRING_WILDCARD_Level>(f.dataFieldWildcard)
                                        : PQSTRING_WILDCARD_Alternatives;
    // Patterns and values are paired by position: the i-th pattern is tested against the i-th
    // value of the element.
    int expected = pqStringAsList_getCount(patterns, " \t", ",");
    int failing = 0;
    std::string failed;
    for (int i = 0; i < expected; ++i) {
        std::string pattern, value;
        pqStringAsList_getEntry(pattern, patterns, i, " \t", ",");
        pqStringAsList_getEntry(value, values, i, " \t", ",");
        bool m = false;
        if (pqStringMatch_withWildcards(m, pattern, value, level, true) == PQLIB_SUCCESS && m) continue;
        ++failing;
        failed += (failed.empty() ? "" : ", ") + pattern;
    }
    // If the pattern list yields no entries, nothing can fail and the fields match, so the
    // percentage below never divides by zero.
    if (failing == 0) return comSymbMatchContext_matched(c, 0);
    // The failed list is cut to 44 bytes at the last space at or before byte 44, so pattern names
    // stay whole. Without such a space, it is cut by UTF-8 characters instead.
    if (failed.size() > 44) {
        size_t cut = failed.rfind(' ', 44);
        failed.resize(cut == std::string::npos || cut == 0 ? pqString_utf8CutLength(failed, 44) : cut);
    }
    // The partial score is the percentage of patterns that matched; 3 of 4, for example, gives 75.
    comSymbMatchContext_differs(c, &f.match.matchDataFields, 0, (expected - failing) * 100 / expected, "%s (%s)",
                         "data fields incorrect", failed.c_str());
}

}  // namespace

// Checks run in a fixed order and any of them may stop the comparison, so the order decides which
// difference is reported first under stopAtFirst.
void comSymbMatch_cell(COMSYMB_MATCHCONTEXT& c) {
    using Check = void (*)(COMSYMB_MATCHCONTEXT&);
    for (Check check : {checkName, checkKinds, checkScales, checkProportional, checkLibrary, checkCellTags,
                        checkDataFields}) {
        check(c);
        if (c.stopped) return;
    }
}
