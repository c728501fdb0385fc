// Reading JSON descriptions (design files, feature tables) with errors that say where they are:
// the JSON path of a value ("models[0].elements[3].level"), a reader that stops at the first
// wrong value with "SOURCE: PATH: reason", and the check that an object holds only the fields
// it may hold, and a parse that refuses a field given twice in one object (JSON readers would
// keep the last in silence).  Nothing is kept between calls.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What a reader throws at the first wrong value: the whole message.
struct HostJsonError {
    std::string text;
};

// The reader's source name for messages; readers with state of their own derive from it.
struct HostJsonReader {
    std::string source;
    // Throws HostJsonError "SOURCE: PATH: message" ("the document" for the empty path).
    [[noreturn]] void fail(const std::string& path, const std::string& message) const;
};

// "path.key" ("key" at the top), and "path[index]".
std::string hostJson_at(const std::string& path, const std::string& key);
std::string hostJson_at(const std::string& path, size_t index);
// Fails unless j is an object whose every field is one of keys ("unknown field" naming it).
// For both kinds of JSON document (keys sorted or kept in order).
template <class Json>
void hostJson_allowKeys(const HostJsonReader& reader, const Json& j, const std::string& path,
                        std::initializer_list<const char*> keys) {
    if (!j.is_object()) reader.fail(path, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (!known) reader.fail(hostJson_at(path, it.key()), "unknown field");
    }
}

// Where a parse is inside the document, for naming a field given twice.
struct HostJsonParsePosition {
    struct Frame {
        bool object = false;
        std::set<std::string> keys;  // the fields of an object seen so far
        std::string key;             // the field being read
        size_t index = 0;            // elements of an array begun so far
    };
    std::vector<Frame> frames;
    std::string path() const;  // the path of the value being read
    // Takes the next field of the object being read; false, with *why ("PATH: given twice"), when
    // the object has it already.
    bool takeKey(const std::string& key, std::string* why);
};

enum class HostJsonParse { Ok, Duplicate, TooDeep };

// The document builder of the parser, watching where it is: a field given twice in one object,
// or nesting deeper than allowed, stops the parse.  The library's own builder does the building;
// its parse callback is not used because it scans the enclosing array at the end of every
// object, which is quadratic in the array's length.
template <class Json>
struct HostJsonSax : nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    HostJsonSax(Json& out, size_t maxDepth) : Base(out, true), maxDepth(maxDepth) {}
    HostJsonParsePosition pos;
    size_t maxDepth;
    HostJsonParse result = HostJsonParse::Ok;
    std::string why;

    bool tooDeep() {
        if (!maxDepth || pos.frames.size() <= maxDepth) return false;
        result = HostJsonParse::TooDeep;
        why = "nested more than " + std::to_string(maxDepth) + " levels deep";
        return true;
    }
    // A value begins here: its depth checked, and counted in its array.
    bool begin() {
        if (tooDeep()) return false;
        if (!pos.frames.empty() && !pos.frames.back().object) ++pos.frames.back().index;
        return true;
    }
    bool open(bool object) {
        if (!begin()) return false;
        HostJsonParsePosition::Frame f;
        f.object = object;
        pos.frames.push_back(std::move(f));
        return true;
    }
    bool null() { return begin() && Base::null(); }
    bool boolean(bool v) { return begin() && Base::boolean(v); }
    bool number_integer(typename Json::number_integer_t v) { return begin() && Base::number_integer(v); }
    bool number_unsigned(typename Json::number_unsigned_t v) { return begin() && Base::number_unsigned(v); }
    bool number_float(typename Json::number_float_t v, const typename Json::string_t& s) {
        return begin() && Base::number_float(v, s);
    }
    bool string(typename Json::string_t& v) { return begin() && Base::string(v); }
    bool binary(typename Json::binary_t& v) { return begin() && Base::binary(v); }
    bool start_object(std::size_t n) { return open(true) && Base::start_object(n); }
    bool start_array(std::size_t n) { return open(false) && Base::start_array(n); }
    bool key(typename Json::string_t& k) {
        if (tooDeep()) return false;
        if (!pos.takeKey(k, &why)) {
            result = HostJsonParse::Duplicate;
            return false;
        }
        return Base::key(k);
    }
    bool end_object() {
        pos.frames.pop_back();
        return Base::end_object();
    }
    bool end_array() {
        pos.frames.pop_back();
        return Base::end_array();
    }
};

// Parses text into *out as Json::parse does, but a field given twice in one object fails with
// Duplicate and *why "PATH: given twice" (the second one's path), and nesting deeper than
// maxDepth (0: no limit) with TooDeep and *why "nested more than N levels deep".  Syntax errors
// throw as Json::parse does.
template <class Json>
HostJsonParse hostJson_parse(const std::string& text, Json* out, size_t maxDepth, std::string* why) {
    Json doc;
    HostJsonSax<Json> sax(doc, maxDepth);
    bool ok = Json::sax_parse(text, &sax);
    if (sax.result != HostJsonParse::Ok) {
        if (why) *why = sax.why;
        return sax.result;
    }
    if (ok) *out = std::move(doc);
    return HostJsonParse::Ok;
}
