/*
 * Finds a certification's watermark and marker cells in the cell libraries, lists the watermark
 * cells a model holds, and packs a marker's texts and flags into its user-data linkage.
 */
#include "app/watermark/marker.h"

#include "app/watermark/watermarkPlace.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkUserData.h"
#include "host/hostCell.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

int marker_findLibCells(const std::string& watermarkCell, const std::string& markerCell,
                        const std::vector<std::string>& extraLibraries, MarkerLibCells* out, std::string* err) {
    MarkerLibCells found;
    std::vector<std::string> libraries = watermarkPlace_cellLibraries();
    // The caller's libraries go after the configured ones in the list handed to each lookup.
    libraries.insert(libraries.end(), extraLibraries.begin(), extraLibraries.end());
    HostCellDef def;
    std::string why;
    if (!watermarkCell.empty() && hostCell_find(nullptr, watermarkCell, def, &why, libraries) == HOST_SUCCESS) {
        found.watermarkFound = true;
        found.watermarkLibrary = def.library;
    } else if (err) {
        *err = watermarkCell.empty() ? std::string("no watermark cell is named") : why;
    }
    std::string markerWhy;
    if (!markerCell.empty() && hostCell_find(nullptr, markerCell, def, &markerWhy, libraries) == HOST_SUCCESS) {
        found.markerFound = true;
        found.markerLibrary = def.library;
    }
    // Written even on failure, so the caller still learns whether the marker cell was found.
    if (out) *out = found;
    return found.watermarkFound ? PQLIB_SUCCESS : PQLIB_ERROR;
}

std::vector<uint32_t> marker_findAnyWatermark(HostModelRef* model) { return watermarkRead_findCells(model, false); }

int marker_buildUserLinkage(const MarkerInfo* m, std::vector<uint8_t>* linkage) {
    if (!m || !linkage) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER b;
    pqData_insertString(&b, watermarkUserData_cut(m->text1, 32));
    pqData_insertString(&b, watermarkUserData_cut(m->text2, 64));
    pqData_insertString(&b, watermarkUserData_cut(m->text3, 128));
    pqData_insertString(&b, watermarkUserData_cut(m->text4, 64));
    // The low bit is always set: flags 4 are stored as 5, and flags 5 stay 5.
    pqData_insertUnsignedShort(&b, static_cast<uint16_t>(m->flags | 1));
    return watermarkUserData_finish(WMUD_MARKER, WMUD_MARKER_TAG, b, linkage);
}
