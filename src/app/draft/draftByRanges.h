// Drafting by ranges: the text height and width keyins sent for a feature's ranges.
#pragma once

#include <cstdint>

// Text size commands of the by-ranges choices, sent through the keyin rewriting for the feature
// last activated: "dimension text height %lf" / "th=%lf" and the width forms.
int draftByRanges_sendTextHeightCmd(double height, bool isDimension);

int draftByRanges_sendTextWidthCmd(double width, bool isDimension);
