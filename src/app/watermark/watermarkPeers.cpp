#include "app/watermark/watermarkPeers.h"

#include "app/ground/mainHooksPeers.h"
#include "app/watermark/watermarkInvalidate.h"
#include "app/watermark/watermarkRead.h"

void watermarkPeers_register() {
    MAINHOOKS_PEERS& peers = mainHooksPeers_table();
    peers.watermarksActive = [] { return watermarkRead_activeTable().count > 0; };
    peers.certifyRunning = [] { return watermarkRead_isCertifying(); };
    peers.blockWatermarkUpdateAll = [] {
        if (watermark_checkWatermarkUpdateAllBlocked()) return true;
        watermark_blockWatermarkUpdateAll();
        return false;
    };
    peers.clearActiveWatermarkCount = [] { watermarkRead_clearActiveTable(); };
    peers.rereadActiveWatermarks = [](HostModelRef* model) {
        if (model) watermarkRead_findValidWatermarks(model, false);
    };
    peers.freeTransientWatermark = [] { watermark_destroyTransientElmDescr(); };
    peers.referenceInvalidation = [](int kind, HostModelRef* parent) { watermarkInvalidate_instantInvalidateReference(kind, parent); };
    peers.instantInvalidation = [](int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                                   const HostElmDescr* oldDescr, FILE*) {
        watermarkInvalidate_instantInvalidate(changeType, model, filePos, newDescr, oldDescr);
    };
    peers.releaseSession.push_back([] { watermark_destroyTransientElmDescr(); });
}
