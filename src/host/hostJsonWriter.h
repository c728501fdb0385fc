// Writing one large JSON document piece by piece as it is produced, so that a document of a
// million elements never stands whole in memory.  The text is laid out exactly as the JSON
// library lays out a whole document with an indent of two spaces (members one a line, "[]" and
// "{}" for empty containers), so a document written in pieces is byte for byte the one written
// whole.  Values are given as JSON values of the library and written at the writer's depth.
// The writer owns nothing but its stack of open containers; the stream stays the caller's.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct HostJsonWriter {
    explicit HostJsonWriter(std::ostream& stream) : out(stream) {}
    std::ostream& out;
    struct Open {
        bool array;
        size_t members;
    };
    std::vector<Open> open;  // the containers begun and not yet ended, outermost first
};

// Begins an object or array: as a member named key of the enclosing object, as the next item of
// the enclosing array (key null), or as the document (nothing open, key null).
void hostJsonWriter_beginObject(HostJsonWriter& w, const char* key = nullptr);
void hostJsonWriter_beginArray(HostJsonWriter& w, const char* key = nullptr);
// Ends the innermost open container; ending the document adds the closing line break.
void hostJsonWriter_end(HostJsonWriter& w);
// A value already laid out by the library with an indent of two (nlohmann's dump(2)): written as
// the member key or the next item, indented to the writer's depth.
void hostJsonWriter_dumped(HostJsonWriter& w, const char* key, const std::string& dumped);

// A value of the library (json or ordered_json).  Text that is not valid UTF-8 throws the
// library's type_error with the strict handler (nothing is written then), or is written with
// U+FFFD for each broken sequence with the replace handler.
template <class Json>
void hostJsonWriter_value(HostJsonWriter& w, const char* key, const Json& value,
                          nlohmann::json::error_handler_t handler = nlohmann::json::error_handler_t::strict) {
    hostJsonWriter_dumped(w, key, value.dump(2, ' ', false, handler));
}
