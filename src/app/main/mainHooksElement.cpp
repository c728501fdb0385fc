// The element-written hook of mainHooks: its task log, then drafting, then instant watermark
// invalidation.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/ground/mainHooksPeers.h"
#include "app/log/comLog.h"
#include "app/main/mainHooks.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostModel.h"

namespace {

// The task log is written from log level 2 on.
constexpr int kTaskLogLevel = 2;
constexpr const char* kTaskLogName = "mainHooks_elmDSPWritten.log";

// Maps the change type to the verb phrase of the task log line; any value other than appended or
// replaced reads as a delete.
const char* changeText(int changeType) {
    switch (changeType) {
    case HOST_CHANGE_APPENDED: return "appended to";
    case HOST_CHANGE_REPLACED: return "replaced in";
    default: return "deleted from";
    }
}

// Returns a printf format that takes the element type, then the level, with the same fallback to
// the delete wording.
const char* ignoredText(int changeType) {
    switch (changeType) {
    case HOST_CHANGE_APPENDED: return "Ignoring append of element type %d on level %d\n";
    case HOST_CHANGE_REPLACED: return "Ignoring replace of element type %d on level %d\n";
    default: return "Ignoring delete of element type %d on level %d\n";
    }
}

}  // namespace

void mainHooks_elmDSPWritten(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                             const HostElmDescr* oldDescr) {
    // The header comes from the new descriptor, else the old one; type and level stay 0 when both
    // are null or the bytes are shorter than the header, so the log then shows type 0 on level 0.
    const HostElmDescr* d = newDescr ? newDescr : oldDescr;
    int type = 0, level = 0;
    if (d && d->bytes.size() >= HOST_ELM_HEADER_BYTES) {
        type = hostElm_get16(d->bytes.data(), HOST_ELM_OFS_TYPE);
        level = static_cast<int>(hostElm_get32(d->bytes.data(), HOST_ELM_OFS_LEVEL));
    }
    // 1. the task log and what was written
    FILE* log = comLog_levelAllows(kTaskLogLevel) ? comLog_openFile(kTaskLogLevel, kTaskLogName) : nullptr;
    // The log is null unless level 2 is allowed and the file opened, and every later write checks
    // it.
    if (log) {
        // Without a model the name is logged as ''.
        std::string modelName = model ? hostModel_info(model).name : "";
        if (type == HOST_ELM_CELL)
            comLog_fprintfAlways(log, "Element %s model: '%s' at filepos: %d. Element is a normal cell (type 2) on level: %d\n",
                                 changeText(changeType), modelName.c_str(), static_cast<int>(filePos), level);
        else
            comLog_fprintfAlways(log, "Element %s model: '%s' at filepos: %d. Element is type: %d on level: %d\n",
                                 changeText(changeType), modelName.c_str(), static_cast<int>(filePos), type, level);
    }
    // 2, 3. drafting looks at appended elements; 4. what nobody handled is logged as ignored
    bool handled = changeType == HOST_CHANGE_APPENDED &&
                   mainHooksPeers_draftElementAppended(model, filePos, newDescr, log);
    // Because of the short-circuit, drafting is asked only about appends, so replaces and deletes
    // are always logged as ignored.
    if (!handled && log) comLog_fprintfAlways(log, ignoredText(changeType), type, level);
    // 5. instant watermark invalidation
    mainHooksPeers_instantInvalidation(changeType, model, filePos, newDescr, oldDescr, log);
    // 6.
    if (log) {
        // Reached whether drafting handled the element or not; the file is closed only after
        // invalidation has written its own lines.
        comLog_fprintfAlways(log, "Hook processing complete.\n");
        comLog_closeFile(&log);
    }
}
