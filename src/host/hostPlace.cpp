/*
 * Turns the data points and resets of a placement command into new elements in the active model.
 * hostPlace_begin maps the command text to a Kind, keeps it and the command text in one static
 * PlaceState, and registers accept and reset as the hostPick primitive command. accept either
 * stores the point or, once the kind has all its points, works out the geometry and calls a place
 * function; reset writes the vertices that multi-point kinds collected and then starts the
 * primitive again. Each writer takes its display header from the active parameters through
 * symbology, and write then computes the range, builds the descriptor and appends it.
 */
#include "host/hostPlace.h"

#include <cmath>
#include <vector>

#include "host/hostActive.h"
#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"

namespace {

// None means no placement is current; kindOf also returns it for any text that is not a placement
// command.
enum class Kind {
    None, Line, LineString, Shape, Text, Cell, Block, Circle, Arc, Ellipse, Point, Dimension, Note, Hatch, CrossHatch,
    Pattern
};

// name is the command text the primitive was started under and is compared with
// hostPick_primitiveName to check that the active primitive is still this module's; points holds
// the collected data points in units of resolution.
struct PlaceState {
    Kind kind = Kind::None;
    std::string name;
    std::vector<HostPoint> points;
};

// One function-local static, created on first use and shared by accept, reset, hostPlace_begin and
// hostPlace_reset.
PlaceState& state() {
    static PlaceState s;
    return s;
}

// Exact, case-sensitive match with no trimming, so "place  line" or "Place line" gives None;
// linestring and text each accept two command texts.
Kind kindOf(const std::string& command) {
    if (command == "place line") return Kind::Line;
    if (command == "place linestring" || command == "place smartline") return Kind::LineString;
    if (command == "place shape") return Kind::Shape;
    if (command == "place text" || command == "place dialogtext") return Kind::Text;
    if (command == "place cell") return Kind::Cell;
    if (command == "place block") return Kind::Block;
    if (command == "place circle") return Kind::Circle;
    if (command == "place arc") return Kind::Arc;
    if (command == "place ellipse") return Kind::Ellipse;
    if (command == "place point") return Kind::Point;
    if (command == "place dimension") return Kind::Dimension;
    if (command == "place note") return Kind::Note;
    if (command == "place hatch") return Kind::Hatch;
    if (command == "place crosshatch") return Kind::CrossHatch;
    if (command == "place pattern") return Kind::Pattern;
    return Kind::None;
}

// The display header every placed element takes from the active parameters.  False (with the
// message shown) when a name the parameters give is not in the model's file.
bool symbology(HostModelRef* model, HostElmInfo& e) {
    const HostActiveParams& p = hostActive_get();
    HostDgnFile* file = hostModel_file(model);
    HostLevelInfo level;
    // The level is resolved first, and a failure returns with e only partly filled; every caller
    // returns without writing when this is false.
    if (hostLevel_byName(file, p.level, level) != HOST_SUCCESS) {
        hostMsg_error("Level \"" + p.level + "\" not found");
        return false;
    }
    e.level = level.id;
    e.colour = hostActive_colourValue(p.colour);
    e.weight = p.weight;
    // A named style is looked up in the file by name; any other active value is used directly as
    // the style number.
    if (p.lineStyle == HOST_STYLE_NAMED) {
        HostLineStyle style;
        if (hostSymb_lineStyleByName(file, p.lineStyleName, style) != HOST_SUCCESS) {
            hostMsg_error("Line style \"" + p.lineStyleName + "\" not found");
            return false;
        }
        e.style = style.number;
    } else {
        e.style = static_cast<uint32_t>(p.lineStyle);
    }
    // The scale is written only when it differs from 1.0, so otherwise the field keeps its
    // default.
    if (p.lineStyleScale != 1.0) e.lineStyleScale = p.lineStyleScale;
    // The masked class value keeps only the class bits, and the 3D flag comes from the model
    // rather than from the parameters.
    e.properties = static_cast<uint32_t>(p.elementClass) & HOST_ELMPROP_CLASS_MASK;
    if (hostModel_is3d(model)) e.properties |= HOST_ELMPROP_3D;
    e.graphicGroup = p.graphicGroup;
    return true;
}

// The range is computed here from the final geometry, so callers never set it. The message shows
// err from whichever step failed first, either the build or the append, and filePos is the one the
// append filled in.
void write(HostModelRef* model, const HostElmInfo& info) {
    HostElmNode node;
    node.info = info;
    node.info.range = hostElm_computeRange(node.info);
    HostElmDescr descr;
    std::string err;
    if (hostElmdscr_build(node, descr.bytes, &err) != HOST_SUCCESS ||
        hostElmdscr_append(model, descr, &err) != HOST_SUCCESS) {
        hostMsg_error(err);
        return;
    }
    hostMsg_status("Element placed at file position " + std::to_string(descr.filePos));
}

// Returns without a message when there is no active model. points must not be empty, because front
// and back are read.
void placeLinear(Kind kind, const std::vector<HostPoint>& points) {
    HostModelRef* model = hostModel_getActive();
    if (!model) return;
    HostElmInfo e;
    if (!symbology(model, e)) return;
    e.points = points;
    if (kind == Kind::Shape) {
        // A shape is closed by repeating its first vertex, but only when the last vertex differs:
        // (0,0),(10,0),(10,10) becomes four points that end at (0,0).
        if (!(e.points.front() == e.points.back())) e.points.push_back(e.points.front());
        e.type = HOST_ELM_SHAPE;
    } else {
        // Exactly two points give a line, and more give a line string.
        e.type = points.size() == 2 ? HOST_ELM_LINE : HOST_ELM_LINESTRING;
    }
    write(model, e);
}

void placeText(const HostPoint& at) {
    HostModelRef* model = hostModel_getActive();
    if (!model) return;
    const HostActiveParams& p = hostActive_get();
    // The string is checked before any lookup, so an empty string fails without touching the file.
    if (p.textString.empty()) {
        hostMsg_error("No text to place: give it with string=TEXT");
        return;
    }
    HostElmInfo e;
    if (!symbology(model, e)) return;
    HostDgnFile* file = hostModel_file(model);
    e.type = HOST_ELM_TEXT;
    e.text = p.textString;
    e.origin = at;
    e.rotation = p.angle;
    // Sizes are in master units and become units of resolution here: a height of 2.5 with 1000
    // units per master gives 2500.
    double uor = hostModel_info(model).uorPerMaster;
    e.width = p.textWidth * uor;
    e.height = p.textHeight * uor;
    e.lineSpacing = p.lineSpacing * uor;
    e.lineSpacingType = static_cast<uint16_t>(p.lineSpacingType);
    // A font of -1 means the font is given by name.
    if (p.font == -1) {
        HostFont font;
        if (hostSymb_fontByName(file, p.fontName, -1, font) != HOST_SUCCESS) {
            hostMsg_error("Font \"" + p.fontName + "\" not found");
            return;
        }
        e.font = font.number;
    } else {
        e.font = static_cast<uint32_t>(p.font);
    }
    // An empty text style name means no style. A named style sets only the style id and its
    // justification on the element.
    if (!p.textStyle.empty()) {
        HostTextStyle style;
        if (hostSymbStyle_textStyleByName(file, p.textStyle, style) != HOST_SUCCESS) {
            hostMsg_error("Text style \"" + p.textStyle + "\" not found");
            return;
        }
        e.textStyle = style.id;
        e.justification = static_cast<uint16_t>(style.justification);
    }
    if (p.textColourOverride) {
        e.overrideMask |= HOST_TEXTOVR_COLOUR;
        e.overrideColour = hostActive_colourValue(p.textColour);
    }
    write(model, e);
}

// The active cell from the file's cell libraries, at the active scale (in master units) and angle.
void placeCell(const HostPoint& at) {
    HostModelRef* model = hostModel_getActive();
    if (!model) return;
    const HostActiveParams& p = hostActive_get();
    if (p.cell.empty()) {
        hostMsg_error("No active cell: give it with ac=NAME");
        return;
    }
    HostDgnFile* file = hostModel_file(model);
    HostCellDef def;
    HostElmNode cell;
    std::string err;
    const double scale[3] = {p.xScale, p.yScale, p.zScale};
    // The three steps stop at the first failure, and err carries that step's message. No symbology
    // call is made here, so the instance's levels come from hostCell_mapLevels and not from the
    // active level.
    if (hostCell_find(file, p.cell, def, &err) != HOST_SUCCESS ||
        hostCell_buildInstance(def, at, scale, p.angle, hostModel_is3d(model), cell, &err) != HOST_SUCCESS ||
        hostCell_mapLevels(file, def, cell, &err) != HOST_SUCCESS) {
        hostMsg_error(err);
        return;
    }
    HostElmDescr descr;
    if (hostElmdscr_build(cell, descr.bytes, &err) != HOST_SUCCESS || hostElmdscr_append(model, descr, &err) != HOST_SUCCESS) {
        hostMsg_error(err);
        return;
    }
    hostMsg_status("Element placed at file position " + std::to_string(descr.filePos));
}

// Fill of a closed element from the active fill mode, fill colour and area mode.
void closedFill(HostElmInfo& e) {
    const HostActiveParams& p = hostActive_get();
    // Only fill modes from HOST_FILL_OPAQUE to HOST_FILL_OUTLINE set the fill, and any other value
    // leaves fillType and fillColour as they were.
    if (p.fillMode >= HOST_FILL_OPAQUE && p.fillMode <= HOST_FILL_OUTLINE) {
        e.fillType = static_cast<uint16_t>(p.fillMode);
        e.fillColour = hostActive_colourValue(p.fillColour);
    }
    if (p.areaMode == 1) e.properties |= HOST_ELMPROP_HOLE;
}

// Copies e before symbology and afterwards puts back its type and the listed geometry fields, so
// the caller's geometry is what gets written. Only these fields are put back.
void writeWithSymbology(HostElmInfo& e) {
    HostModelRef* model = hostModel_getActive();
    if (!model) return;
    int type = e.type;
    HostElmInfo geometry = e;
    if (!symbology(model, e)) return;
    e.type = type;
    e.points = geometry.points;
    e.origin = geometry.origin;
    e.primary = geometry.primary;
    e.secondary = geometry.secondary;
    e.rotation = geometry.rotation;
    e.startAngle = geometry.startAngle;
    e.sweepAngle = geometry.sweepAngle;
    // Fill and area mode are applied only when hostElm_isClosed reports the element as closed.
    if (hostElm_isClosed(e)) closedFill(e);
    write(model, e);
}

// Plan distance only; z is ignored.
double distance(const HostPoint& a, const HostPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// atan2 gives -180 to 180 degrees, and this shifts the result into 0 up to 360: from (0,0) to
// (0,-5) gives -90, which becomes 270.
double degrees(const HostPoint& from, const HostPoint& to) {
    double a = std::atan2(to.y - from.y, to.x - from.x) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

void placeBlock(const HostPoint& a, const HostPoint& b) {
    // Equal x or equal y would give a rectangle of zero width or height.
    if (a.x == b.x || a.y == b.y) {
        hostMsg_error("A block needs two opposite corners that differ in x and y");
        return;
    }
    HostElmInfo e;
    e.type = HOST_ELM_SHAPE;
    // Five points closed back to a, and the two derived corners take a's z: a=(0,0), b=(10,5)
    // gives (0,0),(10,0),(10,5),(0,5),(0,0).
    e.points = {a, HostPoint{b.x, a.y, a.z}, b, HostPoint{a.x, b.y, a.z}, a};
    writeWithSymbology(e);
}

// Circles, ellipses and arcs lie in the drawing plane (rotation about z).
void placeEllipse(const HostPoint& centre, double primary, double secondary, double rotation) {
    // Written as !(x > 0) so that NaN is rejected along with 0 and negatives.
    if (!(primary > 0) || !(secondary > 0)) {
        hostMsg_error("An ellipse needs a radius greater than 0");
        return;
    }
    HostElmInfo e;
    e.type = HOST_ELM_ELLIPSE;
    e.origin = centre;
    e.primary = primary;
    e.secondary = secondary;
    e.rotation = rotation;
    writeWithSymbology(e);
}

// Counter-clockwise from the start point to the direction of the end point, about the centre.
void placeArc(const HostPoint& centre, const HostPoint& start, const HostPoint& end) {
    // The radius comes from the start point alone. Only the direction of the end point is used, so
    // it merely has to differ from the centre.
    double radius = distance(centre, start);
    if (!(radius > 0) || distance(centre, end) == 0) {
        hostMsg_error("An arc needs a radius greater than 0");
        return;
    }
    HostElmInfo e;
    e.type = HOST_ELM_ARC;
    e.origin = centre;
    e.primary = e.secondary = radius;
    e.startAngle = degrees(centre, start);
    // A negative or zero difference wraps once: a start at 90 and an end at 0 give -90, so the
    // sweep is 270. An end in the start's direction gives a full 360.
    double sweep = degrees(centre, end) - e.startAngle;
    if (sweep <= 0) sweep += 360.0;
    e.sweepAngle = sweep;
    writeWithSymbology(e);
}

// The active dimension settings an element carries over its style's (sizes in units of
// resolution, colours in the one numbering).
void dimensionSettings(HostModelRef* model, HostElmInfo& e) {
    const HostActiveParams& p = hostActive_get();
    double uor = hostModel_info(model).uorPerMaster;
    // A setting is appended only for a value that was given: a size above 0, a colour whose flag
    // is set, or a justification of 0 or more.
    auto set = [&](uint16_t id, double value) { e.dimSettings.push_back(HostDimSetting{id, value}); };
    if (p.dimTextWidth > 0) set(HOST_DIMPROP_TEXTWIDTH, p.dimTextWidth * uor);
    if (p.dimTextHeight > 0) set(HOST_DIMPROP_TEXTHEIGHT, p.dimTextHeight * uor);
    if (p.dimTextColourSet) set(HOST_DIMPROP_TEXTCOLOUR, hostActive_colourValue(p.dimTextColour));
    if (p.dimExtColourSet) set(HOST_DIMPROP_EXTCOLOUR, hostActive_colourValue(p.dimExtColour));
    if (p.dimTermColourSet) set(HOST_DIMPROP_TERMCOLOUR, hostActive_colourValue(p.dimTermColour));
    if (p.dimTextJustification >= 0) set(HOST_DIMPROP_JUSTIFICATION, p.dimTextJustification);
}

void placeDimension(uint16_t kind, const HostPoint& a, const HostPoint& b) {
    HostModelRef* model = hostModel_getActive();
    if (!model) return;
    const HostActiveParams& p = hostActive_get();
    HostDgnFile* file = hostModel_file(model);
    HostElmInfo e;
    // Symbology runs first, and the dimension level and line style then replace its level and
    // style only when they are set.
    if (!symbology(model, e)) return;
    // Dimensions go to the dimension level when one is set, in the dimension line style.
    if (!p.dimLevel.empty()) {
        HostLevelInfo level;
        if (hostLevel_byName(file, p.dimLevel, level) != HOST_SUCCESS) {
            hostMsg_error("Level \"" + p.dimLevel + "\" not found");
            return;
        }
        e.level = level.id;
    }
    if (p.dimLineStyleSet) {
        if (p.dimLineStyle == HOST_STYLE_NAMED) {
            HostLineStyle style;
            if (hostSymb_lineStyleByName(file, p.dimLineStyleName, style) != HOST_SUCCESS) {
                hostMsg_error("Line style \"" + p.dimLineStyleName + "\" not found");
                return;
            }
            e.style = style.number;
        } else {
            e.style = static_cast<uint32_t>(p.dimLineStyle);
        }
    }
    e.type = HOST_ELM_DIMENSION;
    e.dimType = kind;
    e.points = {a, b};
    if (!p.dimStyle.empty()) {
        HostDimStyle style;
        if (hostSymbStyle_dimStyleByName(file, p.dimStyle, style) != HOST_SUCCESS) {
            hostMsg_error("Dimension style \"" + p.dimStyle + "\" not found");
            return;
        }
        e.dimStyle = style.id;
    }
    if (p.dimFontSet) {
        HostFont font;
        // A font of -1 is looked up by name and any other number by number, and the message names
        // whichever was used.
        int status = p.dimFont == -1 ? hostSymb_fontByName(file, p.dimFontName, -1, font)
                                     : hostSymb_fontByNumber(file, static_cast<uint32_t>(p.dimFont), font);
        if (status != HOST_SUCCESS) {
            hostMsg_error("Font \"" + (p.dimFont == -1 ? p.dimFontName : std::to_string(p.dimFont)) + "\" not found");
            return;
        }
        e.font = font.number;
        // The font is stored both on the element and as a FONT setting.
        e.dimSettings.push_back(HostDimSetting{HOST_DIMPROP_FONT, static_cast<double>(font.number)});
    }
    dimensionSettings(model, e);
    write(model, e);
}

// A closed area with the active pattern: hatching (spacing and angle), cross-hatching (twice),
// or the pattern cell at its scale.
void placeHatch(Kind kind, const std::vector<HostPoint>& points) {
    const HostActiveParams& p = hostActive_get();
    HostElmInfo e;
    e.type = HOST_ELM_SHAPE;
    e.points = points;
    // The area is closed in the same way as a shape, so three vertices become four points.
    if (!(e.points.front() == e.points.back())) e.points.push_back(e.points.front());
    if (kind == Kind::Pattern) {
        if (p.patternCell.empty()) {
            hostMsg_error("No pattern cell: give it with ap=NAME");
            return;
        }
        e.patternKind = HOST_PATTERN_CELL;
        e.patternCell = p.patternCell;
        e.patternScale = p.patternScale;
    } else {
        // Only hatching and cross-hatching require a spacing above 0, but the spacing is copied
        // for a pattern cell too.
        if (!(p.patternSpacing > 0)) {
            hostMsg_error("No pattern spacing: give it with pd=V");
            return;
        }
        e.patternKind = kind == Kind::CrossHatch ? HOST_PATTERN_CROSSHATCH : HOST_PATTERN_HATCH;
    }
    e.patternSpacing = p.patternSpacing;
    e.patternAngle = p.patternAngle;
    if (kind == Kind::CrossHatch) {
        e.patternSpacing2 = p.patternSpacing;
        // The second hatch runs 90 degrees on, wrapped: an angle of 300 gives 30.
        e.patternAngle2 = std::fmod(p.patternAngle + 90.0, 360.0);
    }
    HostModelRef* model = hostModel_getActive();
    if (!model) return;
    // The pattern fields are saved before symbology and put back afterwards, as in
    // writeWithSymbology. Fill is applied unconditionally because the area is always closed.
    HostElmInfo patterned = e;
    if (!symbology(model, e)) return;
    e.type = patterned.type;
    e.points = patterned.points;
    e.patternKind = patterned.patternKind;
    e.patternCell = patterned.patternCell;
    e.patternScale = patterned.patternScale;
    e.patternSpacing = patterned.patternSpacing;
    e.patternAngle = patterned.patternAngle;
    e.patternSpacing2 = patterned.patternSpacing2;
    e.patternAngle2 = patterned.patternAngle2;
    closedFill(e);
    write(model, e);
}

// Line, LineString, Shape, Hatch, CrossHatch and Pattern fall to the default "Enter first point".
const char* firstPrompt(Kind kind) {
    switch (kind) {
    case Kind::Text: return "Enter text origin";
    case Kind::Cell: return "Enter cell origin";
    case Kind::Block: return "Enter first corner";
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Ellipse: return "Enter centre point";
    case Kind::Point: return "Enter point";
    case Kind::Dimension: return "Enter start of dimension";
    case Kind::Note: return "Enter leader start point";
    default: return "Enter first point";
    }
}

// The view is ignored, and every point is used as given in units of resolution.
void accept(const HostPoint& point, int /*view*/) {
    PlaceState& s = state();
    switch (s.kind) {
        case Kind::Line:
            // The first point places nothing. After that, each point ends a line from the previous
            // point and only that point is kept, so the lines chain.
            if (!s.points.empty()) placeLinear(Kind::Line, {s.points.back(), point});
            s.points.assign(1, point);
            hostMsg_prompt("Enter end point");
            break;
        case Kind::LineString:
        case Kind::Shape:
            s.points.push_back(point);
            hostMsg_prompt("Enter next point or reset to complete");
            break;
        case Kind::Text: placeText(point); break;
        case Kind::Cell: placeCell(point); break;
        // A point is written as a line whose two ends coincide.
        case Kind::Point: {
            HostElmInfo e;
            e.type = HOST_ELM_LINE;
            e.points = {point, point};
            writeWithSymbology(e);
            break;
        }
        case Kind::Block:
        case Kind::Circle:
        case Kind::Dimension:
        case Kind::Note:
            // The first point is stored; the second writes the element.
            if (s.points.empty()) {
                s.points.push_back(point);
                hostMsg_prompt(s.kind == Kind::Block ? "Enter opposite corner"
                               : s.kind == Kind::Circle ? "Enter point on circle"
                               : s.kind == Kind::Note  ? "Enter text location"
                                                       : "Enter end of dimension");
                break;
            }
            if (s.kind == Kind::Block) placeBlock(s.points.front(), point);
            if (s.kind == Kind::Circle) {
                double r = distance(s.points.front(), point);
                placeEllipse(s.points.front(), r, r, 0);
            }
            if (s.kind == Kind::Dimension) placeDimension(HOST_DIM_SIZE, s.points.front(), point);
            if (s.kind == Kind::Note) placeDimension(HOST_DIM_NOTE, s.points.front(), point);
            // Cleared even when the write failed, so the next point starts a new element.
            s.points.clear();
            hostMsg_prompt(firstPrompt(s.kind));
            break;
        case Kind::Arc:
        case Kind::Ellipse:
            s.points.push_back(point);
            if (s.points.size() == 1) {
                hostMsg_prompt(s.kind == Kind::Arc ? "Enter start of arc" : "Enter end of primary axis");
                break;
            }
            if (s.points.size() == 2) {
                hostMsg_prompt(s.kind == Kind::Arc ? "Enter end of arc" : "Enter point on secondary axis");
                break;
            }
            if (s.kind == Kind::Arc) {
                placeArc(s.points[0], s.points[1], s.points[2]);
            } else {
                const HostPoint& c = s.points[0];
                double primary = distance(c, s.points[1]);
                double rotation = degrees(c, s.points[1]);
                // The secondary radius: how far the third point lies from the primary axis.
                double secondary = primary > 0 ? std::fabs((s.points[1].x - c.x) * (s.points[2].y - c.y) -
                                                           (s.points[1].y - c.y) * (s.points[2].x - c.x)) /
                                                     primary
                                               : 0;
                placeEllipse(c, primary, secondary, rotation);
            }
            s.points.clear();
            hostMsg_prompt(firstPrompt(s.kind));
            break;
        case Kind::Hatch:
        case Kind::CrossHatch:
        case Kind::Pattern:
            s.points.push_back(point);
            hostMsg_prompt("Enter next vertex or reset to complete");
            break;
        case Kind::None: break;
    }
}


// A reset completes what was collected and starts the same placement again, as placement
// commands stay current until another command takes over.
void reset() {
    PlaceState& s = state();
    // Line strings need 2 points and shapes and hatched areas need 3. Fewer points are dropped
    // without a message.
    if (s.kind == Kind::LineString && s.points.size() >= 2) placeLinear(Kind::LineString, s.points);
    if (s.kind == Kind::Shape && s.points.size() >= 3) placeLinear(Kind::Shape, s.points);
    if ((s.kind == Kind::Hatch || s.kind == Kind::CrossHatch || s.kind == Kind::Pattern) && s.points.size() >= 3)
        placeHatch(s.kind, s.points);
    s.points.clear();
    if (s.kind != Kind::None) {
        // Starting again under the same name keeps the ownership checks in hostPlace_begin and
        // hostPlace_reset true. Starting a primitive ends the one before without calling its
        // reset, so this does not recurse.
        hostPick_startPrimitive(s.name, accept, reset);
        hostMsg_prompt(firstPrompt(s.kind));
    }
}

}  // namespace

void hostPlace_begin(const std::string& placementCommand) {
    PlaceState& s = state();
    Kind kind = kindOf(placementCommand);
    // Worked out before the state changes, so a primitive that another module started is never
    // ended here.
    bool ours = s.kind != Kind::None && hostPick_isPrimitiveActive() && hostPick_primitiveName() == s.name;
    s.points.clear();
    if (kind == Kind::None) {
        if (ours) hostPick_endPrimitive();
        s.kind = Kind::None;
        s.name.clear();
        return;
    }
    s.kind = kind;
    s.name = placementCommand;
    // Starting this primitive replaces whatever primitive was active.
    hostPick_startPrimitive(placementCommand, accept, reset);
    hostMsg_prompt(firstPrompt(kind));
}

void hostPlace_reset() {
    PlaceState& s = state();
    // Ends the primitive only when it is still this module's, then clears the kind, name and
    // points.
    if (s.kind != Kind::None && hostPick_isPrimitiveActive() && hostPick_primitiveName() == s.name)
        hostPick_endPrimitive();
    s = PlaceState{};
}
