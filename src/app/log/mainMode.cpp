#include "app/log/mainMode.h"

#include <cstdint>

namespace {
// Kept as bytes, as the settings dialogs and other modules read them as flags.
uint8_t gGraphicsMode = 1;
uint8_t gNonGraphical = 0;
}  // namespace

bool mainMode_isGraphics() { return gGraphicsMode != 0; }

bool mainMode_isNonGraphical() { return gNonGraphical != 0; }

void mainMode_setGraphics(bool graphics) {
    gGraphicsMode = graphics ? 1 : 0;
    gNonGraphical = graphics ? 0 : 1;
}
