/*
 * Builds the text height and width keyins of the by-ranges choices and sends them through the
 * feature-keyin path for the feature last activated, taking the dimension form or the text form by
 * the flag.
 */
#include "app/draft/draftByRanges.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/draft/draftActivate.h"
#include "app/draft/draftContext.h"
#include "app/draft/draftKeyin.h"
#include "app/featuretables/featureTree.h"
#include "app/ground/mainSettings.h"
#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostNumber.h"
#include "pqlib/pqString.h"

namespace {

// The keyin is its name followed by the value with six decimals ("th=2.500000").
int sendSize(const char* dimensionKeyin, const char* textKeyin, double value, bool isDimension) {
    // Both prefixes end in a separator (a space or '='), so the number is appended straight after;
    // a text width of 1.25 gives "tw=1.250000".
    std::string keyin = isDimension ? dimensionKeyin : textKeyin;
    keyin += hostNumber_fixed(value, 6);
    // lastFeatureId decides which feature's keyin rewriting applies, and the result of
    // draft_callFeatureKeyin is returned unchanged.
    return draft_callFeatureKeyin(keyin.c_str(), draftContext_context().lastFeatureId);
}

}  // namespace

int draftByRanges_sendTextHeightCmd(double height, bool isDimension) {
    return sendSize("dimension text height ", "th=", height, isDimension);
}

int draftByRanges_sendTextWidthCmd(double width, bool isDimension) {
    return sendSize("dimension text width ", "tw=", width, isDimension);
}
