// Reading a large DXF drawing (200,000 entities: lines, light polylines, texts, circles and arcs
// on 20 layers, about 28 MB) against the physical floor of reading its bytes: the bytes alone,
// splitting them into groups, and the whole read into a new design file.  Processor time; the
// ratios of one run are what to compare.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "host/hostDgn.h"
#include "host/hostDxfLex.h"
#include "host/hostDxfRead.h"
#include "host/hostStatus.h"

namespace {

// The five kinds take turns, so there are 40,000 entities of each kind.
constexpr int kEntities = 200000;

// A scratch folder for the run, removed with the drawing when the program ends.
struct Scratch {
    // Absolute path of the folder; everything the run writes goes under it.
    std::string dir;
    Scratch() {
        // The process id keeps two runs at the same time from sharing a folder.
        auto d = std::filesystem::temp_directory_path() / ("kl-bench-dxf-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        dir = d.string();
    }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::string folder() {
    // A function-local static, so the folder is made on first use and removed by its destructor
    // when the program exits.
    static const Scratch scratch;
    return scratch.dir;
}

// The drawing, written once per run.
const std::string& drawingPath() {
    // The lambda runs once, on the first call, so every benchmark reads the same file.
    static const std::string path = [] {
        std::string p = folder() + "/big.dxf";
        std::ofstream out(p, std::ios::binary);
        // A fixed seed gives the same drawing, byte for byte, on every run.
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> at(-1e4, 1e4);
        out << "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  9\n$INSUNITS\n 70\n6\n  0\nENDSEC\n"
               "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n";
        // Layers L0 to L19, each with its own colour i + 1, matching the layer i % 20 that each
        // entity names.
        for (int i = 0; i < 20; ++i) out << "  0\nLAYER\n  2\nL" << i << "\n 70\n0\n 62\n" << i + 1 << "\n  6\nContinuous\n370\n25\n";
        out << "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
        // 512 bytes hold the longest record, the polyline with its four vertices.
        char buf[512];
        for (int i = 0; i < kEntities; ++i) {
            double x = at(rng), y = at(rng);
            int layer = i % 20;
            switch (i % 5) {
                case 0:
                    // Handles are written in hex from i + 256 upward, one per entity, so no two
                    // entities share a handle.
                    std::snprintf(buf, sizeof buf, "  0\nLINE\n  5\n%X\n100\nAcDbEntity\n  8\nL%d\n100\nAcDbLine\n 10\n%.4f\n 20\n%.4f\n 30\n0.0\n 11\n%.4f\n 21\n%.4f\n 31\n0.0\n",
                                  i + 256, layer, x, y, x + 5, y + 3);
                    break;
                case 1:
                    std::snprintf(buf, sizeof buf,
                                  "  0\nLWPOLYLINE\n  5\n%X\n100\nAcDbEntity\n  8\nL%d\n 62\n3\n100\nAcDbPolyline\n 90\n4\n 70\n0\n"
                                  " 10\n%.4f\n 20\n%.4f\n 10\n%.4f\n 20\n%.4f\n 10\n%.4f\n 20\n%.4f\n 10\n%.4f\n 20\n%.4f\n",
                                  i + 256, layer, x, y, x + 1, y + 1, x + 2, y + 4, x + 3, y + 9);
                    break;
                case 2:
                    // The literal is split after the hex escapes because e is a hex digit and
                    // would otherwise be read as part of the last escape; %%%%d reaches the file
                    // as %%d, since snprintf halves each pair of percent signs.
                    std::snprintf(buf, sizeof buf, "  0\nTEXT\n  5\n%X\n100\nAcDbEntity\n  8\nL%d\n100\nAcDbText\n 10\n%.4f\n 20\n%.4f\n 30\n0.0\n 40\n2.5\n  1\nStra\xC3\x9F" "e %d %%%%d\n",
                                  i + 256, layer, x, y, i);
                    break;
                case 3:
                    std::snprintf(buf, sizeof buf, "  0\nCIRCLE\n  5\n%X\n100\nAcDbEntity\n  8\nL%d\n370\n35\n100\nAcDbCircle\n 10\n%.4f\n 20\n%.4f\n 30\n0.0\n 40\n1.5\n",
                                  i + 256, layer, x, y);
                    break;
                default:
                    std::snprintf(buf, sizeof buf, "  0\nARC\n  5\n%X\n100\nAcDbEntity\n  8\nL%d\n420\n660510\n100\nAcDbCircle\n 10\n%.4f\n 20\n%.4f\n 30\n0.0\n 40\n2.5\n100\nAcDbArc\n 50\n10\n 51\n200\n",
                                  i + 256, layer, x, y);
                    break;
            }
            out << buf;
        }
        out << "  0\nENDSEC\n  0\nEOF\n";
        // The stream is closed when the lambda returns, so the file is complete before any
        // benchmark opens it.
        return p;
    }();
    return path;
}

void BM_readBytes(benchmark::State& state) {
    const std::string& p = drawingPath();
    for (auto _ : state) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        // The whole file is copied through its stream buffer: the cost of the bytes alone.
        s << in.rdbuf();
        benchmark::DoNotOptimize(s.str().size());
    }
    // Bytes per second are derived from the file's size times the iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(p)));
}

void BM_splitGroups(benchmark::State& state) {
    const std::string& p = drawingPath();
    for (auto _ : state) {
        HostDxfGroups g;
        std::string err;
        // A failed read reports the lexer's message in place of a timing.
        if (hostDxfLex_read(p, g, &err) != HOST_SUCCESS) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(g.groups.size());
    }
}

void BM_readIntoDesignFile(benchmark::State& state) {
    const std::string& p = drawingPath();
    int n = 0;
    for (auto _ : state) {
        // Each iteration writes a new numbered file, so no iteration opens a design file left by
        // the one before.
        std::string out = folder() + "/out-" + std::to_string(n++) + ".kdgn", err;
        HostDgnFile* f = nullptr;
        if (hostDgn_create(out, &f, &err) != HOST_SUCCESS) state.SkipWithError(err.c_str());
        HostDxfReadReport report;
        if (hostDxfRead_into(p, f, &report, &err) != HOST_SUCCESS) state.SkipWithError(err.c_str());
        hostDgn_close(f);
        std::filesystem::remove(out);
        // Taken from the last iteration's report: the count of elements the read made.
        state.counters["elements"] = static_cast<double>(report.elements);
    }
}

// Fixed iteration counts of 5, 3 and 1 keep the run bounded at this drawing size.
BENCHMARK(BM_readBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_splitGroups)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_readIntoDesignFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
