/*
 * Tests the host XML layer, building documents in memory with typed attribute setters, saving and
 * reloading them, and reading values back through typed getters. The getters return HOST_ERROR and
 * leave their output untouched when the text does not parse or the attribute is absent. Further
 * checks cover the exact saved text and compact raw text, the order of attributes when they are
 * written or replaced, path selection, removal and navigation, and the error text for files that
 * cannot be read or written.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostXml.h"
#include "support/testSupport.h"

namespace {

// The values sit at edges. 4294967295 is the largest uint32_t, 0.1 has no exact binary form, so it
// reads back equal only if enough digits are written, 1e300 is near the top of the double range,
// and the time value needs more than 32 bits.
HostXmlDocumentPtr buildSettingsLike() {
    auto doc = hostXml_createDocument("ECSchema");
    HostXmlElement root = hostXml_root(*doc);
    hostXmlElement_addAttribute(root, "schemaName", "Kestraline Settings");
    hostXmlElement_addAttribute(root, "nameSpacePrefix", "KL");
    hostXmlElement_addAttribute(root, "version", "1.0");
    HostXmlElement login = hostXmlElement_addChild(root, "Login");
    // The user text holds non-ASCII letters, '<', '>', '"' and '&', all of which must be escaped
    // on save and restored on load.
    hostXmlElement_addAttribute(login, "User", "Ærøskøbing <\"drafter\"> & co");
    hostXmlElement_addAttributeUnsigned(login, "PasswordHash", 4294967295u);
    hostXmlElement_addAttributeInt(login, "Type", -2);
    HostXmlElement tools = hostXmlElement_addChild(root, "Tools");
    HostXmlElement scale = hostXmlElement_addChild(tools, "ToolsDrawingScale");
    hostXmlElement_addAttributeBool(scale, "UseScale", true);
    hostXmlElement_addAttributeDouble(scale, "ActiveScale", 0.1);
    hostXmlElement_addAttributeDouble(scale, "ScaleFromRef", 1e300);
    hostXmlElement_addAttributeTime(scale, "Stamp", 1765584000123LL);
    return doc;
}

}  // namespace

TEST(HostXml, TypedAttributesSurviveSaveAndLoad) {
    kltest::TempDir dir;
    auto doc = buildSettingsLike();
    std::string error;
    ASSERT_EQ(hostXml_saveFile(*doc, dir.file("s.xml"), &error), HOST_SUCCESS) << error;
    auto back = hostXml_loadFile(dir.file("s.xml"), &error);
    ASSERT_TRUE(back) << error;

    // Paths are matched from the document root. The element returned must be checked with valid()
    // before use.
    HostXmlElement login = hostXml_selectSingle(*back, "//ECSchema/Login");
    ASSERT_TRUE(login.valid());
    std::string user;
    uint32_t hash = 0;
    int32_t type = 0;
    EXPECT_EQ(hostXmlElement_getAttribute(login, "User", &user), HOST_SUCCESS);
    EXPECT_EQ(user, "Ærøskøbing <\"drafter\"> & co");
    EXPECT_EQ(hostXmlElement_getAttributeUnsigned(login, "PasswordHash", &hash), HOST_SUCCESS);
    EXPECT_EQ(hash, 4294967295u);
    EXPECT_EQ(hostXmlElement_getAttributeInt(login, "Type", &type), HOST_SUCCESS);
    EXPECT_EQ(type, -2);

    HostXmlElement scale = hostXml_selectSingle(*back, "//ECSchema/Tools/ToolsDrawingScale");
    bool use = false;
    double active = 0, big = 0;
    int64_t stamp = 0;
    EXPECT_EQ(hostXmlElement_getAttributeBool(scale, "UseScale", &use), HOST_SUCCESS);
    EXPECT_TRUE(use);
    EXPECT_EQ(hostXmlElement_getAttributeDouble(scale, "ActiveScale", &active), HOST_SUCCESS);
    // Doubles are compared exactly, not within a tolerance, so the saved text must carry enough
    // digits to round-trip.
    EXPECT_EQ(active, 0.1);
    EXPECT_EQ(hostXmlElement_getAttributeDouble(scale, "ScaleFromRef", &big), HOST_SUCCESS);
    EXPECT_EQ(big, 1e300);
    EXPECT_EQ(hostXmlElement_getAttributeTime(scale, "Stamp", &stamp), HOST_SUCCESS);
    EXPECT_EQ(stamp, 1765584000123LL);

    // Attribute order is the order of writing; the raw text of the root is the same after a
    // save and a reload, which is what a checksum over it relies on.
    EXPECT_EQ(hostXmlElement_attributeNames(hostXml_root(*back)),
              (std::vector<std::string>{"schemaName", "nameSpacePrefix", "version"}));
    // The raw text of the reloaded root must equal that of the document built in memory, so a save
    // followed by a load changes no character that a checksum over rawXml would see.
    EXPECT_EQ(hostXmlElement_rawXml(hostXml_root(*back)), hostXmlElement_rawXml(hostXml_root(*doc)));
}

// toString gives the full file text, with the declaration, two-space indentation, " />" for empty
// elements and a closing newline. rawXml gives the element alone with no declaration, no
// whitespace and "/>". Both escape '&' as "&amp;".
TEST(HostXml, SavedTextIsExact) {
    auto doc = hostXml_createDocument("Root");
    HostXmlElement r = hostXml_root(*doc);
    hostXmlElement_addAttribute(r, "a", "x&y");
    hostXmlElement_addAttributeDouble(hostXmlElement_addChild(r, "C"), "d", 2.5);
    EXPECT_EQ(hostXml_toString(*doc),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root a=\"x&amp;y\">\n  <C d=\"2.5\" />\n</Root>\n");
    EXPECT_EQ(hostXmlElement_rawXml(r), "<Root a=\"x&amp;y\"><C d=\"2.5\"/></Root>");
}

// Each text is rejected by all three typed getters. The empty string, trailing junk, 4294967296
// (one past the uint32 maximum and beyond int32), a leading blank and "yes" all fail, and in every
// case the outputs keep their values 7, 7 and true. addAttribute on "v" replaces the previous
// case's value.
TEST(HostXml, BadValuesAndMissingAttributesLeaveOutputAlone) {
    auto doc = hostXml_createDocument("R");
    HostXmlElement r = hostXml_root(*doc);
    struct Case { const char* text; } cases[] = {{""}, {"12x"}, {"4294967296"}, {" 5"}, {"yes"}};
    for (auto& c : cases) {
        hostXmlElement_addAttribute(r, "v", c.text);
        int32_t i = 7;
        uint32_t u = 7;
        bool b = true;
        EXPECT_EQ(hostXmlElement_getAttributeInt(r, "v", &i), HOST_ERROR) << c.text;
        EXPECT_EQ(hostXmlElement_getAttributeUnsigned(r, "v", &u), HOST_ERROR) << c.text;
        EXPECT_EQ(hostXmlElement_getAttributeBool(r, "v", &b), HOST_ERROR) << c.text;
        EXPECT_EQ(i, 7);
        EXPECT_EQ(u, 7u);
        EXPECT_TRUE(b);
    }
    int32_t i = 3;
    // A missing attribute is also HOST_ERROR, and the output keeps 3.
    EXPECT_EQ(hostXmlElement_getAttributeInt(r, "missing", &i), HOST_ERROR);
    EXPECT_EQ(i, 3);
    // Replacing keeps the attribute's place.
    hostXmlElement_addAttribute(r, "w", "1");
    hostXmlElement_addAttribute(r, "v", "2");
    EXPECT_EQ(hostXmlElement_attributeNames(r), (std::vector<std::string>{"v", "w"}));
}

// The tree holds three AllRows/Row/Level elements with text L0 to L2, plus a CRCchecksum element.
// Child lists keep insertion order, so index 2 is "L2". A path that matches nothing and a path
// that cannot be parsed both yield an invalid element, not an error.
TEST(HostXml, SelectionRemovalAndChildren) {
    auto doc = hostXml_createDocument("ECSchema");
    HostXmlElement root = hostXml_root(*doc);
    HostXmlElement rows = hostXmlElement_addChild(root, "AllRows");
    for (int k = 0; k < 3; ++k) hostXmlElement_setText(hostXmlElement_addChild(hostXmlElement_addChild(rows, "Row"), "Level"), "L" + std::to_string(k));
    hostXmlElement_addAttribute(hostXmlElement_addChild(root, "CRCchecksum"), "CRC", "123");
    EXPECT_EQ(hostXml_selectAll(*doc, "//ECSchema/AllRows/Row").size(), 3u);
    EXPECT_EQ(hostXmlElement_text(hostXmlElement_child(hostXmlElement_children(rows, "Row")[2], "Level")), "L2");
    EXPECT_FALSE(hostXml_selectSingle(*doc, "//Nothing").valid());
    EXPECT_FALSE(hostXml_selectSingle(*doc, "//[[bad").valid());
    HostXmlElement crc = hostXml_selectSingle(*doc, "//ECSchema/CRCchecksum");
    ASSERT_TRUE(crc.valid());
    EXPECT_EQ(hostXmlElement_remove(crc), HOST_SUCCESS);
    EXPECT_FALSE(hostXml_selectSingle(*doc, "//ECSchema/CRCchecksum").valid());
    EXPECT_EQ(hostXmlElement_name(hostXmlElement_parent(rows)), "ECSchema");
}

// A parse failure's message begins with the file path and ": ", and a missing file gives an exact
// message. A save into a folder that does not exist returns HOST_ERROR.
TEST(HostXml, UnreadableFilesNameTheFile) {
    kltest::TempDir dir;
    kltest::writeFile(dir.file("bad.xml"), "<ECSchema><Login></ECSchema>");
    std::string error;
    EXPECT_FALSE(hostXml_loadFile(dir.file("bad.xml"), &error));
    EXPECT_EQ(error.rfind(dir.file("bad.xml") + ": ", 0), 0u) << error;
    EXPECT_FALSE(hostXml_loadFile(dir.file("none.xml"), &error));
    EXPECT_EQ(error, dir.file("none.xml") + ": cannot be read");
    auto doc = hostXml_createDocument("R");
    EXPECT_EQ(hostXml_saveFile(*doc, dir.file("no/such/folder/x.xml"), &error), HOST_ERROR);
    // A failed save leaves an existing file untouched.
    kltest::writeFile(dir.file("keep.xml"), "<Keep/>");
    // A directory put at the temporary name that hostFile_temporaryName gives for keep.xml makes
    // the save fail. The existing keep.xml must still hold its old content afterwards.
    std::filesystem::create_directory(hostFile_temporaryName(dir.file("keep.xml")));
    EXPECT_EQ(hostXml_saveFile(*doc, dir.file("keep.xml"), &error), HOST_ERROR);
    EXPECT_EQ(kltest::readFile(dir.file("keep.xml")), "<Keep/>");
}
