// DGN version 7 checked from outside with GDAL's tools: drawings GDAL writes are read by us with
// the same elements (type, level, colour index and RGB, weight, style, text, font, height and
// points in master units) as `ogrinfo -al` shows, drawings of every element type made by the
// test's own writer too, and the drawings we export are read by `ogrinfo` the same way.  The
// tools are part of the test set-up: a missing tool fails the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "support/testDgn7.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reads everything the shell command writes to its standard output until the pipe closes. Callers
// append 2>&1 so that tool errors land in the returned text too. If popen fails, the result is
// empty, which the parsers then treat as no features.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// ADD_FAILURE marks the test failed but lets it carry on, so each test checks this first and
// returns at once when it is false.
bool toolsPresent() {
    for (const char* t : {"/usr/bin/ogr2ogr", "/usr/bin/ogrinfo"})
        if (!std::filesystem::exists(t)) {
            ADD_FAILURE() << t << " is missing: scripts/install-deps --test installs gdal-bin";
            return false;
        }
    return true;
}

// One feature as ogrinfo shows it, or as we expect it from our reading.
struct Feature {
    // Integer fields stay 0 when ogrinfo prints no such attribute, so a missing attribute compares
    // equal to a zero value from our side.
    int type = 0, level = 0, colour = 0, weight = 0, style = 0;
    std::string rgb;  // "#rrggbb" of the pen or label
    std::string text, font;
    double height = 0, angle = 0;
    bool hasLabel = false;
    std::vector<std::vector<double>> points;
};

// Splits ogrinfo's report into features: each line starting with "OGRFeature(" opens a new one,
// and the lines that follow fill it in. Lines before the first feature, such as the layer summary,
// are skipped.
std::vector<Feature> ogrinfo(const std::string& path) {
    std::string text = run("ogrinfo -al -q '" + path + "' 2>&1");
    std::vector<Feature> out;
    std::istringstream in(text);
    std::string line;
    // Matches attribute lines of the form "  Name (Type) = value". The OGR style line has no
    // "(Type)" part, so it falls through to the Style check below, while the integer "Style
    // (Integer)" attribute is caught here.
    static const std::regex field(R"(^  (\w+) \((\w+)\) = (.*)$)");
    static const std::regex num(R"(-?[0-9.]+(e[-+]?[0-9]+)?)");
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            out.emplace_back();
            continue;
        }
        if (out.empty()) continue;
        Feature& f = out.back();
        std::smatch m;
        if (std::regex_match(line, m, field)) {
            std::string k = m[1], v = m[3];
            if (k == "Type") f.type = std::stoi(v);
            else if (k == "Level") f.level = std::stoi(v);
            else if (k == "ColorIndex") f.colour = std::stoi(v);
            else if (k == "Weight") f.weight = std::stoi(v);
            else if (k == "Style") f.style = std::stoi(v);
            else if (k == "Text") f.text = v;
            continue;
        }
        if (line.rfind("  Style = ", 0) == 0) {
            std::smatch c;
            // The pen or label colour is taken from "c:#rrggbb" in lower-case hex, which is the
            // form base() formats ours in. Height is read only from a value followed by "g", as in
            // "s:2.5g".
            if (std::regex_search(line, c, std::regex("c:(#[0-9a-f]{6})"))) f.rgb = c[1];
            if (line.find("LABEL(") != std::string::npos) {
                f.hasLabel = true;
                if (std::regex_search(line, c, std::regex(R"(s:([0-9.]+)g)"))) f.height = std::stod(c[1]);
                if (std::regex_search(line, c, std::regex(R"(f:([A-Z]+))"))) f.font = c[1];
                if (std::regex_search(line, c, std::regex(R"(a:(-?[0-9.]+))"))) f.angle = std::stod(c[1]);
            }
            continue;
        }
        // The whole coordinate list is read as flat numbers and cut into groups of two or three.
        // Multi-part and polygon rings therefore become one point list, and a polygon keeps its
        // repeated closing point. 2D points get z = 0 to match master() on 2D files.
        static const std::regex geom(R"(^  (POINT|LINESTRING|POLYGON|MULTILINESTRING|MULTIPOLYGON)( Z)? \((.*)\)$)");
        if (std::regex_match(line, m, geom)) {
            bool z = m[2].matched;
            std::string body = m[3];
            std::vector<double> nums;
            for (auto it = std::sregex_iterator(body.begin(), body.end(), num); it != std::sregex_iterator(); ++it)
                nums.push_back(std::stod(it->str()));
            size_t dim = z ? 3 : 2;
            // Trailing numbers that do not fill a whole point are dropped.
            for (size_t i = 0; i + dim <= nums.size(); i += dim)
                f.points.push_back({nums[i], nums[i + 1], z ? nums[i + 2] : 0.0});
        }
    }
    return out;
}

// Font numbers other than 1 to 3 give an empty name, which matches a label whose style carries no
// "f:" name.
const char* fontName(uint32_t font) {
    switch (font) {
        case 1: return "WORKING";
        case 2: return "FANCY";
        case 3: return "ENGINEERING";
        default: return "";
    }
}

// Our own reading of a drawing, turned into the same Feature form that ogrinfo() builds. Each
// decoded element is added in scan order, so the two lists can be compared index by index.
struct Ours {
    HostDgnFile* file = nullptr;
    HostModelInfo model;
    HostColourTable colours{};
    std::vector<Feature> features;
    std::string err;

    std::vector<double> master(const HostPoint& p) const {
        // Coordinates are divided by uorPerMaster, so points are in master units. For example,
        // 62345 units at 10000 per master unit give 6.2345. On 2D files z is forced to 0.
        return {p.x / model.uorPerMaster, p.y / model.uorPerMaster, model.is3d ? p.z / model.uorPerMaster : 0.0};
    }
    Feature base(const HostElmInfo& e) const {
        Feature f;
        f.type = e.type;
        f.level = static_cast<int>(e.level);
        f.colour = static_cast<int>(e.colour);
        f.weight = static_cast<int>(e.weight);
        f.style = static_cast<int>(e.style);
        char buf[8];
        // Only the low 8 bits of the colour index the 256-entry table. The buffer holds the 7
        // characters of "#rrggbb" plus its terminator.
        const HostRgb& c = colours[e.colour & 0xFF];
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.red, c.green, c.blue);
        f.rgb = buf;
        return f;
    }
    // A point on an ellipse or arc at an angle, in master units (2D files: rotation about z).
    std::vector<double> onEllipse(const HostElmInfo& e, double deg) const {
        // Angles are in degrees. On 2D files the element's rotation turns the ellipse about its
        // origin; on 3D files no rotation is applied. For example, primary 25000 at angle 0 with
        // rotation 90 lands at origin + (0, 25000).
        double a = deg * kPi / 180, r = model.is3d ? 0 : e.rotation * kPi / 180;
        double x = e.primary * std::cos(a), y = e.secondary * std::sin(a);
        HostPoint p{e.origin.x + x * std::cos(r) - y * std::sin(r), e.origin.y + x * std::sin(r) + y * std::cos(r), e.origin.z};
        return master(p);
    }
    void add(const HostElmNode& n) {
        const HostElmInfo& e = n.info;
        switch (e.type) {
            case HOST_ELM_CELL: case HOST_ELM_TEXTNODE:
                // Members of a cell or text node are reported as separate features, because
                // ogrinfo lists them one by one and not as a group.
                for (auto& c : n.components) add(c);  // shown flat
                return;
            case HOST_ELM_CHAIN: case HOST_ELM_COMPLEXSHAPE: {
                Feature f = base(e);
                // Component points are simply joined. Where one component ends on the point the
                // next starts from, that point appears twice; agree() removes the repeat with
                // dedupe().
                for (auto& c : n.components)
                    for (auto& p : c.info.points) f.points.push_back(master(p));
                features.push_back(f);
                return;
            }
            case HOST_ELM_LINE: case HOST_ELM_LINESTRING: case HOST_ELM_SHAPE: {
                Feature f = base(e);
                for (auto& p : e.points) f.points.push_back(master(p));
                features.push_back(f);
                return;
            }
            case HOST_ELM_CURVE: {
                // Drawn from the third vertex to the third from the end: the first and last two
                // are end tangents.
                Feature f = base(e);
                f.points = {master(e.points[2]), master(e.points[e.points.size() - 3])};
                features.push_back(f);
                return;
            }
            case HOST_ELM_ELLIPSE: case HOST_ELM_ARC: {
                Feature f = base(e);
                // An arc is represented by its start and end points. For example, start 10 and
                // sweep 80 give the points at 10° and 90°. A full ellipse gives the point at 0°
                // twice, and dedupe() later reduces that to one.
                double s = e.type == HOST_ELM_ARC ? e.startAngle : 0, w = e.type == HOST_ELM_ARC ? e.sweepAngle : 360;
                f.points = {onEllipse(e, s), onEllipse(e, s + w)};
                features.push_back(f);
                return;
            }
            case HOST_ELM_TEXT: {
                Feature f = base(e);
                f.text = e.text;
                f.hasLabel = true;
                f.font = fontName(e.font);
                // Height is converted to master units like the points, and the angle is 0 on 3D
                // files, the same way onEllipse ignores rotation there.
                f.height = e.height / model.uorPerMaster;
                f.angle = model.is3d ? 0 : e.rotation;
                f.points = {master(e.origin)};
                features.push_back(f);
                return;
            }
            default:
                return;  // GDAL does not show point strings, dimensions, application data ...
        }
    }
    explicit Ours(const std::string& path) {
        // If the open fails, file stays null and agree() stops on that.
        if (hostDgn_open(path, true, &file, &err) != HOST_SUCCESS) return;
        // Only the first model listed is read.
        model = hostModel_list(file).front();
        hostSymb_getColourTable(file, colours);
        HostScan* s = hostScan_begin(hostModel_get(file, model.id), HostScanCriteria{}, &err);
        HostScanHit hit;
        HostElmDescr d;
        // Scanning stops at the first status other than success. An element that fails to decode
        // is left out, which agree() then reports as a count mismatch.
        while (hostScan_nextDescr(s, hit, d, &err) == HOST_SUCCESS) {
            HostElmNode n;
            if (hostElmdscr_decode(d.bytes.data(), d.bytes.size(), n, &err) == HOST_SUCCESS) add(n);
        }
        hostScan_end(s);
    }
    ~Ours() { hostDgn_close(file); }
};

// Drops each point whose x and y are within 1e-9 of the point kept just before it; z is not
// compared. For example, (10,0),(10,0),(10,10) becomes (10,0),(10,10). Points that repeat but are
// not next to each other are kept.
void dedupe(std::vector<std::vector<double>>& pts) {
    std::vector<std::vector<double>> out;
    for (auto& p : pts)
        if (out.empty() || std::fabs(out.back()[0] - p[0]) > 1e-9 || std::fabs(out.back()[1] - p[1]) > 1e-9) out.push_back(p);
    pts = out;
}

// Element by element: ours against GDAL's.  Stroked arcs, ellipses and curves are compared at
// their first and last points.
void agree(const std::string& path) {
    Ours ours(path);
    ASSERT_TRUE(ours.file) << ours.err;
    auto theirs = ogrinfo(path);
    // GDAL also shows elements we keep aside or do not lay out; only graphic features count.
    std::vector<Feature> shown;
    // Features without geometry are removed before the counts are compared.
    for (auto& f : theirs)
        if (!f.points.empty()) shown.push_back(f);
    // Matching is by position, so our scan order must be the same as the order in which GDAL lists
    // features.
    ASSERT_EQ(ours.features.size(), shown.size()) << path;
    for (size_t i = 0; i < shown.size(); ++i) {
        Feature a = ours.features[i], b = shown[i];
        SCOPED_TRACE("feature " + std::to_string(i) + " of type " + std::to_string(a.type));
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.level, b.level);
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.weight, b.weight);
        EXPECT_EQ(a.style, b.style);
        EXPECT_EQ(a.rgb, b.rgb);
        EXPECT_EQ(a.hasLabel, b.hasLabel);
        if (a.hasLabel) {
            // The format's text is 8-bit, read as Latin-1; ogrinfo prints its bytes as they are.
            std::string latin1;
            // Each byte from ogrinfo is taken as a Latin-1 code point and written out as UTF-8 to
            // compare with our text. For example, byte 0xE9 becomes 0xC3 0xA9 (0xC0|3, 0x80|0x29);
            // bytes below 0x80 stay as they are.
            for (unsigned char ch : b.text) {
                if (ch < 0x80) latin1.push_back(static_cast<char>(ch));
                else {
                    latin1.push_back(static_cast<char>(0xC0 | (ch >> 6)));
                    latin1.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
                }
            }
            EXPECT_EQ(a.text, latin1);
            EXPECT_EQ(a.font, b.font);
            EXPECT_NEAR(a.height, b.height, 1e-3);
            EXPECT_NEAR(a.angle, b.angle, 1e-3);
        }
        // GDAL strokes these into many vertices, so only the first and last of them are kept. The
        // looser 1e-3 tolerance allows for its sampled points.
        bool stroked = a.type == HOST_ELM_ARC || a.type == HOST_ELM_ELLIPSE || a.type == HOST_ELM_CURVE;
        if (stroked) {
            ASSERT_GE(b.points.size(), 2u);
            b.points = {b.points.front(), b.points.back()};
        }
        dedupe(a.points);
        dedupe(b.points);
        // The ASSERT ends only this agree() call, not the calling test.
        ASSERT_EQ(a.points.size(), b.points.size());
        for (size_t k = 0; k < a.points.size(); ++k)
            for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(a.points[k][c], b.points[k][c], stroked ? 1e-3 : 1e-6) << "point " << k;
    }
}

class HostDgn7Gdal : public ::testing::Test {
protected:
    // Host state is reset both before and after each test, so no open file or setting carries over
    // between tests.
    void SetUp() override { kltest::resetHost(); }
    void TearDown() override { kltest::resetHost(); }
};

}  // namespace

TEST_F(HostDgn7Gdal, DrawingsGdalWritesAreReadAsItReadsThem) {
    if (!toolsPresent()) return;
    kltest::TempDir dir;
    std::string csv = dir.file("in.csv");
    // In the CSV, a quote inside a field is doubled. The label row puts the text, size, angle and
    // font in OGR_STYLE, and the text is written as UTF-8 bytes.
    std::string rows = "WKT,Level,ColorIndex,Weight,Style,Text,OGR_STYLE\n"
                       "\"LINESTRING (0 -10,5 -20)\",3,4,2,1,,\n"
                       "\"LINESTRING (1.5 1,2 2.25,3 1,4 5)\",7,130,5,0,,\n"
                       "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",9,250,0,3,,\n"
                       "\"POINT (5 6)\",11,2,1,0,,\"LABEL(t:\"\"Gr\xC3\xB6\xC3\x9F" "e\"\",s:2.5g,a:30,f:\"\"ENGINEERING\"\")\"\n"
                       "\"POINT (-7 8)\",12,3,0,0,,\n";
    // A line of 150 vertices: written as a complex chain.
    std::string longLine = "\"LINESTRING (";
    // Each vertex's y is (i*7)%13 − 6. For example, i = 2 gives 14%13 − 6 = −5, so y stays between
    // −6 and 6.
    for (int i = 0; i < 150; ++i) longLine += (i ? "," : "") + std::to_string(i) + " " + std::to_string((i * 7) % 13 - 6);
    rows += longLine + ")\",20,7,3,2,,\n";
    kltest::writeFile(csv, rows);
    for (bool is3d : {false, true}) {
        SCOPED_TRACE(is3d ? "3D" : "2D");
        std::string dgn = dir.file(is3d ? "g3.dgn" : "g2.dgn");
        // The CSV driver takes geometry from the WKT column and does not keep that column as an
        // attribute. The sub-unit options give 1000 × 10 = 10000 units per master unit, with the
        // origin set by ORIGIN.
        std::string out = run("ogr2ogr -f DGN -dsco ORIGIN=-1000,-1000,-1000 -dsco MASTER_UNIT_NAME=m -dsco SUB_UNIT_NAME=mm "
                              "-dsco SUB_UNITS_PER_MASTER_UNIT=1000 -dsco UOR_PER_SUB_UNIT=10 " +
                              std::string(is3d ? "-dsco 3D=YES " : "") + "'" + dgn + "' '" + csv +
                              "' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO 2>&1");
        ASSERT_TRUE(std::filesystem::exists(dgn)) << out;
        agree(dgn);
        // Read and written unchanged, GDAL's drawing comes back byte for byte.
        std::string back = dir.file(is3d ? "g3-back.dgn" : "g2-back.dgn");
        auto r = kltest::runKestraline({"dgn", "export", dgn, back});
        ASSERT_EQ(r.status, 0) << r.err;
        // Exporting a drawing that was read and not changed must reproduce GDAL's bytes exactly.
        EXPECT_EQ(kltest::readFile(back), kltest::readFile(dgn));
    }
}

TEST_F(HostDgn7Gdal, DrawingsOfEveryTypeAreReadAsGdalReadsThem) {
    if (!toolsPresent()) return;
    using namespace kltest;
    TempDir dir;
    for (bool is3d : {false, true}) {
        SCOPED_TRACE(is3d ? "3D" : "2D");
        Dgn7Drawing d;
        d.is3d = is3d;
        // Elements are placed in raw file units around the offset o. In 3D, every z is o.
        const int32_t o = -10000000;
        d.origin[2] = is3d ? o : 0;
        // P shifts a point by o in x and y and sets its z for the file's dimension.
        auto P = [&](int32_t x, int32_t y) { return std::vector<int32_t>{o + x, o + y, is3d ? o : 0}; };
        d.elements.push_back(dgn7Build(dgn7Line(is3d, 5, 3, {P(0, 0), P(10000, 20000)})));
        d.elements.push_back(dgn7Build(dgn7Points(11, is3d, 8, 4, {P(0, 0), P(1000, 1000), P(2000, 4000), P(3000, 9000), P(4000, 16000), P(5000, 25000)})));
        d.elements.push_back(dgn7Build(dgn7Text(is3d, 10, "Gr\xF6\xDF" "e", 3, 2, 4166667, 4166667, is3d ? 0 : 10800000, P(500, 600))));
        d.elements.push_back(dgn7Build(dgn7Ellipse(is3d, 11, 25000, 12500, is3d ? 0 : 3600000, {o + 1000.0, o + 2000.0, is3d ? o + 0.0 : 0})));
        d.elements.push_back(dgn7Build(dgn7Arc(is3d, 12, 9000000, 0x80000000u | 32400000u, 30000, 30000, {o + 10.0, o + 20.0, is3d ? o + 0.0 : 0})));
        d.elements.push_back(dgn7Complex(12, is3d, 13, {dgn7Line(is3d, 0, 0, {P(0, 0), P(10, 0)}), dgn7Line(is3d, 0, 0, {P(10, 0), P(10, 10)})}));
        d.elements.push_back(dgn7Cell(is3d, 15, "KERB", {dgn7Build(dgn7Line(is3d, 0, 0, {P(0, 0), P(5, 5)}))}, {}, true));
        std::vector<uint32_t> rgb(256);
        // Each index gets its own RGB value, so reading the wrong table slot shows up as an rgb
        // mismatch in agree().
        for (size_t i = 0; i < 256; ++i) rgb[i] = static_cast<uint32_t>(0x102030 + i);
        // The colour table is put first in the element list.
        d.elements.insert(d.elements.begin(), dgn7ColourTable(rgb));
        std::string path = dir.file(is3d ? "e3.dgn" : "e2.dgn");
        writeFile(path, std::string(reinterpret_cast<const char*>(d.bytes().data()), d.bytes().size()));
        agree(path);
    }
}

TEST_F(HostDgn7Gdal, DrawingsWeExportAreReadByGdalAsWeReadThem) {
    if (!toolsPresent()) return;
    kltest::TempDir dir;
    std::string json = dir.file("plan.json");
    std::string levels;
    // Levels 1 to 63 are named "Level i". Elements below refer to levels by these names.
    for (int i = 1; i <= 63; ++i) levels += std::string(i > 1 ? "," : "") + "{\"id\": " + std::to_string(i) + ", \"name\": \"Level " + std::to_string(i) + "\"}";
    for (bool is3d : {false, true}) {
        SCOPED_TRACE(is3d ? "3D" : "2D");
        std::string z = is3d ? ", 0" : "";
        // In 3D, z adds a 0 third coordinate to every point and origin. One master unit is 10000
        // units, with the global origin at (−50000, −40000).
        kltest::writeFile(json, "{\"levels\": [" + levels + "], \"fonts\": [{\"number\": 3, \"name\": \"ENGINEERING\"}], \"models\": [{\"name\": \"Plan\", \"is3d\": " +
                                    (is3d ? "true" : "false") + ", \"uorPerMaster\": 10000, \"subPerMaster\": 1000, \"globalOrigin\": [-50000, -40000" + z + "], \"elements\": ["
                                    "{\"type\": \"line\", \"level\": \"Level 2\", \"colour\": 5, \"weight\": 3, \"style\": 1, \"points\": [[0, 0" + z + "], [12345, -6789" + z + "]]},"
                                    "{\"type\": \"lineString\", \"level\": \"Level 3\", \"colour\": 200, \"points\": [[0, 0" + z + "], [100, 0" + z + "], [100, 500" + z + "]]},"
                                    "{\"type\": \"shape\", \"level\": \"Level 4\", \"colour\": 1, \"points\": [[0, 0" + z + "], [100, 0" + z + "], [100, 100" + z + "], [0, 0" + z + "]]},"
                                    "{\"type\": \"text\", \"level\": \"Level 5\", \"colour\": 2, \"text\": \"Stra\u00dfe 12\", \"font\": 3, \"height\": 25000, \"width\": 25000, \"rotation\": 45, \"origin\": [700, 800" + z + "]},"
                                    "{\"type\": \"arc\", \"level\": \"Level 6\", \"colour\": 3, \"origin\": [1000, 1000" + z + "], \"primary\": 30000, \"secondary\": 30000, \"start\": 10, \"sweep\": 80},"
                                    "{\"type\": \"ellipse\", \"level\": \"Level 7\", \"colour\": 4, \"origin\": [-1000, 1000" + z + "], \"primary\": 20000, \"secondary\": 10000},"
                                    "{\"type\": \"complexChain\", \"level\": \"Level 8\", \"colour\": 6, \"components\": ["
                                    "  {\"type\": \"line\", \"level\": \"Level 8\", \"points\": [[0, 0" + z + "], [50, 0" + z + "]]},"
                                    "  {\"type\": \"lineString\", \"level\": \"Level 8\", \"points\": [[50, 0" + z + "], [50, 50" + z + "], [90, 90" + z + "]]}]},"
                                    "{\"type\": \"cell\", \"level\": \"Level 9\", \"name\": \"MH1\", \"origin\": [0, 0" + z + "], \"components\": ["
                                    "  {\"type\": \"line\", \"level\": \"Level 10\", \"colour\": 9, \"points\": [[0, 0" + z + "], [5, 5" + z + "]]}]}"
                                    "]}]}");
        std::string design = dir.file("plan.kdgn"), out = dir.file(is3d ? "ours3.dgn" : "ours2.dgn");
        // The design is built from the JSON and then exported as DGN, and GDAL reads that export.
        auto r = kltest::runKestraline({"dgn", "import", json, design, "--force"});
        ASSERT_EQ(r.status, 0) << r.err;
        r = kltest::runKestraline({"dgn", "export", design, out});
        ASSERT_EQ(r.status, 0) << r.err;
        agree(out);
        // GDAL sees the units and origin we wrote: the line's end in master units.
        auto theirs = ogrinfo(out);
        bool found = false;
        for (auto& f : theirs)
            if (f.type == 3 && f.level == 2) {
                found = true;
                ASSERT_EQ(f.points.size(), 2u);
                // ogrinfo shows the end point measured from the global origin in master units:
                // (12345 + 50000) / 10000 = 6.2345 and (−6789 + 40000) / 10000 = 3.3211.
                EXPECT_NEAR(f.points[1][0], (12345.0 + 50000) / 10000, 1e-9);
                EXPECT_NEAR(f.points[1][1], (-6789.0 + 40000) / 10000, 1e-9);
            }
        EXPECT_TRUE(found);
    }
}
