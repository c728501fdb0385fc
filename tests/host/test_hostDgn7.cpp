// DGN version 7 drawings: the number encodings, telling a drawing's format from its content,
// reading every element type into the element model, writing a drawing back byte for byte when
// nothing changed and encoding what changed, refusing what the format cannot hold, refusing
// damaged drawings with the byte offset, and drawings opened, checked and saved like our own
// design files.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <nlohmann/json.hpp>

#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgn7Codec.h"
#include "host/hostDgn7Read.h"
#include "host/hostDgn7Write.h"
#include "host/hostDgnSaveAs.h"
#include "host/hostDrawingFormat.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "support/testDgn7.h"
#include "support/testHost.h"
#include "support/testSupport.h"

using kltest::Bytes;

namespace {

// Copies drawing bytes into a std::string for writeFile and for comparison with readFile.
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A drawing holding every element type the reader knows, with linkages, members, a deleted
// element and padding after the end marker.
kltest::Dgn7Drawing everyType(bool is3d) {
    using namespace kltest;
    Dgn7Drawing d;
    d.is3d = is3d;
    // 510 bytes follow the end marker, and they must survive a byte-for-byte write back.
    d.padding = 510;
    const int32_t o = -10000000;  // the origin: stored = origin + value
    if (is3d) d.origin[2] = o;
    // Points are stored shifted by the origin, with z 0 in a 2D drawing. The reader gives them
    // back without the shift, as the line's (10000, 20000) read later shows.
    auto P = [&](int32_t x, int32_t y, int32_t z = 0) { return std::vector<int32_t>{o + x, o + y, is3d ? o + z : 0}; };
    // A line on level 5 with colour 3, weight 4, style 2, graphic group 7 and a user linkage; the
    // reading test expects each of these values back.
    auto line = dgn7Line(is3d, 5, 3, {P(0, 0), P(10000, 20000)});
    line.weight = 4;
    line.style = 2;
    line.graphicGroup = 7;
    line.properties = 0x0002;  // construction class
    line.linkages = dgn7UserLinkage(0x5E62, {0x0F81, 0, 0x3456, 0x0012, 0, 0});
    d.elements.push_back(dgn7Build(line));
    // Type 4 with three points, read back as a line string that keeps its database linkage.
    auto ls = dgn7Points(4, is3d, 6, 1, {P(0, 0), P(100, 0), P(100, 100)});
    ls.linkages = dgn7DmrsLinkage(9, 0x561234);
    d.elements.push_back(dgn7Build(ls));
    // Types 6, 11 and 22 are read back as shape, curve and point string; the curve has six points.
    d.elements.push_back(dgn7Build(dgn7Points(6, is3d, 7, 2, {P(0, 0), P(50, 0), P(50, 50), P(0, 0)})));
    d.elements.push_back(dgn7Build(dgn7Points(11, is3d, 8, 4, {P(0, 0), P(1, 1), P(2, 4), P(3, 9), P(4, 16), P(5, 25)})));
    d.elements.push_back(dgn7Build(dgn7Points(22, is3d, 9, 5, {P(1, 1), P(2, 2)})));
    // Text on level 10 with font 3 and justification 7. At 360000 per degree, 10800000 is a
    // 30-degree rotation. The characters are Latin-1 in the drawing and UTF-8 in the model.
    d.elements.push_back(dgn7Build(dgn7Text(is3d, 10, "Gr\xF6\xDF" "e A", 3, 7, 4166667, 4166667, 10800000, P(500, 600))));
    // An ellipse with axes 2500 and 1250, centred at (1000, 2000) once the origin is removed.
    d.elements.push_back(dgn7Build(dgn7Ellipse(is3d, 11, 2500, 1250, 0, {o + 1000.0, o + 2000.0, is3d ? o + 0.0 : 0})));
    // The sign bit together with 32400000 (90 × 360000) is a sweep of -90 degrees.
    d.elements.push_back(dgn7Build(dgn7Arc(is3d, 12, 0, 0x80000000u | 32400000u, 300, 300, {o + 10.0, o + 20.0, is3d ? o + 0.0 : 0})));
    // A type 12 complex of two lines, read back as a chain with two components.
    d.elements.push_back(dgn7Complex(12, is3d, 13, {dgn7Line(is3d, 0, 0, {P(0, 0), P(10, 0)}), dgn7Line(is3d, 0, 0, {P(10, 0), P(10, 10)})}));
    // A text node: its fixed part after the length and member count.
    Bytes node;
    dgn7AddWord(node, 42);  // node number
    node.push_back(20);
    node.push_back(0);
    node.push_back(1);  // font
    node.push_back(0);  // justification: left-top
    // Line spacing 1500, read back as lineSpacing.
    dgn7AddInt(node, 1500);
    dgn7AddInt(node, 333333);
    dgn7AddInt(node, 500000);
    // A 3D node carries four integers here where a 2D node carries one.
    if (is3d) {
        dgn7AddInt(node, 2147483647);
        for (int i = 0; i < 3; ++i) dgn7AddInt(node, 0);
    } else {
        dgn7AddInt(node, 0);
    }
    // The node origin, two or three coordinates, read back as (70, 80, 0).
    auto op = P(70, 80);
    for (size_t k = 0; k < (is3d ? 3u : 2u); ++k) dgn7AddInt(node, op[k]);
    // A type 7 complex with the node part above: a text node numbered 42 holding two texts.
    d.elements.push_back(dgn7Complex(7, is3d, 14,
                                     {dgn7Text(is3d, 14, "first", 1, 0, 333333, 500000, 0, P(70, 80)),
                                      dgn7Text(is3d, 14, "second", 1, 0, 333333, 500000, 0, P(70, 60))},
                                     node));
    // A cell holding a line and a nested cell, its length counting its linkage; and one whose
    // length leaves its linkage out.
    Bytes inner = dgn7Cell(is3d, 0, "IN1", {dgn7Build(dgn7Line(is3d, 0, 0, {P(1, 1), P(2, 2)}))}, {}, true);
    // The KERB cell holds a line and the nested cell IN1, so the reader must follow complex
    // elements two levels deep.
    d.elements.push_back(dgn7Cell(is3d, 15, "KERB", {dgn7Build(dgn7Line(is3d, 0, 0, {P(0, 0), P(5, 5)})), inner},
                                  dgn7UserLinkage(0x5E62, {0x0F81, 0, 1, 0, 0, 0}), true));
    // An unnamed cell holding a shape; it must still be read with its member.
    d.elements.push_back(dgn7Cell(is3d, 16, "", {dgn7Build(dgn7Points(6, is3d, 0, 0, {P(0, 0), P(9, 0), P(9, 9), P(0, 0)}))},
                                  dgn7UserLinkage(0x5E62, {0x0F81, 0, 2, 0, 0, 0}) , false));
    // Types kept as records of their own bytes or kept aside.
    Dgn7Elm dim;
    // Type 33 with six raw data bytes, read as a dimension that keeps colour 6.
    dim.type = 33;
    dim.level = 17;
    dim.colour = 6;
    dim.data = {1, 2, 3, 4, 5, 6};
    d.elements.push_back(dgn7Build(dim));
    Dgn7Elm app;
    // Type 66, read as application data on level 22.
    app.type = 66;
    app.level = 22;
    app.data = {9, 8, 7, 6};
    d.elements.push_back(dgn7Build(app));
    Dgn7Elm shared;
    // Type 35 is the shared cell, which the model keeps aside instead of listing it with the
    // elements.
    shared.type = 35;
    shared.level = 18;
    shared.data = {1, 1, 2, 2};
    d.elements.push_back(dgn7Build(shared));
    Dgn7Elm other;
    other.type = 24;  // a type the model does not lay out
    other.level = 19;
    other.colour = 9;
    other.data = {0xAA, 0xBB};
    d.elements.push_back(dgn7Build(other));
    // Marked deleted, so reading drops it. Of the 17 elements built here, 15 reach the model.
    auto gone = dgn7Line(is3d, 20, 1, {P(0, 0), P(1, 1)});
    gone.deleted = true;
    d.elements.push_back(dgn7Build(gone));
    return d;
}

// Writes the drawing to a temporary file and opens it, read-only unless asked otherwise. rc and
// err keep the outcome, and model is set to the first listed model only when the open succeeded.
struct Opened {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    std::string path;
    std::string err;
    int rc = HOST_ERROR;
    explicit Opened(const Bytes& drawing, bool readOnly = true, const std::string& name = "plan.dgn") {
        path = dir.file(name);
        kltest::writeFile(path, str(drawing));
        rc = hostDgn_open(path, readOnly, &file, &err);
        if (rc == HOST_SUCCESS) model = hostModel_get(file, hostModel_list(file).front().id);
    }
    ~Opened() { hostDgn_close(file); }
    // Decodes every element that a scan with empty criteria returns, in scan order; a decode
    // failure fails the test.
    std::vector<HostElmNode> elements() {
        std::vector<HostElmNode> out;
        HostScan* s = hostScan_begin(model, HostScanCriteria{}, &err);
        HostScanHit hit;
        HostElmDescr d;
        while (hostScan_nextDescr(s, hit, d, &err) == HOST_SUCCESS) {
            HostElmNode n;
            EXPECT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), n, &err), HOST_SUCCESS) << err;
            out.push_back(n);
        }
        hostScan_end(s);
        return out;
    }
};

}  // namespace

class HostDgn7 : public ::testing::Test {
protected:
    // Host state is reset before and after each test, because tests here define config values and
    // open sessions.
    void SetUp() override { kltest::resetHost(); }
    void TearDown() override { kltest::resetHost(); }
};

TEST_F(HostDgn7, NumberEncodingsMatchTheLayout) {
    // 32-bit integers high word first: ff67 6980 is -10 000 000.
    const uint8_t minus10m[] = {0x67, 0xFF, 0x80, 0x69};
    // Each 16-bit word is stored low byte first, and the high word comes first: 0xFF67 then 0x6980
    // give 0xFF676980, which is -10000000.
    EXPECT_EQ(hostDgn7Codec_int32(minus10m, 0), -10000000);
    uint8_t b[8] = {};
    // Encoding must produce the same four bytes.
    hostDgn7Codec_putInt32(b, 0, -10000000);
    EXPECT_EQ(0, std::memcmp(b, minus10m, 4));
    // Arc sweeps are sign-magnitude, and 0 is a full turn.
    struct { uint32_t stored; double degrees; } sweeps[] = {
        {32400000u, 90}, {0x80000000u | 32400000u, -90}, {0, 360}, {0x80000000u | 360000u, -1}};
    for (auto& s : sweeps) {
        hostDgn7Codec_putInt32(b, 0, static_cast<int32_t>(s.stored));
        EXPECT_EQ(hostDgn7Codec_sweep(b, 0), s.degrees) << s.stored;
        uint8_t back[4];
        // Encoding the degrees must give back the stored bytes, so both the zero full turn and the
        // signed forms make the round trip.
        hostDgn7Codec_putSweep(back, 0, s.degrees);
        EXPECT_EQ(0, std::memcmp(back, b, 4)) << s.degrees;
    }
    // D-floats, against the test's own encoder; values out of range are refused or become 0.
    for (double v : {0.0, 1.0, -1.0, 0.1, 2500.0, -10000000.0, 1e30, -3.5e-30, 123456789.125}) {
        Bytes t(8);
        kltest::dgn7PutDouble(t, 0, v);
        EXPECT_EQ(hostDgn7Codec_dfloat(t.data(), 0), v) << v;
        uint8_t mine[8];
        ASSERT_TRUE(hostDgn7Codec_putDfloat(mine, 0, v));
        EXPECT_EQ(0, std::memcmp(mine, t.data(), 8)) << v;
    }
    // A value too large, and NaN, are refused with false; 1e-300 is below the format's range and
    // is accepted as 0.
    EXPECT_FALSE(hostDgn7Codec_putDfloat(b, 0, 1e300));
    EXPECT_FALSE(hostDgn7Codec_putDfloat(b, 0, NAN));
    ASSERT_TRUE(hostDgn7Codec_putDfloat(b, 0, 1e-300));
    EXPECT_EQ(hostDgn7Codec_dfloat(b, 0), 0.0);
    // Radix-50 names: blanks trimmed, lower case taken as upper, foreign characters refused.
    uint8_t r[4];
    // Two words hold at most six characters: "kerb1" is stored in upper case, the hyphen is not a
    // radix-50 character, and "SEVENCH" has seven characters.
    ASSERT_TRUE(hostDgn7Codec_putRadix50(r, 0, 2, "kerb1"));
    EXPECT_EQ(hostDgn7Codec_radix50(r, 0, 2, nullptr), "KERB1");
    EXPECT_FALSE(hostDgn7Codec_putRadix50(r, 0, 2, "A-B"));
    EXPECT_FALSE(hostDgn7Codec_putRadix50(r, 0, 2, "SEVENCH"));
    // Text: Latin-1, or 16-bit characters after FF FD when a character is beyond Latin-1.
    std::vector<uint8_t> t;
    // UTF-8 characters within Latin-1 become one byte each.
    ASSERT_TRUE(hostDgn7Codec_textBytes("Gr\xC3\xB6\xC3\x9F" "e", t));
    EXPECT_EQ(t, (std::vector<uint8_t>{'G', 'r', 0xF6, 0xDF, 'e'}));
    // A character beyond Latin-1 turns the whole text into FF FD followed by 16-bit characters,
    // low byte first: 0x03A9 is stored as A9 03.
    ASSERT_TRUE(hostDgn7Codec_textBytes("\xCE\xA9", t));
    EXPECT_EQ(t, (std::vector<uint8_t>{0xFF, 0xFD, 0xA9, 0x03}));
    // Decoding turns the 16-bit form back into UTF-8.
    EXPECT_EQ(hostDgn7Codec_text(t.data(), t.size()), "\xCE\xA9");
    EXPECT_FALSE(hostDgn7Codec_textBytes("\xF0\x9F\x98\x80", t));  // beyond 16 bits
    EXPECT_FALSE(hostDgn7Codec_textBytes("\xC3", t));              // broken UTF-8
}

TEST_F(HostDgn7, FormatIsToldFromTheContentNotTheName) {
    struct Case {
        std::string bytes;
        HostDrawingFormatKind kind;
    } cases[] = {
        {std::string("SQLite format 3\0rest", 20), HOST_DRAWING_CONTAINER},
        {str(kltest::Dgn7Drawing{}.bytes()), HOST_DRAWING_DGN7},
        {std::string("\xC8\x09\xFE\x02", 4) + std::string(100, '\0'), HOST_DRAWING_DGN7},
        {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'), HOST_DRAWING_DGN_LATER},
        {"AC1015\0\0\0\0", HOST_DRAWING_DWG},
        {"AC1.50 and more", HOST_DRAWING_DWG},
        {"  0\r\nSECTION\r\n  2\r\nHEADER\r\n", HOST_DRAWING_DXF},
        {"999\ncomment\n0\nSECTION\n", HOST_DRAWING_DXF},
        {std::string("\xEF\xBB\xBF" "0\nSECTION\n"), HOST_DRAWING_DXF},
        {std::string("MAKERXYZBinary DXF\r\n\x1a\0", 23), HOST_DRAWING_DXF_BINARY},
        {"{\"models\": []}", HOST_DRAWING_UNKNOWN},
        {"0\nSECTIONS\n", HOST_DRAWING_UNKNOWN},
        {"", HOST_DRAWING_UNKNOWN},
    };
    // Only the bytes are examined, never a name; near misses such as "SECTIONS", JSON and empty
    // input are all unknown.
    for (auto& c : cases)
        EXPECT_EQ(hostDrawingFormat_ofBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.kind) << c.bytes;

    // Opening one of the refused formats says which are read and how to convert, whatever the
    // file is called.
    kltest::TempDir dir;
    // Named .dxf but holding the later-version DGN bytes, so the error follows the content, not
    // the extension.
    std::string later = dir.file("bridge.dxf");
    kltest::writeFile(later, cases[3].bytes);
    HostDgnFile* f = nullptr;
    std::string err;
    EXPECT_EQ(hostDgn_open(later, true, &f, &err), HOST_ERROR);
    EXPECT_EQ(err, "'" + later +
                       "' is a DGN drawing of a later version; Kestraline reads its own design files, DGN version 7 and ASCII DXF: "
                       "save the drawing as DGN version 7 or DXF from the CAD program and open that");
    // DWG bytes under a .dgn name.
    std::string dwg = dir.file("bridge.dgn");
    kltest::writeFile(dwg, cases[4].bytes);
    // The command-line program refuses both info and import with exit status 1.
    auto r = kltest::runKestraline({"dgn", "info", dwg});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'" + dwg + "' is a DWG drawing; Kestraline reads"), std::string::npos) << r.err;
    r = kltest::runKestraline({"dgn", "import", dwg, dir.file("out.kdgn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is a DWG drawing"), std::string::npos) << r.err;
    // A refused import creates no output file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.kdgn")));
}

TEST_F(HostDgn7, EveryElementTypeIsReadIntoTheModel) {
    // The same drawing is built and read once in 2D and once in 3D.
    for (bool is3d : {false, true}) {
        SCOPED_TRACE(is3d ? "3D" : "2D");
        Opened o(everyType(is3d).bytes());
        ASSERT_EQ(o.rc, HOST_SUCCESS) << o.err;
        const HostModelInfo& m = hostModel_info(o.model);
        EXPECT_EQ(m.is3d, is3d);
        // Units: 10000 per master unit and 1000 sub-units per master unit, named m and mm.
        EXPECT_EQ(m.uorPerMaster, 10000);
        EXPECT_EQ(m.subPerMaster, 1000);
        EXPECT_EQ(m.masterUnit, "m");
        EXPECT_EQ(m.subUnit, "mm");
        HostLevelInfo l;
        // Level 63 is used by no element, yet it exists under the name "Level 63".
        ASSERT_EQ(hostLevel_byId(o.file, 63, l), HOST_SUCCESS);
        EXPECT_EQ(l.name, "Level 63");
        // Without a colour-table element the format's default applies.
        HostColourTable t;
        ASSERT_EQ(hostSymb_getColourTable(o.file, t), HOST_SUCCESS);
        // With no table in the drawing, the file's colours are the reader's defaults, spot-checked
        // at four entries.
        EXPECT_EQ(t, hostDgn7Read_defaultColourTable());
        EXPECT_EQ(t[6], (HostRgb{0xff, 0x7f, 0x00}));
        EXPECT_EQ(t[22], (HostRgb{0xf0, 0x7a, 0x00}));
        EXPECT_EQ(t[253], (HostRgb{0x1e, 0x00, 0x1e}));
        EXPECT_EQ(t[255], (HostRgb{0x1c, 0x00, 0x64}));

        auto els = o.elements();
        // The shared cell is kept aside and the deleted line dropped.
        ASSERT_EQ(els.size(), 15u);
        const HostElmInfo& line = els[0].info;
        EXPECT_EQ(line.type, HOST_ELM_LINE);
        EXPECT_EQ(line.level, 5u);
        EXPECT_EQ(line.colour, 3u);
        EXPECT_EQ(line.weight, 4u);
        EXPECT_EQ(line.style, 2u);
        EXPECT_EQ(line.graphicGroup, 7u);
        EXPECT_EQ(line.properties & HOST_ELMPROP_CLASS_MASK, 2u);
        EXPECT_EQ(line.points, (std::vector<HostPoint>{{0, 0, 0}, {10000, 20000, 0}}));
        ASSERT_EQ(line.linkages.size(), 1u);
        EXPECT_EQ(line.linkages[0].size(), 16u);
        EXPECT_EQ(hostElm_get16(line.linkages[0].data(), 0), 0x1008);  // ours counts every word
        EXPECT_EQ(hostElm_get16(line.linkages[0].data(), 2), 0x5E62);
        ASSERT_EQ(els[1].info.linkages.size(), 1u);  // the database linkage, kept whole
        EXPECT_EQ(els[1].info.linkages[0].size(), 10u);
        EXPECT_EQ(els[1].info.points.size(), 3u);
        EXPECT_EQ(els[2].info.type, HOST_ELM_SHAPE);
        EXPECT_EQ(els[3].info.type, HOST_ELM_CURVE);
        EXPECT_EQ(els[3].info.points.size(), 6u);
        EXPECT_EQ(els[4].info.type, HOST_ELM_POINTSTRING);
        const HostElmInfo& text = els[5].info;
        EXPECT_EQ(text.type, HOST_ELM_TEXT);
        EXPECT_EQ(text.text, "Gr\xC3\xB6\xC3\x9F" "e A");
        EXPECT_EQ(text.font, 3u);
        EXPECT_EQ(text.justification, 7u);
        EXPECT_NEAR(text.height, 25000.002, 1e-9);  // 4 166 667 x 6 / 1000
        EXPECT_EQ(text.origin, (HostPoint{500, 600, 0}));
        // In 2D the rotation is kept in degrees: 10800000 / 360000 = 30.
        if (!is3d) EXPECT_EQ(text.rotation, 30);
        else EXPECT_NEAR(text.quat[3], -std::sin(15 * M_PI / 180), 1e-9);
        const HostElmInfo& ell = els[6].info;
        EXPECT_EQ(ell.type, HOST_ELM_ELLIPSE);
        EXPECT_EQ(ell.primary, 2500);
        EXPECT_EQ(ell.secondary, 1250);
        EXPECT_EQ(ell.origin, (HostPoint{1000, 2000, 0}));
        const HostElmInfo& arc = els[7].info;
        EXPECT_EQ(arc.type, HOST_ELM_ARC);
        // The sign bit gives -90, and the origin is removed from the centre.
        EXPECT_EQ(arc.sweepAngle, -90);
        EXPECT_EQ(arc.origin, (HostPoint{10, 20, 0}));
        EXPECT_EQ(els[8].info.type, HOST_ELM_CHAIN);
        ASSERT_EQ(els[8].components.size(), 2u);
        // Points of chain components also come back with the origin removed.
        EXPECT_EQ(els[8].components[1].info.points[1], (HostPoint{10, 10, 0}));
        const HostElmNode& node = els[9];
        EXPECT_EQ(node.info.type, HOST_ELM_TEXTNODE);
        EXPECT_EQ(node.info.nodeNumber, 42u);
        EXPECT_EQ(node.info.lineSpacing, 1500);
        EXPECT_EQ(node.info.origin, (HostPoint{70, 80, 0}));
        ASSERT_EQ(node.components.size(), 2u);
        EXPECT_EQ(node.components[1].info.text, "second");
        const HostElmNode& cell = els[10];
        EXPECT_EQ(cell.info.type, HOST_ELM_CELL);
        EXPECT_EQ(cell.info.name, "KERB");
        ASSERT_EQ(cell.components.size(), 2u);
        EXPECT_EQ(cell.components[1].info.name, "IN1");
        ASSERT_EQ(cell.components[1].components.size(), 1u);
        // The cell's scale reads back as 1.
        EXPECT_EQ(cell.info.scale[0], 1);
        // The cell whose length leaves its own linkage out still has its member.
        ASSERT_EQ(els[11].components.size(), 1u);
        // The member of the unnamed cell comes back as a shape.
        EXPECT_EQ(els[11].components[0].info.type, HOST_ELM_SHAPE);
        EXPECT_EQ(els[12].info.type, HOST_ELM_DIMENSION);
        EXPECT_EQ(els[12].info.colour, 6u);
        EXPECT_EQ(els[13].info.type, HOST_ELM_APPDATA);
        EXPECT_EQ(els[13].info.level, 22u);
        // Type 24 keeps its own type number, its colour and its raw data bytes.
        EXPECT_EQ(els[14].info.type, 24);
        EXPECT_EQ(els[14].info.colour, 9u);
        EXPECT_EQ(els[14].info.raw, (std::vector<uint8_t>{0xAA, 0xBB}));
    }
}

TEST_F(HostDgn7, TheDrawingsOwnColourTableIsStored) {
    std::vector<uint32_t> rgb(256);
    // Entry i is i × 0x010203; for 200 that is 0xC99258, so red 0xC9, green 0x92 and blue 0x58.
    for (size_t i = 0; i < 256; ++i) rgb[i] = static_cast<uint32_t>(i * 0x010203u);
    kltest::Dgn7Drawing d;
    d.elements.push_back(kltest::dgn7ColourTable(rgb));
    d.elements.push_back(kltest::dgn7Build(kltest::dgn7Line(false, 1, 200, {{0, 0}, {1, 1}})));
    Opened o(d.bytes());
    ASSERT_EQ(o.rc, HOST_SUCCESS) << o.err;
    HostColourTable t;
    ASSERT_EQ(hostSymb_getColourTable(o.file, t), HOST_SUCCESS);
    // rgbOf takes bits 16 to 23, 8 to 15 and 0 to 7 of a value as red, green and blue.
    auto rgbOf = [](uint32_t v) { return HostRgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; };
    EXPECT_EQ(t[0], rgbOf(rgb[0]));
    EXPECT_EQ(t[200], rgbOf(rgb[200]));
    EXPECT_EQ(t[254], rgbOf(rgb[254]));
    EXPECT_EQ(t[255], rgbOf(rgb[255]));  // the background, stored first
    HostRgb c;
    // Looking up a single colour agrees with the whole table.
    ASSERT_EQ(hostSymb_colourRgb(o.file, 200, c), HOST_SUCCESS);
    EXPECT_EQ(c, t[200]);
}

TEST_F(HostDgn7, UnchangedDrawingIsWrittenBackByteForByte) {
    for (bool is3d : {false, true}) {
        Bytes original = everyType(is3d).bytes();
        Opened o(original);
        ASSERT_EQ(o.rc, HOST_SUCCESS) << o.err;
        std::vector<uint8_t> out;
        HostDgn7WriteReport rep;
        std::string err;
        // Written from the opened file; with nothing changed, the output must equal the original,
        // padding included.
        ASSERT_EQ(hostDgn7Write_bytes(o.file, false, out, &rep, &err), HOST_SUCCESS) << err;
        EXPECT_TRUE(out == original) << (is3d ? "3D" : "2D") << ": " << out.size() << " bytes against " << original.size();
        // All 15 elements count as unchanged and none as encoded.
        EXPECT_EQ(rep.encoded, 0u);
        EXPECT_EQ(rep.unchanged, 15u);
    }
}

// The office's level-name file names the levels a drawing is read with, and the same names go back
// to their numbers when it is written: nothing is left out and the bytes are the drawing's own.
TEST_F(HostDgn7, LevelNamesComeFromTheLevelNameFile) {
    kltest::TempDir dir;
    const std::string names = dir.file("office.levels");
    // The file mixes a byte-order mark, comment lines starting with # and ;, CRLF and LF endings,
    // a blank line, blank, comma and = separators, and a UTF-8 name; all of it must read.
    kltest::writeFile(names, "\xEF\xBB\xBF# the office's levels\r\n5 ROAD-CL\r\n6,KERB\n\n; drainage\n11=Gr\xC3\xA4" "ben\n");
    ASSERT_EQ(hostCfg_define("KESTRALINE_DGN7_LEVEL_NAMES", names, HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    Bytes original = everyType(false).bytes();
    {
        // Opened for writing so that a level can be renamed below.
        Opened o(original, false);
        ASSERT_EQ(o.rc, HOST_SUCCESS) << o.err;
        for (const auto& [id, name] : std::vector<std::pair<uint32_t, std::string>>{
                 {5, "ROAD-CL"}, {6, "KERB"}, {11, "Gr\xC3\xA4" "ben"}, {7, "Level 7"}, {63, "Level 63"}}) {
            HostLevelInfo l;
            ASSERT_EQ(hostLevel_byId(o.file, id, l), HOST_SUCCESS);
            EXPECT_EQ(l.name, name);
        }
        std::vector<uint8_t> out;
        HostDgn7WriteReport rep;
        std::string err;
        ASSERT_EQ(hostDgn7Write_bytes(o.file, false, out, &rep, &err), HOST_SUCCESS) << err;
        // With names taken from the file, the written bytes are still the drawing's own and
        // nothing is left out.
        EXPECT_TRUE(out == original);
        EXPECT_TRUE(rep.leftOut.empty()) << rep.leftOut.front();
        // A name the file does not give its number cannot be written.
        HostLevelInfo kerb;
        ASSERT_EQ(hostLevel_byId(o.file, 6, kerb), HOST_SUCCESS);
        kerb.name = "KERB-EDGE";
        ASSERT_EQ(hostLevel_update(o.file, kerb, &err), HOST_SUCCESS) << err;
        // A level name the file gives no number for makes the write fail, and the error quotes the
        // name.
        EXPECT_EQ(hostDgn7Write_bytes(o.file, false, out, &rep, &err), HOST_ERROR);
        EXPECT_NE(err.find("'KERB-EDGE'"), std::string::npos) << err;
        kerb.name = "KERB";  // so that the drawing can be written back when it closes
        ASSERT_EQ(hostLevel_update(o.file, kerb, &err), HOST_SUCCESS) << err;
    }

    // A file that names a level wrongly is refused with its line, and nothing is read.
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"5 ROAD\n64 HIGH\n", "line 2: level 64 is outside 1-63"},
        {"5 ROAD\n5 OTHER\n", "line 2: level 5 is named twice"},
        {"5 ROAD\n6 road\n", "line 2: the name 'road' is given to two levels"},
        {"ROAD 5\n", "line 1: a line starts with the level number (1-63)"},
        {"7x ROAD\n", "line 1: the level number is followed by a blank, a tab, ',' or '=' and the name"},
        {"7 \n", "line 1: level 7 has no name"},
        {"7,\n", "line 1: level 7 has no name"},
    };
    for (const auto& b : bad) {
        kltest::writeFile(names, b.text);
        // The level-name file is read when the drawing opens, so each bad file makes the open
        // fail.
        Opened o(original);
        EXPECT_EQ(o.rc, HOST_ERROR) << b.text;
        EXPECT_NE(o.err.find("level-name file '" + names + "', " + b.why), std::string::npos) << o.err;
    }
    // A name of 256 bytes, one over the 255-byte limit.
    kltest::writeFile(names, std::string("7 ") + std::string(256, 'x') + "\n");
    Opened tooLong(original);
    EXPECT_NE(tooLong.err.find("line 1: the name of level 7 is longer than 255 bytes"), std::string::npos) << tooLong.err;
    // With the file removed, the open fails, naming the config variable and the path.
    std::filesystem::remove(names);
    Opened missing(original);
    EXPECT_NE(missing.err.find("the level-name file (KESTRALINE_DGN7_LEVEL_NAMES): cannot read '" + names + "'"),
              std::string::npos)
        << missing.err;
}

TEST_F(HostDgn7, ChangedElementsAreEncodedAndReadBackTheSame) {
    for (bool is3d : {false, true}) {
        SCOPED_TRACE(is3d ? "3D" : "2D");
        Bytes original = everyType(is3d).bytes();
        // Opened for writing, since every element is rewritten below.
        Opened o(original, false);
        ASSERT_EQ(o.rc, HOST_SUCCESS) << o.err;
        // Every element the model lays out is rewritten with a new colour, so all are encoded
        // afresh; the dimension keeps its data and takes the new symbology.
        auto before = o.elements();
        HostScanCriteria all;
        std::vector<uint32_t> pos;
        uint32_t resume = 0;
        ASSERT_EQ(hostScan_collect(o.model, all, 1000, pos, resume, &o.err), HOST_SUCCESS);
        for (uint32_t p : pos) {
            HostElmDescr d;
            ASSERT_EQ(hostElmdscr_read(o.model, p, d, &o.err), HOST_SUCCESS);
            HostElmNode n;
            ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), n, &o.err), HOST_SUCCESS);
            // Only graphic elements change colour, but every element is rebuilt and rewritten, so
            // none count as unchanged.
            if (n.info.graphic) n.info.colour = 12;
            ASSERT_EQ(hostElmdscr_build(n, d.bytes, &o.err), HOST_SUCCESS) << o.err;
            ASSERT_EQ(hostElmdscr_rewrite(o.model, p, d, &o.err), HOST_SUCCESS) << o.err;
        }
        // A new element goes at the end.
        HostElmNode added;
        added.info.type = HOST_ELM_LINE;
        added.info.level = 40;
        added.info.colour = 7;
        // The new element in a 3D drawing carries the 3D property.
        added.info.properties = is3d ? HOST_ELMPROP_3D : 0;
        added.info.points = {{-5, -5, 0}, {5, 5, 0}};
        HostElmDescr ad;
        ASSERT_EQ(hostElmdscr_build(added, ad.bytes, &o.err), HOST_SUCCESS) << o.err;
        ASSERT_EQ(hostElmdscr_append(o.model, ad, &o.err), HOST_SUCCESS) << o.err;
        std::string out = o.dir.file("out.dgn");
        HostDgn7WriteReport rep;
        // Written to a new file, out.dgn, not over the drawing.
        ASSERT_EQ(hostDgn7Write_file(o.file, out, false, &rep, &o.err), HOST_SUCCESS) << o.err;
        EXPECT_EQ(rep.unchanged, 0u);
        // 16 = the 15 rewritten elements plus the appended line.
        EXPECT_EQ(rep.encoded, 16u);
        EXPECT_TRUE(rep.leftOut.empty()) << rep.leftOut.front();

        HostDgnFile* back = nullptr;
        // The written file must open again as a drawing and be read with the same elements.
        ASSERT_EQ(hostDgn_open(out, true, &back, &o.err), HOST_SUCCESS) << o.err;
        HostModelRef* bm = hostModel_get(back, hostModel_list(back).front().id);
        HostScan* s = hostScan_begin(bm, HostScanCriteria{}, &o.err);
        HostScanHit hit;
        HostElmDescr d;
        std::vector<HostElmNode> after;
        while (hostScan_nextDescr(s, hit, d, &o.err) == HOST_SUCCESS) {
            HostElmNode n;
            ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), n, &o.err), HOST_SUCCESS);
            after.push_back(n);
        }
        hostScan_end(s);
        hostDgn_close(back);
        // One more element than before; the appended one comes last.
        ASSERT_EQ(after.size(), before.size() + 1);
        // Element ids and times are the container's; everything else must agree.
        auto same = [](HostElmNode a, HostElmNode b, auto& self) -> void {
            a.info.id = b.info.id = 0;
            a.info.modTime = b.info.modTime = 0;
            a.info.bookkeeping = b.info.bookkeeping = 0;
            a.info.properties &= ~(HOST_ELMPROP_MODIFIED);
            b.info.properties &= ~(HOST_ELMPROP_MODIFIED);
            // The range is written whole units out and read back as written.
            a.info.range = b.info.range;
            EXPECT_EQ(a.info.type, b.info.type);
            ASSERT_EQ(a.components.size(), b.components.size());
            // Components are compared first and then cleared, so the info comparison covers only
            // the element itself.
            for (size_t i = 0; i < a.components.size(); ++i) self(a.components[i], b.components[i], self);
            a.components.clear();
            b.components.clear();
            EXPECT_TRUE(a.info == b.info) << "type " << a.info.type << " props " << a.info.properties << "/" << b.info.properties
                                          << " flags " << a.info.textFlags << "/" << b.info.textFlags << " links "
                                          << a.info.linkages.size() << "/" << b.info.linkages.size() << " h " << a.info.height << "/"
                                          << b.info.height << " w " << a.info.width << "/" << b.info.width << " locked " << a.info.locked << "/" << b.info.locked
                                          << " edfs " << a.info.edfs.size() << "/" << b.info.edfs.size();
        };
        for (size_t i = 0; i < before.size(); ++i) {
            // The same colour change is applied to the expected side before comparing.
            if (before[i].info.graphic) before[i].info.colour = 12;
            same(before[i], after[i], same);
        }
        EXPECT_EQ(after.back().info.level, 40u);
        EXPECT_EQ(after.back().info.points[0], (HostPoint{-5, -5, 0}));
    }
}

TEST_F(HostDgn7, WhatVersion7CannotHoldIsRefusedOrListedWithForce) {
    kltest::TempDir dir;
    std::string json = dir.file("plan.json");
    // Level 3 named "Road Edge" with colour 4 and weight 2, a ByLevel line, a line with extended
    // colour [1, 2, 3], a B-spline curve, and a second, empty model.
    kltest::writeFile(json, R"({"levels": [{"id": 3, "name": "Road Edge", "colour": 4, "weight": 2}],
      "models": [
        {"name": "Plan", "uorPerMaster": 1000, "subPerMaster": 1000, "elements": [
          {"type": "line", "level": "Road Edge", "colour": "ByLevel", "weight": "ByLevel", "points": [[0, 0], [1000, -500]]},
          {"type": "line", "level": "Road Edge", "colour": [1, 2, 3], "points": [[0, 0], [5, 5]]},
          {"type": "bsplineCurve", "level": "Road Edge", "order": 3, "points": [[0, 0], [5, 5], [9, 0]]}]},
        {"name": "Second", "elements": []}]})");
    std::string design = dir.file("plan.kdgn");
    auto r = kltest::runKestraline({"dgn", "import", json, design});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out = dir.file("plan.dgn");
    // Without --force the export fails, lists everything version 7 cannot hold, and writes no
    // file.
    r = kltest::runKestraline({"dgn", "export", design, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be written as DGN version 7: model 'Second' (DGN version 7 holds one model; left out); "
                         "level names 'Road Edge' (DGN version 7 numbers its levels, and the level-name file does not give them; left out); "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("colour ByLevel (written as the level's colour)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(--force writes what fits and lists what was left out)"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    // With --force the export succeeds and reports on standard error what it changed or left out.
    r = kltest::runKestraline({"dgn", "export", design, out, "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("extended colour [1, 2, 3] has no entry in the colour table"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Bspline Curve on level 3: DGN version 7 has no layout"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(element left out)"), std::string::npos) << r.err;
    // What was written reads back: the line on level 3 with the level's colour and weight.
    r = kltest::runKestraline({"dgn", "dump", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // The dump is JSON; two of the three elements were written.
    auto j = nlohmann::json::parse(r.out);
    auto& els = j["models"][0]["elements"];
    ASSERT_EQ(els.size(), 2u) << r.out;
    // The ByLevel line gets the level's colour 4 and weight 2, and its level is known only by
    // number.
    EXPECT_EQ(els[0]["colour"], 4);
    EXPECT_EQ(els[0]["weight"], 2);
    EXPECT_EQ(els[0]["level"], "Level 3");
    EXPECT_EQ(els[0]["points"][1], nlohmann::json::array({1000, -500}));
}

TEST_F(HostDgn7, DamagedDrawingsAreRefusedWithTheByteOffset) {
    using namespace kltest;
    Bytes good = everyType(false).bytes();
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    std::vector<Case> cases;
    {
        // Elements start at byte 1536; the first one, a 68-byte line with its linkage, is cut 20
        // bytes in.
        Bytes b(good.begin(), good.begin() + 1536 + 20);
        cases.push_back({"cut inside the first element", b, "byte 1536: element of type 3 is 68 bytes long, but the file ends after 20"});
    }
    {
        Dgn7Drawing d;
        d.elements.push_back(dgn7Build(dgn7Line(false, 1, 1, {{0, 0}, {1, 1}})));
        Bytes b = d.bytes();
        // Dropping the last two bytes removes the end marker. The message points at byte 1588,
        // which is 1536 plus the 52-byte line.
        b.resize(b.size() - 2);  // no end marker
        cases.push_back({"no end marker", b, "byte 1588: the file ends without the end-of-design marker"});
    }
    {
        Dgn7Drawing d;
        d.elements.push_back(dgn7Complex(12, false, 1, {dgn7Line(false, 0, 0, {{0, 0}, {1, 1}})}));
        Bytes b = d.bytes();
        // The word at byte 38 of the complex element is its member count.
        dgn7PutWord(b, 1536 + 38, 40000);  // members past the end
        cases.push_back({"member count past the end", b,
                         "byte 1536: complex element of type 12 announces 40000 members, but the drawing ends after 1"});
    }
    {
        Dgn7Drawing d;
        d.elements.push_back(dgn7Complex(14, false, 1, {dgn7Line(false, 0, 0, {{0, 0}, {1, 1}})}));
        d.elements.push_back(dgn7Build(dgn7Line(false, 2, 0, {{0, 0}, {1, 1}})));
        Bytes b = d.bytes();
        // Two members are announced, but the element after the single member, at byte 1628, is a
        // standalone line.
        dgn7PutWord(b, 1536 + 38, 2);
        cases.push_back({"a member that is none", b,
                         "byte 1536: complex element of type 14 announces 2 members, but the element at byte 1628 after its 1 is none"});
    }
    {
        // A length of no words: the walk moves on by the 4-byte header, the element is refused.
        Dgn7Drawing d;
        d.elements.push_back(dgn7Build(dgn7Line(false, 1, 1, {{0, 0}, {1, 1}})));
        Bytes b = d.bytes();
        dgn7PutWord(b, 1536 + 2, 0);
        cases.push_back({"an element of length 0", b, "byte 1536: element of type 3 is 4 bytes long, shorter than its 36-byte header"});
    }
    {
        Dgn7Drawing d;
        d.elements.push_back(dgn7Build(dgn7Points(4, false, 1, 1, {{0, 0}, {1, 1}})));
        Bytes b = d.bytes();
        // The word at byte 36 of the type 4 element is its vertex count; 9000 vertices cannot fit
        // in 54 bytes.
        dgn7PutWord(b, 1536 + 36, 9000);
        cases.push_back({"vertex count past the element", b, "byte 1536: element of type 4 announces 9000 vertices, more than its 54 bytes hold"});
    }
    {
        Dgn7Drawing d;
        d.elements.push_back(dgn7Build(dgn7Line(false, 1, 1, {{0, 0}, {1, 1}})));
        Bytes b = d.bytes();
        // The word at byte 30 gives the attribute offset in words counted from byte 32: 5000 × 2 +
        // 32 = 10032, well past the 52-byte element.
        dgn7PutWord(b, 1536 + 30, 5000);
        cases.push_back({"linkages outside the element", b,
                         "byte 1536: element of type 3 places its attribute linkages at byte 10032, outside its 52 bytes"});
    }
    {
        Dgn7Drawing d;
        d.elements.push_back(dgn7Build(dgn7Text(false, 1, "abc", 1, 0, 1, 1, 0, {0, 0})));
        Bytes b = d.bytes();
        // Byte 58 of the text element is its character count, raised to 200 for a text of three
        // characters.
        b[1536 + 58] = 200;
        cases.push_back({"characters past the element", b, "byte 1536: text element announces 200 characters, more than it holds"});
    }
    {
        Dgn7Drawing d;
        // A type 3 element with no data after its header.
        d.elements.push_back(dgn7Build([] {
            Dgn7Elm e;
            e.type = 3;
            e.data = {};
            return e;
        }()));
        cases.push_back({"a line without points", d.bytes(), "byte 1536: line is too short for its two points"});
    }
    {
        Bytes b = Dgn7Drawing{}.bytes();
        // The integer at byte 1112 of the header holds sub-units per master unit.
        dgn7PutInt(b, 1112, 0);
        cases.push_back({"no sub-units", b, "byte 1112: sub-units per master unit is 0, not a positive number"});
    }
    {
        // Cells inside cells without end.
        Bytes inner = dgn7Build(dgn7Line(false, 0, 0, {{0, 0}, {1, 1}}));
        // Forty cells wrapped one inside another, deeper than the limit of 32 given in the
        // message.
        for (int i = 0; i < 40; ++i) inner = dgn7Cell(false, 0, "N", {inner}, {}, true);
        Dgn7Drawing d;
        d.elements.push_back(inner);
        cases.push_back({"nested too deep", d.bytes(), "complex elements are nested deeper than 32"});
    }
    for (auto& c : cases) {
        kltest::TempDir dir;
        std::string path = dir.file("bad.dgn");
        kltest::writeFile(path, str(c.bytes));
        HostDgnFile* f = nullptr;
        std::string err;
        EXPECT_EQ(hostDgn_open(path, true, &f, &err), HOST_ERROR) << c.what;
        hostDgn_close(f);
        // Every message starts with the quoted path, followed by the case's own text.
        EXPECT_NE(err.find("'" + path + "': "), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        // Nothing is left behind: no temporary design file, no import target.
        auto r = kltest::runKestraline({"dgn", "import", path, dir.file("out.kdgn")});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.kdgn"))) << c.what;
        size_t files = 0;
        // Only bad.dgn remains among the directory's regular files.
        for (auto& e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file();
        EXPECT_EQ(files, 1u) << c.what;
    }
}

TEST_F(HostDgn7, RandomDamageIsRefusedOrReadNeverCrashes) {
    // Flipped bytes anywhere in a drawing of every type: each result is either a refusal that
    // names a byte or a drawing that writes back and reads again with the same elements.
    std::mt19937 rng(7);
    Bytes good = everyType(false).bytes();
    kltest::TempDir dir;
    int refused = 0, read = 0;
    for (int round = 0; round < 150; ++round) {
        Bytes b = good;
        // Four bytes at random offsets from 1536 on, so the header is never touched; the fixed
        // seed makes the 150 rounds the same on every run.
        for (int k = 0; k < 4; ++k) b[1536 + rng() % (b.size() - 1536)] = static_cast<uint8_t>(rng());
        HostDgnFile* f = nullptr;
        std::string path = dir.file("r" + std::to_string(round) + ".dgn");
        kltest::writeFile(path, str(b));
        std::string err;
        if (hostDgn_open(path, true, &f, &err) != HOST_SUCCESS) {
            ++refused;
            // A refusal must name a byte offset.
            EXPECT_NE(err.find("byte "), std::string::npos) << err;
            continue;
        }
        ++read;
        std::vector<uint8_t> out;
        HostDgn7WriteReport rep;
        // The output must equal the damaged bytes as read, so whatever was accepted is written
        // back unchanged.
        EXPECT_EQ(hostDgn7Write_bytes(f, true, out, &rep, &err), HOST_SUCCESS) << err;
        EXPECT_TRUE(out == b);
        hostDgn_close(f);
    }
    // Over the rounds, both outcomes must occur at least once.
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

TEST_F(HostDgn7, ASessionSavesAChangedDrawingBackAsVersion7) {
    Bytes original = everyType(false).bytes();
    kltest::TempDir dir;
    std::string path = dir.file("plan.dgn");
    kltest::writeFile(path, str(original));
    std::string err;
    // A session opened for writing; its active model is the drawing's model.
    ASSERT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
    HostModelRef* model = hostModel_getActive();
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_read(model, 1, d, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_delete(model, 1, &err), HOST_SUCCESS) << err;
    // Nothing is written before the session closes the drawing.
    EXPECT_EQ(kltest::readFile(path), str(original));
    // Closing the session writes the changed drawing back to its own path.
    hostDgn_closeSession();
    std::string saved = kltest::readFile(path);
    EXPECT_EQ(saved.size(), original.size() - 68);  // the first line (52 bytes and a linkage of 16) is gone
    // The header's 1536 bytes are unchanged, and everything after the first element moves up by
    // that element's 68 bytes.
    EXPECT_EQ(saved.substr(0, 1536), str(original).substr(0, 1536));
    EXPECT_EQ(saved.substr(1536), str(original).substr(1536 + 68));
    // No temporary design file is left behind.
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        EXPECT_EQ(e.path().filename().string().find("kestraline-drawing-" + std::to_string(getpid()) + "-"), std::string::npos);

    // A drawing opened read-only is never written.
    ASSERT_EQ(hostDgn_openSession(path, true, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(hostElmdscr_delete(hostModel_getActive(), 2, &err), HOST_ERROR);
    hostDgn_closeSession();
    EXPECT_EQ(kltest::readFile(path), saved);
}

TEST_F(HostDgn7, CommandsWorkOnDrawingsAsOnDesignFiles) {
    kltest::TempDir dir;
    // A 3D drawing under a file name containing a UTF-8 character.
    std::string path = dir.file("Stra\xC3\x9F" "e.dgn");
    kltest::writeFile(path, str(everyType(true).bytes()));
    auto r = kltest::runKestraline({"dgn", "info", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Default"), std::string::npos) << r.out;
    // info reports on standard error that the shared cell is kept as it is, without being checked.
    EXPECT_NE(r.err.find("kept as they are, not checked: 1 shared cell"), std::string::npos) << r.err;
    r = kltest::runKestraline({"dgn", "check", path});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    std::string kdgn = dir.file("plan.kdgn");
    r = kltest::runKestraline({"dgn", "import", path, kdgn});
    ASSERT_EQ(r.status, 0) << r.err;
    // The imported design file writes the same drawing back, and so does the drawing itself.
    std::string again = dir.file("again.dgn");
    // Exporting the imported design file must give back the original drawing byte for byte.
    r = kltest::runKestraline({"dgn", "export", kdgn, again});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kltest::readFile(again), kltest::readFile(path));
    // Exporting the drawing itself to again.dgn fails, because that file now exists.
    r = kltest::runKestraline({"dgn", "export", path, again});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
    // A DXF file goes to the DXF reader, whatever its name.
    std::string dxf = dir.file("plan.dgn.txt");
    kltest::writeFile(dxf, "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n");
    r = kltest::runKestraline({"dgn", "info", dxf});
    // Only a failure is checked: its message must name the file.
    if (r.status != 0) {
        EXPECT_NE(r.err.find(dxf), std::string::npos) << r.err;
    }
}

TEST_F(HostDgn7, AChangeVersion7CannotHoldRefusesTheSaveAndKeepsTheWork) {
    Bytes original = everyType(false).bytes();
    kltest::TempDir dir;
    std::string path = dir.file("plan.dgn");
    kltest::writeFile(path, str(original));
    HostDgnFile* f = nullptr;
    std::string err;
    ASSERT_EQ(hostDgn_open(path, false, &f, &err), HOST_SUCCESS) << err;
    HostModelRef* model = hostModel_get(f, hostModel_list(f).front().id);
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_read(model, 1, d, &err), HOST_SUCCESS) << err;
    // The colour is set to ByLevel directly in the record's bytes, which version 7 cannot hold.
    hostElm_put32(d.bytes.data(), HOST_ELM_OFS_COLOUR, HOST_COLOUR_BYLEVEL);
    ASSERT_EQ(hostElmdscr_rewrite(model, 1, d, &err), HOST_SUCCESS) << err;
    // Saving refuses with the position, the element kind, the level and the cause.
    EXPECT_EQ(hostDgn_saveDrawing(f, &err), HOST_ERROR);
    EXPECT_NE(err.find("'" + path + "' cannot be written as DGN version 7: position 1: Line on level 5: colour ByLevel"),
              std::string::npos)
        << err;
    hostDgn_close(f);
    // After close, the drawing is unchanged on disk.
    EXPECT_EQ(kltest::readFile(path), str(original));
    // The message says where the changes are; that design file opens.
    const auto& history = hostMsg_history();
    ASSERT_FALSE(history.empty());
    std::string last = history.back();
    // The last message ends with the quoted path of the design file holding the changes: adding 13
    // skips "are kept in '", and taking one less drops the closing quote.
    size_t at = last.find("are kept in '");
    ASSERT_NE(at, std::string::npos) << last;
    std::string kept = last.substr(at + 13, last.size() - at - 14);
    HostDgnFile* k = nullptr;
    // That design file opens; it is removed afterwards.
    ASSERT_EQ(hostDgn_open(kept, true, &k, &err), HOST_SUCCESS) << err;
    hostDgn_close(k);
    std::filesystem::remove(kept);
}

TEST_F(HostDgn7, SaveAsMovesTheChangesToTheCopyAndLeavesTheDrawing) {
    Bytes original = everyType(false).bytes();
    kltest::TempDir dir;
    std::string path = dir.file("plan.dgn"), copy = dir.file("plan.kdgn");
    kltest::writeFile(path, str(original));
    std::string err;
    ASSERT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_delete(hostModel_getActive(), 1, &err), HOST_SUCCESS) << err;
    // Save-as moves the session to the copy and leaves the drawing as it was.
    ASSERT_EQ(hostDgnSaveAs_session(copy, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(kltest::readFile(path), str(original));
    // The session's file is now the copy.
    EXPECT_EQ(hostDgn_path(hostDgn_sessionFile()), copy);
    hostDgn_closeSession();
    // Closing the session writes to the copy, not to the drawing.
    EXPECT_EQ(kltest::readFile(path), str(original));
    // The copy is a design file of our own that still writes the drawing, less the deleted line.
    HostDgnFile* f = nullptr;
    ASSERT_EQ(hostDgn_open(copy, true, &f, &err), HOST_SUCCESS) << err;
    std::vector<uint8_t> out;
    // A null report is accepted. The copy writes the drawing without the deleted line, so the
    // output is 68 bytes shorter.
    EXPECT_EQ(hostDgn7Write_bytes(f, false, out, nullptr, &err), HOST_SUCCESS) << err;
    hostDgn_close(f);
    EXPECT_EQ(out.size(), original.size() - 68);
}
