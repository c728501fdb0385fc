// Reading INI files: "[Section]" headers and "key=value" lines, as installers leave them beside
// the administrator configuration.  The reader is strict: a line that is neither blank, a comment
// (first non-blank character ';' or '#'), a section header nor a key with '=' makes the whole file
// unreadable, with the file and line named, so that a damaged file is never half-trusted.
// Section and key names are compared without regard to ASCII case; names and values are trimmed
// of blanks; a UTF-8 byte-order mark and CR LF line ends are accepted.  A key before the first
// section, an empty name and a key given twice in one section are errors.
//
// The module owns no state; an INIFILE record belongs to its caller.
#pragma once

#include <string>
#include <vector>

struct INIFILE_ENTRY {
    std::string key;
    std::string value;
};

struct INIFILE_SECTION {
    std::string name;
    std::vector<INIFILE_ENTRY> entries;
};

struct INIFILE {
    std::string path;
    std::vector<INIFILE_SECTION> sections;
};

// Takes INI text apart; sourceName names it in errors ("NAME:LINE: reason").  HOST_SUCCESS or
// HOST_ERROR with *error set; *ini is filled only on success.
int iniFile_parse(const std::string& text, const std::string& sourceName, INIFILE* ini,
                  std::string* error);
// Reads and takes apart a file.  HOST_ERROR with *error for a file that cannot be read or a line
// that breaks the rules above.
int iniFile_read(const std::string& path, INIFILE* ini, std::string* error);
// The value of a key in a section; false when either is missing.
bool iniFile_getValue(const INIFILE& ini, const std::string& section, const std::string& key,
                      std::string* value);
