// Names of design files and models as the standard refers to them: a model is shown as
// "FILE, MODEL" (the file's name without its folder, a comma and a blank, the model's name), and
// lists of border sheets or a feature's design/model template name files, optionally with a
// model, by patterns.  Pure functions; nothing is kept.
#pragma once

#include <string_view>

// True when the file-and-model display name ("FILE, MODEL") is in the list.  Entries are
// separated by semicolons; each is a file pattern, optionally followed by a comma and a model
// pattern.  Folders in an entry's file part are ignored (lists of files are often expanded to
// full paths); an entry without a model part accepts every model of the file.  Patterns are
// matched at the wildcard level given, without regard to case.  An empty list holds nothing; an
// entry whose pattern fails to compile matches nothing.
bool pqDgnFile_isFileNameModelNameInList(std::string_view fileModelName, std::string_view list, int wildcardLevel);
