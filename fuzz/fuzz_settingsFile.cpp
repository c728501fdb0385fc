// Fuzz target: the settings file.  Any bytes are read as a saved settings file into a record at
// its defaults.  A file that is refused must change nothing of the record; one that is applied
// must be written again and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainSettingsFile.h"
#include "fuzzScratch.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"

namespace {
// The saved fields of two records are the same (texts up to their end, numbers bit for bit).
bool sameSaved(DICTIONARY_SETTINGS* a, DICTIONARY_SETTINGS* b) {
    auto la = mainSettingsFile_layout(a);
    auto lb = mainSettingsFile_layout(b);
    for (size_t i = 0; i < la.size(); ++i) {
        for (size_t j = 0; j < la[i].fields.size(); ++j) {
            const MAINSETTINGS_FIELD& fa = la[i].fields[j];
            const MAINSETTINGS_FIELD& fb = lb[i].fields[j];
            size_t bytes = 0;
            switch (fa.kind) {
                case MainSettingsKind::Text:
                case MainSettingsKind::WideText:
                    if (std::strcmp(static_cast<char*>(fa.address), static_cast<char*>(fb.address)) != 0) return false;
                    continue;
                case MainSettingsKind::Int:
                case MainSettingsKind::Unsigned: bytes = 4; break;
                case MainSettingsKind::Double:
                case MainSettingsKind::Time: bytes = 8; break;
                case MainSettingsKind::Bool: bytes = 1; break;
                case MainSettingsKind::Colours: bytes = fa.size * sizeof(uint32_t); break;
            }
            if (std::memcmp(fa.address, fb.address, bytes) != 0) return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzScratch_path("-settings.xml");
    static const std::string again = fuzzScratch_path("-settings-again.xml");
    static bool once = [] {
        hostMsg_setTerminal(false);
        return true;
    }();
    (void)once;
    hostUi_reset();
    fuzzScratch_write(path, data, size);

    auto defaults = std::make_unique<DICTIONARY_SETTINGS>();
    auto read = std::make_unique<DICTIONARY_SETTINGS>();
    mainSettings_applyDefaults(defaults.get(), "");
    mainSettings_applyDefaults(read.get(), "");
    if (mainSettingsFile_read(read.get(), path, nullptr) != HOST_SUCCESS) {
        if (!sameSaved(read.get(), defaults.get())) std::abort();
    } else {
        std::string error;
        if (mainSettingsFile_write(*read, again, &error) != HOST_SUCCESS) std::abort();
        auto back = std::make_unique<DICTIONARY_SETTINGS>();
        mainSettings_applyDefaults(back.get(), "");
        if (mainSettingsFile_read(back.get(), again, nullptr) != HOST_SUCCESS) std::abort();
        comConfig_freeVariables(back.get());
    }
    comConfig_freeVariables(defaults.get());
    comConfig_freeVariables(read.get());
    hostUi_reset();
    return 0;
}
