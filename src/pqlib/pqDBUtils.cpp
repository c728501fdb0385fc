/*
 * Reads typed values from row descriptors by column name, builds the column-name and value lists
 * of statements, doubles quotes in text for SQL literals, converts table names and formats
 * numbers. Column lookup goes through pqDBUtils_findSqlColumnName, and each copy function parses
 * the text with parseWhole or parseNumber, failing on a missing, NULL, empty or unreadable value;
 * the get functions wrap them with a default. Value lists quote text through
 * pqDBUtils_convertString, and name lists quote through pqDB_quoteColumnName, which depends on the
 * active connection's quote character.
 */
#include "pqlib/pqDBUtils.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "host/hostNumber.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Blanks are trimmed, then strtoll must consume everything without overflow, so "12" passes and
// "12.0", "12abc" or "99999999999999999999" fail.
bool parseWhole(std::string_view text, long long* out) {
    const std::string s = hostText_trimBlanks(std::string(text));
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end == s.c_str() || *end != '\0') return false;
    *out = v;
    return true;
}

// Only when hostNumber_readPrefix consumes the whole trimmed text and the result is finite;
// trailing text fails.
bool parseNumber(std::string_view text, double* out) {
    const std::string s = hostText_trimBlanks(std::string(text));
    double v = 0;
    if (s.empty() || hostNumber_readPrefix(s, &v) != s.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// nullptr when the name is not found or the values vector is shorter than names.
const std::optional<std::string>* columnValue(const MS_sqlda& row, std::string_view name) {
    const int i = pqDBUtils_findSqlColumnName(row, name);
    if (i < 0 || static_cast<size_t>(i) >= row.values.size()) return nullptr;
    return &row.values[static_cast<size_t>(i)];
}

}  // namespace

// ---- Reading rows ---------------------------------------------------------------------------

int pqDBUtils_findSqlColumnName(const MS_sqlda& row, std::string_view name) {
    // An empty name never matches; otherwise the first matching column's index, -1 when none.
    if (name.empty()) return -1;
    for (size_t i = 0; i < row.names.size(); ++i)
        // Case as names are compared (the database may have folded it), lengths equal.
        if (row.names[i].size() == name.size() && pqStringMatch_cmpNoCase(row.names[i], name) == 0)
            return static_cast<int>(i);
    return -1;
}

int pqDBUtils_copySqlColumnString(std::string* out, const MS_sqlda& row, std::string_view name) {
    if (!out) return PQLIB_ERROR;
    const auto* value = columnValue(row, name);
    // NULL and empty text both count as absent, and on any failure *out keeps its old value.
    if (!value || !value->has_value() || (*value)->empty()) return PQLIB_ERROR;
    *out = **value;
    return PQLIB_SUCCESS;
}

int pqDBUtils_copySqlColumnInt(int* out, const MS_sqlda& row, std::string_view name) {
    if (!out) return PQLIB_ERROR;
    const auto* value = columnValue(row, name);
    if (!value || !value->has_value() || (*value)->empty()) return PQLIB_ERROR;
    long long whole = 0;
    if (!parseWhole(**value, &whole)) {
        // Some drivers give integral values of numeric columns as "12.0".
        double d = 0;
        if (!parseNumber(**value, &d) || d != std::floor(d)) return PQLIB_ERROR;
        // The range test comes before the cast, since converting an out-of-range double is
        // undefined; "12.0" gives 12, while "12.5" fails at the floor test.
        if (d < -2147483648.0 || d > 2147483647.0) return PQLIB_ERROR;
        whole = static_cast<long long>(d);
    }
    // Catches integers strtoll read but int cannot hold, such as "3000000000".
    if (whole < INT32_MIN || whole > INT32_MAX) return PQLIB_ERROR;
    *out = static_cast<int>(whole);
    return PQLIB_SUCCESS;
}

int pqDBUtils_copySqlColumnDouble(double* out, const MS_sqlda& row, std::string_view name) {
    if (!out) return PQLIB_ERROR;
    const auto* value = columnValue(row, name);
    if (!value || !value->has_value() || (*value)->empty()) return PQLIB_ERROR;
    double d = 0;
    if (!parseNumber(**value, &d)) return PQLIB_ERROR;
    *out = d;
    return PQLIB_SUCCESS;
}

// These wrappers give "" or 0 for a missing, NULL, empty or unreadable value, so callers cannot
// tell those apart from a real empty text or zero.
std::string pqDBUtils_getSqlColumnString(const MS_sqlda& row, std::string_view name) {
    std::string out;
    pqDBUtils_copySqlColumnString(&out, row, name);
    return out;
}

int pqDBUtils_getSqlColumnInt(const MS_sqlda& row, std::string_view name) {
    int out = 0;
    pqDBUtils_copySqlColumnInt(&out, row, name);
    return out;
}

double pqDBUtils_getSqlColumnDouble(const MS_sqlda& row, std::string_view name) {
    double out = 0.0;
    pqDBUtils_copySqlColumnDouble(&out, row, name);
    return out;
}

void pqDBUtils_appendSqlColumn(MS_sqlda* row, const std::string& name, int16_t type,
                               int16_t length, int16_t scale, bool nullable,
                               std::optional<std::string> value) {
    if (!row) return;
    // Pushing onto every vector keeps them parallel, and numColumns is recounted from names.
    row->names.push_back(name);
    row->values.push_back(std::move(value));
    row->types.push_back(type);
    row->scales.push_back(scale);
    row->lengths.push_back(length);
    row->nullable.push_back(nullable ? 1 : 0);
    row->numColumns = static_cast<int16_t>(row->names.size());
}

// ---- Lists for statements -------------------------------------------------------------------

bool pqDBUtils_isCharacterType(int16_t type) {
    // Wide character codes count too, so wide text columns are quoted in value lists.
    switch (type) {
        case PQDB_SQL_CHAR:
        case PQDB_SQL_VARCHAR:
        case -1:   // long varchar
        case -8:   // wide char
        case -9:   // wide varchar
        case -10:  // wide long varchar
            return true;
        default:
            return false;
    }
}

namespace {
// Values of these types are also written as quoted text in value lists.
bool isDateTimeType(int16_t type) {
    return type == PQDB_SQL_DATE || type == PQDB_SQL_TIME || type == PQDB_SQL_TIMESTAMP ||
           type == 91 || type == 92 || type == 93;
}
}  // namespace

// Names Report_Number and Road Works give Report_Number, then Road Works in the driver's
// identifier quotes. An empty descriptor or any empty name fails and leaves *out unchanged.
int pqDBUtils_getColumnNamesList(std::string* out, const MS_sqlda& row) {
    if (!out || row.names.empty()) return PQLIB_ERROR;
    std::string list;
    for (size_t i = 0; i < row.names.size(); ++i) {
        if (row.names[i].empty()) return PQLIB_ERROR;
        if (i) list += ", ";
        list += pqDB_quoteColumnName(row.names[i]);
    }
    *out = std::move(list);
    return PQLIB_SUCCESS;
}

// Name VARCHAR "O'Neil" and Count INTEGER " 12 " give 'O''Neil', 12. A column with no type counts
// as VARCHAR and one with no value as NULL.
int pqDBUtils_getColumnValuesList(std::string* out, const MS_sqlda& row, std::string* errorText) {
    if (!out || row.names.empty()) return PQLIB_ERROR;
    std::string list;
    for (size_t i = 0; i < row.names.size(); ++i) {
        const int16_t type = i < row.types.size() ? row.types[i] : PQDB_SQL_VARCHAR;
        const std::optional<std::string> value =
            i < row.values.size() ? row.values[i] : std::optional<std::string>();
        if (i) list += ", ";
        // A NULL text or date value becomes the empty literal ''.
        if (pqDBUtils_isCharacterType(type) || isDateTimeType(type)) {
            std::string converted;
            pqDBUtils_convertString(&converted, value.value_or(""));
            list += "'" + converted + "'";
        } else if (!value || value->empty()) {
            list += "0";
        } else {
            double number = 0;
            if (!parseNumber(*value, &number)) {
                if (errorText)
                    *errorText = "Error:  The value '" + *value + "' of the numeric column '" +
                                 row.names[i] + "' is not a number";
                return PQLIB_ERROR;
            }
            // The checked text goes in as written, only trimmed of spaces and tabs, so its digits
            // are not reformatted.
            std::string trimmed = *value;
            trimmed.erase(0, trimmed.find_first_not_of(" \t"));
            trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
            list += trimmed;
        }
    }
    *out = std::move(list);
    return PQLIB_SUCCESS;
}

// ---- Text for SQL ---------------------------------------------------------------------------

int pqDBUtils_convertStringN(std::string* out, std::string_view text, size_t maxBytes) {
    if (!out) return PQLIB_ERROR;
    std::string result;
    result.reserve(text.size() + 8);
    size_t i = 0;
    // Drops '\n' (not '\r'), doubles each quote and stops at the first piece that would pass
    // maxBytes output bytes, so a doubled quote is never cut in half: "it's" with maxBytes 3 gives
    // "it".
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++i;
            continue;
        }
        if (c == '\'') {
            if (result.size() + 2 > maxBytes) break;
            result += "''";
            ++i;
            continue;
        }
        // Copy one whole character so that a cut never splits it.
        const unsigned char lead = static_cast<unsigned char>(c);
        // A lead byte whose continuation bytes are missing or malformed is copied alone, so
        // invalid UTF-8 goes through byte by byte.
        size_t charLen = 1;
        if (lead >= 0xF0) charLen = 4;
        else if (lead >= 0xE0) charLen = 3;
        else if (lead >= 0xC0) charLen = 2;
        if (i + charLen > text.size()) charLen = 1;
        for (size_t k = 1; k < charLen; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                charLen = 1;
                break;
            }
        if (result.size() + charLen > maxBytes) break;
        result.append(text.substr(i, charLen));
        i += charLen;
    }
    *out = std::move(result);
    return PQLIB_SUCCESS;
}

int pqDBUtils_convertString(std::string* out, std::string_view text) {
    // The largest size_t means no cut.
    return pqDBUtils_convertStringN(out, text, static_cast<size_t>(-1));
}

int pqDBUtils_convertStringNA(char* buffer, std::string_view text, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return PQLIB_ERROR;
    std::string converted;
    // bufferSize - 1 leaves room for the NUL, so a bufferSize of 1 yields an empty string.
    pqDBUtils_convertStringN(&converted, text, bufferSize - 1);
    std::copy(converted.begin(), converted.end(), buffer);
    buffer[converted.size()] = '\0';
    return PQLIB_SUCCESS;
}

int pqDBUtils_unconvertString(std::string* out, std::string_view text) {
    if (!out) return PQLIB_ERROR;
    std::string result;
    result.reserve(text.size());
    // Each pair '' becomes one quote and a lone quote is kept, so O''''Neil gives O''Neil; line
    // breaks dropped by conversion do not come back.
    for (size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') ++i;
    }
    *out = std::move(result);
    return PQLIB_SUCCESS;
}

int pqDBUtils_convertTableName(std::string* out, std::string_view name) {
    if (!out) return PQLIB_ERROR;
    // Road Works (2024) becomes Road_Works_#2024#: quotes are dropped, the listed ASCII
    // punctuation turns to '#' and spaces to '_'.
    static constexpr std::string_view hashed = ".*&%(){}!^-+=/\\";
    std::u32string chars;
    for (char32_t ch : pqString_utf8ToCodePoints(name)) {
        if (ch == U'\'') continue;
        if (ch < 0x80 && hashed.find(static_cast<char>(ch)) != std::string_view::npos) ch = U'#';
        else if (ch == U' ') ch = U'_';
        chars.push_back(ch);
    }
    // Length is counted in code points, not bytes; a name of more than 32 is cut to its first 31.
    if (chars.size() > 32) chars.resize(31);
    *out = pqString_codePointsToUtf8(chars);
    return PQLIB_SUCCESS;
}

int pqDBUtils_convertTableNameA(char* buffer, std::string_view name, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return PQLIB_ERROR;
    std::string converted;
    pqDBUtils_convertTableName(&converted, name);
    // The converted name goes into the buffer through pqString_copyNA with bufferSize as its
    // limit.
    pqString_copyNA(buffer, converted, bufferSize);
    return PQLIB_SUCCESS;
}

// ---- Numbers for SQL --------------------------------------------------------------------------

int pqDBUtils_formatString(std::string* out, const char* format, ...) {
    if (!out || !format) return PQLIB_ERROR;
    std::string text;
    va_list args;
    va_start(args, format);
    const int status = pqStringDynamic_vaddV(text, format, args);
    va_end(args);
    // *out is written only on success.
    if (status == PQLIB_SUCCESS) *out = std::move(text);
    return status;
}

int pqDBUtils_formatStringP(std::string* out, double value, int decimals) {
    // Negative decimals and NaN or infinite values are refused; hostNumber_fixed writes the rest
    // with that many decimals.
    if (!out || decimals < 0 || !std::isfinite(value)) return PQLIB_ERROR;
    *out = hostNumber_fixed(value, decimals);
    return PQLIB_SUCCESS;
}

bool pqDBUtils_isNumber(std::string_view text) {
    double ignored = 0;
    // True only for text that is wholly one finite number once blanks are trimmed.
    return parseNumber(text, &ignored);
}

double pqDBUtils_atof(std::string_view text) {
    double v = 0;
    // Unlike pqDBUtils_isNumber, reads only a leading number from the text as given, without
    // trimming or a finiteness check; the count hostNumber_readPrefix returns is ignored.
    hostNumber_readPrefix(text, &v);
    return v;
}
