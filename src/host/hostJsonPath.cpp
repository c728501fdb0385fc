/*
 * Builds JSON paths for messages, turns reader failures into HostJsonError, and names the path of
 * a field repeated within one object.
 */
#include "host/hostJsonPath.h"

void HostJsonReader::fail(const std::string& path, const std::string& message) const {
    throw HostJsonError{source + ": " + (path.empty() ? "the document" : path) + ": " + message};
}

std::string hostJson_at(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

std::string hostJson_at(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

std::string HostJsonParsePosition::path() const {
    std::string out;
    for (const Frame& f : frames) {
        if (f.object) {
            out = hostJson_at(out, f.key);
        } else if (f.index > 0) {
            out = hostJson_at(out, f.index - 1);
        }
    }
    return out;
}

bool HostJsonParsePosition::takeKey(const std::string& key, std::string* why) {
    Frame& f = frames.back();
    f.key = key;
    if (f.keys.insert(key).second) return true;
    const std::string at = path();
    *why = (at.empty() ? std::string("the document") : at) + ": given twice";
    return false;
}
