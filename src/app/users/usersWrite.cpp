/*
 * Turns user profiles into lines of the semicolon-separated user file and back, and into and out
 * of CSV. Both formats go through usersWrite_textFields, which exposes a profile's fixed char
 * arrays by name and capacity. Because of that, character validation with
 * usersWrite_invalidFieldCharacter and the CSV column list from csvColumns follow the same field
 * order. Writing builds the whole text in memory before the disk is touched. CSV import splits
 * records with splitCsv, maps the header to known columns, and fills fresh profiles that are
 * handed back only when every row passes.
 */
#include "app/users/usersWrite.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStringToken.h"

namespace {

// The name of the one text field allowed to hold semicolons. usersWrite_textFields uses it as that
// field's name and usersWrite_invalidFieldCharacter compares against it, so the two stay in step.
constexpr const char* kStandardField = "Standard";

// Reinterprets the 32 bits as two's complement for the user file. For example, 4294967295 is
// written as -1 and 5 as 5.
std::string signedText(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

// Control characters and DEL are shown as a hex escape so they stay visible in messages, e.g. a
// tab becomes \x09; every other byte is shown as itself.
std::string describeCharacter(char c) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(c));
        return buffer;
    }
    return std::string(1, c);
}

// The CSV columns that are not text fields of the record.
constexpr const char* kColumnType = "Type";
constexpr const char* kColumnRights = "Rights";
constexpr const char* kColumnPasswordHash = "Password Hash";
constexpr const char* kColumnPasswordLength = "Password Length";

// CSV column order is Login Name and Full Name (text fields 0 and 1), then the four non-text
// columns, then the ten remaining text fields in record order, 16 names in all.
// usersWrite_parseProfilesCsv relies on index 0 being Login Name. The zeroed scratch profile
// exists only because usersWrite_textFields needs a profile to point into; only the names are
// kept.
std::vector<std::string> csvColumns() {
    USERS_PROFILE scratch {};
    std::vector<std::string> columns;
    std::vector<USERS_TEXT_FIELD> fields = usersWrite_textFields(&scratch);
    columns.push_back(fields[0].name);
    columns.push_back(fields[1].name);
    columns.push_back(kColumnType);
    columns.push_back(kColumnRights);
    columns.push_back(kColumnPasswordHash);
    columns.push_back(kColumnPasswordLength);
    for (size_t i = 2; i < fields.size(); ++i) columns.push_back(fields[i].name);
    return columns;
}

// Accepts an unsigned number: base 10, or base 16 only with a 0x/0X prefix. Signs, blanks, an
// empty digit string and more than 16 digits are refused. The value is checked against limit after
// every digit, and limit is at most UINT32_MAX here, so the next multiplication cannot overflow 64
// bits. Example: "0x1F" in base 16 gives 1*16+15 = 31, while "0x" alone fails the prefix test.
bool parseNumber(const std::string& text, int base, uint64_t limit, uint64_t* out) {
    std::string digits = text;
    if (base == 16) {
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits = digits.substr(2);
        else
            return false;
    }
    if (digits.empty() || digits.size() > 16) return false;
    uint64_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (value > limit) return false;
    }
    *out = value;
    return true;
}

// Splits CSV text into records, honouring quoted fields that hold line breaks.  Each record keeps
// the number of its first line.
struct CsvRecord {
    // The line on which the record starts, used in error messages. A quoted field holding line
    // breaks pushes the next record's number on by those breaks.
    int line;
    std::vector<std::string> fields;
};

// Walks the text byte by byte with three flags: quoted (inside double quotes), fieldStarted (a
// quote now would be mid-field) and endOfRecord. Outside quotes, a comma ends a field, and CR LF,
// LF or a lone CR ends the record. Inside quotes, a doubled quote yields one quote and line breaks
// are kept. Example: a,"b ""c""", gives a, then b "c", then an empty field. A stray or unclosed
// quote returns HOST_ERROR with *error, and records already pushed stay in *records.
int splitCsv(const std::string& text, std::vector<CsvRecord>* records, std::string* error) {
    size_t pos = 0;
    int line = 1;
    // A byte-order mark, as spreadsheet programs write one.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        CsvRecord record {line, {}};
        std::string field;
        bool quoted = false, fieldStarted = false, endOfRecord = false;
        while (pos < text.size() && !endOfRecord) {
            char c = text[pos];
            if (quoted) {
                if (c == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    quoted = false;
                    ++pos;
                    continue;
                }
                // Only LF advances the count inside quotes, so a quoted CR LF counts as one line.
                if (c == '\n') ++line;
                field += c;
                ++pos;
                continue;
            }
            // A quote opens quoting only as a field's first byte. After the closing quote, later
            // bytes are appended unquoted, and a further quote is an error.
            if (c == '"' && !fieldStarted) {
                quoted = true;
                fieldStarted = true;
                ++pos;
                continue;
            }
            if (c == ',') {
                record.fields.push_back(field);
                field.clear();
                fieldStarted = false;
                ++pos;
                continue;
            }
            // For CR LF this steps over the CR. c still holds the CR, so the branch below ends the
            // record and steps past the LF, counting one line.
            if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
            if (c == '\n' || c == '\r') {
                ++pos;
                ++line;
                endOfRecord = true;
                continue;
            }
            if (c == '"') {
                *error = "line " + std::to_string(line) + ": a double quote inside an unquoted field";
                return HOST_ERROR;
            }
            field += c;
            fieldStarted = true;
            ++pos;
        }
        if (quoted) {
            *error = "line " + std::to_string(record.line) + ": a quoted field is not closed";
            return HOST_ERROR;
        }
        // The last field is pushed even when empty, so the line a,b, has three fields.
        record.fields.push_back(field);
        // A line of only blanks and tabs is dropped, but a line such as a lone comma (two empty
        // fields) is kept. A line end at the very end of the text adds no record, because the
        // outer loop stops there.
        bool blank = record.fields.size() == 1 && record.fields[0].find_first_not_of(" \t") == std::string::npos;
        if (!blank) records->push_back(std::move(record));
    }
    return HOST_SUCCESS;
}

}  // namespace

// Each value points into *p, so the profile must outlive the vector, and writing through value
// changes the profile. Login and full name come first and the standard last; csvColumns and the
// CSV formatter index entries 0 and 1 directly.
std::vector<USERS_TEXT_FIELD> usersWrite_textFields(USERS_PROFILE* p) {
    return {
        {"Login Name", p->loginName, sizeof p->loginName},
        {"Full Name", p->fullName, sizeof p->fullName},
        {"Discipline", p->discipline, sizeof p->discipline},
        {"Report Discipline", p->reportDiscipline, sizeof p->reportDiscipline},
        {"Marker Cell", p->markerCell, sizeof p->markerCell},
        {"Watermark Cell", p->watermarkCell, sizeof p->watermarkCell},
        {"Signature Marker Cell", p->signatureMarkerCell, sizeof p->signatureMarkerCell},
        {"Signature Cell", p->signatureCell, sizeof p->signatureCell},
        {"Locked Feature Tables", p->lockedFeatureTables, sizeof p->lockedFeatureTables},
        {"Certification Cell Library", p->certifyCellLibrary, sizeof p->certifyCellLibrary},
        {"Signature Cell Library", p->signatureCellLibrary, sizeof p->signatureCellLibrary},
        {kStandardField, p->standard, sizeof p->standard},
    };
}

// Bytes 0x80 and above pass, because the test is on the unsigned value. A null fieldName counts as
// not the standard, so semicolons are then refused.
char usersWrite_invalidFieldCharacter(const char* fieldName, const std::string& value) {
    bool semicolonAllowed = fieldName && std::strcmp(fieldName, kStandardField) == 0;
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return c;
        if (c == ';' && !semicolonAllowed) return c;
    }
    return '\0';
}

int usersWrite_formatUserFileLine(const USERS_PROFILE& profile, std::string* line, std::string* error) {
    // Works on a copy, so the forced terminators below never change the caller's profile.
    USERS_PROFILE p = profile;
    for (const USERS_TEXT_FIELD& f : usersWrite_textFields(&p)) {
        // A record filled through its fixed arrays may lack the terminating zero.
        f.value[f.capacity - 1] = '\0';
        char bad = usersWrite_invalidFieldCharacter(f.name, f.value);
        if (bad) {
            if (error)
                *error = std::string("the ") + f.name + " of user '" + p.loginName +
                         "' contains a character the user file cannot hold: '" +
                         describeCharacter(bad) + "'";
            return HOST_ERROR;
        }
    }
    // This check comes after the character scan, so a profile that has both faults reports the bad
    // character.
    if (!p.loginName[0]) {
        if (error) *error = "a profile without a login name cannot be written";
        return HOST_ERROR;
    }
    if (p.passwordLength < 0 || p.passwordLength > INT32_MAX) {
        if (error) *error = std::string("the password length of user '") + p.loginName + "' is out of range";
        return HOST_ERROR;
    }
    // Line order: login name and its hash, full name and its hash, the password hash as signed,
    // password length, rights, six text fields, then a hash of all that text. Next comes the block
    // of three signature fields with its own hash, then discipline, a literal 0 and the
    // discipline's hash, then the standard. The standard is last so its semicolons shift no field:
    // 22 positions, more when it holds semicolons.
    std::string out;
    out.reserve(512);
    out += p.loginName;
    out += ';' + std::to_string(usersFile_hashText(p.loginName));
    out += ';' + std::string(p.fullName);
    out += ';' + std::to_string(usersFile_hashText(p.fullName));
    out += ';' + signedText(p.passwordHash);
    out += ';' + std::to_string(p.passwordLength);
    out += ';' + std::to_string(p.rights);
    for (const char* text : {p.discipline, p.reportDiscipline, p.markerCell, p.watermarkCell,
                             p.lockedFeatureTables, p.certifyCellLibrary})
        out += ';' + std::string(text);
    // The hash covers the text from the login name through the certification cell library, without
    // the semicolon that follows. A change to any of those fields therefore changes it.
    out += ';' + signedText(usersFile_hashText(out)) + ';';
    std::string block2 = std::string(p.signatureMarkerCell) + ';' + p.signatureCell + ';' + p.signatureCellLibrary;
    out += block2 + ';' + signedText(usersFile_hashText(block2));
    out += ';' + std::string(p.discipline) + ";0;" + signedText(usersFile_hashText(p.discipline));
    out += ';' + std::string(p.standard);
    *line = std::move(out);
    return HOST_SUCCESS;
}

// Stops at the first profile that cannot be written, with that profile's message, and leaves
// *bytes untouched. An empty list gives an empty text.
int usersWrite_formatUserFile(const std::vector<USERS_PROFILE>& profiles, std::string* bytes, std::string* error) {
    std::string out;
    for (const USERS_PROFILE& p : profiles) {
        std::string line;
        if (usersWrite_formatUserFileLine(p, &line, error) != HOST_SUCCESS) return HOST_ERROR;
        out += line;
        out += "\r\n";
    }
    *bytes = std::move(out);
    return HOST_SUCCESS;
}

// Everything is formatted before the disk is touched, so a profile that cannot be written leaves
// both folder and file as they were. A path without a folder part uses the current directory,
// which is then the folder passed to hostFile_sweepStale.
int usersWrite_writeUserFile(const std::string& path, const std::vector<USERS_PROFILE>& profiles, std::string* error) {
    std::string bytes;
    if (usersWrite_formatUserFile(profiles, &bytes, error) != HOST_SUCCESS) return HOST_ERROR;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            if (error) *error = "cannot create the folder '" + folder.string() + "': " + ec.message();
            return HOST_ERROR;
        }
    }
    hostFile_sweepStale(folder.empty() ? "." : folder.string());
    return hostFile_replace(path, bytes, error);
}

// The content is parsed twice. The first pass passes &rejected and false, and serves only to
// refuse a file of which no line reads. The second pass passes skipped and true, and its status is
// what the function returns.
int usersWrite_readUserFileProfiles(const std::string& path, std::vector<USERS_PROFILE>* profiles, int* skipped,
                               std::string* error) {
    std::string content;
    if (hostFile_read(path, &content, error) != HOST_SUCCESS) return HOST_ERROR;
    int rejected = 0;
    usersFile_parseUserFileText(path, content, profiles, &rejected, false);
    // A file of which no line reads is not a user file: one message, not one a line.
    if (profiles->empty() && rejected > 0) {
        if (error) *error = "no line of the file is a user profile: it is not a Kestraline user file, or it is damaged";
        if (skipped) *skipped = rejected;
        return HOST_ERROR;
    }
    return usersFile_parseUserFileText(path, content, profiles, skipped, true);
}

// ---- CSV ----

std::string usersWrite_formatProfilesCsv(const std::vector<USERS_PROFILE>& profiles) {
    // Writes the header from csvColumns, then each profile in the same order. Rights are written
    // as 0x plus eight upper-case hex digits (8 gives 0x00000008). Type is Group when the group
    // right is set, else User. Hash and length are plain decimal. Every cell goes through
    // pqStringToken_formatCSV. Each profile is copied because usersWrite_textFields needs a
    // non-const pointer.
    std::string out;
    std::vector<std::string> columns = csvColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) out += ',';
        out += pqStringToken_formatCSV(columns[i]);
    }
    out += "\r\n";
    for (const USERS_PROFILE& original : profiles) {
        USERS_PROFILE p = original;
        std::vector<USERS_TEXT_FIELD> fields = usersWrite_textFields(&p);
        char rights[16];
        std::snprintf(rights, sizeof rights, "0x%08" PRIX32, p.rights);
        std::vector<std::string> cells = {
            fields[0].value, fields[1].value, (p.rights & USERS_RIGHT_GROUP) ? "Group" : "User", rights,
            std::to_string(p.passwordHash), std::to_string(p.passwordLength)};
        for (size_t i = 2; i < fields.size(); ++i) cells.push_back(fields[i].value);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ',';
            out += pqStringToken_formatCSV(cells[i]);
        }
        out += "\r\n";
    }
    return out;
}

// All or nothing: rows collect in a local vector that replaces *profiles only after every record
// passes. A null error is redirected to a local string so that every failure path can write to it.
int usersWrite_parseProfilesCsv(const std::string& text, std::vector<USERS_PROFILE>* profiles, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    std::vector<CsvRecord> records;
    if (splitCsv(text, &records, error) != HOST_SUCCESS) return HOST_ERROR;
    if (records.empty()) {
        *error = "the file holds no header line";
        return HOST_ERROR;
    }
    std::vector<std::string> known = csvColumns();
    const CsvRecord& header = records[0];
    // columnOf maps each header position to an index in known. Names are trimmed of blanks and
    // tabs and matched without case, so " login name " selects column 0. An unknown or repeated
    // name is an error.
    std::vector<int> columnOf(header.fields.size(), -1);
    for (size_t i = 0; i < header.fields.size(); ++i) {
        std::string name = header.fields[i];
        size_t a = name.find_first_not_of(" \t"), b = name.find_last_not_of(" \t");
        name = a == std::string::npos ? "" : name.substr(a, b - a + 1);
        for (size_t k = 0; k < known.size(); ++k)
            if (hostText_equalNoCase(known[k], name)) columnOf[i] = static_cast<int>(k);
        if (columnOf[i] < 0) {
            *error = "line " + std::to_string(header.line) + ": unknown column '" + name + "'";
            return HOST_ERROR;
        }
        for (size_t j = 0; j < i; ++j)
            if (columnOf[j] == columnOf[i]) {
                *error = "line " + std::to_string(header.line) + ": the column '" + name + "' appears twice";
                return HOST_ERROR;
            }
    }
    bool hasLogin = false;
    // Login Name is known[0].
    for (int c : columnOf) hasLogin |= c == 0;
    if (!hasLogin) {
        *error = "line " + std::to_string(header.line) + ": there is no 'Login Name' column";
        return HOST_ERROR;
    }

    std::vector<USERS_PROFILE> out;
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        std::string where = "line " + std::to_string(rec.line) + ": ";
        // A row may be shorter than the header; its missing trailing columns keep the zeroed
        // values of p.
        if (rec.fields.size() > header.fields.size()) {
            *error = where + "more fields than the header names";
            return HOST_ERROR;
        }
        USERS_PROFILE p {};
        std::vector<USERS_TEXT_FIELD> fields = usersWrite_textFields(&p);
        bool group = false;
        for (size_t i = 0; i < rec.fields.size(); ++i) {
            const std::string& value = rec.fields[i];
            const std::string& column = known[static_cast<size_t>(columnOf[i])];
            uint64_t number = 0;
            // An empty Type counts as User.
            if (column == kColumnType) {
                if (hostText_equalNoCase(value, "Group"))
                    group = true;
                else if (!value.empty() && !hostText_equalNoCase(value, "User")) {
                    *error = where + "the Type is '" + value + "', not 'User' or 'Group'";
                    return HOST_ERROR;
                }
            } else if (column == kColumnRights) {
                // An empty numeric cell leaves number at 0, so the field becomes 0.
                if (!value.empty() && !parseNumber(value, 16, UINT32_MAX, &number)) {
                    *error = where + "the Rights '" + value + "' are not a hexadecimal number such as 0x00000008";
                    return HOST_ERROR;
                }
                p.rights = static_cast<uint32_t>(number);
            } else if (column == kColumnPasswordHash) {
                if (!value.empty() && !parseNumber(value, 10, UINT32_MAX, &number)) {
                    *error = where + "the Password Hash is not a number";
                    return HOST_ERROR;
                }
                // Both copies of the hash get the same value.
                p.passwordHash = p.passwordHashCopy = static_cast<uint32_t>(number);
            } else if (column == kColumnPasswordLength) {
                // The range 0 to INT32_MAX is the one usersWrite_formatUserFileLine accepts, so an
                // imported length can always be written.
                if (!value.empty() && !parseNumber(value, 10, INT32_MAX, &number)) {
                    *error = where + "the Password Length is not a number";
                    return HOST_ERROR;
                }
                p.passwordLength = static_cast<int64_t>(number);
            } else {
                for (USERS_TEXT_FIELD& f : fields) {
                    if (column != f.name) continue;
                    // The terminator needs a byte: a field of capacity 32 takes at most 31 bytes.
                    if (value.size() >= f.capacity) {
                        *error = where + "the " + column + " is longer than " + std::to_string(f.capacity - 1) + " bytes";
                        return HOST_ERROR;
                    }
                    char bad = usersWrite_invalidFieldCharacter(f.name, value);
                    if (bad) {
                        *error = where + "the " + column + " contains a character the user file cannot hold: '" +
                                 describeCharacter(bad) + "'";
                        return HOST_ERROR;
                    }
                    std::memcpy(f.value, value.data(), value.size());
                    f.value[value.size()] = '\0';
                }
            }
        }
        if (!p.loginName[0]) {
            *error = where + "the Login Name is empty";
            return HOST_ERROR;
        }
        // The Type column alone decides the group right. Rights naming the group bit with Type
        // User, or with no Type column, end up without it.
        if (group) p.rights |= USERS_RIGHT_GROUP;
        else p.rights &= ~USERS_RIGHT_GROUP;
        out.push_back(p);
    }
    *profiles = std::move(out);
    return HOST_SUCCESS;
}
