/*
 * Computes file checksums and handles hash log files. A file's bytes are streamed through CRC-32
 * in fixed blocks. A text file's lines are rebuilt so that a middle range can be folded into a
 * CRC. A hash log path is built from a folder and two names, with unsafe characters replaced.
 */
#include "pqlib/pqMathFile.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "pqlib/pqMath.h"
#include "pqlib/pqStatus.h"

namespace {

std::string fileNamePart(const std::string& s) {
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        // For example, "a/b:c" becomes "a_b_c".
        out += (u < 32 || std::strchr("/\\:*?\"<>|", c)) ? '_' : c;
    }
    return out;
}

}  // namespace

int pqMath_calcCRCFromFile(uint32_t crc, const std::string& path, uint32_t* out) {
    if (!out) return PQLIB_ERROR;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return PQLIB_ERROR;
    unsigned char block[2048];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) crc = pqMath_calcCRC32(crc, block, n);
    // fread returns 0 both at the end of the file and on an error, so ferror tells the two apart.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return PQLIB_ERROR;
    *out = crc;
    return PQLIB_SUCCESS;
}

uint32_t pqMath_calcCRCFromTextFileExt(uint32_t crc, const std::string& path, int skipHead, int skipTail) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0xFFFFFFFFu;
    std::vector<std::string> lines;
    long newlines = 0;
    std::string line;
    char c;
    // Each line keeps its '\n'. A last line without one is stored but not counted in newlines.
    while (in.get(c)) {
        line += c;
        if (c == '\n') {
            ++newlines;
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    if (skipHead < 0) skipHead = 0;
    if (skipTail < 0) skipTail = 0;
    if (static_cast<long>(skipHead) + skipTail >= newlines) return crc;
    for (size_t i = 0; i < lines.size(); ++i) {
        long number = static_cast<long>(i) + 1;
        if (number > skipHead && number < newlines - skipTail) crc = pqMath_calcCRC32(crc, lines[i].data(), lines[i].size());
    }
    return crc;
}

FILE* pqMath_openHashLog(const std::string& folder, const std::string& name1, const std::string& name2) {
    std::string path = folder;
    // A separator is added only when the folder lacks one; an empty folder leaves the path
    // relative to the working directory.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += fileNamePart(name1) + "_" + fileNamePart(name2) + ".log";
    return std::fopen(path.c_str(), "w");
}

void pqMath_closeHashLog(FILE** log) {
    if (!log || !*log) return;
    std::fclose(*log);
    *log = nullptr;
}
