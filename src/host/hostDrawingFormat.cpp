#include "host/hostDrawingFormat.h"

#include <cstring>
#include <fstream>

#include "host/hostError.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"

namespace {

bool startsWith(const uint8_t* b, size_t n, const char* text, size_t len) { return n >= len && std::memcmp(b, text, len) == 0; }

// A DXF file is pairs of lines: a group code (digits, maybe padded with blanks) and a value.  The
// first pair of a real file is "0 / SECTION" or a "999" comment; anything else is not a DXF file.
bool looksLikeDxf(const uint8_t* b, size_t n) {
    size_t i = 0;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) i = 3;
    auto line = [&](std::string& out) -> bool {
        out.clear();
        while (i < n && b[i] != '\n') {
            if (b[i] != '\r') out.push_back(static_cast<char>(b[i]));
            ++i;
        }
        if (i >= n) return false;
        ++i;
        return true;
    };
    auto trim = [](std::string s) {
        size_t a = s.find_first_not_of(" \t"), z = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, z - a + 1);
    };
    std::string code, value;
    if (!line(code) || !line(value)) return false;
    code = trim(code);
    value = trim(value);
    if (code == "999") return true;
    return code == "0" && value == "SECTION";
}

}  // namespace

HostDrawingFormatKind hostDrawingFormat_ofBytes(const uint8_t* b, size_t n) {
    if (startsWith(b, n, "SQLite format 3\0", 16)) return HOST_DRAWING_CONTAINER;
    if (startsWith(b, n, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return HOST_DRAWING_DGN_LATER;
    // Type 9 (the control element) on level 8, 766 words to follow; the two high bits of the level
    // byte are set in some 3D files.
    if (n >= 4 && (b[0] & 0x3F) == 0x08 && (b[1] & 0x7F) == 0x09 && b[2] == 0xFE && b[3] == 0x02) return HOST_DRAWING_DGN7;
    // DWG: a version tag such as "AC1015" or the old "AC1.50" / "AC2.10".
    if (n >= 6 && b[0] == 'A' && b[1] == 'C' && (b[2] == '1' || b[2] == '2') &&
        ((b[3] >= '0' && b[3] <= '9') || b[3] == '.') && b[4] >= '0' && b[4] <= '9' && b[5] >= '0' && b[5] <= '9')
        return HOST_DRAWING_DWG;
    // Binary DXF: an 8-byte maker's name, then this sentinel.
    if (n >= 22 && std::memcmp(b + 8, "Binary DXF\r\n\x1a", 14) == 0) return HOST_DRAWING_DXF_BINARY;
    if (looksLikeDxf(b, n)) return HOST_DRAWING_DXF;
    return HOST_DRAWING_UNKNOWN;
}

int hostDrawingFormat_ofFile(const std::string& path, HostDrawingFormatKind* out, std::string* err) {
    *out = HOST_DRAWING_UNKNOWN;
    if (!hostFile_isRegular(path)) {
        std::string bytes;
        // hostFile_read words the reason (missing, a folder, a device) the same way everywhere.
        if (hostFile_read(path, &bytes, err) != HOST_SUCCESS) return HOST_ERROR;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) return hostError_fail(err, "cannot read '" + path + "': it cannot be opened");
    uint8_t head[4096];
    f.read(reinterpret_cast<char*>(head), sizeof head);
    *out = hostDrawingFormat_ofBytes(head, static_cast<size_t>(f.gcount()));
    return HOST_SUCCESS;
}

const char* hostDrawingFormat_name(HostDrawingFormatKind kind) {
    switch (kind) {
        case HOST_DRAWING_CONTAINER: return "design file";
        case HOST_DRAWING_DGN7: return "DGN version 7";
        case HOST_DRAWING_DXF: return "DXF";
        case HOST_DRAWING_DGN_LATER: return "DGN drawing of a later version";
        case HOST_DRAWING_DWG: return "DWG drawing";
        case HOST_DRAWING_DXF_BINARY: return "binary DXF drawing";
        default: return "unknown";
    }
}

bool hostDrawingFormat_isReadable(HostDrawingFormatKind kind) {
    return kind == HOST_DRAWING_CONTAINER || kind == HOST_DRAWING_DGN7 || kind == HOST_DRAWING_DXF;
}

std::string hostDrawingFormat_refusal(const std::string& path, HostDrawingFormatKind kind) {
    std::string what = kind == HOST_DRAWING_UNKNOWN ? std::string("is not a drawing Kestraline knows")
                                                    : std::string("is a ") + hostDrawingFormat_name(kind);
    return "'" + path + "' " + what +
           "; Kestraline reads its own design files, DGN version 7 and ASCII DXF: save the drawing as DGN version 7 or DXF "
           "from the CAD program and open that";
}
