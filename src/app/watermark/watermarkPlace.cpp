#include "app/watermark/watermarkPlace.h"

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/watermark/watermarkHash.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkSignature.h"
#include "app/watermark/watermarkUserData.h"
#include "host/hostCell.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostError.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "host/hostView.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// Keeps the update-all blocked flag set for the time of one write, restoring what it was.
struct Blocked {
    bool was = watermark_checkWatermarkUpdateAllBlocked();
    Blocked() { watermark_blockWatermarkUpdateAll(); }
    ~Blocked() {
        if (!was) watermark_unblockWatermarkUpdateAll();
    }
};

uint32_t now() { return static_cast<uint32_t>(std::time(nullptr)); }

void storeHash(WatermarkInfo* info, uint32_t crc) {
    for (int k = 0; k < 4; ++k) info->elementHash[k] = static_cast<uint8_t>(crc >> (8 * k));
    info->elementHashKind = 0;
    info->elementHashLength = 4;
}

HostElmNode crossLine(const HostRange& r, bool second, const WatermarkCross& cross, uint32_t level, bool is3d) {
    HostElmNode line;
    line.info.type = HOST_ELM_LINE;
    line.info.level = level;
    line.info.colour = cross.colour;
    line.info.weight = cross.weight;
    line.info.style = cross.style;
    if (is3d) line.info.properties |= HOST_ELMPROP_3D;
    if (second)
        line.info.points = {{r.low.x, r.high.y, r.low.z}, {r.high.x, r.low.y, r.high.z}};
    else
        line.info.points = {r.low, r.high};
    return line;
}

HostRange nodeRange(const HostElmNode& node) {
    HostRange r = hostElm_computeRange(node.info);
    for (const auto& c : node.components) {
        HostRange cr = nodeRange(c);
        if (!hostElm_rangeIsEmpty(cr)) r = hostElm_rangeIsEmpty(r) ? cr : hostElm_rangeUnion(r, cr);
    }
    return r;
}

int readNode(HostModelRef* model, uint32_t filePos, HostElmNode* node, std::string* err) {
    HostElmDescr d;
    if (hostElmdscr_read(model, filePos, d, err) != HOST_SUCCESS) return PQLIB_ERROR;
    if (hostElmdscr_decode(d.bytes.data(), d.bytes.size(), *node, err) != HOST_SUCCESS) return PQLIB_ERROR;
    return PQLIB_SUCCESS;
}

int rewriteNode(HostModelRef* model, uint32_t filePos, const HostElmNode& node, std::string* err) {
    HostElmDescr d;
    if (hostElmdscr_build(node, d.bytes, err) != HOST_SUCCESS) return PQLIB_ERROR;
    Blocked blocked;
    return hostElmdscr_rewrite(model, filePos, d, err) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

}  // namespace

std::vector<std::string> watermarkPlace_cellLibraries() {
    std::vector<std::string> out;
    std::string list;
    if (hostCfg_getVariable("MS_CELLLIST", &list, true) != HOST_SUCCESS) return out;
    std::string item;
    std::stringstream ss(list);
    while (std::getline(ss, item, ';'))
        if (!item.empty()) out.push_back(item);
    return out;
}

WatermarkCross watermarkPlace_crossSymbology() {
    WatermarkCross c;
    const char* text = gSettings.cfg.pWatermarkCross;
    if (!text) return c;
    std::stringstream ss(text);
    std::string token;
    while (ss >> token) {
        size_t eq = token.find('=');
        if (eq == std::string::npos) continue;
        std::string key = token.substr(0, eq), value = token.substr(eq + 1);
        key = hostText_lowered(key);
        char* end = nullptr;
        unsigned long v = std::strtoul(value.c_str(), &end, 10);
        bool number = end && *end == '\0' && !value.empty();
        if (key == "co" && number && v <= 255) c.colour = static_cast<uint32_t>(v);
        else if (key == "wt" && number && v <= 31) c.weight = static_cast<uint32_t>(v);
        else if ((key == "lc" || key == "ls") && number && v <= 7) c.style = static_cast<uint32_t>(v);
        else if (key == "lv") c.levelName = value;
    }
    return c;
}

int watermarkPlace_sealNode(HostElmNode* node, HostModelRef* model, WatermarkInfo* info, std::string* err,
                            bool signRequired) {
    if (!node || !info) return PQLIB_ERROR;
    // Every cell sealed here carries record 25, and its record says so where the block digest
    // covers it.
    info->placementFlags |= WMPLACE_EXTENDED;
    std::vector<std::vector<uint8_t>> records;
    if (watermarkUserData_buildRecords(info, &records) != PQLIB_SUCCESS) {
        hostError_set(err, "the watermark record cannot be stored");
        return PQLIB_ERROR;
    }
    watermarkUserData_strip(&node->info.linkages);
    HostElmDescr bare;
    if (hostElmdscr_build(*node, bare.bytes, err) != HOST_SUCCESS) return PQLIB_ERROR;
    bare.model = model;
    uint32_t crc = 0;
    if (watermarkHash_compute(bare, info, &crc) != PQLIB_SUCCESS) {
        hostError_set(err, "the watermark cell cannot be hashed");
        return PQLIB_ERROR;
    }
    storeHash(info, crc);
    std::vector<uint8_t> hash;
    watermarkUserData_buildWMElmDHash(info, &hash);
    records.push_back(hash);
    // With the office key configured the seal is signed; record 25, made next, covers the
    // signature too.
    info->officePresent = false;
    std::string keyPath = watermarkSignature_configuredKey();
    if (!keyPath.empty()) {
        std::string why;
        WatermarkKey* key = watermarkKey_load(keyPath, true, &why);
        bool signedOk = key && watermarkSignature_sign(model, info, bare, records, key, &why) == PQLIB_SUCCESS;
        watermarkKey_free(key);
        if (signedOk) {
            std::vector<uint8_t> sig;
            if (watermarkUserData_buildOfficeSignature(info, &sig) != PQLIB_SUCCESS) {
                hostError_set(err, "the office signature cannot be stored");
                return PQLIB_ERROR;
            }
            records.push_back(sig);
        } else if (signRequired) {
            hostError_set(err, "the seal cannot be signed with the office key: " + why);
            return PQLIB_ERROR;
        } else {
            info->officePresent = false;
            comLog_printf(true, 1, "The watermark is sealed without the office signature: %s\n", why.c_str());
        }
    }
    if (watermarkUserData_fullDigest(records, info->fullDigest) != PQLIB_SUCCESS) {
        hostError_set(err, "the watermark digest cannot be computed");
        return PQLIB_ERROR;
    }
    info->fullDigestPresent = true;
    std::vector<uint8_t> full;
    watermarkUserData_buildFullDigest(info, &full);
    records.push_back(full);
    for (auto& r : records) node->info.linkages.push_back(std::move(r));
    return PQLIB_SUCCESS;
}

int watermarkPlace_buildCell(HostModelRef* model, const std::string& cellName, const std::vector<std::string>& extraLibraries,
                             const HostPoint& origin, double scale, HostElmNode* node, std::string* foundName,
                             std::string* err) {
    if (!model || !node) return PQLIB_ERROR;
    HostDgnFile* file = hostModel_file(model);
    HostCellDef def;
    std::vector<std::string> libs = watermarkPlace_cellLibraries();
    libs.insert(libs.end(), extraLibraries.begin(), extraLibraries.end());
    if (hostCell_find(file, cellName, def, err, libs) != HOST_SUCCESS) return PQLIB_ERROR;
    double s[3] = {scale, scale, scale};
    if (hostCell_buildInstance(def, origin, s, 0, hostModel_is3d(model), *node, err) != HOST_SUCCESS) return PQLIB_ERROR;
    if (hostCell_mapLevels(file, def, *node, err) != HOST_SUCCESS) {
        // The stamp brings its own levels: create those the drawing lacks, when levels may be
        // created, and try again.
        if (!hostLevel_creationAllowed()) return PQLIB_ERROR;
        for (const auto& [id, name] : def.levelNames) {
            HostLevelInfo existing;
            if (hostLevel_byName(file, name, existing) == HOST_SUCCESS) continue;
            HostLevelInfo created;
            created.name = name;
            if (hostLevel_create(file, created, err) != HOST_SUCCESS) return PQLIB_ERROR;
        }
        if (hostCell_mapLevels(file, def, *node, err) != HOST_SUCCESS) return PQLIB_ERROR;
    }
    if (foundName) *foundName = def.name;
    return PQLIB_SUCCESS;
}

int watermark_placeWaterMark(HostModelRef* model, const std::string& cellName, const HostPoint& origin, double scale,
                             WatermarkInfo* info, uint32_t* filePos, std::string* err) {
    if (!model || !info) return PQLIB_ERROR;
    HostElmNode node;
    std::string name;
    if (watermarkPlace_buildCell(model, cellName, {}, origin, scale, &node, &name, err) != PQLIB_SUCCESS) return PQLIB_ERROR;
    info->cellName = name;
    if (watermarkPlace_sealNode(&node, model, info, err) != PQLIB_SUCCESS) return PQLIB_ERROR;
    HostElmDescr d;
    if (hostElmdscr_build(node, d.bytes, err) != HOST_SUCCESS) return PQLIB_ERROR;
    Blocked blocked;
    if (hostElmdscr_append(model, d, err) != HOST_SUCCESS) return PQLIB_ERROR;
    info->filePos = d.filePos;
    info->model = model;
    if (filePos) *filePos = d.filePos;
    return PQLIB_SUCCESS;
}

int watermark_rejectWaterMark(HostModelRef* model, uint32_t filePos, const HostPoint* textOrigin, double textSize,
                              const std::string& text, uint16_t newStatus, std::string* error) {
    if (!watermarkRead_isCertifying()) watermark_blockWatermarkUpdateAll();
    std::string err;
    auto failed = [&](const std::string& why) {
        comLog_printf(true, 1, "ERROR REJECTING WATERMARK at filepos %u: %s\n", filePos, why.c_str());
        if (error) *error = why;
        return PQLIB_ERROR;
    };
    WatermarkInfo info;
    if (watermark_readAtFilePos(&info, filePos, model, nullptr) != PQLIB_SUCCESS) return failed("no watermark record");
    HostElmNode node;
    if (readNode(model, filePos, &node, &err) != PQLIB_SUCCESS) return failed(err);
    HostDgnFile* file = hostModel_file(model);
    WatermarkCross cross = watermarkPlace_crossSymbology();
    uint32_t level = node.info.level;
    if (!cross.levelName.empty()) {
        HostLevelInfo lv;
        if (hostLevel_byName(file, cross.levelName, lv) == HOST_SUCCESS) level = lv.id;
    }
    HostRange r = nodeRange(node);
    bool is3d = hostModel_is3d(model);
    node.components.push_back(crossLine(r, false, cross, level, is3d));
    if (newStatus == WATERMARK_STATUS_CONFORM) node.components.push_back(crossLine(r, true, cross, level, is3d));
    if (textOrigin && textSize > 0 && !text.empty()) {
        HostElmNode t;
        t.info.type = HOST_ELM_TEXT;
        t.info.level = level;
        t.info.colour = cross.colour;
        t.info.weight = cross.weight;
        t.info.text = text;
        t.info.origin = *textOrigin;
        double uor = hostModel_info(model).uorPerMaster > 0 ? hostModel_info(model).uorPerMaster : 1;
        t.info.height = t.info.width = textSize * uor;
        t.info.justification = 7;
        if (is3d) t.info.properties |= HOST_ELMPROP_3D;
        node.components.push_back(t);
    }
    info.status = newStatus;
    info.changedTime = now();
    // An invalidation must be written even when the office key cannot sign it.
    if (watermarkPlace_sealNode(&node, model, &info, &err, false) != PQLIB_SUCCESS ||
        rewriteNode(model, filePos, node, &err) != PQLIB_SUCCESS)
        return failed(err);
    // The cross must show: offer to turn its level on in the active view.
    int view = hostView_current();
    if (!hostView_isLevelDisplayed(view, file, level)) {
        HostLevelInfo lv;
        std::string name = hostLevel_byId(file, level, lv) == HOST_SUCCESS ? lv.name : std::to_string(level);
        const std::string q = pqStringDynamic_format(
            "The watermark cross level:\n '%s'\nis not currently displayed in the active view. Do you wish to "
            "turn this level ON?",
            name.c_str());
        if (hostUi_question("watermark.crossLevel", q, true)) hostView_setLevelDisplay(view, file, {level}, true, nullptr);
    }
    return PQLIB_SUCCESS;
}

int watermarkPlace_removeInvalidationLine(HostModelRef* model, uint32_t filePos, bool* removed, std::string* err) {
    if (removed) *removed = false;
    WatermarkInfo info;
    if (watermark_readAtFilePos(&info, filePos, model, nullptr) != PQLIB_SUCCESS) return PQLIB_ERROR;
    HostElmNode node;
    if (readNode(model, filePos, &node, err) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (node.components.empty() || node.components.back().info.type != HOST_ELM_LINE) return PQLIB_SUCCESS;
    node.components.pop_back();
    if (watermarkPlace_sealNode(&node, model, &info, err, false) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (rewriteNode(model, filePos, node, err) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (removed) *removed = true;
    return PQLIB_SUCCESS;
}
