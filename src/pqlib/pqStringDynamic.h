// Dynamic strings: text that grows with each append, such as the list of differences built
// while an element is compared with a feature, or a help text put together line by line.  The
// string is the caller's std::string; these operations only append to it or release it.
//
// This is the application's one printf-style formatter: a text is never cut, whatever its
// length, and numbers are written with '.' as the decimal point whatever the process locale
// (the load sets the user's locale), since formatted texts become keyins, file lines and
// database values as well as messages.  The format attribute lets the compiler check every call.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// Appends text.
int pqStringDynamic_add(std::string& text, std::string_view more);
// Appends printf-style formatted text.  PQLIB_ERROR for a format the C library rejects; the
// string is then unchanged.
int pqStringDynamic_addV(std::string& text, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int pqStringDynamic_vaddV(std::string& text, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
// The printf-style formatted text itself ("" for a format the C library rejects).
std::string pqStringDynamic_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string pqStringDynamic_vformat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Appends a formatted entry, preceded by `separator` when the string already holds something.
int pqStringDynamic_listAppendV(std::string& text, std::string_view separator, const char* format,
                                ...) __attribute__((format(printf, 3, 4)));
// Empties the string and gives its memory back.
void pqStringDynamic_free(std::string& text);
