/*
 * Repairs invalid UTF-8 so that JSON can be written, either one string at a time or through a
 * whole value, recording the JSON path of each repair.
 */
#include "host/hostDgnJson.h"

#include "host/hostJsonPath.h"

using nlohmann::json;

std::string hostDgnJson_validUtf8(const std::string& text, bool* replaced) {
    // The JSON writer is the one judge of valid UTF-8 here: it refuses what it cannot write, and
    // with the replace handler writes each broken sequence as U+FFFD.
    if (replaced) *replaced = false;
    try {
        (void)json(text).dump();
        return text;
    } catch (const json::type_error&) {
    }
    if (replaced) *replaced = true;
    return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

// Walks the value depth first, since only strings and object keys hold text. An object whose keys
// are all valid is repaired in place through its values. A bad key forces the object to be rebuilt
// with repaired keys, because a key cannot be renamed where it stands.
void hostDgnJson_replaceInvalidUtf8(json& j, std::vector<std::string>& places, const std::string& path) {
    bool replaced = false;
    if (j.is_string()) {
        std::string fixed = hostDgnJson_validUtf8(j.get_ref<const std::string&>(), &replaced);
        if (replaced) {
            j = fixed;
            places.push_back(path.empty() ? "(top)" : path);
        }
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) hostDgnJson_replaceInvalidUtf8(j[i], places, hostJson_at(path, i));
    } else if (j.is_object()) {
        bool badKey = false;
        // The scan stops at the first bad key.
        for (auto it = j.begin(); it != j.end() && !badKey; ++it) hostDgnJson_validUtf8(it.key(), &badKey);
        if (!badKey) {
            for (auto it = j.begin(); it != j.end(); ++it) hostDgnJson_replaceInvalidUtf8(it.value(), places, hostJson_at(path, it.key()));
            return;
        }
        json fixedObject = json::object();
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string key = hostDgnJson_validUtf8(it.key(), &replaced);
            // A repaired key is reported once as the name, and its value is then walked under the
            // repaired key's path.
            if (replaced) places.push_back(hostJson_at(path, key) + " (the name)");
            json value = it.value();
            hostDgnJson_replaceInvalidUtf8(value, places, hostJson_at(path, key));
            fixedObject[key] = std::move(value);
        }
        j = std::move(fixedObject);
    }
}

