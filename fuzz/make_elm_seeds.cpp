// Writes one seed file per element type the host lays out (2D and 3D, with components,
// linkages and the element properties each type can carry), and a few opaque types, for the
// element-record fuzz target.
#include <fstream>
#include <string>
#include <vector>

#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostStatus.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    int n = 0;
    for (bool is3d : {false, true}) {
        for (int type : {2, 3, 4, 6, 7, 11, 12, 14, 15, 16, 17, 22, 27, 33, 34, 35, 37, 66, 19, 5, 44, 110}) {
            HostElmNode node;
            HostElmInfo& e = node.info;
            e.type = type;
            e.properties = is3d ? HOST_ELMPROP_3D : 0;
            e.points = {{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {0, 0, 0}};
            if (type == 3) e.points.resize(2);
            e.text = "ROAD";
            e.edfs = {{0, 2, 0}};
            e.name = "CELL";
            e.tagSet = "T";
            e.tagName = "N";
            e.tagText = "V";
            e.dimSettings = {{1, 2.5}};
            e.raw = {0xFF, 0x4E, 0, 0, 10, 0, 0, 0};
            e.graphic = type != 66 && type != 44;
            // Element properties: a style scale on every laid-out graphic type, fill and a
            // pattern on the closed ones, frames, view independence and dimension kinds.
            e.splineFlags = type == 27 ? 1 : 0;
            if (hostElm_isLaidOutType(type) && e.graphic) e.lineStyleScale = 1.5;
            if (hostElm_isClosed(e)) {
                e.fillType = HOST_FILL_OPAQUE;
                e.fillColour = HOST_COLOUR_EXTENDED | 0x102030;
                e.patternKind = type == 6 ? HOST_PATTERN_CELL : HOST_PATTERN_CROSSHATCH;
                e.patternCell = type == 6 ? "HATCHCELL" : "";
                e.patternSpacing = 10, e.patternSpacing2 = 20, e.patternAngle2 = 90;
            }
            e.textFrame = type == 7 ? HOST_FRAME_CAPSULE : HOST_FRAME_NONE;
            e.textFlags = HOST_TEXTFLAG_VIEW_INDEPENDENT;
            e.cellFlags = HOST_CELLFLAG_VIEW_INDEPENDENT;
            e.dimType = HOST_DIM_LEADER;
            e.linkages.push_back(hostElm_makeLinkage(20223, {1, 2, 3, 4}, true));
            if (hostElm_isComplexType(type)) {
                HostElmNode c;
                c.info.type = type == 7 ? 17 : 3;
                c.info.properties = e.properties;
                c.info.points = {{0, 0, 0}, {5, 5, 0}};
                c.info.text = "A";
                node.components = {c, c};
            }
            std::vector<uint8_t> bytes;
            std::string err;
            if (hostElmdscr_build(node, bytes, &err) != HOST_SUCCESS) continue;
            std::ofstream(dir + "/seed-" + std::to_string(n++), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    return n > 0 ? 0 : 1;
}
