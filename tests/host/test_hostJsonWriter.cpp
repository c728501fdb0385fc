// A document written in pieces reads byte for byte as the JSON library writes it whole with an
// indent of two: members and items one a line, empty containers as "[]" and "{}", nested values
// indented to their depth, line breaks inside strings escaped, the closing line break.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/hostJsonWriter.h"

using nlohmann::json;

namespace {

// Writes a document the way a streaming writer would: objects and arrays of the top two levels
// opened and closed piece by piece, everything deeper given whole.
void writeInPieces(HostJsonWriter& w, const char* key, const json& v, int depth) {
    if (depth < 2 && v.is_object()) {
        hostJsonWriter_beginObject(w, key);
        for (auto it = v.begin(); it != v.end(); ++it) writeInPieces(w, it.key().c_str(), it.value(), depth + 1);
        hostJsonWriter_end(w);
    } else if (depth < 2 && v.is_array()) {
        hostJsonWriter_beginArray(w, key);
        for (const json& item : v) writeInPieces(w, nullptr, item, depth + 1);
        hostJsonWriter_end(w);
    } else {
        hostJsonWriter_value(w, key, v);
    }
}

}  // namespace

TEST(HostJsonWriter, PiecesReadAsTheWholeDocument) {
    const char* const documents[] = {
        R"({})",
        R"([])",
        R"({"a": 1})",
        R"({"elements": [], "file": "x", "none": {}})",
        R"({"models": [{"elements": [{"points": [[0, 1], [2.5, 3]], "text": "two\nlines"}, {"tags": []}], "name": "Plan"}],
            "version": 1})",
        R"([1, "ü €", null, true, [[], {}], {"deep": {"deeper": [1, {"x": []}]}}])",
        R"({"quote \" and \\ in a name": "tab\there"})",
    };
    for (const char* text : documents) {
        json doc = json::parse(text);
        std::ostringstream out;
        HostJsonWriter w(out);
        writeInPieces(w, nullptr, doc, 0);
        EXPECT_EQ(out.str(), doc.dump(2) + "\n") << text;
        EXPECT_TRUE(w.open.empty());
    }
}

TEST(HostJsonWriter, TextThatIsNotUtf8IsRefusedOrReplaced) {
    std::ostringstream out;
    HostJsonWriter w(out);
    hostJsonWriter_beginArray(w);
    EXPECT_THROW(hostJsonWriter_value(w, nullptr, json("bad \xff byte")), json::type_error);
    hostJsonWriter_value(w, nullptr, json("bad \xff byte"), json::error_handler_t::replace);
    hostJsonWriter_end(w);
    // The refused value left nothing behind: the array holds the one replaced value.
    EXPECT_EQ(out.str(), "[\n  \"bad \xEF\xBF\xBD byte\"\n]\n");
}
