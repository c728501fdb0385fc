/*
 * Splits a line into fields and quotes a text as one field. Split walks the line once with an
 * index: each field is either a text in double quotes, read up to its unpaired closing quote, or
 * bare text read up to the separator. Quote wraps a text so that split reads it back as one field.
 */
#include "app/report/batchFields.h"

#include "host/hostText.h"

bool batchFields_split(const std::string& line, char separator, std::vector<std::string>* fields, std::string* error) {
    fields->clear();
    // A blank separator merges runs of blanks. Leading blanks are skipped in both modes.
    const bool blanks = separator == ' ';
    size_t i = 0;
    const size_t n = line.size();
    auto skipBlanks = [&] {
        while (i < n && hostText_isBlank(line[i])) ++i;
    };
    skipBlanks();
    // An empty or all-blank line gives no field with ' ' but one empty field with ','.
    if (blanks && i == n) return true;
    while (true) {
        std::string field;
        if (i < n && line[i] == '"') {
            size_t open = i++;
            bool closed = false;
            while (i < n) {
                if (line[i] == '"') {
                    // A doubled quote inside the quotes is one quote: "a""b" reads as a"b.
                    if (i + 1 < n && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed) {
                *error = "the quote at character " + std::to_string(open + 1) + " is not closed";
                return false;
            }
            // With ',' blanks may sit between the closing quote and the separator. With ' ' the
            // next blank ends the field.
            if (!blanks) skipBlanks();
            if (i < n && (blanks ? !hostText_isBlank(line[i]) : line[i] != separator)) {
                *error = "text follows the closing quote at character " + std::to_string(i + 1);
                return false;
            }
        } else {
            size_t start = i;
            while (i < n && line[i] != separator && !(blanks && hostText_isBlank(line[i]))) ++i;
            // Blanks inside a bare field stay: with ',' the line " a b ,c" gives "a b" and "c".
            field = hostText_trimBlanks(line.substr(start, i - start));
        }
        fields->push_back(field);
        if (blanks) {
            skipBlanks();
            if (i >= n) return true;
            continue;
        }
        // A trailing separator adds one empty field: "a," gives "a" and "".
        if (i >= n) return true;
        ++i;  // the separator
        skipBlanks();
    }
}

std::string batchFields_quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}
