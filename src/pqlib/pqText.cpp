#include "pqlib/pqText.h"

#include "pqlib/pqString.h"

void PQLIB_TEXTBASE::assignWithin(std::string_view text, size_t capacity) {
    if (capacity == 0) {
        value_.clear();
        return;
    }
    // A terminated field ends at its first NUL, whatever follows it.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    text = text.substr(0, pqString_utf8CutLength(text, capacity - 1));
    // Assigning a view of the field's own text is safe: assign copies before it frees.
    value_.assign(text.data(), text.size());
}

void pqText_assign(PQLIB_TEXTBASE& field, std::string_view text, size_t capacity) { field.assignWithin(text, capacity); }
