/*
 * Each helper stores the text only through a non-null error pointer, then returns the failure
 * value its callers need.
 */
#include "host/hostError.h"

#include "host/hostStatus.h"

void hostError_set(std::string* error, const std::string& text) {
    if (error) *error = text;
}

int hostError_fail(std::string* error, const std::string& text) {
    hostError_set(error, text);
    return HOST_ERROR;
}

bool hostError_false(std::string* error, const std::string& text) {
    hostError_set(error, text);
    return false;
}
