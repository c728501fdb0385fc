// Numbers as text: the one number writer of the host and the application, for keyins, file
// lines, database values and messages alike, and the reader of what it writes.  The decimal point
// is '.' whatever the process locale (the load sets the user's locale), and the digits are those
// printf gives in the "C" locale, so texts that other programs and installations read keep their
// bytes.  A value that is not finite is written as printf writes it ("inf", "-inf", "nan").
// Nothing is kept between calls but the "C" locale object the reader makes once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// "%.*f": a fixed count of decimals, correctly rounded ("2.50", "-0.000").  A negative count
// counts as 0.
std::string hostNumber_fixed(double value, int decimals);
// hostNumber_fixed without the trailing zeros of the decimals, and without the point when
// nothing follows it ("2.5", "3", "-0").
std::string hostNumber_trimmed(double value, int decimals);
// "%.*g": at most `digits` significant digits, exponent form for very large or small values
// ("0.5", "1e+06", "1.5e-07").  A count below 1 counts as 1.
std::string hostNumber_general(double value, int digits = 6);
// The shortest text that reads back as the same double ("0.1", "2.5e-05", "1e+300").
std::string hostNumber_shortest(double value);
// Removes the trailing zeros of a number text's decimals, and its point when nothing follows
// it; a text without a point is left alone.
void hostNumber_trimZeros(std::string& number);

// Reads the number at the start of the text as strtod reads it in the "C" locale (blanks first,
// then a sign, digits with '.', an exponent, "inf" or "nan"), whatever the process locale.  The
// count of bytes read, 0 (and *value 0) when the text does not start with a number.
size_t hostNumber_readPrefix(std::string_view text, double* value);
