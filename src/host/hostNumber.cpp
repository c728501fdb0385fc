#include "host/hostNumber.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace {

// Room for any finite double in fixed form (309 digits before the point), a sign, the point and
// the decimals asked for.
constexpr size_t kIntegerDigits = 312;

std::string written(double value, std::chars_format form, int precision) {
    std::string out(kIntegerDigits + static_cast<size_t>(precision), '\0');
    auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), value, form, precision);
    // The room above fits every value; an error would mean a library fault, and an empty text is
    // then safer than stray bytes.
    out.resize(ec == std::errc() ? static_cast<size_t>(end - out.data()) : 0);
    return out;
}

}  // namespace

std::string hostNumber_fixed(double value, int decimals) {
    return written(value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
}

std::string hostNumber_trimmed(double value, int decimals) {
    std::string text = hostNumber_fixed(value, decimals);
    hostNumber_trimZeros(text);
    return text;
}

std::string hostNumber_general(double value, int digits) {
    return written(value, std::chars_format::general, digits < 1 ? 1 : digits);
}

std::string hostNumber_shortest(double value) {
    char buf[64];  // the longest shortest form is 24 characters
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

void hostNumber_trimZeros(std::string& number) {
    const size_t point = number.find('.');
    if (point == std::string::npos) return;
    size_t n = number.size();
    while (n > point + 1 && number[n - 1] == '0') --n;
    if (n == point + 1) --n;
    number.resize(n);
}

size_t hostNumber_readPrefix(std::string_view text, double* value) {
    // The "C" locale, made once and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string terminated(text);
    char* end = nullptr;
    const double v = cLocale ? strtod_l(terminated.c_str(), &end, cLocale) : std::strtod(terminated.c_str(), &end);
    if (value) *value = end == terminated.c_str() ? 0.0 : v;
    return static_cast<size_t>(end - terminated.c_str());
}
