// Reading DXF drawings: drawings written by ezdxf in every version from R12 to R2018 read back with
// the layers, colours, weights, line types, styles, blocks, attributes and entities ezdxf itself
// finds in them; the text codes; geometry in planes seen from below; and damaged files refused
// with the line and the fault, leaving the design file empty.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostDxfRead.h"
#include "host/hostDxfText.h"
#include "host/hostElm.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostTag.h"
#include "support/testSupport.h"

using nlohmann::json;

namespace {

// The drawings ezdxf writes, made once for the suite by the committed generator.
class DxfFixtures : public ::testing::Test {
protected:
    // Shared by every test of the fixture: made once in SetUpTestSuite and deleted in
    // TearDownTestSuite, so each test reads the same generated drawings and must not change them.
    static kltest::TempDir* dir;
    static void SetUpTestSuite() {
        dir = new kltest::TempDir();
        // Both paths are wrapped in single quotes so that spaces in them survive the shell, and
        // stderr is merged into stdout so the generator's errors land in the test log next to the
        // failed assertion.
        std::string cmd = "/usr/bin/python3 '" + kltest::dataPath("dxf/make_fixtures.py") + "' '" + dir->path.string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        // The outside check is part of the suite: without ezdxf this fails, it does not skip.
        ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "the DXF fixtures need Debian's /usr/bin/python3 with python3-ezdxf: " << cmd;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
};
kltest::TempDir* DxfFixtures::dir = nullptr;

// The outcome of one read. rc starts as HOST_ERROR, so a read that never ran counts as a failure.
struct Read {
    int rc = HOST_ERROR;
    std::string err;
    HostDxfReadReport report;
    json dump;
};

// Reads a DXF file into a new design file and dumps it as JSON.
Read readDxf(const std::string& path, const kltest::TempDir& where, const std::string& name = "out.kdgn") {
    Read r;
    HostDgnFile* f = nullptr;
    std::string err;
    EXPECT_EQ(hostDgn_create(where.file(name), &f, &err), HOST_SUCCESS) << err;
    r.rc = hostDxfRead_into(path, f, &r.report, &r.err);
    std::string why;
    hostDgnJson_dump(f, true, r.dump, &why);
    hostDgn_close(f);
    return r;
}

// Always writes to in.dxf in the given directory. The error messages quote that path, so the
// damaged-file test builds its expectations from the same name.
Read readText(const std::string& text, const kltest::TempDir& where) {
    kltest::writeFile(where.file("in.dxf"), text);
    return readDxf(where.file("in.dxf"), where);
}

// What ezdxf read, with the \\U+XXXX escapes it leaves undecoded in files before R2007 decoded.
json decodeEscapes(json j) {
    if (j.is_string()) return hostDxfText_unescape(j.get<std::string>());
    if (j.is_array() || j.is_object())
        for (auto& v : j) v = decodeEscapes(v);
    return j;
}

json loadJson(const std::string& path) { return decodeEscapes(json::parse(kltest::readFile(path))); }

// Returns a pointer into the dump, valid only while that dump lives, or null when no level has the
// name. Callers assert on the null before using it.
const json* levelNamed(const json& dump, const std::string& name) {
    for (auto& l : dump["levels"])
        if (l["name"] == name) return &l;
    return nullptr;
}

// The weight of a lineweight, by the rank of the standard values.
json weightOf(int lw) {
    if (lw == -1) return "ByLevel";
    if (lw == -2) return "ByCell";
    if (lw == -3) lw = 25;
    static const int table[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    for (int i = 0; i < 24; ++i)
        if (table[i] == lw) return i;
    return -1;
}

// A true colour wins over the colour index. Its 24 bits are split into bytes, high to low:
// 16711680 gives [255, 0, 0]. Otherwise index 256 is ByLevel, 0 is ByCell, and any other index is
// kept as a number.
json colourOf(const json& e) {
    if (!e["true_color"].is_null()) {
        int v = e["true_color"].get<int>();
        return json::array({(v >> 16) & 255, (v >> 8) & 255, v & 255});
    }
    int c = e["color"].get<int>();
    if (c == 256) return "ByLevel";
    if (c == 0) return "ByCell";
    return c;
}

// The three special names are matched without regard to case, so "ByLayer" and "BYLAYER" both give
// ByLevel. Any other name comes back exactly as written, and is then compared with the custom line
// style of that name.
json styleOf(const std::string& lt) {
    std::string up;
    for (char ch : lt) up += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (up == "BYLAYER") return "ByLevel";
    if (up == "BYBLOCK") return "ByCell";
    if (up == "CONTINUOUS") return 0;
    return lt;
}

// What each kind of entity becomes, and the kinds counted as not represented.
std::string elementTypeOf(const json& e) {
    std::string t = e["type"];
    if (t == "LINE" || t == "POINT") return "line";
    if (t == "CIRCLE") return "ellipse";
    if (t == "ARC") return "arc";
    if (t == "SOLID" || t == "3DFACE") return "shape";
    if (t == "TEXT") return "text";
    if (t == "INSERT") return "cell";
    if (t == "DIMENSION" || t == "LEADER") return "dimension";
    if (t == "SPLINE") return "";  // a B-spline curve, or a curve through its fit points
    if (t == "MTEXT") return e["lines"].size() > 1 ? "textNode" : "text";
    return "";
}

// The model-space elements of a dump, without definitions and tags.
std::vector<json> drawnElements(const json& dump) {
    std::vector<json> out;
    for (auto& m : dump["models"]) {
        if (m["name"] != "Model") continue;
        for (auto& e : m["elements"])
            if (e["type"] != "sharedCellDefinition") out.push_back(e);
    }
    return out;
}

TEST_F(DxfFixtures, EveryVersionReadsWhatEzdxfWrote) {
    // Each version has its own drawing and its own expectation file, both written by the
    // generator. The trace names the version in any failure.
    for (const char* ver : {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"}) {
        SCOPED_TRACE(ver);
        std::string path = dir->file(std::string("all-") + ver + ".dxf");
        json want = loadJson(dir->file(std::string("all-") + ver + ".expect.json"));
        kltest::TempDir out;
        Read r = readDxf(path, out);
        ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
        EXPECT_EQ(r.report.version, ver);

        const json& model = r.dump["models"][0];
        EXPECT_EQ(model["name"], "Model");
        // An INSUNITS of 6 expects metres and 4 expects millimetres. Any other unit, or none,
        // still expects metres, so the fixtures must use one of these two.
        EXPECT_EQ(model["masterUnit"], want["insunits"] == 6 ? "m" : (want["insunits"] == 4 ? "mm" : "m"));
        EXPECT_EQ(model["is3d"], false);

        // Layers: colour, true colour, displayed, line style, weight.
        for (auto& l : want["layers"]) {
            SCOPED_TRACE(l["name"].get<std::string>());
            const json* got = levelNamed(r.dump, l["name"]);
            ASSERT_TRUE(got);
            // A layer without a true colour is compared by the magnitude of its colour number,
            // because the sign (a layer that is off) is checked separately through "displayed".
            // The 7 passed with a true colour is never used, since colourOf takes the true colour
            // first.
            json wantColour = l["true_color"].is_null() ? json(std::abs(l["color"].get<int>()))
                                                         : colourOf(json{{"true_color", l["true_color"]}, {"color", 7}});
            EXPECT_EQ((*got)["colour"], wantColour);
            EXPECT_EQ((*got).value("displayed", true), l["on"].get<bool>() && !l["frozen"].get<bool>());
            json style = styleOf(l["linetype"]);
            // value() with a default means a field the dump leaves out counts as 0, the continuous
            // style or the first weight.
            EXPECT_EQ((*got).value("style", json(0)), style);
            EXPECT_EQ((*got).value("weight", json(0)), weightOf(l["lineweight"]));
        }
        // Every line type but the three with meanings of their own is a custom line style.
        for (auto& lt : want["linetypes"]) {
            json s = styleOf(lt);
            // Only names that styleOf passes through unchanged must exist as line styles.
            // CONTINUOUS, ByLayer and ByBlock map to a number or to ByLevel and ByCell.
            if (!s.is_string() || s == "ByLevel" || s == "ByCell") continue;
            bool found = false;
            for (auto& ls : r.dump["lineStyles"]) found |= ls["name"] == lt;
            EXPECT_TRUE(found) << lt;
        }
        for (auto& s : want["styles"]) {
            bool found = false;
            for (auto& ts : r.dump["textStyles"])
                if (ts["name"] == s["name"]) {
                    found = true;
                    // Heights in the dump are 1000 times those in the drawing, the same factor as
                    // the coordinates checked below.
                    EXPECT_DOUBLE_EQ(ts.value("height", 0.0), s["height"].get<double>() * 1000);
                }
            EXPECT_TRUE(found) << s["name"];
        }
        for (auto& d : want["dimstyles"]) {
            bool found = false;
            for (auto& ds : r.dump["dimensionStyles"])
                if (ds["name"] == d["name"]) {
                    found = true;
                    EXPECT_NEAR(ds.value("textHeight", 0.0), d["dimtxt"].get<double>() * 1000, 1e-6);
                    EXPECT_NEAR(ds.value("termWidth", 0.0), d["dimasz"].get<double>() * 1000, 1e-6);
                }
            EXPECT_TRUE(found) << d["name"];
        }
        // Blocks: a shared-cell definition each, with its members; the attribute definitions a tag set.
        for (auto& b : want["blocks"]) {
            SCOPED_TRACE(b["name"].get<std::string>());
            const json* def = nullptr;
            for (auto& e : model["elements"])
                if (e["type"] == "sharedCellDefinition" && e["name"] == b["name"]) def = &e;
            // A block with no entities needs no definition at all, so the search result is only
            // asserted for blocks that hold something.
            if (b["entities"].empty()) continue;
            ASSERT_TRUE(def);
            EXPECT_EQ((*def)["components"].size(), b["entities"].size());
            if (b["attdefs"].empty()) continue;
            const json* set = nullptr;
            for (auto& s : r.dump["tagSets"])
                if (s["name"] == b["name"]) set = &s;
            ASSERT_TRUE(set);
            for (auto& a : b["attdefs"]) {
                bool found = false;
                for (auto& t : (*set)["tags"])
                    if (t["name"] == a["tag"]) {
                        found = true;
                        EXPECT_EQ(t.value("prompt", ""), a["prompt"]);
                        EXPECT_EQ(t.value("default", ""), a["default"]);
                        EXPECT_EQ(t.value("displayed", true), !a["invisible"].get<bool>());
                    }
                EXPECT_TRUE(found) << a["tag"];
            }
        }
        // Entities in order, each with the symbology ezdxf reads; the kinds not represented are
        // counted by name.
        std::vector<json> got = drawnElements(r.dump);
        // k walks the drawn elements while the loop walks ezdxf's entities. Every entity except
        // XLINE and RAY uses up at least one element, and a hatch uses one per boundary path.
        size_t k = 0;
        std::map<std::string, long> skipped;
        for (auto& e : want["entities"]) {
            std::string t = e["type"];
            SCOPED_TRACE(t + " on " + e["layer"].get<std::string>());
            // These kinds produce no element. They are only counted, and the counts must equal the
            // reader's report exactly at the end.
            if (t == "XLINE" || t == "RAY") {
                ++skipped[t];
                continue;
            }
            // Without this, an element list shorter than expected would index past its end.
            ASSERT_LT(k, got.size());
            const json& g = got[k++];
            std::string type = elementTypeOf(e);
            if (!type.empty()) {
                EXPECT_EQ(g["type"], type);
            }
            EXPECT_EQ(g["level"], e["layer"]);
            EXPECT_EQ(g.value("colour", json(0)), colourOf(e));
            EXPECT_EQ(g.value("weight", json(0)), weightOf(e["lineweight"]));
            EXPECT_EQ(g.value("style", json(0)), styleOf(e["linetype"]));
            if (t == "LINE") {
                for (int p = 0; p < 2; ++p)
                    for (int q = 0; q < 2; ++q) EXPECT_DOUBLE_EQ(g["points"][p][q].get<double>(), e["points"][p][q].get<double>() * 1000);
            }
            if (t == "CIRCLE" || t == "ARC") {
                EXPECT_DOUBLE_EQ(g["origin"][0].get<double>(), e["center"][0].get<double>() * 1000);
                EXPECT_DOUBLE_EQ(g["primary"].get<double>(), e["radius"].get<double>() * 1000);
            }
            if (t == "INSERT") {
                EXPECT_EQ(g["name"], e["block"]);
                // Only the rotation about z is compared, as the third of the angles.
                EXPECT_DOUBLE_EQ(g["angles"][2].get<double>(), e["rotation"].get<double>());
                for (int q = 0; q < 3; ++q) EXPECT_DOUBLE_EQ(g["scale"][q].get<double>(), e["scale"][q].get<double>());
                // Attributes are tags of the instance, in the block's tag set.
                std::map<std::string, std::string> tags;
                for (auto& tg : g.value("tags", json::array())) {
                    EXPECT_EQ(tg["set"], e["block"]);
                    tags[tg["tag"]] = tg["value"];
                }
                // Comparing the sizes first means an extra tag on the instance fails, not only a
                // missing or wrong one.
                EXPECT_EQ(tags.size(), e["attribs"].size());
                for (auto& a : e["attribs"]) EXPECT_EQ(tags[a["tag"]], a["text"]);
            }
            // Only the one text that holds %%d is compared in full. Its decoded form is fixed here
            // instead of being taken from ezdxf.
            if (t == "TEXT" && e["text"].get<std::string>().find("%%d") != std::string::npos) {
                EXPECT_EQ(g["text"], "Größe 20° ±0.5 Ω");
                EXPECT_EQ(g["textStyle"], e["style"]);
                EXPECT_DOUBLE_EQ(g["height"].get<double>(), e["height"].get<double>() * 1000);
                EXPECT_DOUBLE_EQ(g.value("rotation", 0.0), e["rotation"].get<double>());
            }
            if (t == "MTEXT") {
                ASSERT_EQ(g["components"].size(), e["lines"].size());
                for (size_t q = 0; q < e["lines"].size(); ++q) {
                    std::string line = e["lines"][q];
                    // ezdxf shows the diameter code as a slashed O; ours is the diameter sign.
                    if (line.rfind("Ø", 0) == 0) line = "⌀" + line.substr(std::string("Ø").size());
                    EXPECT_EQ(g["components"][q]["text"], line);
                }
            }
            if (t == "DIMENSION" || t == "LEADER") {
                EXPECT_EQ(g["dimStyle"], e["dimstyle"]);
            }
            // A hatch is an element for each of its boundary paths.
            for (int p = 1; t == "HATCH" && p < e["paths"].get<int>(); ++p) {
                ASSERT_LT(k, got.size());
                EXPECT_EQ(got[k]["level"], e["layer"]);
                EXPECT_EQ(got[k++].value("colour", json(0)), colourOf(e));
            }
        }
        // Every drawn element must have been matched to an entity; nothing extra may remain.
        EXPECT_EQ(k, got.size());
        EXPECT_EQ(r.report.skipped, skipped);
    }
}

TEST_F(DxfFixtures, EntityKindsBecomeTheirElements) {
    kltest::TempDir out;
    Read r = readDxf(dir->file("all-R2018.dxf"), out);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    std::map<std::string, int> kinds;
    // The map counts each element type, so a type that never appears reads back as 0 in the checks
    // below.
    for (auto& e : drawnElements(r.dump)) ++kinds[e["type"]];
    // Bulged polylines are complex chains of line strings and arcs; the fitted spline is a curve,
    // the other a B-spline; the two hatches are a filled shape and a hatched complex shape.
    EXPECT_EQ(kinds["complexChain"], 1);
    EXPECT_EQ(kinds["bsplineCurve"], 1);
    EXPECT_EQ(kinds["curve"], 1);
    EXPECT_EQ(kinds["complexShape"], 1);
    EXPECT_EQ(kinds["textNode"], 1);
    EXPECT_EQ(kinds["dimension"], 2);  // the linear dimension and the leader
    for (auto& e : drawnElements(r.dump)) {
        if (e["type"] == "complexShape") {
            EXPECT_EQ(e["pattern"]["kind"], "hatch");
            EXPECT_NEAR(e["pattern"]["angle"].get<double>(), 45, 1e-9);
        }
        if (e["type"] == "dimension" && e["kind"] == "leader") {
            // The leader's vertices are the drawing's coordinates times 1000, in the order the
            // leader gives them.
            EXPECT_EQ(e["points"], json::parse("[[210000.0, 0.0], [212000.0, 2000.0], [215000.0, 2000.0]]"));
            EXPECT_EQ(e["dimStyle"], "EZDXF");
        }
        // Lines of a multi-line text 1.2 high stand 5/3 of the height apart, downwards.
        if (e["type"] == "textNode") {
            ASSERT_EQ(e["components"].size(), 3u);
            // At 1.2 high the line spacing is 1.2 * 5/3 = 2.0 drawing units, which is 2000 in the
            // dump. The second line stands that much below the first.
            EXPECT_NEAR(e["components"][1]["origin"][1].get<double>(), e["components"][0]["origin"][1].get<double>() - 2000, 1e-9);
            EXPECT_EQ(e["justification"], 7);
        }
        // The solid hatch: shapes filled with the hatch's colour, the island a hole.
        if (e["type"] == "shape" && e["level"] == "Hidden" && e.value("colour", json(0)) == 3) {
            EXPECT_EQ(e.value("fill", ""), "opaque");
            EXPECT_EQ(e.value("fillColour", json(0)), 3);
            // A boundary with exactly 4 points is the island and must be marked as a hole; every
            // other solid shape on that level must not be.
            EXPECT_EQ(e.value("hole", false), e["points"].size() == 4);
        }
        if (e["type"] == "arc" && e["level"] == "Walls") {
            // The partial ellipse: major axis along y, a quarter of it.
            EXPECT_NEAR(e["primary"].get<double>(), 3000, 1e-6);
            EXPECT_NEAR(e["secondary"].get<double>(), 750, 1e-6);
        }
    }
    // The insert of Outer (at (80, 0), scale 2, turned 45 degrees) is a cell holding its line and
    // the cell of the Inner block it places at (3, 0): Inner's circle, 0.5 at its base point,
    // lands at (80, 0) + 2 * 3 * (cos 45, sin 45) with radius 1.
    const json* outer = nullptr;
    std::vector<json> drawn = drawnElements(r.dump);
    for (auto& e : drawn)
        if (e["type"] == "cell" && e["name"] == "Outer") outer = &e;
    ASSERT_TRUE(outer);
    ASSERT_EQ((*outer)["components"].size(), 2u);
    const json& line = (*outer)["components"][0];
    // 4000 is Outer's scale 2 times 2 drawing units times 1000. The end point lies 2 units along
    // Outer's own x axis, turned 45 degrees and moved to (80, 0).
    EXPECT_NEAR(line["points"][1][0].get<double>(), 80000 + 4000 * std::cos(M_PI / 4), 1e-6);
    EXPECT_NEAR(line["points"][1][1].get<double>(), 4000 * std::sin(M_PI / 4), 1e-6);
    const json& inner = (*outer)["components"][1];
    EXPECT_EQ(inner["type"], "cell");
    EXPECT_EQ(inner["name"], "Inner");
    const json& circle = inner["components"][0];
    EXPECT_EQ(circle["type"], "ellipse");
    // 6000 is the scale 2 times Inner's offset of 3 times 1000. The radius 0.5 doubled is 1, hence
    // the 1000 below.
    EXPECT_NEAR(circle["origin"][0].get<double>(), 80000 + 6000 * std::cos(M_PI / 4), 1e-6);
    EXPECT_NEAR(circle["origin"][1].get<double>(), 6000 * std::sin(M_PI / 4), 1e-6);
    EXPECT_NEAR(circle["primary"].get<double>(), 1000, 1e-9);
    EXPECT_EQ(circle["colour"], "ByCell");  // colour 0 in the block: the cell's
    // The second report line lists the skipped kinds with their counts, in alphabetical order of
    // name.
    EXPECT_EQ(hostDxfRead_reportLines(r.report)[1], "not represented: 1 RAY, 1 XLINE");
    // What was written reads back equal through the host's own JSON: dumped, imported, dumped.
    json first, second;
    std::string err;
    HostDgnFile* f = nullptr;
    // The file from readDxf is reopened (the open call is given true), dumped, imported into a new
    // file and dumped again. Equal dumps show that everything the reader stored survives the
    // host's own JSON import.
    ASSERT_EQ(hostDgn_open(out.file("out.kdgn"), true, &f, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(hostDgnJson_dump(f, false, first, &err), HOST_SUCCESS) << err;
    hostDgn_close(f);
    ASSERT_EQ(hostDgnJson_importText(first.dump(), "'dump'", out.file("again.kdgn"), false, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostDgn_open(out.file("again.kdgn"), true, &f, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(hostDgnJson_dump(f, false, second, &err), HOST_SUCCESS) << err;
    hostDgn_close(f);
    EXPECT_EQ(first, second);
    // The first report line names the version and gives the element count held in the report.
    EXPECT_EQ(hostDxfRead_reportLines(r.report)[0], "DXF R2018: " + std::to_string(r.report.elements) + " elements");
}

// The example road's DXF drawing, which the example installation checks: everything in it read.
TEST(DxfRead, TheExampleRoadReadsWhole) {
    kltest::TempDir dir;
    // The path is built from KL_SOURCE_DIR, so the test reads the drawing from the source tree,
    // not from the generated fixtures.
    Read r = readDxf(std::string(KL_SOURCE_DIR) + "/examples/designs/road-plan.dxf", dir);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    // An empty skipped map and empty notes mean every entity was represented and nothing had to be
    // guessed.
    EXPECT_TRUE(r.report.skipped.empty());
    EXPECT_TRUE(r.report.notes.empty());
    EXPECT_EQ(r.dump["models"][0]["masterUnit"], "m");
    std::map<std::string, int> kinds;
    std::vector<json> tags;
    for (auto& e : drawnElements(r.dump)) {
        ++kinds[e["type"]];
        for (auto& t : e.value("tags", json::array())) tags.push_back(t);
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"arc", 1}, {"cell", 8}, {"dimension", 1}, {"line", 2}, {"lineString", 4},
                                                 {"shape", 2}, {"text", 2}, {"textNode", 1}}));
    ASSERT_EQ(tags.size(), 4u);
    // Only the first tag is compared in full, so the order of tags depends on the order of the
    // drawn elements.
    EXPECT_EQ(tags[0], json::parse(R"({"set": "MANHOLE", "tag": "ID", "value": "MH-001"})"));
    const json* cl = levelNamed(r.dump, "ROAD-CL");
    ASSERT_TRUE(cl);
    EXPECT_EQ((*cl)["style"], "CENTRE");
    EXPECT_EQ((*cl)["colour"], 1);
}

// The local axes of an element's quaternion [w, x, y, z]: column `col` of its rotation.
std::vector<double> axisOf(const json& q, int col) {
    double w = q[0], x = q[1], y = q[2], z = q[3];
    double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                      {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                      {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    return {m[0][col], m[1][col], m[2][col]};
}

TEST_F(DxfFixtures, TiltedPlanesAreCarriedIntoTheWorld) {
    json want = loadJson(dir->file("tilted-R2018.expect.json"));
    kltest::TempDir out;
    Read r = readDxf(dir->file("tilted-R2018.dxf"), out);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    // A single element off the xy plane is enough to mark the model as 3D.
    EXPECT_EQ(r.dump["models"][0]["is3d"], true);
    std::vector<json> got = drawnElements(r.dump);
    // The tilted drawing must give one element per entity, with no skipped kinds, so indexes i of
    // the two lists match.
    ASSERT_EQ(got.size(), want["entities"].size());
    for (size_t i = 0; i < got.size(); ++i) {
        const json& e = want["entities"][i];
        SCOPED_TRACE(e["type"].get<std::string>() + " " + std::to_string(i));
        // Only circles and arcs carry a quaternion that is checked. The other entities are pinned
        // by the fixed points at the end.
        if (e["type"] != "CIRCLE" && e["type"] != "ARC") continue;
        // Centre where ezdxf puts it in the world, and the element's own axes those of the plane.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i]["origin"][k].get<double>(), e["wcs_center"][k].get<double>() * 1000, 1e-6);
        auto x = axisOf(got[i]["quaternion"], 0), z = axisOf(got[i]["quaternion"], 2);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(x[k], e["ux"][k].get<double>(), 1e-9);
            EXPECT_NEAR(z[k], e["uz"][k].get<double>(), 1e-9);
        }
        // In its own plane, seen through its own axes, the arc runs counter-clockwise from 0
        // through 90 degrees.
        if (e["type"] == "ARC") {
            EXPECT_DOUBLE_EQ(got[i]["start"].get<double>(), 0);
            EXPECT_DOUBLE_EQ(got[i]["sweep"].get<double>(), 90);
        }
    }
    EXPECT_EQ(got[3]["points"][1], json::parse("[1000.0, 1000.0, 5000.0]"));
    EXPECT_EQ(got[4]["points"][2], json::parse("[1000.0, 1000.0, 2000.0]"));
}

TEST_F(DxfFixtures, LayoutsAreSheetsOfTheirNames) {
    kltest::TempDir out;
    Read r = readDxf(dir->file("layouts-R2018.dxf"), out);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    std::map<std::string, std::vector<std::string>> kinds;
    for (auto& m : r.dump["models"])
        for (auto& e : m["elements"]) kinds[m["name"].get<std::string>() + " " + m["kind"].get<std::string>()].push_back(e["type"]);
    EXPECT_EQ(kinds, (std::map<std::string, std::vector<std::string>>{
                         {"Model design", {"line"}}, {"Layout1 sheet", {"line"}}, {"Sheet B sheet", {"ellipse"}}}));
}

// The text codes of single-line and multi-line texts, and the escapes of every string.
TEST(DxfText, CodesAndEscapes) {
    // Each case gives the raw value, the expected plain text and the flags it should set. %%% is a
    // single percent sign, and %%065 is the character with code 65. A %% that is followed by no
    // code, and a lone %, are kept as written.
    struct Case {
        const char* in;
        const char* plain;
        uint16_t flags;
    } cases[] = {
        {"20%%d", "20°", 0},
        {"%%c50 %%p1 100%%%", "⌀50 ±1 100%", 0},
        {"%%uunder%%u", "under", HOST_TEXTFLAG_UNDERLINE},
        {"%%D%%C%%P", "°⌀±", 0},
        {"%%065", "A", 0},
        {"Gr\\U+00F6\\U+00DFe \\U+03a9", "Größe Ω", 0},
        {"back\\slash \\U+zz", "back\\slash \\U+zz", 0},  // not an escape: kept as written
        {"%%", "%%", 0},
        {"50%", "50%", 0},
    };
    for (auto& c : cases) {
        // flags starts at 0 for every case, so the expected value shows only what that one text
        // sets.
        uint16_t flags = 0;
        EXPECT_EQ(hostDxfText_plain(c.in, &flags), c.plain) << c.in;
        EXPECT_EQ(flags, c.flags) << c.in;
    }
    struct MCase {
        const char* in;
        std::vector<std::string> lines;
    } mcases[] = {
        {"One\\PTwo", {"One", "Two"}},
        {"{\\fArial|b1|i0;Bold} \\H2.5x;big\\Cred;", {"Bold big"}},
        {"a\\~b \\\\ \\{x\\}", {"a\u00A0b \\ {x}"}},
        {"\\A1;\\S1/2;\\S3^4; in", {"1/23/4 in"}},
        {"\\LUnder\\l \\Oover\\o \\Kstrike\\k", {"Under over strike"}},
        {"\\U+03A9\\P%%d", {"Ω", "°"}},
        {"\\M+182A0", {"\u3042"}},  // a double-byte character of the Japanese code page
        {"cut \\H", {"cut "}},
    };
    for (auto& c : mcases) EXPECT_EQ(hostDxfText_mtextLines(c.in), c.lines) << c.in;
}

// A drawing of a few hand-written records around one entity.
std::string drawing(const std::string& entities, const std::string& header = "  9\n$ACADVER\n  1\nAC1015\n  9\n$INSUNITS\n 70\n6\n") {
    return "  0\nSECTION\n  2\nHEADER\n" + header + "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
}

TEST(DxfRead, PlanesSeenFromBelowAreMirrored) {
    kltest::TempDir dir;
    // An arc of radius 1 about (5, 0) from 0 to 90 degrees in the plane whose normal points down:
    // seen from above its centre is at (-5, 0) and it runs clockwise from 180 to 90 degrees.
    Read r = readText(drawing("  0\nARC\n  8\n0\n 10\n5\n 20\n0\n 30\n0\n 40\n1\n 50\n0\n 51\n90\n210\n0\n220\n0\n230\n-1\n"
                              "  0\nLWPOLYLINE\n  8\n0\n 90\n2\n 70\n0\n 10\n0\n 20\n0\n 42\n1\n 10\n2\n 20\n0\n"),
                      dir);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    auto els = drawnElements(r.dump);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_EQ(els[0]["type"], "arc");
    EXPECT_DOUBLE_EQ(els[0]["origin"][0].get<double>(), -5000);
    EXPECT_DOUBLE_EQ(els[0]["start"].get<double>(), 180);
    EXPECT_DOUBLE_EQ(els[0]["sweep"].get<double>(), -90);
    // A bulge of 1 is a half circle counter-clockwise from (0, 0) to (2, 0): centre (1, 0), below.
    EXPECT_EQ(els[1]["type"], "arc");
    EXPECT_NEAR(els[1]["origin"][0].get<double>(), 1000, 1e-9);
    EXPECT_NEAR(els[1]["origin"][1].get<double>(), 0, 1e-9);
    EXPECT_NEAR(els[1]["primary"].get<double>(), 1000, 1e-9);
    EXPECT_NEAR(els[1]["start"].get<double>(), 180, 1e-9);
    EXPECT_NEAR(els[1]["sweep"].get<double>(), 180, 1e-9);
}

TEST(DxfRead, MirroredInsertMirrorsItsMembers) {
    kltest::TempDir dir;
    // A quarter arc about (1, 0) from 0 to 90 degrees, placed at (10, 0) mirrored in x: about
    // (9, 0), from 180 clockwise to 90.  The block is placed after the block that places it.
    std::string text = "  0\nSECTION\n  2\nBLOCKS\n"
                       "  0\nBLOCK\n  2\nOUTER\n 10\n0\n 20\n0\n  0\nINSERT\n  2\nQ\n 10\n0\n 20\n0\n  0\nENDBLK\n"
                       "  0\nBLOCK\n  2\nQ\n 10\n0\n 20\n0\n  0\nARC\n 10\n1\n 20\n0\n 40\n1\n 50\n0\n 51\n90\n  0\nENDBLK\n"
                       "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                       "  0\nINSERT\n  2\nQ\n 10\n10\n 20\n0\n 41\n-1\n"
                       "  0\nINSERT\n  2\nOUTER\n 10\n20\n 20\n0\n"
                       "  0\nENDSEC\n  0\nEOF\n";
    Read r = readText(text, dir);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    auto els = drawnElements(r.dump);
    ASSERT_EQ(els.size(), 2u);
    const json& arc = els[0]["components"][0];
    // Mirroring in x about the insertion point (10, 0) takes the centre at x = 1 to 10 - 1 = 9.
    // The arc's turn reverses, so the sweep is -90.
    EXPECT_NEAR(arc["origin"][0].get<double>(), 9000, 1e-9);
    EXPECT_NEAR(arc["start"].get<double>(), 180, 1e-9);
    EXPECT_NEAR(arc["sweep"].get<double>(), -90, 1e-9);
    // The mirror is kept in the cell's own scale as well as applied to its members.
    EXPECT_EQ(els[0]["scale"][0], -1.0);
    // The nested placement is filled although Q comes after OUTER.
    const json& nested = els[1]["components"][0];
    EXPECT_EQ(nested["name"], "Q");
    // OUTER sits at (20, 0) and places Q at its base point, so the arc's centre x of 1 lands at
    // 21, which is 21000 in the dump.
    EXPECT_NEAR(nested["components"][0]["origin"][0].get<double>(), 21000, 1e-9);
}

TEST(DxfRead, UnitsAndCodePage) {
    kltest::TempDir dir;
    struct Case {
        std::string header;
        const char* unit;
        const char* note;
    } cases[] = {
        {"  9\n$ACADVER\n  1\nAC1015\n  9\n$INSUNITS\n 70\n4\n", "mm", nullptr},
        {"  9\n$ACADVER\n  1\nAC1015\n  9\n$INSUNITS\n 70\n2\n", "ft", nullptr},
        {"  9\n$ACADVER\n  1\nAC1009\n", "m", "the drawing does not give its units ($INSUNITS); they were read as metres"},
        {"  9\n$ACADVER\n  1\nAC1009\n  9\n$MEASUREMENT\n 70\n0\n", "in",
         "the drawing does not give its units ($INSUNITS); its imperial measurement ($MEASUREMENT 0) was read as inches"},
    };
    for (auto& c : cases) {
        // Each case gets a directory of its own, because readText always writes the same in.dxf.
        kltest::TempDir d;
        Read r = readText(drawing("", c.header), d);
        ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
        EXPECT_EQ(r.dump["models"][0]["masterUnit"], c.unit);
        if (c.note) {
            EXPECT_EQ(r.report.notes, std::vector<std::string>{c.note});
        } else {
            EXPECT_TRUE(r.report.notes.empty());
        }
    }
    // Files before R2007 are in their code page: a Cyrillic layer name of code page 1251.
    Read r = readText(drawing("  0\nLINE\n  8\n\xCF\xEB\xE0\xED\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n",
                              "  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n  9\n$INSUNITS\n 70\n6\n"),
                      dir);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    EXPECT_EQ(drawnElements(r.dump)[0]["level"], "План");
    // A UTF-8 file with a byte that is not UTF-8: read, the byte replaced, and said so.
    kltest::TempDir d2;
    // AC1032 files are read as UTF-8. The lone byte \xFF cannot decode and must become exactly one
    // U+FFFD, leaving the letters around it intact.
    Read bad = readText(drawing("  0\nLINE\n  8\na\xFF" "b\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n",
                                "  9\n$ACADVER\n  1\nAC1032\n  9\n$INSUNITS\n 70\n6\n"),
                        d2);
    ASSERT_EQ(bad.rc, HOST_SUCCESS) << bad.err;
    EXPECT_EQ(drawnElements(bad.dump)[0]["level"], "a\uFFFD" "b");
    // back() is used because the note about undecodable bytes is expected to come last, after any
    // others.
    EXPECT_EQ(bad.report.notes.back(), "1 text has bytes that do not decode; each such byte was replaced by U+FFFD");
}

TEST(DxfRead, PaperSpaceIsASheet) {
    kltest::TempDir dir;
    // Entities flagged with group code 67 set to 1 go to a sheet named "Paper Space". The
    // *Paper_Space0 block becomes a sheet named without its asterisk. Block B's definition stays
    // in the model, ahead of the circle.
    std::string text = "  0\nSECTION\n  2\nBLOCKS\n"
                       "  0\nBLOCK\n  2\nB\n 10\n0\n 20\n0\n  0\nLINE\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n  0\nENDBLK\n"
                       "  0\nBLOCK\n  2\n*Paper_Space0\n 10\n0\n 20\n0\n  0\nINSERT\n  2\nB\n 10\n5\n 20\n0\n  0\nENDBLK\n"
                       "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                       "  0\nLINE\n 67\n1\n 10\n0\n 20\n0\n 11\n2\n 21\n0\n"
                       "  0\nINSERT\n 67\n1\n  2\nB\n 10\n1\n 20\n1\n"
                       "  0\nCIRCLE\n 10\n0\n 20\n0\n 40\n1\n"
                       "  0\nENDSEC\n  0\nEOF\n";
    Read r = readText(text, dir);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    std::map<std::string, std::vector<std::string>> kinds;
    for (auto& m : r.dump["models"]) {
        for (auto& e : m["elements"]) kinds[m["name"].get<std::string>() + " " + m["kind"].get<std::string>()].push_back(e["type"]);
    }
    EXPECT_EQ(kinds, (std::map<std::string, std::vector<std::string>>{
                         {"Model design", {"sharedCellDefinition", "ellipse"}},
                         {"Paper_Space0 sheet", {"cell"}},
                         {"Paper Space sheet", {"line", "cell"}}}));
}

TEST(DxfRead, StylesTheTablesDoNotListAreSaidSo) {
    kltest::TempDir dir;
    // The dimension names style ROAD and the text names style NOTE, and neither drawing has a
    // table listing them.
    Read r = readText(drawing("  0\nDIMENSION\n  8\n0\n  3\nROAD\n 70\n1\n 10\n0\n 20\n0\n 13\n1\n 23\n0\n 14\n2\n 24\n0\n"
                              "  0\nTEXT\n  8\n0\n  7\nNOTE\n 10\n0\n 20\n0\n 40\n1\n  1\nx\n"),
                      dir);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    // The notes come in the order the entities appear, one per missing style: the dimension's
    // first, then the text's.
    EXPECT_EQ(r.report.notes, (std::vector<std::string>{
                                  "dimension style 'ROAD' is used but not listed in the DIMSTYLE table; it was made with the format's defaults",
                                  "text style 'NOTE' is used but not listed in the STYLE table; its texts have no text style"}));
    auto els = drawnElements(r.dump);
    EXPECT_EQ(els[0]["dimStyle"], "ROAD");
    // The points come in the order of group codes 13, 14, then 10: (1, 0), (2, 0), then (0, 0),
    // each times 1000.
    EXPECT_EQ(els[0]["points"], json::parse("[[1000.0, 0.0], [2000.0, 0.0], [0.0, 0.0]]"));
    // A text whose style is not listed has no textStyle field at all; a null default makes a
    // missing field compare equal.
    EXPECT_EQ(els[1].value("textStyle", json()), json());
}

TEST(DxfRead, NumbersDoNotFollowTheLocale) {
    // CommaLocale switches to a locale with a decimal comma for this scope. If none is installed
    // its name is empty and the test is skipped.
    kltest::CommaLocale comma;
    if (comma.name.empty()) GTEST_SKIP() << "no locale with a decimal comma";
    kltest::TempDir dir;
    // Point, minus sign and exponent must all parse under the comma locale. For example 1e3 is
    // 1000, which is 1000000 in the dump.
    Read r = readText(drawing("  0\nLINE\n  8\n0\n 10\n1.5\n 20\n-2.25\n 11\n1e3\n 21\n0.125\n"), dir);
    ASSERT_EQ(r.rc, HOST_SUCCESS) << r.err;
    EXPECT_EQ(drawnElements(r.dump)[0]["points"], json::parse("[[1500.0, -2250.0], [1000000.0, 125.0]]"));
}

// Forty anonymous blocks, each placing the one before twice: a small file whose copies would
// double at every level.
std::string copyBomb() {
    // *U0 holds one line. Each *Uk places *U(k-1) twice, so placing *U39 once would expand to 2^39
    // copies of that line.
    std::string b = "  0\nBLOCK\n  2\n*U0\n 10\n0\n 20\n0\n  0\nLINE\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n  0\nENDBLK\n";
    for (int k = 1; k < 40; ++k) {
        std::string ins = "  0\nINSERT\n  2\n*U" + std::to_string(k - 1) + "\n 10\n0\n 20\n0\n";
        b += "  0\nBLOCK\n  2\n*U" + std::to_string(k) + "\n 10\n0\n 20\n0\n" + ins + ins + "  0\nENDBLK\n";
    }
    return "  0\nSECTION\n  2\nBLOCKS\n" + b + "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  2\n*U39\n 10\n0\n 20\n0\n"
           "  0\nENDSEC\n  0\nEOF\n";
}

// An insert with 300 attributes of different tags.
std::string manyTags() {
    std::string a;
    // Every attribute has its own tag, T0 to T299, so the count goes past the 256 limit that the
    // error below names.
    for (int i = 0; i < 300; ++i) a += "  0\nATTRIB\n  2\nT" + std::to_string(i) + "\n  1\nv\n";
    return "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n 10\n0\n 20\n0\n  0\nLINE\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n"
           "  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n 66\n1\n  2\nB\n 10\n0\n 20\n0\n" +
           a + "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
}

// Damaged files: each refused with its line and fault, and nothing left in the design file.
TEST(DxfRead, DamagedFilesAreRefusedByLine) {
    const std::string line = "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n";
    const std::string good = drawing(line);
    struct Case {
        std::string name, text, message;
    } cases[] = {
        {"empty", "", "not a DXF drawing: the file holds no group codes"},
        {"random bytes", "\x13\xF1garbage\n\x01\x02\n", "line 1: expected a group code (a whole number), found '?\uFFFDgarbage'"},
        {"binary", "MAKERXX Binary DXF\r\n\x1a", "line 1: this is a binary DXF file; only ASCII DXF is read (save the drawing as ASCII DXF)"},
        {"cut after a code", good.substr(0, good.find(" 11\n") + 4), "line 27: the file ends after group code 11 without its value (the file is cut short)"},
        {"cut inside a section", good.substr(0, good.find("  0\nENDSEC", good.find("ENTITIES"))), "line 29: the file ends inside section ENTITIES (line 15): it is cut short"},
        {"no EOF", good.substr(0, good.rfind("  0\nEOF")), "line 31: the file ends without EOF: it is cut short"},
        {"y without x", drawing("  0\nLINE\n  8\n0\n 20\n0\n 11\n1\n 21\n0\n"), "line 23: group code 20 (y) without the 10 (x) it belongs to"},
        {"vertex y before its x", drawing("  0\nLWPOLYLINE\n  8\n0\n 90\n1\n 20\n0\n 10\n0\n"),
         "line 25: group code 20 before the first vertex (group code 10)"},
        {"not a number", drawing("  0\nLINE\n  8\n0\n 10\n1,5\n 20\n0\n"), "line 23: value '1,5' of group code 10 is not a number"},
        {"vertex count too large", drawing("  0\nLWPOLYLINE\n  8\n0\n 90\n999999999\n 10\n0\n 20\n0\n"),
         "line 19: LWPOLYLINE gives 999999999 vertices (group code 90) but has 1"},
        {"hatch path count too large", drawing("  0\nHATCH\n  8\n0\n 70\n1\n 91\n2147483647\n 92\n2\n"),
         "line 25: HATCH: boundary path count 2147483647 is more than the entity holds"},
        {"insert of a missing block", drawing("  0\nINSERT\n  8\n0\n  2\nNOWHERE\n 10\n0\n 20\n0\n"),
         "line 19: INSERT of block 'NOWHERE', which the file does not define"},
        {"huge array",
         "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n 10\n0\n 20\n0\n  0\nLINE\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n  0\nENDBLK\n"
         "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  2\nB\n 70\n30000\n 71\n30000\n  0\nENDSEC\n  0\nEOF\n",
         "line 31: INSERT array of 30000 x 30000 copies is more than 100000"},
        {"coordinate too large", drawing("  0\nLINE\n  8\n0\n 10\n1e306\n 20\n0\n 11\n0\n 21\n0\n"),
         "line 19: LINE: a coordinate or size is too large to be held"},
        {"anonymous blocks each placing the last twice", copyBomb(), "~the blocks placed inside one another copy more than 100000 elements"},
        {"too many attribute tags", manyTags(), "line 1577: block 'B' carries more than 256 attribute tags"},
        {"vertex alone", drawing("  0\nVERTEX\n 10\n0\n 20\n0\n"), "line 19: VERTEX without the POLYLINE or INSERT it belongs to"},
        {"polyline without SEQEND", drawing("  0\nPOLYLINE\n 66\n1\n  0\nVERTEX\n 10\n0\n 20\n0\n"), "line 19: POLYLINE without its SEQEND"},
        {"code outside an entity", "  0\nSECTION\n  2\nENTITIES\n 10\n0\n  0\nENDSEC\n  0\nEOF\n",
         "line 5: group code 10 where an entity (group code 0) should start"},
        {"section in a section", "  0\nSECTION\n  2\nHEADER\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n",
         "line 5: section HEADER (line 1) has no ENDSEC before this SECTION"},
        {"a long value", drawing("  0\nLINE\n  8\n0\n 10\n" + std::string(50, '7') + "x\n"),
         "line 23: value '7777777777777777777777777777777777777777...' of group code 10 is not a number"},
        {"not a drawing", "999\nhello\n  5\nAB\n", "line 3: not a DXF drawing: expected '0' and 'SECTION' at the start, found group code 5 'AB'"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        kltest::TempDir dir;
        Read r = readText(c.text, dir);
        EXPECT_EQ(r.rc, HOST_ERROR);
        // A message starting with '~' is only looked for as a part of the error. The copy limit's
        // message carries no fixed line number, and the test does not pin one.
        if (c.message[0] != '~') {
            EXPECT_EQ(r.err, "'" + dir.file("in.dxf") + "': " + c.message);
        } else {
            EXPECT_NE(r.err.find(c.message.substr(1)), std::string::npos) << r.err;
        }
        // A refused file also leaves the report empty: no skipped kinds, no notes and no elements
        // counted.
        EXPECT_TRUE(r.report.skipped.empty() && r.report.notes.empty() && r.report.elements == 0);
        // Nothing of the drawing stays in the design file.
        EXPECT_TRUE(r.dump.value("models", json::array()).empty()) << r.dump.dump();
        EXPECT_TRUE(r.dump.value("levels", json::array()).empty());
    }
}

// A refers to B and B to A. The reader must refuse the cycle and name it instead of expanding it
// without end.
TEST(DxfRead, BlocksThatPlaceThemselvesAreRefused) {
    kltest::TempDir dir;
    std::string text = "  0\nSECTION\n  2\nBLOCKS\n"
                       "  0\nBLOCK\n  2\nA\n 10\n0\n 20\n0\n  0\nINSERT\n  2\nB\n 10\n0\n 20\n0\n  0\nENDBLK\n"
                       "  0\nBLOCK\n  2\nB\n 10\n0\n 20\n0\n  0\nINSERT\n  2\nA\n 10\n1\n 20\n0\n  0\nENDBLK\n"
                       "  0\nENDSEC\n  0\nEOF\n";
    Read r = readText(text, dir);
    EXPECT_EQ(r.rc, HOST_ERROR);
    // The cycle is given by block names in the order it is followed, starting and ending with A.
    EXPECT_EQ(r.err, "'" + dir.file("in.dxf") + "': blocks place each other in a circle (A -> B -> A)");
}

}  // namespace
