// Records kept in design files as chunk elements: the element layout byte for byte, splitting at
// 65535 bytes, replacing a longer record by a shorter one, records of different data ids and
// foreign application data side by side, undo, damaged and read-only files, and record files.
#include <gtest/gtest.h>

#include <numeric>

#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "pqlib/pqData.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// Fills n bytes from the index and the seed, so records of different seeds differ. The i / 251
// term shifts the sequence every 251 bytes, which stops it repeating every 256 bytes, so a chunk
// read from the wrong offset or in the wrong order fails the comparison.
std::vector<unsigned char> pattern(size_t n, unsigned seed = 1) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return v;
}

// A design file opened as the session's file.  Its model holds, besides anything a test stores,
// a text of another application on level 20 (signature 0x1234, data id 10) and an element shaped
// like one of ours but on level 21; neither is a chunk of any record.
struct Session {
    // dir is declared before path because path is initialised from it, and members are built in
    // declaration order.
    kltest::TempDir dir;
    std::string path = dir.file("d.kdgn");
    HostModelRef* model = nullptr;
    // Builds the JSON text, imports it into the file at path and opens that file as the session.
    // extraElements is spliced in after the level-21 element, so it must start with a comma, as
    // the damaged-chunk test passes it. An import or open failure is recorded as a test failure
    // but does not stop construction.
    explicit Session(const std::string& extraElements = "") {
        std::string err;
        std::string json = R"({"models":[{"name":"Default","elements":[
            {"type":"line","points":[[0,0],[1,1]]},
            {"type":"applicationData","level":20,"data":"341200000a00000003006162630000"},
            {"type":"applicationData","level":21,"data":"ff4e00000a000000030078797a0000"})" +
                           extraElements + "]}]}";
        EXPECT_EQ(hostDgnJson_importText(json, "d.json", path, false, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
        model = hostModel_getActive();
    }
    // Closes the session while the file still exists, before dir is destroyed. A test that has
    // already closed and reopened the session still gets this final close.
    ~Session() { hostDgn_closeSession(); }

    // Reads back the whole record of data id id without naming a model. A failure is recorded and
    // whatever was read is returned, so the comparison that follows still runs.
    std::vector<unsigned char> read(uint16_t id) {
        std::vector<unsigned char> data;
        std::string err;
        EXPECT_EQ(pqData_ConstructRawDataFromFile(data, id, nullptr, &err), PQLIB_SUCCESS) << err;
        return data;
    }
    // The tests expect the positions in chunk order, since they check that the element at
    // positions[k] carries chunk index k.
    std::vector<uint32_t> chunks(uint16_t id) {
        std::vector<uint32_t> positions;
        std::string err;
        EXPECT_EQ(pqData_findChunks(model, id, positions, &err), PQLIB_SUCCESS) << err;
        return positions;
    }
    // Returns the element's raw bytes, so the tests can check header fields at fixed byte offsets.
    std::vector<uint8_t> element(uint32_t pos) {
        HostElmDescr d;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
        return d.bytes;
    }
    // Any read failure at pos counts as deleted. No error text is requested.
    bool deleted(uint32_t pos) {
        HostElmDescr d;
        return hostElmdscr_read(model, pos, d, nullptr) != HOST_SUCCESS;
    }
};

}  // namespace

TEST(PqDataChunk, ElementLayoutByteForByte) {
    const unsigned char bytes[] = {0xAA, 0xBB, 0xCC};
    std::vector<uint8_t> e;
    std::string err;
    // Data id 12, chunk index 7, three data bytes.
    ASSERT_EQ(pqData_buildChunkElement(12, 7, bytes, 3, e, &err), PQLIB_SUCCESS) << err;
    // 42 header bytes, 3 chunk bytes and a pad byte: (3 + 43) / 2 = 23 words.
    std::vector<uint8_t> expect(46, 0);
    // Only the offsets set below may be non-zero. Every other header byte must be zero.
    expect[0] = 66;
    // Offsets 4 and 8 both carry the word count, 23 here.
    expect[4] = 23;
    expect[8] = 23;
    expect[12] = 20;
    // 20223 is written low byte first.
    expect[32] = 0xFF, expect[33] = 0x4E;  // 20223
    // Data id 12 goes at offset 36, chunk index 7 at offset 38 and the chunk length 3 at offset
    // 40.
    expect[36] = 12;
    expect[38] = 7;
    expect[40] = 3;
    expect[42] = 0xAA, expect[43] = 0xBB, expect[44] = 0xCC;
    EXPECT_EQ(e, expect);

    // A full chunk: 65535 + 42 bytes and a pad, length word 0xFFFF.
    auto full = pattern(65535);
    ASSERT_EQ(pqData_buildChunkElement(10, 0, full.data(), full.size(), e, &err), PQLIB_SUCCESS) << err;
    // 65535 + 42 = 65577 is odd, so one pad byte gives 65578.
    EXPECT_EQ(e.size(), 65578u);
    // (65535 + 43) / 2 = 32789 words.
    EXPECT_EQ(hostElm_get32(e.data(), 4), (65535u + 43) / 2);
    EXPECT_EQ(hostElm_get16(e.data(), 40), 0xFFFF);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), e.begin() + 42));

    // Both lengths lie one step outside 1..65535, and both are refused with the same message.
    for (size_t n : {size_t{0}, size_t{65536}}) {
        EXPECT_EQ(pqData_buildChunkElement(10, 0, full.data(), n, e, &err), PQLIB_ERROR) << n;
        EXPECT_NE(err.find("1 to 65535 bytes"), std::string::npos) << err;
    }
}

TEST(PqDataStore, RecordsAreSplitIntoChunksOfAtMost65535Bytes) {
    struct Case {
        size_t length;
        std::vector<size_t> chunkLengths;
    } cases[] = {
        {1, {1}},
        {65534, {65534}},
        {65535, {65535}},
        {65536, {65535, 1}},
        {131070, {65535, 65535}},
        {131071, {65535, 65535, 1}},
    };
    // 65536 splits as 65535 + 1 and 131071 as 65535 + 65535 + 1: every chunk but the last is full.
    for (auto& c : cases) {
        // Each case gets a fresh session, so chunks from earlier cases are never counted.
        Session s;
        // Seeding with the length makes the records of different cases differ.
        auto record = pattern(c.length, static_cast<unsigned>(c.length));
        ASSERT_EQ(pqData_StoreDataInDesignFile(10, record.data(), record.size()), PQLIB_SUCCESS) << c.length;
        auto positions = s.chunks(10);
        ASSERT_EQ(positions.size(), c.chunkLengths.size()) << c.length;
        for (size_t k = 0; k < positions.size(); ++k) {
            auto e = s.element(positions[k]);
            EXPECT_EQ(hostElm_get16(e.data(), 0), 66);
            EXPECT_EQ(hostElm_get32(e.data(), 12), 20u);
            // The chunk index at offset 38 counts from 0 in the order the chunks are found.
            EXPECT_EQ(hostElm_get16(e.data(), 38), k) << c.length;
            EXPECT_EQ(hostElm_get16(e.data(), 40), c.chunkLengths[k]) << c.length;
            EXPECT_EQ(hostElm_get32(e.data(), 4), (c.chunkLengths[k] + 43) / 2);
            // Offsets 4 and 8 hold the same word count in every chunk, not only in the first.
            EXPECT_EQ(hostElm_get32(e.data(), 8), hostElm_get32(e.data(), 4));
        }
        EXPECT_EQ(s.read(10), record) << c.length;
        EXPECT_TRUE(pqData_doesDataExist(10));
    }
}

TEST(PqDataStore, ShorterRecordRewritesInPlaceAndDeletesSurplusChunksAsOneUndo) {
    Session s;
    auto longRecord = pattern(131071);
    ASSERT_EQ(pqData_StoreDataInDesignFile(10, longRecord.data(), longRecord.size()), PQLIB_SUCCESS);
    auto before = s.chunks(10);
    ASSERT_EQ(before.size(), 3u);

    auto shortRecord = pattern(10, 9);
    // Storing 10 bytes keeps the first element's position and deletes chunks 1 and 2.
    ASSERT_EQ(pqData_StoreDataInDesignFile(10, shortRecord.data(), shortRecord.size()), PQLIB_SUCCESS);
    EXPECT_EQ(s.chunks(10), std::vector<uint32_t>{before[0]});  // same element, rewritten
    EXPECT_TRUE(s.deleted(before[1]));
    EXPECT_TRUE(s.deleted(before[2]));
    EXPECT_EQ(s.read(10), shortRecord);

    // Growing again reuses the first element and appends the rest after everything else.
    auto grown = pattern(70000, 3);
    // 70000 = 65535 + 4465, so two chunks are needed.
    ASSERT_EQ(pqData_StoreDataInDesignFile(10, grown.data(), grown.size()), PQLIB_SUCCESS);
    auto after = s.chunks(10);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[0]);
    // The second chunk lands past before[2], the highest position used so far, and not in either
    // freed slot.
    EXPECT_GT(after[1], before[2]);
    EXPECT_EQ(s.read(10), grown);

    // Each store is undone whole: back to the short record, then to the long one.
    std::string err;
    HostDgnFile* file = hostDgn_sessionFile();
    // The first undo takes back the whole 70000-byte store, including the appended chunk.
    ASSERT_EQ(hostUndo_undo(file, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(s.read(10), shortRecord);
    // The second undo brings back the two deleted chunks at their old positions, so the chunk list
    // equals before again.
    ASSERT_EQ(hostUndo_undo(file, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(s.read(10), longRecord);
    EXPECT_EQ(s.chunks(10), before);
}

TEST(PqDataStore, AFailedStoreUndoesItsWritesAndKeepsTheOldRecord) {
    Session s;
    auto oldRecord = pattern(131071);
    ASSERT_EQ(pqData_StoreDataInDesignFile(10, oldRecord.data(), oldRecord.size()), PQLIB_SUCCESS);
    auto before = s.chunks(10);
    ASSERT_EQ(before.size(), 3u);
    HostDgnFile* file = hostDgn_sessionFile();
    // The group count is kept so the test can show that the failed store leaves no undo group
    // behind.
    size_t undoGroups = hostUndo_count(file);

    // Someone deletes the second chunk as soon as the first is rewritten: the store cannot
    // rewrite it and must not leave a record made of new and old pieces.
    bool fired = false;
    // The hook runs on each element write. It acts once only, on change kind 3 at the first
    // chunk's position, and then deletes the second chunk from inside the running store.
    int hook = hostEvent_onElementWritten([&](int change, HostModelRef* model, uint32_t pos, const HostElmDescr*,
                                              const HostElmDescr*) {
        if (fired || change != 3 || pos != before[0]) return;
        fired = true;
        hostElmdscr_delete(model, before[1], nullptr);
    });
    auto newRecord = pattern(70000, 4);
    std::string err;
    // The 70000-byte record needs two chunks, so after rewriting chunk 0 the store must rewrite
    // chunk 1 at before[1], which the hook has just deleted.
    EXPECT_EQ(pqData_storeDataExt(s.model, 10, newRecord.data(), newRecord.size(), true, &err), PQLIB_ERROR);
    // Removed straight after the store, so the checks below meet no hook.
    hostEvent_remove(hook);
    EXPECT_TRUE(fired);
    EXPECT_NE(err.find("cannot write chunk 1 of data id 10"), std::string::npos) << err;
    // The list includes before[1], which the hook deleted, so the rollback restored that chunk as
    // well as the rewritten first one.
    EXPECT_EQ(s.chunks(10), before);
    EXPECT_EQ(s.read(10), oldRecord);
    EXPECT_EQ(hostUndo_count(file), undoGroups);
}

TEST(PqDataStore, DataIdsAndForeignApplicationDataStayApart) {
    Session s;
    // branding is 65536 bytes, one more than a chunk holds, so it takes two chunks.
    auto scale = pattern(8, 1), branding = pattern(65536, 2);
    ASSERT_EQ(pqData_StoreDataInDesignFile(10, scale.data(), scale.size()), PQLIB_SUCCESS);
    ASSERT_EQ(pqData_StoreDataInDesignFile(18, branding.data(), branding.size()), PQLIB_SUCCESS);
    EXPECT_EQ(s.read(10), scale);
    EXPECT_EQ(s.read(18), branding);
    EXPECT_EQ(s.chunks(10).size(), 1u);  // the foreign text and the level-21 element are not counted
    EXPECT_EQ(s.chunks(18).size(), 2u);

    // Replacing and deleting one record leaves the other and the foreign elements alone.
    auto scale2 = pattern(8, 5);
    ASSERT_EQ(pqData_StoreDataInDesignFile(10, scale2.data(), scale2.size()), PQLIB_SUCCESS);
    // Detaching data id 18 must touch only that id's chunks.
    ASSERT_EQ(pqData_detachAllData(18), PQLIB_SUCCESS);
    EXPECT_FALSE(pqData_doesDataExist(18));
    EXPECT_EQ(s.read(10), scale2);
    // Positions 2 and 3 must still read back after the replace and the detach.
    EXPECT_FALSE(s.deleted(2));
    EXPECT_FALSE(s.deleted(3));
}

TEST(PqDataStore, MissingRecordsAndEmptyStores) {
    Session s;
    // data and err are preset so the test can see that both are cleared.
    std::vector<unsigned char> data = {1, 2};
    std::string err = "stale";
    // An absent record returns PQLIB_ERROR with empty error text, so a caller tells absence from
    // damage by the text.
    EXPECT_EQ(pqData_ConstructRawDataFromFile(data, 10, s.model, &err), PQLIB_ERROR);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(err.empty());  // no record is not a fault
    EXPECT_FALSE(pqData_doesDataExist(10, s.model));
    EXPECT_EQ(pqData_detachAllData(10), PQLIB_SUCCESS);
    // A null record of length zero is accepted and stores nothing.
    EXPECT_EQ(pqData_StoreDataInDesignFile(10, nullptr, 0), PQLIB_SUCCESS);
    EXPECT_FALSE(pqData_doesDataExist(10));
    // Neither the detach of an absent id nor the empty store left an undo group.
    EXPECT_EQ(hostUndo_count(hostDgn_sessionFile()), 0u);
}

TEST(PqDataStore, DetachDeletesEveryChunkAsOneUndo) {
    Session s;
    // 140000 = 65535 + 65535 + 8930, hence three chunks.
    auto record = pattern(140000);
    ASSERT_EQ(pqData_StoreDataInDesignFile(12, record.data(), record.size()), PQLIB_SUCCESS);
    auto positions = s.chunks(12);
    ASSERT_EQ(positions.size(), 3u);
    ASSERT_EQ(pqData_detachAllData(12), PQLIB_SUCCESS);
    for (uint32_t p : positions) EXPECT_TRUE(s.deleted(p));
    EXPECT_FALSE(pqData_doesDataExist(12));
    std::string err;
    // A single undo brings back all three chunks.
    ASSERT_EQ(hostUndo_undo(hostDgn_sessionFile(), &err), HOST_SUCCESS) << err;
    EXPECT_EQ(s.read(12), record);
}

TEST(PqDataStore, DamagedChunkIsReportedNotReturnedShort) {
    // Our signature and data id 10, a chunk length of 200 in an element of 14 data bytes.
    Session s(R"(,{"type":"applicationData","level":20,"data":"ff4e00000a000000c80061626364"})");
    std::vector<unsigned char> data;
    std::string err;
    EXPECT_EQ(pqData_ConstructRawDataFromFile(data, 10, s.model, &err), PQLIB_ERROR);
    EXPECT_TRUE(data.empty());
    // The error names the damaged element's file position.
    EXPECT_NE(err.find("file position 4"), std::string::npos) << err;
    EXPECT_NE(err.find("data id 10 is damaged"), std::string::npos) << err;
    // Another record of the same model reads as usual.
    auto other = pattern(5);
    // Data id 12 is stored and read in the same model, so damage under id 10 does not block other
    // ids.
    ASSERT_EQ(pqData_StoreDataInDesignFile(12, other.data(), other.size()), PQLIB_SUCCESS);
    EXPECT_EQ(s.read(12), other);
}

TEST(PqDataStore, ReadOnlyFileRefusesAndKeepsTheRecord) {
    std::string err;
    auto record = pattern(100);
    {
        Session s;
        ASSERT_EQ(pqData_StoreDataInDesignFile(10, record.data(), record.size()), PQLIB_SUCCESS);
        // Closes the session the Session opened and reopens the same file read-only. The Session
        // destructor later closes this read-only session.
        hostDgn_closeSession();
        ASSERT_EQ(hostDgn_openSession(s.path, true, &err), HOST_SUCCESS) << err;
        auto other = pattern(10);
        // Only storeDataExt takes an error string here, so the read-only reason is checked through
        // it.
        EXPECT_EQ(pqData_storeDataExt(hostModel_getActive(), 10, other.data(), other.size(), true, &err), PQLIB_ERROR);
        EXPECT_NE(err.find("read-only"), std::string::npos) << err;
        // The other writing entry points refuse as well, and the stored record stays unchanged.
        EXPECT_EQ(pqData_StoreDataInDesignFile(10, other.data(), other.size()), PQLIB_ERROR);
        EXPECT_EQ(pqData_detachAllData(10), PQLIB_ERROR);
        EXPECT_EQ(s.read(10), record);
    }
    // By now the Session is gone and no design file is open.
    EXPECT_EQ(pqData_StoreDataInDesignFile(10, record.data(), record.size()), PQLIB_ERROR);  // no design file open
    EXPECT_FALSE(pqData_doesDataExist(10));
}

TEST(PqDataFile, RecordFileBytesAndRoundTrip) {
    kltest::TempDir dir;
    std::string path = dir.file("scale.rec"), err;
    const unsigned char bytes[] = {1, 8, 0, 'x', 0xFF};
    ASSERT_EQ(pqData_saveRawDataToFile(bytes, sizeof bytes, 0x01020310, "Save", "*.rec,Record", path, &err), PQLIB_SUCCESS)
        << err;
    // 13 bytes: type 0x01020310 low byte first, the count 5 as four bytes, then the five data
    // bytes unchanged.
    EXPECT_EQ(kltest::readFile(path), std::string("\x10\x03\x02\x01\x05\x00\x00\x00\x01\x08\x00x\xFF", 13));
    // A successful save leaves no ".part" file beside the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    std::vector<unsigned char> loaded;
    uint32_t type = 0;
    ASSERT_EQ(pqData_loadRawDataFromFile(loaded, &type, "Load", "*.rec,Record", path, &err), PQLIB_SUCCESS) << err;
    EXPECT_EQ(type, 0x01020310u);
    EXPECT_EQ(loaded, std::vector<unsigned char>(bytes, bytes + sizeof bytes));

    // An empty record is a header alone.
    ASSERT_EQ(pqData_saveRawDataToFile(nullptr, 0, 7, "Save", "", path, &err), PQLIB_SUCCESS) << err;
    ASSERT_EQ(pqData_loadRawDataFromFile(loaded, &type, "Load", "", path, &err), PQLIB_SUCCESS) << err;
    EXPECT_EQ(type, 7u);
    EXPECT_TRUE(loaded.empty());
}

// Cases: 5 bytes, less than the 8-byte header; a header announcing 5 bytes followed by only 4; a
// count of 0xFFFFFFFF.
TEST(PqDataFile, ShortFilesAreRefusedAndOutputsCleared) {
    kltest::TempDir dir;
    struct Case {
        const char* what;
        std::string content;
        const char* message;
    } cases[] = {
        {"empty", "", "too short for a record file"},
        {"half a header", std::string("\x01\x00\x00\x00\x05", 5), "too short for a record file"},
        {"fewer bytes than announced", std::string("\x01\x00\x00\x00\x05\x00\x00\x00" "abcd", 12), "announces 5 bytes"},
        {"a count no file could hold", std::string("\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 8), "announces 4294967295 bytes"},
    };
    for (auto& c : cases) {
        std::string path = dir.file("r.rec"), err;
        kltest::writeFile(path, c.content);
        // Outputs are preset so the test can see them cleared to empty and type 0 on every
        // refusal.
        std::vector<unsigned char> loaded = {9, 9};
        uint32_t type = 42;
        EXPECT_EQ(pqData_loadRawDataFromFile(loaded, &type, "Load", "", path, &err), PQLIB_ERROR) << c.what;
        EXPECT_TRUE(loaded.empty()) << c.what;
        EXPECT_EQ(type, 0u) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
    std::string err;
    std::vector<unsigned char> loaded;
    // A null type pointer is accepted; the missing file is what fails.
    EXPECT_EQ(pqData_loadRawDataFromFile(loaded, nullptr, "Load", "", dir.file("missing.rec"), &err), PQLIB_ERROR);
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
    // A folder in place of the file: the save fails and leaves nothing half-written behind.
    std::filesystem::create_directory(dir.file("folder"));
    const unsigned char b = 1;
    // The target path is a directory, so writing the file fails.
    EXPECT_EQ(pqData_saveRawDataToFile(&b, 1, 1, "Save", "", dir.file("folder"), &err), PQLIB_ERROR);
    EXPECT_FALSE(std::filesystem::exists(dir.file("folder.part")));
}

TEST(PqDataFile, WithoutAFileNameTheUserChoosesOne) {
    kltest::TempDir dir;
    // Picker and message state are reset, and terminal output is turned off for the scripted run.
    hostUi_reset();
    hostMsg_reset();
    hostMsg_setTerminal(false);
    std::string path = dir.file("chosen.rec"), err;
    // Each picker name, pqDataSaveFile and pqDataLoadFile, gets one answer: the same path.
    kltest::writeFile(dir.file("answers.txt"), "pqDataSaveFile => " + path + "\npqDataLoadFile => " + path + "\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    // From here on, pickers are answered from the loaded answers file.
    hostUi_setResponder(HostUiResponder::Scripted);

    const unsigned char bytes[] = {4, 5, 6};
    // An empty file name makes the save ask the pqDataSaveFile picker for one.
    EXPECT_EQ(pqData_saveRawDataToFile(bytes, 3, 12, "Save Multi-scales", "*.rec,Record", "", &err), PQLIB_SUCCESS) << err;
    std::vector<unsigned char> loaded;
    uint32_t type = 0;
    EXPECT_EQ(pqData_loadRawDataFromFile(loaded, &type, "Load Multi-scales", "*.rec,Record", "", &err), PQLIB_SUCCESS) << err;
    EXPECT_EQ(type, 12u);
    EXPECT_EQ(loaded, (std::vector<unsigned char>{4, 5, 6}));
    // The answers are used up: the pickers are cancelled and nothing is written or read.
    EXPECT_EQ(pqData_saveRawDataToFile(bytes, 3, 1, "Save", "", "", &err), PQLIB_ERROR);
    EXPECT_EQ(err, "no file chosen");
    EXPECT_EQ(pqData_loadRawDataFromFile(loaded, &type, "Load", "", "", &err), PQLIB_ERROR);
    EXPECT_EQ(err, "no file chosen");
    EXPECT_TRUE(loaded.empty());
    // The file still holds the first save's 11 bytes, type 12 and count 3, so the cancelled save
    // wrote nothing.
    EXPECT_EQ(kltest::readFile(path), std::string("\x0c\x00\x00\x00\x03\x00\x00\x00\x04\x05\x06", 11));

    // Restores picker and message state and terminal output for the tests that follow.
    hostUi_reset();
    hostMsg_reset();
    hostMsg_setTerminal(true);
}
