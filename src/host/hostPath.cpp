/*
 * Turns and trims path separators as pure string edits; each function takes its path by value and
 * returns the edited copy.
 */
#include "host/hostPath.h"

#include <algorithm>

std::string hostPath_forwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string hostPath_withTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string hostPath_stripTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string hostPath_stripTrailingSeparatorsAnyKind(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}
