// The drawing-scale, multi-scale and branding records: their bytes, reading them back from a
// given or the active model, what a missing or damaged record leaves alone, and re-branding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/tools/dgnData.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostUndo.h"
#include "pqlib/pqData.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies a string's bytes, including embedded zeros when the string was built with an explicit
// length.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A design file with two models, opened as the session's file with model "A" active.
struct Session {
    // Owns the temporary folder that holds d.kdgn for as long as the session lasts.
    kltest::TempDir dir;
    HostModelRef* a = nullptr;
    HostModelRef* b = nullptr;
    Session() {
        std::string err, path = dir.file("d.kdgn");
        // Imports the two-model text into a new design file and then opens it as the session file;
        // failures are EXPECTs, so the message in err is printed.
        EXPECT_EQ(hostDgnJson_importText(R"({"models":[{"name":"A","elements":[]},{"name":"B","elements":[]}]})", "d.json",
                                         path, false, &err),
                  HOST_SUCCESS)
            << err;
        EXPECT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
        // Looked up by name so tests can address a model that may not be the active one.
        a = hostModel_find(hostDgn_sessionFile(), "A");
        b = hostModel_find(hostDgn_sessionFile(), "B");
    }
    // Closing on destruction lets each loop case below build its own session, with no records left
    // from the previous case.
    ~Session() { hostDgn_closeSession(); }

    Bytes raw(uint16_t id, HostModelRef* model = nullptr) {
        Bytes data;
        // Fills data with the stored bytes of record id, from model when one is given.
        pqData_ConstructRawDataFromFile(data, id, model);
        return data;
    }
};

struct Branding {
    // '?' and -7 are values no read produces, so a test can tell which outputs a read left
    // untouched.
    std::string standard = "?", discipline = "?", database = "?", t1 = "?", t2 = "?", t3 = "?", t4 = "?";
    int isDiscipline = -7;
    int read(HostModelRef* model = nullptr) {
        // Passes every output, so one call reads all seven texts and the flag, from model or, when
        // null, from the active model.
        return dgnData_readDisciplineFromDGN(model, &standard, &discipline, &database, &t1, &t2, &t3, &t4, &isDiscipline);
    }
};

}  // namespace

TEST(DgnData, RecordsAreStoredByteForByte) {
    Session s;
    ASSERT_EQ(dgnData_storeDrawingScaleInDGN(2.5), PQLIB_SUCCESS);
    // Each entry is a tag byte, a two-byte little-endian length, then the value: tag 1, length 8
    // and the eight bytes of the double, 11 bytes in all.
    EXPECT_EQ(s.raw(10), (Bytes{1, 8, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40}));

    ASSERT_EQ(dgnData_storeMultiScaleInDGN("50,100"), PQLIB_SUCCESS);
    // Text entries end with a zero that the length does not count: 3 header bytes, 6 text bytes
    // and the zero make 10.
    EXPECT_EQ(s.raw(12), bytesOf(std::string("\x02\x06\x00" "50,100\0", 10)));

    // Tag order 3 to 9, empty values left out.
    ASSERT_EQ(dgnData_storeDisciplineInDGN("Std", "Civil", "", "A,B", "1,2", "", "x"), PQLIB_SUCCESS);
    // Going by the arguments, discipline is tag 3, the first list 5, the second 6, the last value
    // 8 and the standard 9; the empty database and third list get no entry. Entries of 9, 7, 7, 5
    // and 7 bytes total 35.
    EXPECT_EQ(s.raw(18), bytesOf(std::string("\x03\x05\x00" "Civil\0"
                                             "\x05\x03\x00" "A,B\0"
                                             "\x06\x03\x00" "1,2\0"
                                             "\x08\x01\x00" "x\0"
                                             "\x09\x03\x00" "Std\0",
                                             35)));
    // Nothing was written to the other model.
    EXPECT_FALSE(pqData_doesDataExist(10, s.b));
    // Stores write only to the active model A.
    EXPECT_FALSE(pqData_doesDataExist(18, s.b));
}

TEST(DgnData, ScaleRecordsReadBackAndMissingOnesLeaveTheCallersValue) {
    Session s;
    double scale = 7;
    std::string text = "keep";
    // Both reads fail and leave the outputs at 7 and "keep".
    EXPECT_EQ(dgnData_readDrawingScaleFromDGN(&scale), PQLIB_ERROR);
    EXPECT_EQ(dgnData_readMultiScaleFromDGN(&text), PQLIB_ERROR);
    EXPECT_EQ(scale, 7);
    EXPECT_EQ(text, "keep");

    ASSERT_EQ(dgnData_storeDrawingScaleInDGN(48.125), PQLIB_SUCCESS);
    ASSERT_EQ(dgnData_storeMultiScaleInDGN("50.00000,100.00000"), PQLIB_SUCCESS);
    // Read from the active model and from a model given while another is active.
    EXPECT_EQ(dgnData_readDrawingScaleFromDGN(&scale), PQLIB_SUCCESS);
    EXPECT_EQ(scale, 48.125);
    ASSERT_EQ(hostModel_setActive(s.b), HOST_SUCCESS);
    scale = 7;
    // With B active, the read without a model finds nothing, because the record lives in A.
    EXPECT_EQ(dgnData_readDrawingScaleFromDGN(&scale), PQLIB_ERROR);
    EXPECT_EQ(scale, 7);
    EXPECT_EQ(dgnData_readDrawingScaleFromDGN(&scale, s.a), PQLIB_SUCCESS);
    EXPECT_EQ(scale, 48.125);
    EXPECT_EQ(dgnData_readMultiScaleFromDGN(&text, s.a), PQLIB_SUCCESS);
    EXPECT_EQ(text, "50.00000,100.00000");

    // Deleting works on the active model only.
    EXPECT_EQ(dgnData_deleteDrawingScaleInDGN(), PQLIB_SUCCESS);
    // B is still active, so the delete removed nothing from A, and A's scale survives.
    EXPECT_EQ(dgnData_readDrawingScaleFromDGN(&scale, s.a), PQLIB_SUCCESS);
    ASSERT_EQ(hostModel_setActive(s.a), HOST_SUCCESS);
    EXPECT_EQ(dgnData_deleteDrawingScaleInDGN(), PQLIB_SUCCESS);
    EXPECT_EQ(dgnData_deleteMultiScaleInDGN(), PQLIB_SUCCESS);
    scale = 7;
    text = "keep";
    // With A active again, both deletes took effect and the reads fail.
    EXPECT_EQ(dgnData_readDrawingScaleFromDGN(&scale), PQLIB_ERROR);
    EXPECT_EQ(dgnData_readMultiScaleFromDGN(&text), PQLIB_ERROR);
    EXPECT_EQ(scale, 7);
    EXPECT_EQ(text, "keep");
}

TEST(DgnData, LongMultiScaleTextIsCutOnReadAndRefusedBeyondAnEntry) {
    Session s;
    std::string text(300, '5');
    ASSERT_EQ(dgnData_storeMultiScaleInDGN(text), PQLIB_SUCCESS);
    std::string read;
    ASSERT_EQ(dgnData_readMultiScaleFromDGN(&read), PQLIB_SUCCESS);
    EXPECT_EQ(read, std::string(256, '5'));
    // 300 text bytes plus 3 header bytes and the zero give 304; the read returns only the first
    // 256 characters.
    EXPECT_EQ(s.raw(12).size(), 304u);  // stored whole

    // Too long for the entry's length word, or with a zero inside: refused, old record kept.
    EXPECT_EQ(dgnData_storeMultiScaleInDGN(std::string(65536, '1')), PQLIB_ERROR);
    // An embedded zero would end the text early on a read, so the store refuses it.
    EXPECT_EQ(dgnData_storeMultiScaleInDGN(std::string("50\0" "100", 6)), PQLIB_ERROR);
    // Still 304 bytes, because a refused store keeps the earlier record.
    EXPECT_EQ(s.raw(12).size(), 304u);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(dgnData_storeDrawingScaleInDGN(bad), PQLIB_ERROR);
    // NaN and infinity are refused before anything is written, so no scale record exists.
    EXPECT_FALSE(pqData_doesDataExist(10));
}

TEST(DgnData, BrandingReadsEveryValueAndTellsDisciplineFromDatabase) {
    struct Case {
        const char* what;
        std::string discipline, database;
        int isDiscipline;
    } cases[] = {
        {"discipline", "Civil", "", 1},
        {"database", "", "FeatureDB", 0},
        {"both: the discipline wins", "Civil", "FeatureDB", 1},
        {"neither: flag left alone", "", "", -7},
    };
    // The flag becomes 1 when discipline is not empty, 0 when only a database is given, and keeps
    // the caller's value when both are empty.
    for (auto& c : cases) {
        Session s;
        ASSERT_EQ(dgnData_storeDisciplineInDGN("Std", c.discipline, c.database, "Roads,Water", "2,3", "", "v"),
                  PQLIB_SUCCESS)
            << c.what;
        Branding b;
        ASSERT_EQ(b.read(s.a), PQLIB_SUCCESS) << c.what;
        EXPECT_EQ(b.standard, "Std") << c.what;
        EXPECT_EQ(b.discipline, c.discipline) << c.what;
        EXPECT_EQ(b.database, c.database) << c.what;
        EXPECT_EQ(b.t1, "Roads,Water") << c.what;
        EXPECT_EQ(b.t2, "2,3") << c.what;
        // t3 was stored empty, so it has no entry; the read clears it instead of leaving '?'.
        EXPECT_EQ(b.t3, "") << c.what;  // not in the record: cleared
        EXPECT_EQ(b.t4, "v") << c.what;
        EXPECT_EQ(b.isDiscipline, c.isDiscipline) << c.what;
        // With no outputs the read only tells whether the model is branded.
        EXPECT_EQ(dgnData_readDisciplineFromDGN(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr),
                  PQLIB_SUCCESS);
        // B has no branding record, so the same check fails there.
        EXPECT_EQ(dgnData_readDisciplineFromDGN(s.b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr),
                  PQLIB_ERROR);
    }
}

TEST(DgnData, RebrandingReplacesTheRecordAsOneUndoableChange) {
    Session s;
    std::string longList(60000, 'T');
    // Two 60000-character lists make the record too large for one chunk, so it is split into two.
    ASSERT_EQ(dgnData_storeDisciplineInDGN("Std", "Civil", "", longList, longList, "", ""), PQLIB_SUCCESS);
    std::vector<uint32_t> chunks;
    ASSERT_EQ(pqData_findChunks(s.a, 18, chunks, nullptr), PQLIB_SUCCESS);
    EXPECT_EQ(chunks.size(), 2u);

    ASSERT_EQ(dgnData_storeDisciplineInDGN("Std", "", "FeatureDB", "Roads", "", "", ""), PQLIB_SUCCESS);
    Branding b;
    ASSERT_EQ(b.read(), PQLIB_SUCCESS);
    EXPECT_EQ(b.discipline, "");
    EXPECT_EQ(b.database, "FeatureDB");
    EXPECT_EQ(b.t1, "Roads");
    EXPECT_EQ(b.t2, "");
    EXPECT_EQ(b.isDiscipline, 0);
    ASSERT_EQ(pqData_findChunks(s.a, 18, chunks, nullptr), PQLIB_SUCCESS);
    // Back to one chunk: the small record replaced both old chunks instead of overwriting only the
    // first.
    EXPECT_EQ(chunks.size(), 1u);

    // A value that cannot be stored changes nothing.
    EXPECT_EQ(dgnData_storeDisciplineInDGN("Std", "Civil", "", std::string(65536, 'T'), "", "", ""), PQLIB_ERROR);
    EXPECT_EQ(dgnData_storeDisciplineInDGN("Std", std::string("Ci\0vil", 6), "", "", "", "", ""), PQLIB_ERROR);
    ASSERT_EQ(b.read(), PQLIB_SUCCESS);
    EXPECT_EQ(b.database, "FeatureDB");

    // One undo brings the old branding back whole.
    std::string err;
    // The replacement, including the removal of the second chunk, undoes as a single step and
    // restores both long lists.
    ASSERT_EQ(hostUndo_undo(hostDgn_sessionFile(), &err), HOST_SUCCESS) << err;
    ASSERT_EQ(b.read(), PQLIB_SUCCESS);
    EXPECT_EQ(b.discipline, "Civil");
    EXPECT_EQ(b.database, "");
    EXPECT_EQ(b.t1, longList);
    EXPECT_EQ(b.t2, longList);
    EXPECT_EQ(b.isDiscipline, 1);

    // Branding with nothing, or deleting, leaves the model unbranded.
    ASSERT_EQ(dgnData_storeDisciplineInDGN("", "", "", "", "", "", ""), PQLIB_SUCCESS);
    EXPECT_FALSE(pqData_doesDataExist(18));
    ASSERT_EQ(hostUndo_undo(hostDgn_sessionFile(), &err), HOST_SUCCESS) << err;
    EXPECT_TRUE(pqData_doesDataExist(18));
    ASSERT_EQ(dgnData_deleteAllDisciplineDataInDGN(), PQLIB_SUCCESS);
    Branding none;
    // After the delete, the read fails and leaves every output at its sentinel.
    EXPECT_EQ(none.read(), PQLIB_ERROR);
    EXPECT_EQ(none.standard, "?");
    EXPECT_EQ(none.isDiscipline, -7);
}

TEST(DgnData, DamagedRecordsAreNotUsed) {
    // A scale entry must have length 8 and all its bytes; a text must be its full length and end
    // in a zero; every branding entry, length word included, must fit inside the record.
    struct Case {
        const char* what;
        uint16_t id;
        std::string record;
    } cases[] = {
        {"scale entry of 4 bytes", 10, std::string("\x01\x04\x00\x00\x00\x80\x3f", 7)},
        {"scale cut short", 10, std::string("\x01\x08\x00\x00\x00", 5)},
        {"text shorter than its length", 12, std::string("\x02\x05\x00" "ab\0xy\0", 9)},
        {"text without its zero", 12, std::string("\x02\x02\x00" "ab", 5)},
        {"branding entry past the end", 18, std::string("\x03\x05\x00" "Civil\0" "\x09\x09\x00" "Std\0", 16)},
        {"length word cut short", 18, std::string("\x03\x05\x00" "Civil\0" "\x09\x03", 11)},
    };
    for (auto& c : cases) {
        Session s;
        // Written raw, skipping the store functions' checks; every reader must then reject it and
        // keep the caller's values.
        ASSERT_EQ(pqData_StoreDataInDesignFile(c.id, c.record.data(), c.record.size()), PQLIB_SUCCESS) << c.what;
        double scale = 7;
        std::string text = "keep";
        Branding b;
        EXPECT_EQ(dgnData_readDrawingScaleFromDGN(&scale), PQLIB_ERROR) << c.what;
        EXPECT_EQ(dgnData_readMultiScaleFromDGN(&text), PQLIB_ERROR) << c.what;
        EXPECT_EQ(b.read(), PQLIB_ERROR) << c.what;
        EXPECT_EQ(scale, 7) << c.what;
        EXPECT_EQ(text, "keep") << c.what;
        EXPECT_EQ(b.discipline, "?") << c.what;
        EXPECT_EQ(b.isDiscipline, -7) << c.what;
    }
}
