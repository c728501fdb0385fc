// Bounded texts: a record's text field with a byte limit that is a rule, not a buffer.  A
// PQLIB_TEXT<N> keeps at most N-1 bytes of UTF-8 (N being the size the field's stored forms give
// it, terminator included) and costs only what its content needs; an empty one allocates
// nothing.  Whatever is assigned is cut exactly as a terminated char[N] field would keep it:
// at the first NUL, then to N-1 bytes on a character boundary.  The text reads as const char*
// (always terminated), std::string_view or const std::string&, so it passes where fixed fields
// used to pass (assigning one to a std::string is ambiguous: say .str() or .c_str()).
// The records that hold these are copied by assignment and reset with `= {}`, never by memcpy or
// memset.  pqString_setField (pqString.h) sets one like a fixed field.
#pragma once

#include <cstddef>
#include <concepts>
#include <string>
#include <string_view>
#include <utility>

// The stored text and every read of it; shared by all limits so code that handles fields of
// any size (tables of record members) can work through one type.
class PQLIB_TEXTBASE {
public:
    operator const char*() const noexcept { return value_.c_str(); }
    operator std::string_view() const noexcept { return value_; }
    operator const std::string&() const noexcept { return value_; }
    const char* c_str() const noexcept { return value_.c_str(); }
    const std::string& str() const noexcept { return value_; }
    size_t size() const noexcept { return value_.size(); }
    size_t length() const noexcept { return value_.size(); }
    bool empty() const noexcept { return value_.empty(); }
    // The byte at i, 0 at and past the end (as the terminator of a fixed field reads).
    char operator[](size_t i) const noexcept { return i < value_.size() ? value_[i] : '\0'; }

    template <typename T>
        requires std::convertible_to<const T&, std::string_view>
    friend bool operator==(const PQLIB_TEXTBASE& a, const T& b) {
        return std::string_view(a.value_) == std::string_view(b);
    }

    // Joined to other text as a std::string is.
    friend std::string operator+(const std::string& a, const PQLIB_TEXTBASE& b) { return a + b.value_; }
    friend std::string operator+(std::string&& a, const PQLIB_TEXTBASE& b) { return std::move(a += b.value_); }
    friend std::string operator+(const char* a, const PQLIB_TEXTBASE& b) { return a + b.value_; }
    friend std::string operator+(const PQLIB_TEXTBASE& a, const std::string& b) { return a.value_ + b; }
    friend std::string operator+(const PQLIB_TEXTBASE& a, const char* b) { return a.value_ + b; }

protected:
    PQLIB_TEXTBASE() = default;
    // Keeps text cut to at most capacity-1 bytes (nothing for a zero capacity).
    void assignWithin(std::string_view text, size_t capacity);

private:
    std::string value_;
    friend void pqText_assign(PQLIB_TEXTBASE& field, std::string_view text, size_t capacity);
};

// A text of at most N-1 bytes.
template <size_t N>
class PQLIB_TEXT : public PQLIB_TEXTBASE {
    static_assert(N > 0, "a bounded text needs room for its terminator");

public:
    // The size of the field in its stored forms, terminator included.
    static constexpr size_t capacity = N;

    PQLIB_TEXT() = default;
    // Explicit, so `flag ? field : ""` reads the field rather than making a temporary copy.
    explicit PQLIB_TEXT(std::string_view text) { assignWithin(text, N); }
    explicit PQLIB_TEXT(const char* text) { assignWithin(text ? std::string_view(text) : std::string_view(), N); }
    PQLIB_TEXT& operator=(std::string_view text) {
        assignWithin(text, N);
        return *this;
    }
    PQLIB_TEXT& operator=(const char* text) { return *this = (text ? std::string_view(text) : std::string_view()); }
    PQLIB_TEXT& operator=(const std::string& text) { return *this = std::string_view(text); }
    // A text of another limit is cut to this one.
    template <size_t M>
    PQLIB_TEXT& operator=(const PQLIB_TEXT<M>& other) {
        return *this = std::string_view(other);
    }
    void clear() { assignWithin({}, N); }
};

// A bounded text field set as a fixed field is (pqString.h): the text cut to the field's limit
// on a character boundary, so a record keeps the same bytes whichever form its field has.
template <size_t N>
void pqString_setField(PQLIB_TEXT<N>& field, std::string_view text) {
    field = text;
}

// Sets a field of any limit through its shared part: text cut to capacity-1 bytes as above.  For
// code that reaches fields through PQLIB_TEXTBASE (the capacity must be the field's own).
void pqText_assign(PQLIB_TEXTBASE& field, std::string_view text, size_t capacity);
