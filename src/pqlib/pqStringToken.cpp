/*
 * Splits text into tokens and CSV fields and writes fields back out as CSV.
 * pqStringToken_getTTokenExtN is the one tokenizer: the N form calls it without quotes, and the
 * plain form also drops the length limit. pqStringToken_getCSV reads one field at a position and
 * advances it. pqStringToken_splitCSV repeats that until the position has passed the end of the
 * line. pqStringToken_formatCSVExt goes the other way, quoting only when the field needs it.
 */
#include "pqlib/pqStringToken.h"

#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

// A byte is in the set when it occurs anywhere in it, so an empty set matches nothing.
inline bool inSet(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

}  // namespace

size_t pqStringToken_getTTokenExtN(std::string_view text, std::string& token, size_t maxLen,
                                   std::string_view whiteSpace, std::string_view separators,
                                   bool allowQuotes) {
    size_t i = 0;
    while (i < text.size() && inSet(whiteSpace, text[i])) ++i;
    // Only whitespace left: the token is cleared and 0 is returned, which a caller's loop can take
    // as the end.
    if (i == text.size()) {
        token.clear();
        return 0;
    }
    std::string value;
    if (allowQuotes && (text[i] == '"' || text[i] == '\'')) {
        // An unclosed quote runs to the end of the text; a doubled quote yields one, so 'it''s'
        // reads as it's.
        const char quote = text[i++];
        while (i < text.size()) {
            if (text[i] == quote) {
                if (i + 1 < text.size() && text[i + 1] == quote) {
                    value.push_back(quote);
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value.push_back(text[i++]);
        }
    }
    // Marks where the quoted content ends so the trimming below removes only blanks typed after
    // it. With whitespace " " and separator ";", the text "a " ; gives value "a  " and is trimmed
    // back to "a ".
    const size_t quotedLength = value.size();
    while (i < text.size() && !inSet(separators, text[i])) value.push_back(text[i++]);
    size_t end = value.size();
    while (end > quotedLength && inSet(whiteSpace, value[end - 1])) --end;
    value.resize(end);  // blanks inside the quotes are kept
    // Consuming the separator lets the next call start on the following token; the returned count
    // also covers the skipped leading whitespace.
    if (i < text.size()) ++i;  // the separator
    // The cut comes after consumption, so a token longer than maxLen is still consumed whole by
    // the returned count.
    token.assign(value, 0, pqString_utf8CutLength(value, maxLen));
    return i;
}

size_t pqStringToken_getTTokenN(std::string_view text, std::string& token, size_t maxLen,
                                std::string_view whiteSpace, std::string_view separators) {
    return pqStringToken_getTTokenExtN(text, token, maxLen, whiteSpace, separators, false);
}

size_t pqStringToken_getTToken(std::string_view text, std::string& token,
                               std::string_view whiteSpace, std::string_view separators) {
    return pqStringToken_getTTokenExtN(text, token, std::string::npos, whiteSpace, separators,
                                       false);
}

bool pqStringToken_getCSV(std::string_view line, size_t& pos, std::string& field, char separator,
                          char qualifier) {
    // pos equal to the size still yields one empty field; that is how an empty line or a trailing
    // separator gets its last field. For "a," the calls give "a" (pos 2), "" (pos 3), then false.
    if (pos > line.size()) return false;
    field.clear();
    size_t i = pos;
    if (qualifier != '\0' && i < line.size() && line[i] == qualifier) {
        ++i;
        while (i < line.size()) {
            if (line[i] == qualifier) {
                if (i + 1 < line.size() && line[i + 1] == qualifier) {
                    field.push_back(qualifier);
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            field.push_back(line[i++]);
        }
    }
    while (i < line.size() && line[i] != separator) field.push_back(line[i++]);
    pos = i + 1;  // past the separator, or past the end after the last field
    return true;
}

std::vector<std::string> pqStringToken_splitCSV(std::string_view line, char separator,
                                                char qualifier) {
    std::vector<std::string> fields;
    size_t pos = 0;
    std::string field;
    while (pqStringToken_getCSV(line, pos, field, separator, qualifier)) fields.push_back(field);
    return fields;
}

int pqStringToken_formatCSVExt(std::string& out, std::string_view field, char separator,
                               char qualifier, bool alwaysQuote) {
    const bool lineBreak = field.find_first_of("\r\n") != std::string_view::npos;
    const bool hasSeparator = field.find(separator) != std::string_view::npos;
    // Without a qualifier nothing can be escaped, so a separator or line break inside the field
    // cannot be written.
    if (qualifier == '\0') {
        if (lineBreak || hasSeparator) return PQLIB_ERROR;
        out.assign(field);
        return PQLIB_SUCCESS;
    }
    const bool edgeBlank = !field.empty() && (field.front() == ' ' || field.front() == '\t' ||
                                              field.back() == ' ' || field.back() == '\t');
    const bool needs = alwaysQuote || lineBreak || hasSeparator || edgeBlank ||
                       field.find(qualifier) != std::string_view::npos;
    if (!needs) {
        out.assign(field);
        return PQLIB_SUCCESS;
    }
    // Each qualifier is doubled, so the field a"b with qualifier " becomes "a""b".
    std::string quoted(1, qualifier);
    for (char c : field) {
        quoted.push_back(c);
        if (c == qualifier) quoted.push_back(c);
    }
    quoted.push_back(qualifier);
    out.swap(quoted);
    return PQLIB_SUCCESS;
}

std::string pqStringToken_formatCSV(std::string_view field) {
    std::string out;
    pqStringToken_formatCSVExt(out, field, ',', '"', false);
    return out;
}
