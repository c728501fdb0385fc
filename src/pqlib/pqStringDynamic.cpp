/*
 * Formats printf-style text into caller-owned std::strings, with numbers always written in the "C"
 * locale. The format helper sets the C locale for the calling thread, formats into a 256-byte
 * stack buffer, and only when the output is longer sizes the string and formats a second time.
 * Every public entry point goes through format, either directly or through pqStringDynamic_vaddV,
 * and each only appends once formatting has succeeded.
 */
#include "pqlib/pqStringDynamic.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

#include "pqlib/pqStatus.h"

namespace {

// The "C" locale, made once and kept for the life of the process.
locale_t cLocale() {
    // The object is made once on first use and never freed; a null result leaves the process
    // locale in effect.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Makes this thread format in the "C" locale until the end of the scope.  Without a "C" locale
// object (out of memory) the process locale stays, which is no worse than the plain C library.
struct CLocaleScope {
    locale_t previous = static_cast<locale_t>(nullptr);
    CLocaleScope() {
        // uselocale affects only the calling thread, and the value it returns is restored by the
        // destructor.
        if (locale_t c = cLocale()) previous = uselocale(c);
    }
    ~CLocaleScope() {
        if (previous) uselocale(previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
};

int format(std::string& out, const char* fmt, va_list args) {
    if (!fmt) return PQLIB_ERROR;
    const CLocaleScope cNumbers;
    va_list copy;
    // The first vsnprintf uses up a va_list, so it works on a copy and keeps args intact for the
    // second pass.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return PQLIB_ERROR;
    // vsnprintf returns the full length without the terminator; for example 300 means the buffer
    // was too small and the text needs 301 bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
        return PQLIB_SUCCESS;
    }
    out.resize(static_cast<size_t>(n) + 1);
    // The extra byte holds the terminator that vsnprintf writes, and the resize below then removes
    // it.
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return PQLIB_SUCCESS;
}

}  // namespace

int pqStringDynamic_add(std::string& text, std::string_view more) {
    text.append(more);
    return PQLIB_SUCCESS;
}

int pqStringDynamic_vaddV(std::string& text, const char* fmt, va_list args) {
    std::string piece;
    const int status = format(piece, fmt, args);
    if (status == PQLIB_SUCCESS) text.append(piece);
    return status;
}

std::string pqStringDynamic_vformat(const char* fmt, va_list args) {
    std::string out;
    // The status is ignored, so a rejected format gives an empty string.
    pqStringDynamic_vaddV(out, fmt, args);
    return out;
}

std::string pqStringDynamic_format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = pqStringDynamic_vformat(fmt, args);
    va_end(args);
    return out;
}

int pqStringDynamic_addV(std::string& text, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int status = pqStringDynamic_vaddV(text, fmt, args);
    va_end(args);
    return status;
}

int pqStringDynamic_listAppendV(std::string& text, std::string_view separator, const char* fmt,
                                ...) {
    std::string piece;
    va_list args;
    va_start(args, fmt);
    const int status = format(piece, fmt, args);
    va_end(args);
    if (status != PQLIB_SUCCESS) return status;
    if (!text.empty()) text.append(separator);
    text.append(piece);
    return PQLIB_SUCCESS;
}

void pqStringDynamic_free(std::string& text) {
    // Swapping with an empty string releases the capacity, which clear() would keep.
    std::string().swap(text);
}
