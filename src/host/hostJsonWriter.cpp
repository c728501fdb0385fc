#include "host/hostJsonWriter.h"

namespace {

// Starts the next member or item of the innermost container: the comma after the one before,
// the line break and indent, and the member's name.
void next(HostJsonWriter& w, const char* key) {
    if (w.open.empty()) return;
    HostJsonWriter::Open& o = w.open.back();
    if (o.members++) w.out << ',';
    w.out << '\n' << std::string(w.open.size() * 2, ' ');
    if (key && !o.array) w.out << nlohmann::json(key).dump() << ": ";
}

void begin(HostJsonWriter& w, const char* key, bool array) {
    next(w, key);
    w.out << (array ? '[' : '{');
    w.open.push_back({array, 0});
}

}  // namespace

void hostJsonWriter_beginObject(HostJsonWriter& w, const char* key) { begin(w, key, false); }

void hostJsonWriter_beginArray(HostJsonWriter& w, const char* key) { begin(w, key, true); }

void hostJsonWriter_end(HostJsonWriter& w) {
    if (w.open.empty()) return;
    HostJsonWriter::Open o = w.open.back();
    w.open.pop_back();
    if (o.members) w.out << '\n' << std::string(w.open.size() * 2, ' ');
    w.out << (o.array ? ']' : '}');
    if (w.open.empty()) w.out << '\n';
}

void hostJsonWriter_dumped(HostJsonWriter& w, const char* key, const std::string& dumped) {
    next(w, key);
    // Line breaks inside strings are escaped by the library, so every raw one is layout.
    const std::string indent(w.open.size() * 2, ' ');
    size_t from = 0;
    for (size_t nl; (nl = dumped.find('\n', from)) != std::string::npos; from = nl + 1) {
        w.out.write(dumped.data() + from, static_cast<std::streamsize>(nl + 1 - from));
        w.out << indent;
    }
    w.out.write(dumped.data() + from, static_cast<std::streamsize>(dumped.size() - from));
    if (w.open.empty()) w.out << '\n';
}
