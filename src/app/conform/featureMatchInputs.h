// What a search for the features of a model's elements is given, in one place, so that every way
// of checking a drawing (kestraline check, the conform pass, conform batch, report jobs, the
// candidates and differences the pass shows, conform by ranges) gives the same drawing the same
// answer: the feature ranges (the run's AllowRanges, on by default), the drawing scale the model
// is matched at and its allowed scales (toolsDrawingScale_forMatching), the absolute tolerance
// (_KESTRALINE_MAX_ERROR_UORS, in units of resolution) and the relative one (tools_getErrorScale);
// and which elements are checked at all.  Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>

struct HostModelRef;
struct HostScanCriteria;

struct FEATUREMATCH_INPUTS {
    bool useRanges = true;
    double drawingScale = 1;
    std::string scaleList;  // the allowed drawing scales as text, "" when one scale applies
    double errorUors = 0;
    double errorScale = 0;
    bool scaleFromModel = true;  // false: the model gave no scale (drawingScale is the default)
    const char* list() const { return scaleList.empty() ? nullptr : scaleList.c_str(); }
};

// The inputs for the elements of a model, ranges as the conform settings' AllowRanges says.
FEATUREMATCH_INPUTS featureMatchInputs_forModel(HostModelRef* model);

// The element types a check scans: those the settings check, less tags (a tag is checked with
// the element it is attached to, never on its own).
void featureMatchInputs_scanTypes(HostScanCriteria& criteria);
// Whether an element (its record bytes and type) is one the checks look at: a graphic element
// of a type the engine captures, or a shared-cell definition when those are checked.  Records
// of applications (the saved drawing scale and the like), file headers and tags are not.
bool featureMatchInputs_isChecked(const uint8_t* element, int type);
