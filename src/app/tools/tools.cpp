/*
 * Works out the error scale, the percent tolerance the checks apply, from the configured settings
 * and the model's units per master unit.
 */
#include "app/tools/tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/ground/mainSettings.h"
#include "app/tools/dgnData.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostDgnProps.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostScaleDef.h"

double tools_getErrorScale(HostModelRef* model) {
    const auto& cfg = gSettings.cfg;
    if (cfg.dMaxErrorScale > 0) return cfg.dMaxErrorScale;
    double uor = model ? hostModel_info(model).uorPerMaster : 1;
    if (!(uor > 0)) uor = 1;
    // Example: with no max error scale set, 1000 units per master unit, a minimum of 0.5 and a
    // maximum of 600 units, 600 > 500 gives 0.5.
    if (cfg.dMinMuErrorScale > 0 && cfg.dMaxErrorUors > uor * cfg.dMinMuErrorScale) return cfg.dMinMuErrorScale;
    return 0;
}
