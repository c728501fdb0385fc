// The tools' shared values: the error scale the checks apply.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct HostModelRef;

// The scale tolerance of a model (percent): _KESTRALINE_MAX_ERRORSCALE when positive; else
// _KESTRALINE_MIN_MU_ERRORSCALE when positive and _KESTRALINE_MAX_ERROR_UORS exceeds the model's
// units per master unit times it; else 0.
double tools_getErrorScale(HostModelRef* model);
