// The settings record and the settings file: built-in defaults, the exact document, reading it
// back, the checksum that makes a hand-edited file be ignored, and the login rules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/ground/mainSettingsFile.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostSymb.h"
#include "mainSettingsTestSupport.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqString.h"

namespace {

// Builds a record from the built-in defaults; the empty second argument is passed as is, and the
// record lives on the heap.
std::unique_ptr<DICTIONARY_SETTINGS> defaults() {
    auto s = std::make_unique<DICTIONARY_SETTINGS>();
    mainSettings_applyDefaults(s.get(), "");
    return s;
}

// Turns a fixed-size char field into a std::string so EXPECT_EQ compares its text rather than
// pointers.
std::string text(const char* field) { return field; }

// Gives every saved field a value of its own, different from its default.
void fillDistinct(DICTIONARY_SETTINGS* s) {
    // Counts fields across the whole layout, so each field gets its own number n and therefore a
    // value no other field shares.
    int n = 0;
    for (const MAINSETTINGS_ELEMENT& e : mainSettingsFile_layout(s)) {
        for (const MAINSETTINGS_FIELD& f : e.fields) {
            ++n;
            switch (f.kind) {
                case MainSettingsKind::Text:
                case MainSettingsKind::WideText:
                    // The text holds XML special characters and a non-ASCII letter so that
                    // escaping and UTF-8 handling on both write and read are exercised.
                    pqString_copyNA(static_cast<char*>(f.address),
                                    "v" + std::to_string(n) + " <&\"'> é", f.size);
                    break;
                // For n = 1 this gives -2993; negative values check that signed integers keep
                // their sign through the file.
                case MainSettingsKind::Int: *static_cast<int32_t*>(f.address) = n * 7 - 3000; break;
                case MainSettingsKind::Unsigned:
                    *static_cast<uint32_t*>(f.address) = 0xF0000000u + static_cast<uint32_t>(n);
                    break;
                // Thirds have no exact short decimal form, so the comparison later (bytewise) only
                // passes if doubles are written with full precision.
                case MainSettingsKind::Double: *static_cast<double*>(f.address) = n / 3.0; break;
                case MainSettingsKind::Bool:
                    *static_cast<uint8_t*>(f.address) = static_cast<uint8_t>(n % 2);
                    break;
                case MainSettingsKind::Time:
                    *static_cast<int64_t*>(f.address) = 1765584000000LL + n;
                    break;
                case MainSettingsKind::Colours:
                    for (size_t i = 0; i < f.size; ++i)
                        static_cast<uint32_t*>(f.address)[i] = static_cast<uint32_t>((n * 7919 + i * 104729) & 0xFFFFFF);
                    break;
            }
        }
    }
}

// Field-by-field comparison of the saved parts of two records; returns the first difference.
std::string firstDifference(DICTIONARY_SETTINGS* a, DICTIONARY_SETTINGS* b,
                            const std::string& skip = "") {
    // Both layouts come from the same function, so the element and field at [i][j] of each
    // describe the same member of their own record.
    auto la = mainSettingsFile_layout(a);
    auto lb = mainSettingsFile_layout(b);
    for (size_t i = 0; i < la.size(); ++i) {
        for (size_t j = 0; j < la[i].fields.size(); ++j) {
            const MAINSETTINGS_FIELD& fa = la[i].fields[j];
            const MAINSETTINGS_FIELD& fb = lb[i].fields[j];
            // Fields are identified as "element path@attribute", the same form the skip argument
            // uses.
            std::string where = la[i].path + "@" + fa.attribute;
            if (where == skip) continue;
            bool same = false;
            switch (fa.kind) {
                case MainSettingsKind::Text:
                case MainSettingsKind::WideText:
                    same = std::strcmp(static_cast<char*>(fa.address), static_cast<char*>(fb.address)) == 0;
                    break;
                case MainSettingsKind::Int:
                case MainSettingsKind::Unsigned:
                    // Numeric fields are compared by their bytes, so a read-back that changes any
                    // bit counts as a difference.
                    same = std::memcmp(fa.address, fb.address, 4) == 0;
                    break;
                case MainSettingsKind::Double:
                case MainSettingsKind::Time:
                    same = std::memcmp(fa.address, fb.address, 8) == 0;
                    break;
                case MainSettingsKind::Bool:
                    same = *static_cast<uint8_t*>(fa.address) == *static_cast<uint8_t*>(fb.address);
                    break;
                case MainSettingsKind::Colours:
                    same = std::memcmp(fa.address, fb.address, fa.size * sizeof(uint32_t)) == 0;
                    break;
            }
            if (!same) return where;
        }
    }
    // An empty string means the saved parts of both records are equal.
    return "";
}

// Points the settings folder variable at a per-test folder so save and load both use path.
struct SettingsFileTest : SettingsTest {
    std::string folder;
    std::string path;
    void SetUp() override {
        SettingsTest::SetUp();
        // dir.file builds the path inside the test's own directory; the trailing slash is kept
        // because the file name is appended to it directly.
        folder = dir.file("settings/Linux") + "/";
        define("KESTRALINE_SETTINGS_DIR", folder);
        path = folder + "Kestraline.xml";
    }
};

// Spot-checks defaults across each part of the record, including configuration values that apply
// when no variable is defined.
TEST_F(SettingsTest, BuiltInDefaults) {
    auto s = defaults();
    EXPECT_EQ(s->tools.iKestralineToolbox, 1);
    EXPECT_EQ(s->tools.toolsDrawingScale.UseScale, 1);
    EXPECT_EQ(s->tools.toolsDrawingScale.ActiveScale, 1.0);
    EXPECT_EQ(s->tools.regex.WildcardMode, 3);
    EXPECT_EQ(text(s->conform.cLevelDescrA), "<ALL>");
    EXPECT_EQ(s->conform.iSortMatches, 25);
    EXPECT_EQ(s->conform.period.iMode2, 6);
    EXPECT_EQ(s->conform.period.bActiveDate1, 0);
    EXPECT_EQ(s->conform.period.date2.iYear, 2016);
    EXPECT_EQ(s->conform.scanType.iSolid, 1);
    EXPECT_EQ(s->conform.scanType.iToggleAll, 0);
    EXPECT_EQ(text(s->report.dbColumns.cAllErrorsA), "Design_File, Symbology, XCoord, YCoord, FilePos");
    EXPECT_EQ(s->report.summary.feature.iFullPath, 1);
    EXPECT_EQ(s->report.summary.error.iFullDescription, 0);
    EXPECT_EQ(s->report.detail.error.iElementID, 1);
    EXPECT_EQ(s->report.summary.feature.groupBy.dErrorPerc, 5.0);
    EXPECT_EQ(s->feature.iMoveDirection, -1);
    EXPECT_EQ(s->draft.iActiveFeatureID, -1);
    EXPECT_EQ(s->draft.chooseCell.iUserCellSize, 80);
    EXPECT_EQ(text(s->importDialog.cTextQualifierA), "\"");
    EXPECT_EQ(text(s->importDialog.guessFeatureType.cLinearA), "Line,Linear,Linework,Shape,Contour");
    EXPECT_EQ(s->importDialog.dgnlib.biByLevelWeight, 1);
    EXPECT_EQ(s->fte.iLastWinHeight, 243);
    EXPECT_EQ(s->batchProcess.commands.iReplaceWithAction, 7);
    EXPECT_EQ(s->prompts.enabled.iDropCell, 1);
    // Before anyone logs in the client can be configured.
    EXPECT_EQ(s->session.ulRights, MAINSETTINGS_RIGHT_CONFIGURE);
    // Configuration values that hold when no variable is defined.
    EXPECT_EQ(s->cfg.bCheckCells, 1);
    EXPECT_EQ(s->cfg.iReportMaxLoggable, 50);
    EXPECT_EQ(s->cfg.iWildcardType, 3);
    EXPECT_EQ(s->cfg.iLogFileMaxSize, 10240 * 1024);
    EXPECT_EQ(text(s->cfg.cMenuNameA), "~Kestraline");
    EXPECT_EQ(s->login.AutoLogin, 0);
}

// The record and the file are described once: every byte of the saved part of the record
// (everything before the configuration values) belongs to exactly one attribute of the file
// layout, apart from padding and the members that are never saved.  A member added to the record
// without a place in the file fails here.
TEST(SettingsLayout, EveryMemberOfTheSavedRecordHasOnePlaceInTheFile) {
    // Every byte of the record is set to 0xFF first so member bytes can be told apart from
    // padding.
    auto s = std::make_unique<DICTIONARY_SETTINGS>();
    std::memset(static_cast<void*>(s.get()), 0xFF, sizeof *s);
    // The compiler builtin zeroes only padding bytes, so afterwards any non-zero byte belongs to a
    // member.
    __builtin_clear_padding(s.get());  // padding bytes become 0, member bytes stay 0xFF
    const auto* base = reinterpret_cast<const unsigned char*>(s.get());
    // The saved part ends where cfg begins; cfg and anything after it are outside this check.
    const size_t savedEnd = static_cast<size_t>(reinterpret_cast<const unsigned char*>(&s->cfg) - base);
    // owners[i] counts how many attributes claim byte i of the saved part.
    std::vector<int> owners(savedEnd, 0);
    // Records the bytes one attribute stores; the ASSERT fails the test when a claimed span runs
    // past the saved part.
    auto claim = [&](const void* address, size_t size) {
        size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(address) - base);
        ASSERT_LE(offset + size, savedEnd);
        for (size_t i = offset; i < offset + size; ++i) owners[i]++;
    };
    // Each kind claims the bytes it is written from: an Int claims 4, a Double 8, a Bool 1, a text
    // its whole buffer.
    for (const MAINSETTINGS_ELEMENT& e : mainSettingsFile_layout(s.get())) {
        for (const MAINSETTINGS_FIELD& f : e.fields) {
            SCOPED_TRACE(e.path + "@" + f.attribute);
            switch (f.kind) {
                case MainSettingsKind::Text:
                case MainSettingsKind::WideText: claim(f.address, f.size); break;
                case MainSettingsKind::Int:
                case MainSettingsKind::Unsigned: claim(f.address, 4); break;
                case MainSettingsKind::Double:
                case MainSettingsKind::Time: claim(f.address, 8); break;
                case MainSettingsKind::Bool: claim(f.address, 1); break;
                case MainSettingsKind::Colours: claim(f.address, f.size * sizeof(uint32_t)); break;
            }
        }
    }
    // Never saved: the password typed at login, and the scan-period state the configuration sets.
    claim(s->login.Password, sizeof s->login.Password);
    // These members are claimed by hand so they count as placed, not as bytes the layout forgot.
    claim(&s->conform.period.bAllowUser, sizeof s->conform.period.bAllowUser);
    claim(&s->conform.period.iOrSelector, sizeof s->conform.period.iOrSelector);

    std::string unplaced, twice;
    // A byte is unplaced when it belongs to a member (non-zero) yet nothing claims it, and doubly
    // placed when two attributes claim it.
    for (size_t i = 0; i < savedEnd; ++i) {
        if (base[i] != 0 && owners[i] == 0) unplaced += " " + std::to_string(i);
        if (owners[i] > 1) twice += " " + std::to_string(i);
    }
    EXPECT_EQ(unplaced, "") << "bytes of the record (offsets) that no attribute of the file saves";
    EXPECT_EQ(twice, "") << "bytes of the record (offsets) that two attributes save";
}

// Writing the defaults must reproduce the stored reference document byte for byte.
TEST_F(SettingsTest, DefaultsDocumentIsExact) {
    auto s = defaults();
    std::string file = dir.file("Kestraline.xml");
    std::string error;
    ASSERT_EQ(mainSettingsFile_write(*s, file, &error), HOST_SUCCESS) << error;
    EXPECT_TRUE(kltest::readFile(file) == kltest::readFile(kltest::dataPath("settings/defaults.xml")))
        << "the defaults document differs from tests/data/settings/defaults.xml";
    // It may hold the automatic login's value: its owner's alone, new or rewritten, in a folder
    // nobody else may write.
    namespace fs = std::filesystem;
    // The file is first opened to everyone and the folder made writable by others, so the second
    // write has to tighten both.
    fs::permissions(file, fs::perms::all);
    fs::permissions(dir.file(""), fs::perms::others_write, fs::perm_options::add);
    ASSERT_EQ(mainSettingsFile_write(*s, file, &error), HOST_SUCCESS) << error;
    // After the write the file is readable and writable by its owner only.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The folder loses group and others write permission.
    EXPECT_EQ(fs::status(dir.file("")).permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
}

// The palette starts as the active colour table: the open design file's, else the table a new
// design file starts with.
TEST_F(SettingsTest, PaletteFollowsTheActiveColourTable) {
    // The standard colour table is the expected palette when no design file is open.
    HostColourTable standard = hostSymb_defaultColourTable();
    auto s = defaults();
    for (int i : {0, 1, 16, 17, 255})
        EXPECT_EQ(s->palette.Colours[i], mainSettings_paletteEntry(standard[i].red, standard[i].green, standard[i].blue))
            << i;
    // Entry 3 is 0x0000FF: red 0xFF sits in the low byte, green and blue above it.
    EXPECT_EQ(s->palette.Colours[3], 0x0000FFu);  // red in the low byte

    std::string design = dir.file("colours.kdgn");
    HostDgnFile* file = nullptr;
    std::string error;
    // Creates an empty one-model design file to hold a changed colour table.
    ASSERT_EQ(hostDgnJson_importText(R"({"models": [{"name": "Plan", "elements": []}]})", "plan.json", design, false,
                                     &error),
              HOST_SUCCESS)
        << error;
    ASSERT_EQ(hostDgn_open(design, false, &file, &error), HOST_SUCCESS) << error;
    HostColourTable table = standard;
    // Two entries are changed so the palette must follow the file, not the standard table.
    table[0] = HostRgb{0x12, 0x34, 0x56};
    table[200] = HostRgb{0xFE, 0x00, 0x01};
    ASSERT_EQ(hostSymb_setColourTable(file, table, &error), HOST_SUCCESS) << error;
    hostDgn_close(file);
    // Defaults are taken while the design is the open session, so they read its colour table.
    ASSERT_EQ(hostDgn_openSession(design, true, &error), HOST_SUCCESS) << error;
    s = defaults();
    hostDgn_closeSession();
    // RGB 0x12,0x34,0x56 packs with red lowest as 0x563412; likewise 0xFE,0x00,0x01 becomes
    // 0x0100FE.
    EXPECT_EQ(s->palette.Colours[0], 0x563412u);
    EXPECT_EQ(s->palette.Colours[200], 0x0100FEu);
    // An entry left unchanged in the file keeps the standard value.
    EXPECT_EQ(s->palette.Colours[1], defaults()->palette.Colours[1]);
}

// The palette is one attribute: every colour or none of them is taken from it.
TEST(SettingsPalette, ColoursTextReadsBackAndBrokenTextsChangeNothing) {
    // Text order is red, green, blue: 0x563412 is written as "123456", the reverse of its packed
    // byte order.
    uint32_t colours[3] = {0x563412u, 0x0100FEu, 0u};
    EXPECT_EQ(mainSettingsFile_coloursText(colours, 3), "123456,FE0001,000000");
    uint32_t read[3] = {7, 7, 7};
    // Lower-case hex digits are accepted on reading.
    ASSERT_EQ(mainSettingsFile_readColours("123456,fe0001,000000", read, 3), HOST_SUCCESS);
    EXPECT_EQ(std::vector<uint32_t>(read, read + 3), std::vector<uint32_t>(colours, colours + 3));
    // Broken inputs cover the empty string, too few or too many colours, five or seven digits, a
    // non-hex digit, a trailing comma, a space and another separator.
    for (const char* broken : {"", "123456,FE0001", "123456,FE0001,000000,FFFFFF", "123456,FE0001,00000",
                               "123456,FE0001,0000000", "123456,FE0001,00000G", "123456,FE0001,000000,",
                               "123456, FE0001,000000", "123456;FE0001;000000"}) {
        SCOPED_TRACE(broken);
        // Each broken text must fail and leave all three entries as they were, never a partial
        // update.
        uint32_t kept[3] = {1, 2, 3};
        EXPECT_EQ(mainSettingsFile_readColours(broken, kept, 3), HOST_ERROR);
        EXPECT_EQ(std::vector<uint32_t>(kept, kept + 3), (std::vector<uint32_t>{1, 2, 3}));
    }
}

TEST_F(SettingsTest, ChecksumCoversTheDocumentAsUtf16) {
    // Recomputed here from the file text: the document without its indentation and without the
    // checksum element, as UTF-16LE.
    std::string file = kltest::readFile(kltest::dataPath("settings/defaults.xml"));
    // The first line of the file is skipped, then each line has its leading spaces removed and the
    // lines are joined with no line breaks.
    std::string raw;
    size_t pos = file.find('\n') + 1;
    while (pos < file.size()) {
        size_t end = file.find('\n', pos);
        std::string line = file.substr(pos, end - pos);
        // find returns npos on the last line when it has no line break; the position then moves to
        // the end and the loop stops.
        pos = end == std::string::npos ? file.size() : end + 1;
        line.erase(0, line.find_first_not_of(' '));
        // The checksum element is left out because it cannot cover itself.
        if (line.rfind("<CRCchecksum", 0) == 0) continue;
        // The checksum is taken over "/>" without the space before it.
        pqString_replaceString(line, " />", "/>");
        raw += line;
    }
    std::string bytes = pqString_utf8ToUtf16LEBytes(raw);
    // Each UTF-16 unit is two bytes, so the byte count must stay under twice the character limit.
    ASSERT_LT(bytes.size(), 2 * MAINSETTINGS_CRC_MAX_CHARS);
    // CRC-32 starting from 0 over the UTF-16LE bytes; the result must appear in decimal as the CRC
    // attribute of the reference file.
    uint32_t crc = pqMath_calcCRC32(0, bytes.data(), bytes.size());
    EXPECT_NE(file.find("<CRCchecksum CRC=\"" + std::to_string(crc) + "\" />"), std::string::npos);
}

TEST_F(SettingsFileTest, SavedSettingsReadBackIdentically) {
    // With this variable set, AutoLogin is read back from the file (see the AutoLogin test), so it
    // takes part in the comparison.
    define("_KESTRALINE_AUTOLOGIN_USERDEFINED", "1");
    fillDistinct(&gSettings);
    // Logged in with the store-password right, so the password-related values are saved rather
    // than cleared.
    gSettings.session.bLoggedIn = 1;
    gSettings.session.ulRights |= MAINSETTINGS_RIGHT_STOREPASSWORD;
    gSettings.login.StorePassword = 1;
    mainSettings_setText(gSettings.login.Password, "s3cret");
    mainSettings_setText(gSettings.login.DummyPassword, "s3cret");
    // Snapshot of the record as saved, compared against what is read back.
    auto saved = std::make_unique<DICTIONARY_SETTINGS>(gSettings);
    ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    std::string first = kltest::readFile(path);
    // The password never reaches the file; the placeholder is masked.
    EXPECT_EQ(first.find("s3cret"), std::string::npos);
    EXPECT_NE(first.find("DummyPassword=\"******\""), std::string::npos);

    // Defaults are applied first so every value that matches after loading must have come from the
    // file.
    mainSettings_applyDefaults(&gSettings, "");
    ASSERT_EQ(main_loadSettingsFile(nullptr), HOST_SUCCESS);
    // DummyPassword is skipped because it reads back as the mask, not as the text that was set.
    EXPECT_EQ(firstDifference(saved.get(), &gSettings, "Login@DummyPassword"), "");
    EXPECT_EQ(gSettings.PasswordHash, saved->PasswordHash);
    EXPECT_EQ(text(gSettings.login.DummyPassword), "******");
    EXPECT_TRUE(messages().empty());

    // Saved again, the same bytes.
    gSettings.session = saved->session;
    mainSettings_setText(gSettings.login.DummyPassword, "******");
    ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    // Saving the read-back record must give identical bytes, so nothing in the output depends on
    // when or how often it is written.
    EXPECT_TRUE(kltest::readFile(path) == first) << "the second save differs from the first";
}

TEST_F(SettingsFileTest, HandEditedFileIsIgnoredWhole) {
    // Values set before saving, so the test can show that none of them return when the file is
    // rejected.
    gSettings.conform.iSortMatches = 40;
    mainSettings_setText(gSettings.login.User, "alice");
    ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    std::string file = kltest::readFile(path);
    // Changes one value without updating the checksum, as an edit by hand would.
    pqString_replaceString(file, "iSortMatches=\"40\"", "iSortMatches=\"41\"");
    kltest::writeFile(path, file);

    mainSettings_applyDefaults(&gSettings, "");
    uint32_t step = 5;
    // A checksum mismatch fails the load; step is passed so the numbered-line path is taken too.
    EXPECT_EQ(main_loadSettingsFile(&step), HOST_ERROR);
    // Nothing from the rejected file is applied: both the edited value and the untouched user name
    // are back at their defaults.
    EXPECT_EQ(gSettings.conform.iSortMatches, 25);
    EXPECT_EQ(text(gSettings.login.User), "");
    EXPECT_EQ(messages(), std::vector<std::string>{"WARNING: Couldn't load settings file.\nSource: CRC "
                                                   "checksum mismatch.\n\nSettings will use default "
                                                   "values."});
    // The warning also reaches the user interface, not just the message list.
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().kind, HostUiKind::Warning);
}

TEST_F(SettingsFileTest, FileWithoutChecksumIsAppliedAfterTheWarning) {
    gSettings.conform.iSortMatches = 40;
    ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    std::string file = kltest::readFile(path);
    // Removes the whole checksum line, its two-space indent and line break included.
    size_t crc = file.find("  <CRCchecksum");
    file.erase(crc, file.find('\n', crc) + 1 - crc);
    kltest::writeFile(path, file);

    mainSettings_applyDefaults(&gSettings, "");
    EXPECT_EQ(main_loadSettingsFile(nullptr), HOST_SUCCESS);
    // Without a checksum the values are still applied, after one warning.
    EXPECT_EQ(gSettings.conform.iSortMatches, 40);
    EXPECT_EQ(messages(), std::vector<std::string>{"WARNING: Settings XML File is missing required values. (CRC)"});
}

TEST_F(SettingsFileTest, StringLongerThanItsFieldIsCut) {
    // Written without a checksum, as another program might; 40 characters for a 32-byte field,
    // with a two-byte character across the cut.
    std::string user = std::string(30, 'u') + "éxxxxxxxx";
    kltest::writeFile(path, "<?xml version=\"1.0\"?><ECSchema><Login User=\"" + user +
                                "\" Type=\"1\"/><Tools><Regex WildcardMode=\"4\"/></Tools></ECSchema>");
    EXPECT_EQ(main_loadSettingsFile(nullptr), HOST_SUCCESS);
    // The cut falls inside é, so the whole character is dropped rather than split, leaving only
    // the 30 u's.
    EXPECT_EQ(text(gSettings.login.User), std::string(30, 'u'));
    EXPECT_EQ(gSettings.login.Type, 1);
    EXPECT_EQ(gSettings.tools.regex.WildcardMode, 4);
    // Missing elements and attributes leave their fields as they were.
    EXPECT_EQ(gSettings.conform.iSortMatches, 25);
    // Elements absent from the file keep their default values.
    EXPECT_EQ(text(gSettings.report.cUserReportNameA), "Untitled");
}

TEST_F(SettingsFileTest, MissingOrBrokenFile) {
    // Starting the line counter at 3 shows that each numbered log line uses the current value and
    // then increments it.
    uint32_t step = 3;
    EXPECT_EQ(main_loadSettingsFile(&step), HOST_ERROR);
    // The Login element is never closed, so the document does not parse.
    kltest::writeFile(path, "<ECSchema><Login User=\"bob\"></ECSchema>");
    EXPECT_EQ(main_loadSettingsFile(&step), HOST_ERROR);
    // Nothing from the broken document is applied.
    EXPECT_EQ(text(gSettings.login.User), "");
    // Without a counter, no numbered lines.
    EXPECT_EQ(main_loadSettingsFile(nullptr), HOST_ERROR);
    auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "3) XML settings file not found at '" + path + "'. Using default settings.");
    EXPECT_EQ(lines[1], "4) Error found in XML settings file. Some settings will be ignored.");
    // Two numbered lines were written (3 and 4), so the counter ends at 5; the call with nullptr
    // added no numbered line.
    EXPECT_EQ(step, 5u);
}

TEST_F(SettingsFileTest, AutoLoginIsReadOnlyWhenTheUserMayChooseIt) {
    gSettings.login.AutoLogin = 1;
    ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    struct Case {
        const char* userDefined;  // nullptr: not defined
        int32_t expected;
    };
    // Variable undefined or "0" keeps the default 0; "1" or an empty value lets the saved 1
    // through.
    for (Case c : {Case{nullptr, 0}, Case{"0", 0}, Case{"1", 1}, Case{"", 1}}) {
        // The reset removes every variable, so the settings folder must be defined again for each
        // case.
        hostCfg_reset();
        define("KESTRALINE_SETTINGS_DIR", folder);
        if (c.userDefined) define("_KESTRALINE_AUTOLOGIN_USERDEFINED", c.userDefined);
        mainSettings_applyDefaults(&gSettings, "");
        ASSERT_EQ(main_loadSettingsFile(nullptr), HOST_SUCCESS);
        EXPECT_EQ(gSettings.login.AutoLogin, c.expected) << (c.userDefined ? c.userDefined : "undefined");
    }
}

TEST_F(SettingsFileTest, StoredPasswordRules) {
    mainSettings_setText(gSettings.login.User, "carol");
    mainSettings_setText(gSettings.login.Password, "pw");
    mainSettings_setText(gSettings.login.DummyPassword, "****");
    gSettings.PasswordHash = 12345;
    gSettings.login.StorePassword = 1;

    // Nobody logged in: the stored password is not written.
    ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    std::string file = kltest::readFile(path);
    EXPECT_EQ(file.find("PasswordHash"), std::string::npos);
    EXPECT_EQ(file.find("DummyPassword"), std::string::npos);
    EXPECT_EQ(gSettings.PasswordHash, 12345u);

    // A user whose rights do not allow it: everything about the password is cleared.
    gSettings.session.bLoggedIn = 1;
    gSettings.session.ulRights = MAINSETTINGS_RIGHT_CONFIGURE;
    ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    EXPECT_EQ(gSettings.PasswordHash, 0u);
    EXPECT_EQ(text(gSettings.login.Password), "");
    EXPECT_EQ(text(gSettings.login.DummyPassword), "");
    EXPECT_EQ(kltest::readFile(path).find("PasswordHash"), std::string::npos);

    // Blocked for the user: the file stays as it was.
    gSettings.session.bSaveSettingsBlocked = 1;
    gSettings.conform.iSortMatches = 99;
    std::string before = kltest::readFile(path);
    EXPECT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    EXPECT_EQ(kltest::readFile(path), before);
}

TEST_F(SettingsTest, SettingsFolderPerPlatformAndWorkspace) {
    std::string folder;
    // Nothing tells where the settings live.
    EXPECT_EQ(mainSettingsFile_folder(&folder), HOST_ERROR);
    EXPECT_EQ(main_saveSettingsFile(), HOST_ERROR);

    define("KESTRALINE_CLIENT_DIR", dir.file("client") + "/");
    define("KESTRALINE_CURRENT_PLATFORM", "Linux");
    ASSERT_EQ(mainSettingsFile_folder(&folder), HOST_SUCCESS);
    // The folder is built as client folder, "Settings Files", the platform name, and it is created
    // if missing.
    EXPECT_EQ(folder, dir.file("client") + "/Settings Files/Linux/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    define("_USTN_WORKSPACENAME", "Roads");
    ASSERT_EQ(mainSettingsFile_folder(&folder), HOST_SUCCESS);
    // A workspace name adds its own sub-folder.
    EXPECT_EQ(folder, dir.file("client") + "/Settings Files/Linux/Roads/");

    // The client configuration's own variable names the platform folder.
    define("KESTRALINE_SETTINGS_DIR", "$(KESTRALINE_CLIENT_DIR)Settings Files/$(KESTRALINE_CURRENT_PLATFORM)/");
    ASSERT_EQ(mainSettingsFile_folder(&folder), HOST_SUCCESS);
    EXPECT_EQ(folder, dir.file("client") + "/Settings Files/Linux/Roads/");

    std::string rsc;
    EXPECT_EQ(main_locateSettingsRscFile(&rsc), HOST_ERROR);
    // The resource file lookup fills in the expected path even when it fails because the file is
    // not there yet.
    EXPECT_EQ(rsc, folder + "Kestraline.rsc");
    kltest::writeFile(rsc, "x");
    EXPECT_EQ(main_locateSettingsRscFile(&rsc), HOST_SUCCESS);

    // A folder that cannot be created: the file is neither read nor written.
    kltest::writeFile(dir.file("blocked"), "a file, not a folder");
    define("KESTRALINE_SETTINGS_DIR", dir.file("blocked") + "/sub/");
    EXPECT_EQ(mainSettingsFile_folder(&folder), HOST_ERROR);
    EXPECT_EQ(main_saveSettingsFile(), HOST_ERROR);
}

TEST_F(SettingsFileTest, SetDefaultSettingsNumbersItsLines) {
    // A value saved in the settings folder with no workspace, to show later that it is only found
    // when the folder matches.
    gSettings.conform.iSortMatches = 33;
    ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
    define("_USTN_WORKSPACENAME", "Rail");
    define("_USTN_WORKSETNAME", "North");
    // The workspace moved the settings folder: that folder holds no file yet.
    uint32_t step = 11;
    // With workspace Rail the folder becomes folder + "Rail/", which holds no file, so loading
    // fails and defaults remain.
    EXPECT_EQ(main_setDefaultSettings("/opt/kestraline/Kestraline.ma", &step), HOST_ERROR);
    EXPECT_EQ(gSettings.conform.iSortMatches, 25);
    // The application folder is the directory of the given path, kept with its trailing slash.
    EXPECT_EQ(text(gSettings.session.cAppDirA), "/opt/kestraline/");
    // Each line takes the next counter value: 11 to 14 for the four lines.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "11) Setting default values",
                              "12) Current workspace: 'Rail', workset: 'North'",
                              "13) XML settings file not found at '" + folder +
                                  "Rail/Kestraline.xml'. Using default settings.",
                              "14) Error loading existing settings file, using default values"}));
    EXPECT_EQ(step, 15u);

    // Removing the workspace restores the original folder, so the saved value 33 loads; nullptr
    // skips numbered lines.
    hostCfg_undefine("_USTN_WORKSPACENAME", HOSTCFG_LEVEL_APPLICATION);
    EXPECT_EQ(main_setDefaultSettings("", nullptr), HOST_SUCCESS);
    EXPECT_EQ(gSettings.conform.iSortMatches, 33);
}

}  // namespace
