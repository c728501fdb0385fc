#include "pqlib/pqStringDynamic.h"

#include <cstdio>

#include "pqlib/pqStatus.h"

namespace {

int format(std::string& out, const char* fmt, va_list args) {
    if (!fmt) return PQLIB_ERROR;
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return PQLIB_ERROR;
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
        return PQLIB_SUCCESS;
    }
    out.resize(static_cast<size_t>(n) + 1);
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
    std::string().swap(text);
}
