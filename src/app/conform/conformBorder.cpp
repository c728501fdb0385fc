/*
 * Reads the configured border-sheet list and matches each entry against the model itself or one of
 * its attachments. Each attached sheet is then scanned once for shapes and complex shapes that
 * either sit on a level matching a configured pattern or whose symbology conforms to one of the
 * named scan-shape features. Each outline found is moved into the attaching model's coordinates
 * and boxed in a range. conformBorder_elementsOutside then scans the model and keeps the graphic
 * elements that overlap none of those shapes, skipping ignored levels. conformBorder_findShapes
 * calls conformBorder_sheets itself, so callers pass only the configuration strings.
 */
#include "app/conform/conformBorder.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/conform/comSymbMatch.h"
#include "app/conform/conformState.h"
#include "app/conform/featureMatch.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureName.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostElmdscr.h"
#include "host/hostFence.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostTextList.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringList.h"

namespace {

// The list split at semicolons and line ends; commas stay (they part file and model).
std::vector<std::string> splitEntries(const char* list) { return hostTextList_split(list, ";\n\r"); }

// The name a reference goes by in the border-sheet list ("FILE, MODEL").
std::string refName(const HostRefEntry& e) {
    // A reference with a readable model goes by that model's display name. Otherwise the name is
    // built from the attachment's path (or its stored file when the path is empty), cut to the
    // file name and followed by the model name, e.g. "border.kdgn, A1".
    if (e.model) return hostModel_displayName(e.model);
    return std::filesystem::path(e.path.empty() ? e.info.file : e.path).filename().string() + ", " + e.info.modelName;
}

// Example: origin (1000, 2000), scale 2 and sheet point (10, 5) give (1020, 2010). Z is always set
// to 0.
HostPoint place(const CONFORM_BORDERSHEET& sheet, const HostPoint& p) {
    return {sheet.origin.x + sheet.scale * p.x, sheet.origin.y + sheet.scale * p.y, 0};
}

// The outline of a closed element: a shape's vertices, or the vertices of a complex shape's parts.
std::vector<HostPoint> outline(const HostElmNode& node) {
    // Starts from the node's own points. Each component's points are then appended, skipping a
    // point equal to the last one kept, so the joint shared by consecutive parts appears once.
    std::vector<HostPoint> pts = node.info.points;
    for (const HostElmNode& c : node.components)
        for (const HostPoint& p : c.info.points)
            if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
    return pts;
}

// The scan-shape features named by the list; the entries that name none are returned as level
// patterns.
std::vector<const PQLIB_SYMBOLOGYFEATURE*> shapeFeatures(const std::vector<std::string>& names,
                                                         std::vector<std::string>* levelPatterns) {
    std::vector<const PQLIB_SYMBOLOGYFEATURE*> out;
    for (const std::string& n : names) {
        const PQLIB_SYMBOLOGYFEATURE* found = nullptr;
        // Each tree of the forest is tried in turn until one yields the feature: first among the
        // tree's children, then from the tree itself with the first flag set.
        for (PQLIB_SYMBOLOGYFEATURE* t = conformState_forest(); t && !found; t = t->next) {
            found = feature_getByFullName(t->firstChild, n.c_str(), false, false);
            if (!found) found = feature_getByFullName(t, n.c_str(), true, false);
        }
        // Entries naming no feature become level patterns, so one configured list can mix feature
        // names and level names.
        if (found) out.push_back(found);
        else levelPatterns->push_back(n);
    }
    return out;
}

bool levelMatches(const std::vector<std::string>& patterns, const std::string& name) {
    for (const std::string& p : patterns) {
        bool matched = false;
        int where = -1;
        // The entry is treated as a simple wildcard pattern. A nonzero return or a miss moves on
        // to the next pattern, and one match is enough.
        if (pqStringAsList_matchWithWildcards(matched, where, p, name, PQSTRING_WILDCARD_Simple, " \t", ",", false) == 0 &&
            matched)
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> conformBorder_entries(const char* borderSheets) { return splitEntries(borderSheets); }

std::vector<CONFORM_BORDERSHEET> conformBorder_sheets(HostModelRef* model, const char* borderSheets) {
    std::vector<CONFORM_BORDERSHEET> out;
    std::vector<HostRefEntry> refs;
    // Attachments are listed once, before the loop, and only when a model is given.
    if (model) refs = hostRef_enumerate(model, 1);
    for (const std::string& entry : splitEntries(borderSheets)) {
        CONFORM_BORDERSHEET b;
        b.entry = entry;
        // Example: "border-a1.kdgn, A1 Border" gives file "border-a1.kdgn" and model "A1 Border".
        // With no comma, the whole entry is the file and the model is "".
        size_t comma = entry.find(',');
        b.file = hostText_trim(entry.substr(0, comma));
        b.model = comma == std::string::npos ? "" : hostText_trim(entry.substr(comma + 1));
        // The model itself is checked before its attachments. When it is the sheet, scale keeps
        // its default of 1, so its shapes are used in place.
        if (model && toolsDrawingScale_isBorderSheet(hostModel_displayName(model), entry.c_str())) {
            b.attached = true;
            b.sheet = model;
        } else {
            for (const HostRefEntry& r : refs)
                if (toolsDrawingScale_isBorderSheet(refName(r), entry.c_str())) {
                    // An attachment whose file is missing or damaged is still attached: it is
                    // not attached again, and says why it cannot be read.
                    b.attached = true;
                    b.sheet = r.model;
                    b.problem = r.model ? "" : r.problem;
                    b.origin = r.info.origin;
                    // A zero or negative attachment scale falls back to 1, so placed points are
                    // never multiplied by it.
                    b.scale = r.info.scale > 0 ? r.info.scale : 1;
                    break;
                }
        }
        out.push_back(b);
    }
    return out;
}

std::vector<CONFORM_BORDERSHAPE> conformBorder_findShapes(HostModelRef* model, const char* borderSheets,
                                                          const char* plotShapes) {
    std::vector<CONFORM_BORDERSHAPE> shapes;
    std::vector<std::string> levelPatterns;
    std::vector<const PQLIB_SYMBOLOGYFEATURE*> features = shapeFeatures(splitEntries(plotShapes), &levelPatterns);
    // With neither features nor level patterns configured, no sheet is scanned.
    if (features.empty() && levelPatterns.empty()) return shapes;
    std::vector<HostModelRef*> seen;
    for (const CONFORM_BORDERSHEET& b : conformBorder_sheets(model, borderSheets)) {
        if (!b.attached || !b.sheet) continue;
        // Several entries can resolve to the same attached model; each sheet is scanned only once,
        // so its shapes are not listed twice.
        if (std::find(seen.begin(), seen.end(), b.sheet) != seen.end()) continue;
        seen.push_back(b.sheet);
        HostScanCriteria c;
        hostScan_addType(c, HOST_ELM_SHAPE);
        hostScan_addType(c, HOST_ELM_COMPLEXSHAPE);
        std::string err;
        HostScan* scan = hostScan_begin(b.sheet, c, &err);
        if (!scan) continue;
        HostScanHit hit;
        HostElmDescr d;
        // One record is reused for every element of this sheet's scan.
        auto record = std::make_unique<PQLIB_SYMBOLOGY>();
        int rc;
        while ((rc = hostScan_nextDescr(scan, hit, d, &err)) != HOST_SCAN_END) {
            // An element that fails to read is skipped; only HOST_SCAN_END ends the loop.
            if (rc != HOST_SUCCESS) continue;
            HostElmNode node;
            if (hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err) != HOST_SUCCESS) continue;
            bool wanted = false;
            HostLevelInfo level;
            // Level patterns are tried first; the symbology read and feature match run only when
            // the level has not already selected the element.
            if (!levelPatterns.empty() && hostLevel_byId(hostModel_file(b.sheet), node.info.level, level) == HOST_SUCCESS)
                wanted = levelMatches(levelPatterns, level.name);
            if (!wanted && !features.empty() &&
                pqSymb_readFromElement(&d, nullptr, hit.filePos, b.sheet, record.get()) == PQLIB_SUCCESS)
                for (const PQLIB_SYMBOLOGYFEATURE* f : features)
                    if (feature_matchBySymbology(f, record.get(), true, false, 1, 0, 0, nullptr, b.sheet)) wanted = true;
            if (!wanted) continue;
            CONFORM_BORDERSHAPE s;
            for (const HostPoint& p : outline(node)) s.points.push_back(place(b, p));
            // Fewer than three distinct points cannot enclose an area.
            if (s.points.size() < 3) continue;
            // The box is seeded from the first point and widened by every point.
            s.range.low = s.range.high = s.points.front();
            for (const HostPoint& p : s.points) {
                s.range.low.x = std::min(s.range.low.x, p.x);
                s.range.low.y = std::min(s.range.low.y, p.y);
                s.range.high.x = std::max(s.range.high.x, p.x);
                s.range.high.y = std::max(s.range.high.y, p.y);
            }
            s.sheet = hostModel_displayName(b.sheet);
            s.filePos = hit.filePos;
            shapes.push_back(std::move(s));
        }
        hostScan_end(scan);
    }
    return shapes;
}

bool conformBorder_overlaps(const std::vector<CONFORM_BORDERSHAPE>& shapes, const HostRange& range) {
    for (const CONFORM_BORDERSHAPE& s : shapes) {
        if (range.high.x < s.range.low.x || range.low.x > s.range.high.x || range.high.y < s.range.low.y ||
            range.low.y > s.range.high.y)
            continue;
        // The boxes are compared first as a cheap rejection; only boxes that touch go to the
        // polygon test.
        if (hostFence_polygonOverlapsRange(s.points, range)) return true;
    }
    return false;
}

std::vector<uint32_t> conformBorder_elementsOutside(HostModelRef* model, const std::vector<CONFORM_BORDERSHAPE>& shapes,
                                                    const char* ignoredLevels) {
    std::vector<uint32_t> out;
    // With no shapes, nothing is reported outside, so a model without a border is never flagged
    // wholesale.
    if (!model || shapes.empty()) return out;
    // A null or empty ignore string skips the level lookup for every element.
    bool ignoring = ignoredLevels && *ignoredLevels;
    HostScanCriteria c;
    std::string err;
    // The criteria add no type; tags and non-graphic hits are filtered out in the loop below.
    HostScan* scan = hostScan_begin(model, c, &err);
    if (!scan) return out;
    HostScanHit hit;
    int rc;
    while ((rc = hostScan_next(scan, hit, &err)) != HOST_SCAN_END) {
        if (rc != HOST_SUCCESS || hit.type == HOST_ELM_TAG || !hostElm_isGraphic(hit.bytes)) continue;
        HostElmInfo info;
        if (hostElm_decode(hit.bytes, hostElm_recordBytes(hit.bytes, hit.size), info, &err) != HOST_SUCCESS) continue;
        if (conformBorder_overlaps(shapes, info.range)) continue;
        if (ignoring) {
            HostLevelInfo level;
            // An element whose level cannot be looked up is still reported.
            if (hostLevel_byId(hostModel_file(model), info.level, level) == HOST_SUCCESS &&
                comSymb_matchLevelInRangeString(ignoredLevels, level.name.c_str(), model))
                continue;
        }
        out.push_back(hit.filePos);
    }
    hostScan_end(scan);
    return out;
}

HostRange conformBorder_extent(const std::vector<CONFORM_BORDERSHAPE>& shapes) {
    HostRange r;
    // With no shapes, the default-constructed range is returned.
    for (size_t i = 0; i < shapes.size(); ++i) {
        const HostRange& s = shapes[i].range;
        if (i == 0) {
            r = s;
            continue;
        }
        r.low.x = std::min(r.low.x, s.low.x);
        r.low.y = std::min(r.low.y, s.low.y);
        r.high.x = std::max(r.high.x, s.high.x);
        r.high.y = std::max(r.high.y, s.high.y);
    }
    return r;
}
