// Configuration files: the line syntax shared by the reader (hostCfg_processFile) and the
// rewriter (hostCfg_rewriteFileVariable), both declared in hostCfg.h and built here.  The syntax
// itself is described in hostCfg.h.  This module owns no state: the variables live in hostCfg.
#pragma once

#include <cstddef>
#include <string>

enum class HostCfgLineKind { Empty, Directive, Definition, Invalid };

// One line of a configuration file, taken apart.  Offsets are into the line as given.
struct HostCfgLine {
    HostCfgLineKind kind = HostCfgLineKind::Empty;
    std::string directive;  // Directive: the word after '%', as written
    std::string argument;   // Directive: the rest, trimmed, without its comment
    std::string name;       // Definition: the variable
    char op = 0;            // Definition: '=', '>', '<' or ':'
    size_t opPos = 0;       // Definition: where the operator is
    size_t valueBegin = 0;  // Definition: first byte of the value (after the blanks that follow op)
    size_t valueEnd = 0;    // Definition: one past its last byte (before blanks and comment)
    std::string value;      // Definition: the value, trimmed, without its comment
    std::string reason;     // Invalid: what is wrong
};

// Takes apart one line, given without its line end.
HostCfgLine hostCfgFile_parseLine(const std::string& line);
// Where the comment of a line starts (a '#' first on the line or after a blank), or npos.
size_t hostCfgFile_commentStart(const std::string& line);
// Turns every '\' of a path into '/'.
std::string hostCfgFile_normalizePath(const std::string& path);
// The same, and every run of separators after the first two characters made one: the form of a
// path joined from a folder that ends with a separator and a piece that starts with one.
std::string hostCfgFile_tidyPath(const std::string& path);
