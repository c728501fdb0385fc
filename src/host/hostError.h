// Setting a caller's error text.  Functions that say why they failed through an optional
// `std::string* error` (null when the caller does not want the text) set it through here.
#pragma once

#include <string>

// Sets *error to text when error is not null.
void hostError_set(std::string* error, const std::string& text);
// hostError_set, then HOST_ERROR: `return hostError_fail(error, "...");`.
int hostError_fail(std::string* error, const std::string& text);
// hostError_set, then false, for functions that answer with a bool.
bool hostError_false(std::string* error, const std::string& text);
