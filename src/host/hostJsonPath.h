// Reading JSON descriptions (design files, feature tables) with errors that say where they are:
// the JSON path of a value ("models[0].elements[3].level"), a reader that stops at the first
// wrong value with "SOURCE: PATH: reason", and the check that an object holds only the fields
// it may hold.  Nothing is kept between calls.
#pragma once

#include <initializer_list>
#include <string>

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
