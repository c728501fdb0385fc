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

enum class Kind { None, Line, LineString, Shape, Text, Cell };

struct PlaceState {
    Kind kind = Kind::None;
    std::string name;
    std::vector<HostPoint> points;
};

PlaceState& state() {
    static PlaceState s;
    return s;
}

Kind kindOf(const std::string& command) {
    if (command == "place line") return Kind::Line;
    if (command == "place linestring" || command == "place smartline") return Kind::LineString;
    if (command == "place shape") return Kind::Shape;
    if (command == "place text") return Kind::Text;
    if (command == "place cell") return Kind::Cell;
    return Kind::None;
}

// The display header every placed element takes from the active parameters.  False (with the
// message shown) when a name the parameters give is not in the model's file.
bool symbology(HostModelRef* model, HostElmInfo& e) {
    const HostActiveParams& p = hostActive_get();
    HostDgnFile* file = hostModel_file(model);
    HostLevelInfo level;
    if (hostLevel_byName(file, p.level, level) != HOST_SUCCESS) {
        hostMsg_error("Level \"" + p.level + "\" not found");
        return false;
    }
    e.level = level.id;
    e.colour = hostActive_colourValue(p.colour);
    e.weight = p.weight;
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
    if (p.lineStyleScale != 1.0) e.lineStyleScale = p.lineStyleScale;
    e.properties = static_cast<uint32_t>(p.elementClass) & HOST_ELMPROP_CLASS_MASK;
    if (hostModel_is3d(model)) e.properties |= HOST_ELMPROP_3D;
    e.graphicGroup = p.graphicGroup;
    return true;
}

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

void placeLinear(Kind kind, const std::vector<HostPoint>& points) {
    HostModelRef* model = hostModel_getActive();
    if (!model) return;
    HostElmInfo e;
    if (!symbology(model, e)) return;
    e.points = points;
    if (kind == Kind::Shape) {
        if (!(e.points.front() == e.points.back())) e.points.push_back(e.points.front());
        e.type = HOST_ELM_SHAPE;
    } else {
        e.type = points.size() == 2 ? HOST_ELM_LINE : HOST_ELM_LINESTRING;
    }
    write(model, e);
}

void placeText(const HostPoint& at) {
    HostModelRef* model = hostModel_getActive();
    if (!model) return;
    const HostActiveParams& p = hostActive_get();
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
    double uor = hostModel_info(model).uorPerMaster;
    e.width = p.textWidth * uor;
    e.height = p.textHeight * uor;
    e.lineSpacing = p.lineSpacing * uor;
    e.lineSpacingType = static_cast<uint16_t>(p.lineSpacingType);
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

void accept(const HostPoint& point, int /*view*/) {
    PlaceState& s = state();
    switch (s.kind) {
        case Kind::Line:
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
        case Kind::None: break;
    }
}


// A reset completes what was collected and starts the same placement again, as placement
// commands stay current until another command takes over.
void reset() {
    PlaceState& s = state();
    if (s.kind == Kind::LineString && s.points.size() >= 2) placeLinear(Kind::LineString, s.points);
    if (s.kind == Kind::Shape && s.points.size() >= 3) placeLinear(Kind::Shape, s.points);
    s.points.clear();
    if (s.kind != Kind::None) {
        hostPick_startPrimitive(s.name, accept, reset);
        hostMsg_prompt(s.kind == Kind::Text ? "Enter text origin" : s.kind == Kind::Cell ? "Enter cell origin" : "Enter first point");
    }
}

}  // namespace

void hostPlace_begin(const std::string& placementCommand) {
    PlaceState& s = state();
    Kind kind = kindOf(placementCommand);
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
    hostPick_startPrimitive(placementCommand, accept, reset);
    hostMsg_prompt(kind == Kind::Text ? "Enter text origin" : kind == Kind::Cell ? "Enter cell origin" : "Enter first point");
}

void hostPlace_reset() {
    PlaceState& s = state();
    if (s.kind != Kind::None && hostPick_isPrimitiveActive() && hostPick_primitiveName() == s.name)
        hostPick_endPrimitive();
    s = PlaceState{};
}
