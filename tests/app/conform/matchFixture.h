// Records filled by hand for the matcher's tests: a feature with its toggles and sample values,
// an element's symbology, and a design file whose levels the scores look up.
#pragma once

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/ground/mainSettings.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqString.h"
#include "support/testSupport.h"

namespace matchtest {

// Random choices of the generated standards and drawings, repeatable from a seed.
struct RandomPicker {
    std::mt19937 random;
    explicit RandomPicker(unsigned seed) : random(seed) {}
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[pick(static_cast<int>(N))];
    }
    bool chance(int percent) { return pick(100) < percent; }
};

template <size_t N>
void set(PQLIB_TEXT<N>& field, const std::string& text) {
    pqString_setField(field, text);
}

// A linear feature on level ROAD, colour 3, weight 2, style 0, that applies to lines (type 3)
// and compares level, colour, weight and style.
inline std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> linearFeature() {
    auto f = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    f->featureType = FEATURE_TYPE_LINEAR;
    set(f->name, "Road Edge");
    set(f->sample.levelName, "ROAD");
    f->sample.colour = 3;
    f->sample.weight = 2;
    set(f->sample.lineStyleName, "0");
    f->sample.elementType = 3;
    f->sample.lineStyleScale = 1;
    f->match.elementTypeMask[3] = 1;
    f->match.matchLevel = f->match.matchColour = f->match.matchWeight = f->match.matchStyle = 1;
    f->sample.textColour = PQSYMB_COLOUR_NONE;
    return f;
}

// A line on level ROAD, colour 3, weight 2, style 0: conforms to linearFeature().
inline std::unique_ptr<PQLIB_SYMBOLOGY> line() {
    auto e = std::make_unique<PQLIB_SYMBOLOGY>();
    set(e->levelName, "ROAD");
    e->colour = 3;
    e->weight = 2;
    set(e->lineStyleName, "0");
    e->elementType = 3;
    e->lineStyleScale = 1;
    e->textColour = PQSYMB_COLOUR_NONE;
    e->isOpen = 1;
    return e;
}

// The settings as built in, and a fresh start for every test.
inline void resetSettings() { mainSettings_applyDefaults(&gSettings, ""); }

// A design file with levels ROAD (colour 3, weight 2) and KERB (colour 3, weight 4), opened as
// the session's file.
struct Design {
    kltest::TempDir dir;
    HostModelRef* model = nullptr;
    explicit Design(const std::string& extraModelJson = "") {
        std::string err, path = dir.file("d.kdgn");
        std::string json = R"({"levels":[{"id":10,"name":"ROAD","colour":3,"weight":2,"code":7},
                                          {"id":11,"name":"KERB","colour":3,"weight":4,"code":8}],
                               "models":[{"name":"Plan","uorPerMaster":1000,"elements":[]})" +
                           extraModelJson + "]}";
        EXPECT_EQ(hostDgnJson_importText(json, "d.json", path, false, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
        model = hostModel_find(hostDgn_sessionFile(), "Plan");
    }
    ~Design() { hostDgn_closeSession(); }
};

}  // namespace matchtest
