/*
 * Turns one element object of the JSON into a HostElmNode, along with the nodes of its components.
 * readElement works out the type, reads the fields every element has and the display fields of a
 * laid-out graphic type, and passes the object to one reader chosen by that type. It then reads
 * fill and pattern, checks a numeric level, and reads linkages, tags and items. Components are
 * read by calling readElement again through readComponents, which counts nesting in the Ctx's
 * mutable depth and passes null tag and item lists, so a component can't carry tags, items or a
 * shared-cell definition. Names of shared cells and pattern cells are collected in the Ctx and
 * checked once the whole model has been read.
 */
#include "host/hostDgnJsonRead.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostDgnCheck.h"
#include "host/hostDgnInternal.h"
#include "host/hostDgnProps.h"
#include "host/hostDgnItem.h"
#include "host/hostJsonPath.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"
#include "host/hostTag.h"
#include "host/hostText.h"


namespace hostDgnJsonRead {

namespace {

// Reads the display fields of a graphic element. Colour and weight both default to 0, and only
// colour accepts the [red, green, blue] form. The properties word starts from "class" and has
// flags ORed into it; "snappable" defaults to true, so an element that leaves it out is still
// snappable. The 3D flag comes from is3d and never from the JSON.
void readGraphicCommon(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    e.colour = getSymbology(c, j, path, "colour", 0, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
    e.weight = getSymbology(c, j, path, "weight", 0, HOST_WEIGHT_BYLEVEL, HOST_WEIGHT_BYCELL, false);
    e.style = getLineStyle(c, j, path);
    // getSymbology does not bound a numeric weight, so the 0–31 range is enforced here. For
    // example, 40 fails, while the by-level and by-cell values pass.
    if (e.weight > 31 && e.weight != HOST_WEIGHT_BYLEVEL && e.weight != HOST_WEIGHT_BYCELL)
        c.fail(hostJson_at(path, "weight"), "expected 0 to 31, \"ByLevel\" or \"ByCell\"");
    // The whole unsigned 32-bit range is allowed, so any value of the field fits.
    e.graphicGroup = getInt<uint32_t>(c, j, path, "graphicGroup", 0, 0, 0xFFFFFFFFLL);
    e.priority = getInt<int32_t>(c, j, path, "priority", 0, INT32_MIN, INT32_MAX);
    // The class must be 0 to 15 and is the starting value of the properties word before the flag
    // bits are added.
    uint32_t p = getInt<uint32_t>(c, j, path, "class", 0, 0, 15);
    if (getBool(c, j, path, "invisible", false)) p |= HOST_ELMPROP_INVISIBLE;
    if (getBool(c, j, path, "new", false)) p |= HOST_ELMPROP_NEW;
    if (getBool(c, j, path, "modified", false)) p |= HOST_ELMPROP_MODIFIED;
    if (getBool(c, j, path, "snappable", true)) p |= HOST_ELMPROP_SNAPPABLE;
    if (getBool(c, j, path, "hole", false)) p |= HOST_ELMPROP_HOLE;
    if (is3d) p |= HOST_ELMPROP_3D;
    e.properties = p;
}

// Reads the "components" array of an element into out.components, one readElement call per entry,
// keeping the JSON order.
void readComponents(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out, HostModelRef* model) {
    const json& a = getArray(c, j, path, "components");
    // The check comes before the increment and only when there is something to nest. An element at
    // nesting level k reads its children with depth k, so components can go 32 levels below a
    // whole element and no further.
    if (!a.empty() && c.depth >= 32) c.fail(hostJson_at(path, "components"), "components nested deeper than 32 levels");
    // The guard raises depth while the children are read. Its destructor lowers it again even when
    // c.fail throws part-way, so depth in the shared Ctx stays balanced.
    struct Deeper {
        const Ctx& c;
        explicit Deeper(const Ctx& ctx) : c(ctx) { ++c.depth; }
        ~Deeper() { --c.depth; }
    } deeper(c);
    for (size_t i = 0; i < a.size(); ++i) {
        HostElmNode child;
        // Null tag and item lists mark the child as a component. readTags and readItems then
        // refuse its tags and items, and readCell refuses a shared-cell definition there. The
        // child's path is this path with "components" and the index added.
        readElement(c, a[i], hostJson_at(hostJson_at(path, "components"), i), is3d, child, nullptr, nullptr, model);
        out.components.push_back(std::move(child));
    }
}

void readCellPlacement(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    e.origin = getPoint(c, j, path, "origin", is3d);
    if (const json* s = field(j, "scale")) {
        if (s->is_number()) {
            // A single number scales all three axes the same. For example, 2 gives 2, 2, 2.
            e.scale[0] = e.scale[1] = e.scale[2] = s->get<double>();
        } else if (s->is_array() && s->size() == 3) {
            for (size_t i = 0; i < 3; ++i) {
                if (!(*s)[i].is_number()) c.fail(hostJson_at(hostJson_at(path, "scale"), i), "expected a number");
                e.scale[i] = (*s)[i].get<double>();
            }
        } else {
            c.fail(hostJson_at(path, "scale"), "expected a number or [x, y, z]");
        }
    }
    if (const json* a = field(j, "angles")) {
        if (!a->is_array() || a->size() != 3) c.fail(hostJson_at(path, "angles"), "expected [x, y, z] in degrees");
        for (size_t i = 0; i < 3; ++i) {
            if (!(*a)[i].is_number()) c.fail(hostJson_at(hostJson_at(path, "angles"), i), "expected a number");
            e.angles[i] = (*a)[i].get<double>();
        }
    }
    // "rotation" is read after "angles" and replaces only the z angle. For example, angles [10,
    // 20, 30] with rotation 45 end up as 10, 20, 45.
    if (field(j, "rotation")) e.angles[2] = getNumber(c, j, path, "rotation", 0);
    // The annotation scale defaults to 1, and each cell flag below defaults to off.
    e.annotationScale = getNumber(c, j, path, "annotationScale", 1);
    uint16_t f = 0;
    if (getBool(c, j, path, "pointCell", false)) f |= HOST_CELLFLAG_POINT;
    if (getBool(c, j, path, "annotationCell", false)) f |= HOST_CELLFLAG_ANNOTATION;
    if (getBool(c, j, path, "annotationScaleOn", false)) f |= HOST_CELLFLAG_ANNOTATION_SCALE_ON;
    if (getBool(c, j, path, "viewIndependent", false)) f |= HOST_CELLFLAG_VIEW_INDEPENDENT;
    e.cellFlags = f;
}

// Fill, patterns and the custom line-style scale of a laid-out graphic element.
void readProperties(const Ctx& c, const json& j, const std::string& path, HostElmInfo& e) {
    // The shared start of the messages for fill and pattern on an element that is not closed.
    const char* closedOnly = "only closed elements (shapes, complex shapes, ellipses, closed B-spline curves) have ";
    if (const json* f = field(j, "fill")) {
        // A fill that is not a string, or an unknown name, becomes -1 and fails. hostElm_isClosed
        // examines e, which is why readElement calls this function only after the type's own
        // reader has filled e.
        int fill = f->is_string() ? hostElm_fillFromName(f->get<std::string>()) : -1;
        if (fill < 0) c.fail(hostJson_at(path, "fill"), "expected \"none\", \"opaque\" or \"outline\"");
        if (fill != HOST_FILL_NONE && !hostElm_isClosed(e)) c.fail(hostJson_at(path, "fill"), std::string(closedOnly) + "fill");
        e.fillType = static_cast<uint16_t>(fill);
    }
    if (field(j, "fillColour")) {
        // Fill is read first, so a fill colour must come with a fill other than "none" in the same
        // object.
        if (e.fillType == HOST_FILL_NONE) c.fail(hostJson_at(path, "fillColour"), "a fill colour needs \"fill\": \"opaque\" or \"outline\"");
        e.fillColour = getSymbology(c, j, path, "fillColour", 0, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
    }
    // A pattern needs a closed element and allows only its own keys. Every number is read first,
    // and the kind then decides which ones must be positive.
    if (const json* pt = field(j, "pattern")) {
        std::string pp = hostJson_at(path, "pattern");
        if (!hostElm_isClosed(e)) c.fail(pp, std::string(closedOnly) + "a pattern");
        hostJson_allowKeys(c, *pt, pp, {"kind", "spacing", "angle", "spacing2", "angle2", "cell", "scale"});
        const json* k = field(*pt, "kind");
        int kind = k && k->is_string() ? hostElm_patternFromName(k->get<std::string>()) : -1;
        // A non-string kind becomes -1, and a name that maps to 0 is refused too, so only the
        // three named kinds pass.
        if (kind <= 0) c.fail(hostJson_at(pp, "kind"), "expected \"hatch\", \"crossHatch\" or \"cell\"");
        e.patternKind = static_cast<uint16_t>(kind);
        e.patternSpacing = getNumber(c, *pt, pp, "spacing", 0);
        e.patternAngle = getNumber(c, *pt, pp, "angle", 0);
        e.patternSpacing2 = getNumber(c, *pt, pp, "spacing2", 0);
        e.patternAngle2 = getNumber(c, *pt, pp, "angle2", 0);
        e.patternScale = getNumber(c, *pt, pp, "scale", 1);
        e.patternCell = getString(c, *pt, pp, "cell", "");
        if (kind != HOST_PATTERN_CELL) {
            // Written as !(x > 0) so that 0 and negative spacings both fail. A hatch needs one
            // spacing, and a cross-hatch also needs "spacing2".
            if (!(e.patternSpacing > 0)) c.fail(hostJson_at(pp, "spacing"), "a hatch needs a spacing greater than 0");
            if (kind == HOST_PATTERN_CROSSHATCH && !(e.patternSpacing2 > 0))
                c.fail(hostJson_at(pp, "spacing2"), "a cross-hatch needs a second spacing greater than 0");
            if (field(*pt, "cell")) c.fail(hostJson_at(pp, "cell"), "only a cell pattern has a pattern cell");
        } else {
            // A cell pattern ignores the spacings and angles, but it needs a cell name and a
            // positive scale.
            if (e.patternCell.empty()) c.fail(hostJson_at(pp, "cell"), "a cell pattern needs the name of its pattern cell");
            if (!(e.patternScale > 0)) c.fail(hostJson_at(pp, "scale"), "expected a scale greater than 0");
            // Saves the name together with its path. The pattern cell may not exist yet, so it is
            // checked against the model once the model has been read in full.
            c.patternCellUses.emplace_back(hostJson_at(pp, "cell"), e.patternCell);
        }
    }
    // Read only when given, so an element without it keeps the scale from the reset. A given scale
    // must be above 0.
    if (field(j, "lineStyleScale")) {
        e.lineStyleScale = getNumber(c, j, path, "lineStyleScale", 0);
        if (!(e.lineStyleScale > 0)) c.fail(hostJson_at(path, "lineStyleScale"), "expected a scale greater than 0");
    }
}

// The fields every element has, and those of a graphic element's display.
constexpr const char* kElementKeys[] = {"type", "level", "locked", "bookkeeping", "linkages", "id", "filePos", "tags", "items"};
// readOpaque also uses this list to refuse display fields on a non-graphic element.
constexpr const char* kGraphicKeys[] = {"colour", "weight", "style", "graphicGroup", "priority", "class",
                                        "invisible", "new", "modified", "snappable", "hole"};

// Refuses a field an element of its type does not have: the fields of every element, the display
// fields of a graphic one (with fill, pattern and line-style scale for the types the host lays
// out), and the type's own.
void allowFields(const Ctx& c, const json& j, const std::string& path, int type, std::initializer_list<const char*> own,
                 bool graphic) {
    // Collects every key allowed for this type. Each key of the object is then compared with the
    // list, and the first key not in it fails with its own path and the type's key in the message.
    std::vector<const char*> all(std::begin(kElementKeys), std::end(kElementKeys));
    if (graphic) all.insert(all.end(), std::begin(kGraphicKeys), std::end(kGraphicKeys));
    // Fill, pattern and line-style scale are allowed only on laid-out graphic types, matching the
    // check in readElement that decides whether readProperties runs.
    if (graphic && hostElm_isLaidOutType(type)) all.insert(all.end(), {"lineStyleScale", "fill", "fillColour", "pattern"});
    all.insert(all.end(), own.begin(), own.end());
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::none_of(all.begin(), all.end(), [&](const char* k) { return it.key() == k; }))
            c.fail(hostJson_at(path, it.key()), "unknown field for a " + hostElm_typeKey(type) + " element");
}

// Lines, line strings, shapes, curves and point strings: their points.
void readLinear(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    // Only "points" is added to the common and display fields.
    allowFields(c, j, path, e.type, {"points"}, true);
    e.points = getPoints(c, j, path, "points", is3d);
}

// A B-spline curve: its poles, order and whether it is closed.
void readBspline(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    allowFields(c, j, path, e.type, {"points", "order", "closed"}, true);
    e.points = getPoints(c, j, path, "points", is3d);
    // The order defaults to 4 and must be from 2 to 26. "closed" sets splineFlags to 1, otherwise
    // 0.
    e.order = getInt<uint16_t>(c, j, path, "order", 4, 2, 26);
    e.splineFlags = getBool(c, j, path, "closed", false) ? 1 : 0;
}

// Ellipses and arcs: centre, axes, orientation and (arcs) the swept angles.
void readArc(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    // An ellipse is not allowed "start" or "sweep", so further down it always gets the defaults of
    // 0 and 360. An arc may set both.
    if (e.type == HOST_ELM_ARC) allowFields(c, j, path, e.type, {"origin", "primary", "secondary", "rotation", "quaternion", "start", "sweep"}, true);
    else allowFields(c, j, path, e.type, {"origin", "primary", "secondary", "rotation", "quaternion"}, true);
    e.origin = getPoint(c, j, path, "origin", is3d);
    e.primary = getNumber(c, j, path, "primary", 0);
    // The secondary axis defaults to the primary one, so a circle needs only "primary". For
    // example, primary 5 gives secondary 5.
    e.secondary = getNumber(c, j, path, "secondary", e.primary);
    getOrientation(c, j, path, is3d, e);
    e.startAngle = getNumber(c, j, path, "start", 0);
    e.sweepAngle = getNumber(c, j, path, "sweep", 360);
}

// A text element: its string, font, size, placement, style, overrides and enter-data fields.
void readText(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    // Reads a text element. allowFields runs first, so any key not listed fails before a value is
    // read.
    allowFields(c, j, path, e.type, {"text", "font", "justification", "width", "height", "origin", "rotation", "quaternion", "lineSpacing",
           "lineSpacingType", "slant", "textStyle", "overrides", "overrideColour", "underline", "overline", "bold", "italic",
           "viewIndependent", "fields"},
          true);
    e.text = getString(c, j, path, "text", "");
    // Font and text style are looked up by getNamed in the Ctx's font and text-style tables built
    // for this import.
    e.font = getNamed(c, j, path, "font", c.fonts, "font");
    e.justification = getInt<uint16_t>(c, j, path, "justification", 0, 0, 0xFFFF);
    e.width = getNumber(c, j, path, "width", 0);
    // The height defaults to the width, so square characters need only "width".
    e.height = getNumber(c, j, path, "height", e.width);
    e.origin = getPoint(c, j, path, "origin", is3d);
    getOrientation(c, j, path, is3d, e);
    e.lineSpacing = getNumber(c, j, path, "lineSpacing", 0);
    e.lineSpacingType = getInt<uint16_t>(c, j, path, "lineSpacingType", 0, 0, 3);
    e.slant = getNumber(c, j, path, "slant", 0);
    e.textStyle = getNamed(c, j, path, "textStyle", c.textStyles, "text style");
    e.overrideMask = getOverrides(c, j, path);
    // An absent or null "overrideColour" gives HOST_COLOUR_NONE. Any other value goes through
    // getSymbology, and the default passed to it is never used because the field is present.
    const json* oc = field(j, "overrideColour");
    e.overrideColour = oc && !oc->is_null() ? getSymbology(c, j, path, "overrideColour", HOST_COLOUR_NONE, HOST_COLOUR_BYLEVEL,
                                                           HOST_COLOUR_BYCELL, true)
                                            : HOST_COLOUR_NONE;
    e.textFlags = getTextFlags(c, j, path);
    // Each enter-data field must lie within the text, counted in bytes of the string. For example,
    // in the 5-byte text "ABCDE", start 2 with length 4 reaches 6 and fails.
    const json& f = getArray(c, j, path, "fields");
    for (size_t i = 0; i < f.size(); ++i) {
        std::string fp = hostJson_at(hostJson_at(path, "fields"), i);
        hostJson_allowKeys(c, f[i], fp, {"start", "length", "justification"});
        HostEdf edf;
        edf.start = getInt<uint16_t>(c, f[i], fp, "start", 0, 0, 0xFFFF);
        edf.length = getInt<uint16_t>(c, f[i], fp, "length", 0, 0, 0xFFFF);
        edf.justification = getInt<uint16_t>(c, f[i], fp, "justification", 0, 0, 0xFFFF);
        if (static_cast<size_t>(edf.start) + edf.length > e.text.size())
            c.fail(fp, "the field lies outside the text of " + std::to_string(e.text.size()) + " bytes");
        e.edfs.push_back(edf);
    }
}

// A text node: its placement, frame and the text elements it holds.
void readTextNode(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out, HostModelRef* model) {
    // Reads a text node. It has the text element's placement and style fields but no string,
    // override colour or enter-data fields, and adds a node number, maximum line length, frame and
    // components.
    HostElmInfo& e = out.info;
    allowFields(c, j, path, out.info.type, {"font", "justification", "lineSpacingType", "nodeNumber", "maxLineLength", "width", "height", "origin", "rotation",
           "quaternion", "lineSpacing", "slant", "textStyle", "overrides", "underline", "overline", "bold", "italic",
           "viewIndependent", "frame", "components"},
          true);
    e.font = getNamed(c, j, path, "font", c.fonts, "font");
    e.justification = getInt<uint16_t>(c, j, path, "justification", 0, 0, 0xFFFF);
    e.lineSpacingType = getInt<uint16_t>(c, j, path, "lineSpacingType", 0, 0, 3);
    e.nodeNumber = getInt<uint32_t>(c, j, path, "nodeNumber", 0, 0, 0xFFFFFFFFLL);
    e.maxLineLength = getInt<uint16_t>(c, j, path, "maxLineLength", 0, 0, 0xFFFF);
    e.width = getNumber(c, j, path, "width", 0);
    e.height = getNumber(c, j, path, "height", e.width);
    e.origin = getPoint(c, j, path, "origin", is3d);
    getOrientation(c, j, path, is3d, e);
    e.lineSpacing = getNumber(c, j, path, "lineSpacing", 0);
    e.slant = getNumber(c, j, path, "slant", 0);
    e.textStyle = getNamed(c, j, path, "textStyle", c.textStyles, "text style");
    e.overrideMask = getOverrides(c, j, path);
    e.textFlags = getTextFlags(c, j, path);
    if (const json* fr = field(j, "frame")) {
        // A frame that is not a string, or an unknown name, becomes -1 and fails.
        int frame = fr->is_string() ? hostElm_frameFromName(fr->get<std::string>()) : -1;
        if (frame < 0)
            c.fail(hostJson_at(path, "frame"), "expected one of \"none\", \"line\", \"box\", \"rotatedBox\", \"circle\", "
                                               "\"capsule\", \"hexagon\", \"rotatedHexagon\", \"triangle\", \"pentagon\", \"octagon\"");
        e.textFrame = static_cast<uint16_t>(frame);
    }
    readComponents(c, j, path, is3d, out, model);
    // Every component has been read in full before this check, so a node holding any non-text
    // element fails on the first one, with its index in the path.
    for (size_t i = 0; i < out.components.size(); ++i)
        if (out.components[i].info.type != HOST_ELM_TEXT)
            c.fail(hostJson_at(hostJson_at(path, "components"), i), "a text node holds only text elements");
}

// A cell or a shared-cell definition: its placement and components, or a cell placed from an attached cell library.
void readCell(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out, bool whole, HostModelRef* model) {
    // e is a reference to out.info, so writes to either one change the same info.
    HostElmInfo& e = out.info;
    allowFields(c, j, path, out.info.type, {"name", "origin", "scale", "angles", "rotation", "annotationScale", "pointCell", "annotationCell",
           "annotationScaleOn", "viewIndependent", "components", "fromLibrary"},
          true);
    e.name = getString(c, j, path, "name", "");
    // A shared-cell definition must have a name and must be a whole element. Its name is stored in
    // the form hostText_lowered gives, so instances can be matched against it when the model has
    // been read.
    if (e.type == HOST_ELM_SHAREDCELLDEF) {
        if (e.name.empty()) c.fail(hostJson_at(path, "name"), "a shared-cell definition needs a name");
        if (!whole) c.fail(path, "a shared-cell definition is a whole element of a model, not a component");
        c.sharedCellDefs.insert(hostText_lowered(e.name));
    }
    readCellPlacement(c, j, path, is3d, e);
    // A library cell may not list components. Its definition is found by name in the file, built
    // at the origin, scale and z angle just read, and its levels are mapped to the file. Any
    // failure reports the reason the cell calls returned.
    if (getBool(c, j, path, "fromLibrary", false)) {
        if (e.type != HOST_ELM_CELL) c.fail(hostJson_at(path, "fromLibrary"), "only a cell can come from a cell library");
        if (field(j, "components")) c.fail(hostJson_at(path, "components"), "a cell from a cell library takes its components from it");
        HostCellDef def;
        std::string why;
        if (hostCell_find(c.file, e.name, def, &why) != HOST_SUCCESS) c.fail(hostJson_at(path, "name"), why);
        HostElmNode placed;
        if (hostCell_buildInstance(def, e.origin, e.scale, e.angles[2], is3d, placed, &why) != HOST_SUCCESS ||
            hostCell_mapLevels(c.file, def, placed, &why) != HOST_SUCCESS)
            c.fail(path, why);
        // Level, colour, weight and style replace the library's values only when the JSON gives
        // them. The remaining fields read from the JSON always replace the built values.
        placed.info.level = field(j, "level") ? e.level : placed.info.level;
        if (field(j, "colour")) placed.info.colour = e.colour;
        if (field(j, "weight")) placed.info.weight = e.weight;
        if (field(j, "style")) placed.info.style = e.style;
        placed.info.cellFlags = e.cellFlags;
        placed.info.annotationScale = e.annotationScale;
        placed.info.angles[0] = e.angles[0];
        placed.info.angles[1] = e.angles[1];
        placed.info.graphicGroup = e.graphicGroup;
        placed.info.priority = e.priority;
        placed.info.properties = e.properties;
        placed.info.locked = e.locked;
        // Replaces the info read so far, name and type included, with that of the built instance,
        // and takes its components.
        e = placed.info;
        out.components = std::move(placed.components);
    } else {
        // A cell that does not come from a library, and every shared-cell definition, take their
        // components from the JSON.
        readComponents(c, j, path, is3d, out, model);
    }
}

// Complex chains and shapes: their components.
void readComplex(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out, HostModelRef* model) {
    // Complex chains and shapes accept only "components" besides the common and display fields.
    allowFields(c, j, path, out.info.type, {"components"}, true);
    readComponents(c, j, path, is3d, out, model);
}

// A shared-cell instance: the name of its definition and its placement.
void readSharedCell(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    // Reads a shared-cell instance. It has the cell's placement fields but no components.
    allowFields(c, j, path, e.type, {"name", "origin", "scale", "angles", "rotation", "annotationScale", "pointCell", "annotationCell",
           "annotationScaleOn", "viewIndependent"},
          true);
    e.name = getString(c, j, path, "name", "");
    // Saves the name with its path, even when the name is empty, and checks it only when the model
    // is complete. This way a definition that comes later in the model still counts.
    c.sharedCellUses.emplace_back(hostJson_at(path, "name"), e.name);
    readCellPlacement(c, j, path, is3d, e);
}

// A dimension: its style, kind, font, points and property settings.
void readDimension(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    // "dimType" and "kind" give the same value in two ways, and giving both fails.
    allowFields(c, j, path, e.type, {"dimStyle", "kind", "dimType", "textEdited", "font", "points", "settings"}, true);
    e.dimStyle = getNamed(c, j, path, "dimStyle", c.dimStyles, "dimension style");
    e.dimType = getInt<uint16_t>(c, j, path, "dimType", 0, 0, 0xFFFF);
    if (const json* k = field(j, "kind")) {
        if (field(j, "dimType")) c.fail(hostJson_at(path, "kind"), "give the kind of a dimension once, as \"kind\"");
        int kind = k->is_string() ? hostElm_dimKindFromName(k->get<std::string>()) : -1;
        // An integer kind is range-checked by getInt, and a string kind is looked up by name.
        // Anything else, such as 2.5, stays -1 and fails.
        if (k->is_number_integer()) kind = getInt<uint16_t>(c, j, path, "kind", 0, 0, 0xFFFF);
        if (kind < 0)
            c.fail(hostJson_at(path, "kind"), "expected a number or one of \"unspecified\", \"size\", \"location\", "
                                              "\"angle\", \"arc\", \"radius\", \"diameter\", \"ordinate\", "
                                              "\"centreMark\", \"label\", \"note\", \"leader\"");
        e.dimType = static_cast<uint16_t>(kind);
    }
    e.dimFlags = getBool(c, j, path, "textEdited", false) ? 1 : 0;
    e.font = getNamed(c, j, path, "font", c.fonts, "font");
    e.points = getPoints(c, j, path, "points", is3d);
    // Each setting maps a property name to a number, with booleans stored as 1.0 or 0.0. A name
    // that maps to id 0 is unknown.
    if (const json* s = field(j, "settings")) {
        if (!s->is_object()) c.fail(hostJson_at(path, "settings"), "expected an object of dimension properties");
        for (auto it = s->begin(); it != s->end(); ++it) {
            uint16_t id = hostSymbStyle_dimPropFromName(it.key());
            if (!id) c.fail(hostJson_at(hostJson_at(path, "settings"), it.key()), "unknown dimension property");
            if (!it.value().is_number() && !it.value().is_boolean())
                c.fail(hostJson_at(hostJson_at(path, "settings"), it.key()), "expected a number");
            e.dimSettings.push_back({id, it.value().is_boolean() ? (it.value().get<bool>() ? 1.0 : 0.0) : it.value().get<double>()});
        }
        // Sorting by id makes the stored order depend only on the ids and not on how the keys were
        // ordered in the JSON.
        std::sort(e.dimSettings.begin(), e.dimSettings.end(), [](auto& x, auto& y) { return x.id < y.id; });
    }
}

// Application data: non-graphic bytes, written as hexadecimal.
void readAppData(const Ctx& c, const json& j, const std::string& path, HostElmInfo& e) {
    // Passing false to allowFields refuses display fields here, because application data is never
    // graphic. When "data" is absent, raw is left empty.
    allowFields(c, j, path, e.type, {"data"}, false);
    e.graphic = false;
    std::string hex = getString(c, j, path, "data", "");
    if (!fromHex(hex, e.raw)) c.fail(hostJson_at(path, "data"), "expected an even number of hexadecimal digits");
}

// Element types the host does not lay out: their bytes as hexadecimal, and a range when graphic.
void readOpaque(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    // Display fields are allowed by allowFields in every case. Once "graphic" is known they are
    // refused for a non-graphic element and read for a graphic one, since readElement skips
    // readGraphicCommon for types that are not laid out.
    allowFields(c, j, path, e.type, {"data", "graphic", "range"}, true);
    e.graphic = getBool(c, j, path, "graphic", true);
    std::string hex = getString(c, j, path, "data", "");
    if (!fromHex(hex, e.raw)) c.fail(hostJson_at(path, "data"), "expected an even number of hexadecimal digits");
    if (!e.graphic) {
        for (const char* k : kGraphicKeys)
            if (field(j, k)) c.fail(hostJson_at(path, k), "a non-graphic element has no display properties");
        if (field(j, "range")) c.fail(hostJson_at(path, "range"), "a non-graphic element has no range");
    } else {
        readGraphicCommon(c, j, path, is3d, e);
        const json& r = getArray(c, j, path, "range");
        // The range is always read as 3D points, whatever is3d is. An empty or absent array leaves
        // the range from the reset, and any length other than 0 or 2 fails.
        if (r.size() == 2) e.range = {toPoint(c, r[0], hostJson_at(hostJson_at(path, "range"), 0), true), toPoint(c, r[1], hostJson_at(hostJson_at(path, "range"), 1), true)};
        else if (!r.empty()) c.fail(hostJson_at(path, "range"), "expected [[low x, y, z], [high x, y, z]]");
    }
}

// The element's linkages: an id, the user-data bit and the payload as hexadecimal.
void readLinkages(const Ctx& c, const json& j, const std::string& path, HostElmInfo& e) {
    // Each linkage allows only id, userData and data. userData defaults to true.
    const json& links = getArray(c, j, path, "linkages");
    for (size_t i = 0; i < links.size(); ++i) {
        std::string lp = hostJson_at(hostJson_at(path, "linkages"), i);
        hostJson_allowKeys(c, links[i], lp, {"id", "userData", "data"});
        uint16_t id = getInt<uint16_t>(c, links[i], lp, "id", 0, 0, 0xFFFF);
        std::vector<uint8_t> payload;
        if (!fromHex(getString(c, links[i], lp, "data", ""), payload))
            c.fail(hostJson_at(lp, "data"), "expected an even number of hexadecimal digits");
        // The payload plus four bytes must fit within HOST_LINKAGE_WORDS_MASK words of two bytes
        // each.
        if (payload.size() + 4 > HOST_LINKAGE_WORDS_MASK * 2) c.fail(hostJson_at(lp, "data"), "linkage is longer than 8190 bytes");
        e.linkages.push_back(hostElm_makeLinkage(id, payload, getBool(c, links[i], lp, "userData", true)));
    }
}

// Tags of a whole element, kept to be attached once the element is in the model.
void readTags(const Ctx& c, const json& j, const std::string& path, std::vector<PendingTag>* tags) {
    // Tags are stored rather than attached here. A component has no list to add to, so any "tags"
    // on a component fails.
    if (const json* t = field(j, "tags")) {
        if (!tags) c.fail(hostJson_at(path, "tags"), "tags can be attached only to a whole element, not a component");
        if (!t->is_array()) c.fail(hostJson_at(path, "tags"), "expected an array");
        for (size_t i = 0; i < t->size(); ++i) {
            std::string tp = hostJson_at(hostJson_at(path, "tags"), i);
            hostJson_allowKeys(c, (*t)[i], tp, {"set", "tag", "value", "displayed"});
            // "value" can be any JSON value and is null when absent. Set and tag names default to
            // empty, and "displayed" defaults to true.
            PendingTag pt{tp, getString(c, (*t)[i], tp, "set", ""), getString(c, (*t)[i], tp, "tag", ""),
                          (*t)[i].value("value", json()), getBool(c, (*t)[i], tp, "displayed", true)};
            tags->push_back(pt);
        }
    }
}

// Item-type instances of a whole element, kept to be attached once the element is in the model.
void readItems(const Ctx& c, const json& j, const std::string& path, std::vector<PendingItem>* items) {
    // Item instances are stored like tags and refused on components in the same way.
    if (const json* it = field(j, "items")) {
        if (!items) c.fail(hostJson_at(path, "items"), "item types can be attached only to a whole element, not a component");
        if (!it->is_array()) c.fail(hostJson_at(path, "items"), "expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            std::string ip = hostJson_at(hostJson_at(path, "items"), i);
            hostJson_allowKeys(c, (*it)[i], ip, {"library", "item", "values"});
            PendingItem pi{ip, {}};
            pi.inst.library = getString(c, (*it)[i], ip, "library", "");
            pi.inst.item = getString(c, (*it)[i], ip, "item", "");
            if (const json* v = field((*it)[i], "values")) {
                if (!v->is_object()) c.fail(hostJson_at(ip, "values"), "expected an object of property values");
                for (auto kv = v->begin(); kv != v->end(); ++kv) {
                    // String values are kept as they are, while numbers and booleans are stored as
                    // their JSON text. For example, 2.5 becomes "2.5" and true becomes "true".
                    if (kv.value().is_string()) pi.inst.values.emplace_back(kv.key(), kv.value().get<std::string>());
                    else if (kv.value().is_number() || kv.value().is_boolean()) pi.inst.values.emplace_back(kv.key(), kv.value().dump());
                    else c.fail(hostJson_at(hostJson_at(ip, "values"), kv.key()), "expected a string, number or boolean");
                }
            }
            items->push_back(pi);
        }
    }
}

}  // namespace

// Reads one element. Tags and items non-null mean a whole element of the model, and both null mean
// a component.
void readElement(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out, std::vector<PendingTag>* tags,
                 std::vector<PendingItem>* items, HostModelRef* model) {
    if (!j.is_object()) c.fail(path, "expected an element object");
    const json* tv = field(j, "type");
    // c.fail throws, so tv is not null from here on.
    if (!tv) c.fail(hostJson_at(path, "type"), "missing");
    int type = 0;
    // A type name must be known, with 0 meaning unknown. A number is accepted only for a known
    // type that is not laid out; for a laid-out type the message gives the name to use instead.
    if (tv->is_string()) {
        type = hostElm_typeFromKey(tv->get<std::string>());
        if (!type) c.fail(hostJson_at(path, "type"), "unknown element type '" + tv->get<std::string>() + "'");
    } else if (tv->is_number_integer()) {
        type = tv->get<int>();
        if (!hostElm_isKnownType(type) || hostElm_isLaidOutType(type))
            c.fail(hostJson_at(path, "type"), "element type " + tv->dump() + " is " +
                                                  (hostElm_isKnownType(type) ? "laid out by the host; give it by name (\"" + hostElm_typeKey(type) + "\")"
                                                                             : "outside 1-127"));
    } else {
        c.fail(hostJson_at(path, "type"), "expected a type name or number");
    }
    // Resets the node so that nothing from an earlier use of out is left behind. The type is set
    // first because allowFields and hostElm_isClosed read it.
    out = HostElmNode{};
    HostElmInfo& e = out.info;
    e.type = type;
    e.level = getLevel(c, j, path);
    e.locked = getBool(c, j, path, "locked", false);
    // Bookkeeping is limited to 0–0x7FF.
    e.bookkeeping = getInt<uint16_t>(c, j, path, "bookkeeping", 0, 0, 0x7FF);
    bool graphic = type != HOST_ELM_APPDATA;
    // Every type other than application data counts as graphic here. Types that are not laid out
    // read their display fields in readOpaque instead.
    if (hostElm_isLaidOutType(type) && graphic) readGraphicCommon(c, j, path, is3d, e);
    const bool whole = tags != nullptr;
    switch (type) {
        case HOST_ELM_LINE:
        case HOST_ELM_LINESTRING:
        case HOST_ELM_SHAPE:
        case HOST_ELM_CURVE:
        case HOST_ELM_POINTSTRING:
            readLinear(c, j, path, is3d, e);
            break;
        case HOST_ELM_BSPLINE:
            readBspline(c, j, path, is3d, e);
            break;
        case HOST_ELM_ELLIPSE:
        case HOST_ELM_ARC:
            readArc(c, j, path, is3d, e);
            break;
        case HOST_ELM_TEXT:
            readText(c, j, path, is3d, e);
            break;
        case HOST_ELM_TEXTNODE:
            readTextNode(c, j, path, is3d, out, model);
            break;
        case HOST_ELM_CELL:
        case HOST_ELM_SHAREDCELLDEF:
            readCell(c, j, path, is3d, out, whole, model);
            break;
        case HOST_ELM_CHAIN:
        case HOST_ELM_COMPLEXSHAPE:
            readComplex(c, j, path, is3d, out, model);
            break;
        case HOST_ELM_SHAREDCELL:
            readSharedCell(c, j, path, is3d, e);
            break;
        case HOST_ELM_DIMENSION:
            readDimension(c, j, path, is3d, e);
            break;
        case HOST_ELM_TAG:
            // c.fail throws, so this case never falls through to the application-data reader below
            // it.
            c.fail(hostJson_at(path, "type"), "tags are given in the \"tags\" list of the element they are attached to");
        case HOST_ELM_APPDATA:
            readAppData(c, j, path, e);
            break;
        default:
            readOpaque(c, j, path, is3d, e);
            break;
    }
    // Runs after the type's reader because the closed-element checks examine what that reader
    // filled in.
    if (graphic && hostElm_isLaidOutType(type)) readProperties(c, j, path, e);
    // A graphic element is drawn on a level of the file.  Non-graphic elements use the field as
    // their own (application data keeps an identifier there), so only their names are looked up.
    if (e.graphic && e.level != 0 && field(j, "level") && field(j, "level")->is_number() && !hasId(c.levels, e.level))
        c.fail(hostJson_at(path, "level"), "level " + std::to_string(e.level) + " is not defined");
    // Every element gets its linkages. Tags and items are only stored at this point, for the
    // caller to attach once the element is in the model.
    readLinkages(c, j, path, e);
    readTags(c, j, path, tags);
    readItems(c, j, path, items);
}

}  // namespace hostDgnJsonRead
