// Path texts: separators.  The system's files live where '/' separates folders, while settings,
// configuration and design data may still carry '\\'; these helpers turn and trim separators
// by one rule for every module.  Nothing touches the disk.
#pragma once

#include <string>

// Every '\\' turned into '/'.
std::string hostPath_forwardSlashes(std::string path);
// The path with one '/' at its end; an empty path stays empty.
std::string hostPath_withTrailingSeparator(std::string path);
// The path without the '/'s at its end; the root "/" stays.
std::string hostPath_stripTrailingSeparators(std::string path);
// As hostPath_stripTrailingSeparators, also dropping trailing '\\'s, for paths that are kept
// in the form they were given (settings files written on either kind of system).
std::string hostPath_stripTrailingSeparatorsAnyKind(std::string path);
