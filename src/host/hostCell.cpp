/*
 * Turns library cells into placed cell elements and records which cell libraries a design file has
 * attached. Library paths live in the file's cell_libraries table. hostCell_find resolves them
 * against the design file's path, lists each library's models and reads the first one whose name
 * matches into a HostCellDef. hostCell_buildInstance then copies that definition's element trees
 * under a new cell header, passing every node through one scale-rotate-move Transform, and
 * hostCell_mapLevels renumbers levels by name for the target file. Library files are opened and
 * closed within each call.
 */
#include "host/hostCell.h"

#include <cmath>
#include <functional>

#include "host/hostDgnInternal.h"
#include "host/hostError.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Maps a library point into the target: subtract base, scale per axis, turn about z by the angle
// whose cosine and sine are c and s, then add to. Example: scale 2, a 90 degree turn (c 0, s 1),
// base zero and to (10,10,0) take (1,0,0) to (10,12,0).
struct Transform {
    double sx, sy, sz, c, s;
    HostPoint base;  // the cell's own origin, moved to
    HostPoint to;
    HostPoint apply(const HostPoint& p) const {
        double x = (p.x - base.x) * sx, y = (p.y - base.y) * sy, z = (p.z - base.z) * sz;
        return {to.x + x * c - y * s, to.y + x * s + y * c, to.z + z};
    }
};

// Quaternion of a turn about z composed with an existing orientation.
void turnQuat(double q[4], double degrees) {
    // h is half the angle in radians, as the unit quaternion (w,0,0,z) of a turn about z needs.
    // The four lines below multiply that turn quaternion by q, with the turn on the left. Example:
    // 90 degrees gives w and z both about 0.7071.
    double h = degrees * kPi / 360.0, w = std::cos(h), z = std::sin(h);
    double a = q[0], b = q[1], c = q[2], d = q[3];
    q[0] = w * a - z * d;
    q[1] = w * b - z * c;
    q[2] = w * c + z * b;
    q[3] = w * d + z * a;
}

// Puts one element of a library cell into the target: 2D/3D layout, placement.
void place(HostElmNode& n, const Transform& t, double rotation, bool is3d) {
    HostElmInfo& e = n.info;
    bool was3d = e.properties & HOST_ELMPROP_3D;
    // Only graphic elements change layout, where a 2D angle becomes a quaternion about z or back.
    // Example: rotation 90 gives quat (0.7071,0,0,0.7071), and 2*atan2(0.7071,0.7071) in degrees
    // recovers 90.
    if (e.graphic) {
        if (is3d && !was3d) {
            // 2D orientation to a quaternion about z.
            double h = e.rotation * kPi / 360.0;
            e.quat[0] = std::cos(h), e.quat[1] = 0, e.quat[2] = 0, e.quat[3] = std::sin(h);
        } else if (!is3d && was3d) {
            e.rotation = 2 * std::atan2(e.quat[3], e.quat[0]) * 180.0 / kPi;
        }
        e.properties = is3d ? (e.properties | HOST_ELMPROP_3D) : (e.properties & ~HOST_ELMPROP_3D);
    }
    // Points and origin are moved for every element, graphic or not, while sizes scale with x and
    // y only.
    for (auto& p : e.points) p = t.apply(p);
    e.origin = t.apply(e.origin);
    e.primary *= t.sx;
    e.secondary *= t.sy;
    e.width *= t.sx;
    e.height *= t.sy;
    // Both the 2D angle and, in 3D, the quaternion take the added turn, so the two stay consistent
    // whichever one is read.
    e.rotation += rotation;
    if (is3d) turnQuat(e.quat, rotation);
    // A nested cell also records the extra scale and turn in its own header.
    if (e.type == HOST_ELM_CELL || e.type == HOST_ELM_SHAREDCELL) {
        e.scale[0] *= t.sx, e.scale[1] *= t.sy, e.scale[2] *= t.sz;
        e.angles[2] += rotation;
    }
    // A 2D target drops z after the transform, since to and the points may carry one.
    if (!is3d) {
        for (auto& p : e.points) p.z = 0;
        e.origin.z = 0;
    }
    // Components are in the same library coordinates, so they get the same whole transform rather
    // than one relative to their parent.
    for (auto& c : n.components) place(c, t, rotation, is3d);
}

// Counts the node and all its nested components; a node with two leaf components gives 3.
size_t countRecords(const HostElmNode& n) {
    size_t k = 1;
    for (auto& c : n.components) k += countRecords(c);
    return k;
}

}  // namespace

int hostCell_attachLibrary(HostDgnFile* file, const std::string& path, std::string* err) {
    if (path.empty()) {
        hostError_set(err, "a cell library needs a path");
        return HOST_ERROR;
    }
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    // INSERT OR IGNORE makes attaching a path that is already attached a successful no-op.
    sqlite3_stmt* st = hostDgnDb_statement(file, "INSERT OR IGNORE INTO cell_libraries(path) VALUES (?)");
    hostDgnDb_bindText(st, 1, path);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": " + hostDgnDb_error(file));
    // Reset after each step so the statement can be stepped again by a later call.
    sqlite3_reset(st);
    return hostDgnDb_writeEnd(file, ok, err);
}

int hostCell_detachLibrary(HostDgnFile* file, const std::string& path, std::string* err) {
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(file, "DELETE FROM cell_libraries WHERE path = ?");
    hostDgnDb_bindText(st, 1, path);
    // A path that is not attached deletes no rows and still reports success.
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": " + hostDgnDb_error(file));
    sqlite3_reset(st);
    return hostDgnDb_writeEnd(file, ok, err);
}

std::vector<std::string> hostCell_libraries(HostDgnFile* file) {
    std::vector<std::string> out;
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT path FROM cell_libraries ORDER BY id");
    if (!st) return out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(hostDgnDb_columnText(st, 0));
    sqlite3_reset(st);
    return out;
}

int hostCell_list(const std::string& libraryPath, std::vector<std::string>& names, std::string* err) {
    names.clear();
    HostDgnFile* lib = nullptr;
    // The true argument opens the library read-only, as the header says; every model's name is a
    // cell name.
    if (hostDgn_open(libraryPath, true, &lib, err) != HOST_SUCCESS) return HOST_ERROR;
    for (auto& m : hostModel_list(lib)) names.push_back(m.name);
    hostDgn_close(lib);
    return HOST_SUCCESS;
}

int hostCell_read(const std::string& libraryPath, const std::string& name, HostCellDef& out, std::string* err) {
    HostDgnFile* lib = nullptr;
    if (hostDgn_open(libraryPath, true, &lib, err) != HOST_SUCCESS) return HOST_ERROR;
    HostModelRef* model = hostModel_find(lib, name);
    if (!model) {
        hostError_set(err, "cell library '" + libraryPath + "' has no cell '" + name + "'");
        hostDgn_close(lib);
        return HOST_ERROR;
    }
    // out is cleared only once the cell is found, so a missing cell leaves it untouched.
    out = HostCellDef{};
    out.library = libraryPath;
    out.name = model->info.name;
    out.description = model->info.description;
    out.is3d = model->info.is3d;
    // Level names are kept by id so that hostCell_mapLevels can find the target's levels of the
    // same names.
    for (auto& l : hostLevel_list(lib)) out.levelNames[l.id] = l.name;
    HostScanCriteria c;
    HostScan* scan = hostScan_begin(model, c, err);
    int status = scan ? HOST_SUCCESS : HOST_ERROR;
    HostScanHit hit;
    // Default criteria scan every element of the model; a null scan skips the loop and the call
    // returns HOST_ERROR.
    for (int rc; scan && (rc = hostScan_next(scan, hit, err)) != HOST_SCAN_END;) {
        HostElmNode n;
        // Any scan or decode failure stops reading with HOST_ERROR; elements read before it stay
        // in out.
        if (rc != HOST_SUCCESS || hostElmdscr_decode(hit.bytes, hit.size, n, err) != HOST_SUCCESS) {
            status = HOST_ERROR;
            break;
        }
        out.componentCount += countRecords(n);
        if (n.info.modTime > out.modified) out.modified = n.info.modTime;
        out.elements.push_back(std::move(n));
    }
    hostScan_end(scan);
    hostDgn_close(lib);
    return status;
}

int hostCell_find(HostDgnFile* file, const std::string& name, HostCellDef& out, std::string* err,
                  const std::vector<std::string>& extraLibraries) {
    std::vector<std::string> paths;
    // Attached paths resolve relative to the design file's own path, and extra paths are used as
    // given; a null file searches only the extras.
    if (file)
        for (auto& p : hostCell_libraries(file)) paths.push_back(hostRef_resolvePath(file->path, p));
    paths.insert(paths.end(), extraLibraries.begin(), extraLibraries.end());
    std::string searched;
    for (auto& p : paths) {
        std::vector<std::string> names;
        std::string why;
        // A library that cannot be opened is noted with its reason and skipped rather than ending
        // the search.
        if (hostCell_list(p, names, &why) != HOST_SUCCESS) {
            searched += (searched.empty() ? "" : ", ") + ("'" + p + "' (" + why + ")");
            continue;
        }
        searched += (searched.empty() ? "" : ", ") + ("'" + p + "'");
        // The first case-insensitive match wins and is read under the library's spelling, so
        // out.name keeps the library's case even when the request differs.
        for (auto& n : names)
            if (hostText_equalNoCase(n, name)) return hostCell_read(p, n, out, err);
    }
    // Example: with nothing attached and no extras the message ends "(none is attached)";
    // otherwise it lists each library tried, such as "searched 'a.cel', 'b.cel' (reason)".
    hostError_set(err, "cell '" + name + "' is in no cell library" + (searched.empty() ? " (none is attached)" : "; searched " + searched));
    return HOST_ERROR;
}

int hostCell_buildInstance(const HostCellDef& def, const HostPoint& origin, const double scale[3], double rotation, bool is3d,
                           HostElmNode& out, std::string* err) {
    if (def.elements.empty()) {
        hostError_set(err, "cell '" + def.name + "' of '" + def.library + "' has no elements");
        return HOST_ERROR;
    }
    for (int i = 0; i < 3; ++i)
        if (!(scale[i] != 0) || !std::isfinite(scale[i])) {
            hostError_set(err, "cell '" + def.name + "': scale must be a non-zero number");
            return HOST_ERROR;
        }
    double a = rotation * kPi / 180.0;
    // base is zero, so library coordinates are taken from the library model's zero point, and to
    // puts that point at origin.
    Transform t{scale[0], scale[1], scale[2], std::cos(a), std::sin(a), HostPoint{}, origin};
    out = HostElmNode{};
    out.info.type = HOST_ELM_CELL;
    out.info.name = def.name;
    out.info.origin = is3d ? origin : HostPoint{origin.x, origin.y, 0};
    for (int i = 0; i < 3; ++i) out.info.scale[i] = scale[i];
    out.info.angles[2] = rotation;
    out.info.properties = is3d ? HOST_ELMPROP_3D : 0;
    // The cell header takes the level, and the symbology of its first graphic component.
    for (auto& e : def.elements) {
        // Non-graphic elements are passed over; if none is graphic, the header keeps its default
        // level and symbology.
        if (!e.info.graphic) continue;
        out.info.level = e.info.level;
        out.info.colour = e.info.colour;
        out.info.weight = e.info.weight;
        out.info.style = e.info.style;
        break;
    }
    // Iterates by value, so each element is a copy and def stays as read and can be placed again.
    for (auto e : def.elements) {
        place(e, t, rotation, is3d);
        out.components.push_back(std::move(e));
    }
    return HOST_SUCCESS;
}

int hostCell_mapLevels(HostDgnFile* target, const HostCellDef& def, HostElmNode& cell, std::string* err) {
    std::map<uint32_t, uint32_t> mapped;
    // A std::function so the lambda can call itself on components; mapped remembers every library
    // id already resolved, so each name is looked up once.
    std::function<int(HostElmNode&)> walk = [&](HostElmNode& n) -> int {
        uint32_t id = n.info.level;
        auto done = mapped.find(id);
        if (done != mapped.end()) {
            n.info.level = done->second;
        } else {
            auto name = def.levelNames.find(id);
            HostLevelInfo level;
            if (name == def.levelNames.end()) {
                mapped[id] = id;  // a level the library does not name keeps its id
            } else if (hostLevel_byName(target, name->second, level) == HOST_SUCCESS) {
                mapped[id] = level.id;
                n.info.level = level.id;
            } else {
                hostError_set(err, "cell '" + def.name + "' of '" + def.library + "' uses level '" + name->second + "', which " +
                                hostDgnDb_where(target) + " does not have");
                return HOST_ERROR;
            }
        }
        for (auto& c : n.components)
            if (walk(c) != HOST_SUCCESS) return HOST_ERROR;
        return HOST_SUCCESS;
    };
    return walk(cell);
}

uint32_t hostCell_findSharedDefinition(HostModelRef* model, const std::string& name) {
    HostScanCriteria c;
    // Only shared-cell definitions are scanned, and errors go unreported since err is null.
    hostScan_addType(c, HOST_ELM_SHAREDCELLDEF);
    HostScan* scan = hostScan_begin(model, c, nullptr);
    HostScanHit hit;
    uint32_t found = 0;
    for (int rc; scan && !found && (rc = hostScan_next(scan, hit, nullptr)) != HOST_SCAN_END;) {
        HostElmInfo e;
        // The loop ends at the first match, and scan errors and records that fail to decode are
        // passed over; decoding uses the record length from hostElm_recordBytes rather than the
        // whole hit size.
        if (rc == HOST_SUCCESS &&
            hostElm_decode(hit.bytes, hostElm_recordBytes(hit.bytes, hit.size), e, nullptr) == HOST_SUCCESS &&
            hostText_equalNoCase(e.name, name))
            found = hit.filePos;
    }
    hostScan_end(scan);
    return found;
}
