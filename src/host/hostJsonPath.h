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
};

// Thrown by hostJson_parse's callback; the caller only sees the message.
struct HostJsonDuplicate {
    std::string path;
};

enum class HostJsonParse { Ok, Duplicate, TooDeep };

// Parses text into *out as Json::parse does, but a field given twice in one object fails with
// Duplicate and *why "PATH: given twice" (the second one's path), and nesting deeper than
// maxDepth (0: no limit) with TooDeep and *why "nested more than N levels deep".  Syntax errors
// throw as Json::parse does.
template <class Json>
HostJsonParse hostJson_parse(const std::string& text, Json* out, size_t maxDepth, std::string* why) {
    HostJsonParsePosition pos;
    struct TooDeep {};
    try {
        *out = Json::parse(text, [&](int depth, typename Json::parse_event_t event, Json& parsed) {
            using E = typename Json::parse_event_t;
            if (maxDepth && static_cast<size_t>(depth) > maxDepth) throw TooDeep();
            bool begins = event == E::object_start || event == E::array_start || event == E::value;
            if (begins && !pos.frames.empty() && !pos.frames.back().object) ++pos.frames.back().index;
            if (event == E::key) {
                HostJsonParsePosition::Frame& f = pos.frames.back();
                f.key = parsed.template get<std::string>();
                if (!f.keys.insert(f.key).second) throw HostJsonDuplicate{pos.path()};
            } else if (event == E::object_start || event == E::array_start) {
                HostJsonParsePosition::Frame f;
                f.object = event == E::object_start;
                pos.frames.push_back(std::move(f));
            } else if (event == E::object_end || event == E::array_end) {
                pos.frames.pop_back();
            }
            return true;
        });
    } catch (const HostJsonDuplicate& d) {
        if (why) *why = (d.path.empty() ? std::string("the document") : d.path) + ": given twice";
        return HostJsonParse::Duplicate;
    } catch (const TooDeep&) {
        if (why) *why = "nested more than " + std::to_string(maxDepth) + " levels deep";
        return HostJsonParse::TooDeep;
    }
    return HostJsonParse::Ok;
}
