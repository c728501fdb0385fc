/*
 * Shortens texts to a number of characters, with a filler marking the cut. pqStringTruncate_simple
 * does the cutting; the separator forms try to keep whole parts around a separator and fall back
 * to it otherwise. The head and tail helpers turn character counts into byte offsets, so every
 * length here counts characters.
 */
#include "pqlib/pqStringTruncate.h"

#include "pqlib/pqString.h"

namespace {

std::string_view head(std::string_view text, size_t chars) {
    return text.substr(0, pqString_utf8Offset(text, chars));
}

std::string_view tail(std::string_view text, size_t chars) {
    const size_t length = pqString_utf8Length(text);
    // When the text has no more than the requested characters, the whole text is returned.
    return text.substr(pqString_utf8Offset(text, length > chars ? length - chars : 0));
}

std::string join(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

}  // namespace

std::string pqStringTruncate_simple(std::string_view text, size_t maxChars,
                                    std::string_view filler, PQSTRING_TRUNCATE_Align align) {
    const size_t length = pqString_utf8Length(text);
    if (length <= maxChars) return std::string(text);
    const size_t fillerLength = pqString_utf8Length(filler);
    // The filler alone leaves no room, so it is cut itself: maxChars 2 with "..." gives "..".
    if (fillerLength >= maxChars) return std::string(head(filler, maxChars));
    const size_t keep = maxChars - fillerLength;
    switch (align) {
        case PQSTRING_TRUNCATE_Right:
            return join(filler, tail(text, keep));
        case PQSTRING_TRUNCATE_Middle: {
            // An odd count gives the extra character to the front. "abcdefghij" with maxChars 8
            // and "..." keeps 5: "abc...ij".
            const size_t front = (keep + 1) / 2;
            return join(head(text, front), filler, tail(text, keep - front));
        }
        case PQSTRING_TRUNCATE_Left:
        default:
            return join(head(text, keep), filler);
    }
}

std::string pqStringTruncate_atSeparator(std::string_view text, size_t maxChars,
                                         std::string_view separator, std::string_view filler,
                                         PQSTRING_TRUNCATE_Align align) {
    if (pqString_utf8Length(text) <= maxChars) return std::string(text);
    const size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
    // Only a separator that occurs exactly once qualifies; ties go to the part after it. For
    // "aaaa/bbbbbb", maxChars 9, separator "/" and filler "..", the result is "../bbbbbb".
    if (at != std::string_view::npos &&
        text.find(separator, at + separator.size()) == std::string_view::npos) {
        const std::string_view before = text.substr(0, at);
        const std::string_view after = text.substr(at + separator.size());
        const size_t lb = pqString_utf8Length(before), la = pqString_utf8Length(after);
        const size_t extra = pqString_utf8Length(separator) + pqString_utf8Length(filler);
        if (la >= lb && la + extra <= maxChars) return join(filler, separator, after);
        if (lb > la && lb + extra <= maxChars) return join(before, separator, filler);
    }
    return pqStringTruncate_simple(text, maxChars, filler, align);
}

std::string pqStringTruncate_atRightSeparator(std::string_view text, size_t maxChars,
                                              std::string_view separator, std::string_view filler) {
    const size_t length = pqString_utf8Length(text);
    if (length <= maxChars) return std::string(text);
    const size_t at = separator.empty() ? std::string_view::npos : text.rfind(separator);
    if (at != std::string_view::npos) {
        const std::string_view last = text.substr(at);
        const size_t used = pqString_utf8Length(last) + pqString_utf8Length(filler);
        // For "C:/dir/sub/file.txt", maxChars 14 and filler "...", the last part "/file.txt" uses
        // 12 characters with the filler, leaving 2 from the start: "C:.../file.txt".
        if (used <= maxChars) return join(head(text, maxChars - used), filler, last);
    }
    return pqStringTruncate_simple(text, maxChars, filler, PQSTRING_TRUNCATE_Right);
}
