// Report names: the macros a default or output name may hold, and the rules a report name must
// meet before tables are made from it (not empty, no spaces, at most REPORT_NAME_MAX
// characters).  Pure functions; nothing is kept.
#pragma once

#include <string>

struct REPORT_NAME_MACROS {
    std::string fullName, firstName, initials;  // of the user
    std::string currentFile;                    // the active file's base name
    std::string currentModel;                   // the active model's name
};

// Replaces each of $$USERFULLNAME$$, $$USERFIRSTNAME$$, $$USERINITIALS$$, $$CURRENTFILE$$ and
// $$CURRENTMODEL$$ once; with expandConfiguration, $(NAME) configuration macros are expanded too.
std::string reportName_expandMacros(const std::string& name, const REPORT_NAME_MACROS& macros,
                                    bool expandConfiguration);
// The first name and the initials of a full name ("Zane Grey" -> "Zane", "ZG").
std::string reportName_firstName(const std::string& fullName);
std::string reportName_initials(const std::string& fullName);

// The outcome of checking a name.
enum class ReportNameCheck { Ok, Empty, HasSpace, TooLong };
ReportNameCheck reportName_check(const std::string& name);
// Texts of the refusals and the question.
std::string reportName_emptyMessage();
std::string reportName_spaceQuestion(const std::string& name);
std::string reportName_tooLongMessage(const std::string& name);
// The name with its spaces turned into underscores; a name cut to REPORT_NAME_MAX characters
// (never splitting a UTF-8 sequence).
std::string reportName_underscored(const std::string& name);
std::string reportName_cut(const std::string& name);
// The name as a legal table name.
std::string reportName_tableName(const std::string& name);
