/*
 * Turns entered report names into checked names ready for tables. Macro expansion fills in the
 * user and file values, and configuration macros when asked. reportName_check gives the first rule
 * a name breaks, the message functions give the matching text, and reportName_underscored and
 * reportName_cut are the repairs a caller can apply. Lengths are counted in UTF-8 characters, not
 * bytes.
 */
#include "app/report/reportName.h"

#include "app/report/reportTables.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "pqlib/pqDBUtils.h"

namespace {

// Only the first occurrence is replaced: "$$CURRENTFILE$$-$$CURRENTFILE$$" keeps its second macro.
void replaceOnce(std::string& s, const std::string& macro, const std::string& value) {
    size_t at = s.find(macro);
    if (at != std::string::npos) s.replace(at, macro.size(), value);
}

// Characters, not bytes: a UTF-8 lead byte starts each.
size_t characters(const std::string& s) {
    // Continuation bytes have the top bits 10, so a two-byte é counts once.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string reportName_firstName(const std::string& fullName) {
    // Leading spaces are skipped: "  Zane Grey" gives "Zane", and a name of only spaces gives "".
    size_t start = fullName.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    size_t end = fullName.find(' ', start);
    return fullName.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string reportName_initials(const std::string& fullName) {
    std::string out;
    bool atStart = true;
    for (size_t i = 0; i < fullName.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(fullName[i]);
        if (c == ' ') {
            atStart = true;
            continue;
        }
        if (atStart) {
            // The whole first character, however many bytes it takes.
            size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            out += fullName.substr(i, len);
            atStart = false;
        }
    }
    return out;
}

std::string reportName_expandMacros(const std::string& name, const REPORT_NAME_MACROS& m, bool expandConfiguration) {
    std::string s = name;
    replaceOnce(s, "$$USERFULLNAME$$", m.fullName);
    replaceOnce(s, "$$USERFIRSTNAME$$", m.firstName);
    replaceOnce(s, "$$USERINITIALS$$", m.initials);
    replaceOnce(s, "$$CURRENTFILE$$", m.currentFile);
    replaceOnce(s, "$$CURRENTMODEL$$", m.currentModel);
    // Configuration expansion runs after the $$ macros, so a macro value holding $( is expanded as
    // well. On an expansion error the name keeps its $( text.
    if (expandConfiguration && s.find("$(") != std::string::npos) {
        std::string out, error;
        if (hostCfg_expand(s, &out, &error) == HOST_SUCCESS) s = out;
    }
    return s;
}

ReportNameCheck reportName_check(const std::string& name) {
    if (name.empty()) return ReportNameCheck::Empty;
    // The rules are tested in order, so a name that both has a space and is too long gives
    // HasSpace.
    if (name.find(' ') != std::string::npos) return ReportNameCheck::HasSpace;
    // A name of exactly REPORT_NAME_MAX characters passes.
    if (characters(name) > REPORT_NAME_MAX) return ReportNameCheck::TooLong;
    return ReportNameCheck::Ok;
}

std::string reportName_emptyMessage() {
    return "ERROR: No Report Name given.\n\nPlease enter a name for this report before continuing.";
}

std::string reportName_spaceQuestion(const std::string& name) {
    return "ERROR: '" + name +
           "' is an invalid report name.\n\nReport names can not contain a space.\n\nDo you wish to continue with the "
           "report and have the spaces automatically converted to underscores?";
}

std::string reportName_tooLongMessage(const std::string& name) {
    return "ERROR: The report name: '" + name + "' is too long.\n\nReport names must be less than " +
           std::to_string(REPORT_NAME_MAX) + " characters, in order to support all database applications.";
}

std::string reportName_underscored(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

std::string reportName_cut(const std::string& name) {
    size_t n = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
            // The cut falls at the lead byte of the character after the limit, so it never splits
            // a character. With a limit of 3, "abéd" keeps "abé", which is four bytes.
            if (n == REPORT_NAME_MAX) return name.substr(0, i);
            ++n;
        }
    }
    return name;
}

std::string reportName_tableName(const std::string& name) {
    std::string out;
    // The conversion rules are pqDBUtils_convertTableName's; the result is whatever it leaves in
    // out.
    pqDBUtils_convertTableName(&out, name);
    return out;
}
