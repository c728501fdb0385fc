// The design-file container: creating, recognising and refusing files, read-only files, and
// elements read, rewritten, appended, deleted and undone by file position, with their events.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostUndo.h"
#include "support/testSupport.h"

namespace {

// Each test gets a new design file in its own temporary directory, holding one model named
// "Default". The destructor closes whatever `file` holds, so a test that closes the file itself
// either sets it to nullptr or reopens into it.
struct Fixture {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    std::string path;
    Fixture() {
        path = dir.file("plan.kdgn");
        std::string err;
        // Fatal ASSERT macros cannot be used in a constructor, so a failed create is recorded with
        // EXPECT, and the message carries err.
        EXPECT_EQ(hostDgn_create(path, &file, &err), HOST_SUCCESS) << err;
        HostModelInfo m;
        m.name = "Default";
        EXPECT_EQ(hostModel_create(file, m, &err), HOST_SUCCESS) << err;
        // The model is looked up by the id in m after hostModel_create, so every test that uses
        // `model` depends on create having filled in that id.
        model = hostModel_get(file, m.id);
    }
    ~Fixture() { hostDgn_close(file); }
};

// Builds the encoded bytes of a two-point line from (x, 0, 0) to (x + 10, 5, 0). The descriptor
// has no file position until it is appended. Different x values make otherwise equal lines differ
// in their bytes.
HostElmDescr line(double x, uint32_t level = 1, uint32_t colour = 3) {
    HostElmNode n;
    n.info.type = HOST_ELM_LINE;
    n.info.level = level;
    n.info.colour = colour;
    n.info.points = {{x, 0, 0}, {x + 10, 5, 0}};
    HostElmDescr d;
    std::string err;
    EXPECT_EQ(hostElmdscr_build(n, d.bytes, &err), HOST_SUCCESS) << err;
    return d;
}

// Returns the file positions of every element that empty criteria match, in scan order. The limit
// of 100000 is far above any test's element count, and the resume point is not used afterwards.
std::vector<uint32_t> scanAll(HostModelRef* model) {
    HostScanCriteria c;
    std::vector<uint32_t> pos;
    uint32_t resume = 0;
    std::string err;
    EXPECT_EQ(hostScan_collect(model, c, 100000, pos, resume, &err), HOST_SUCCESS) << err;
    return pos;
}

}  // namespace

// Each refused input is checked two ways: by the error text, and by the file's bytes being the
// same afterwards, so open must not write to a file it rejects.
TEST(HostDgn, RefusesWhatIsNotADesignFileAndChangesNothing) {
    kltest::TempDir dir;
    std::string text = dir.file("notes.kdgn");
    kltest::writeFile(text, "just some text, not a database at all");
    HostDgnFile* f = nullptr;
    std::string err;
    EXPECT_EQ(hostDgn_open(text, false, &f, &err), HOST_ERROR);
    EXPECT_EQ(err, "'" + text + "' is not a design file");
    EXPECT_EQ(kltest::readFile(text), "just some text, not a database at all");

    // An SQLite database of somebody else's.
    std::string other = dir.file("other.db");
    // A real SQLite database with an unrelated table, so recognising the SQLite header alone is
    // not enough to accept it.
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The bytes are taken before the open so the comparison afterwards shows the refused database
    // was left exactly as it was.
    std::string before = kltest::readFile(other);
    EXPECT_EQ(hostDgn_open(other, false, &f, &err), HOST_ERROR);
    EXPECT_EQ(err, "'" + other + "' is not a design file");
    EXPECT_EQ(kltest::readFile(other), before);

    // Opened read-only, a missing path must be an error and not create a new file; only the phrase
    // "no such file" is required in the message.
    EXPECT_EQ(hostDgn_open(dir.file("missing.kdgn"), true, &f, &err), HOST_ERROR);
    EXPECT_NE(err.find("no such file"), std::string::npos) << err;

    // A pipe nobody writes to, and a device that never ends, are refused at once, not read.
    std::string fifo = dir.file("plan.kdgn");
    // The FIFO takes the name plan.kdgn, so the design-file extension alone does not get it
    // accepted.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Reading either path would block or never end, so a hang here means the kind of file was not
    // checked before reading.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(hostDgn_open(path, true, &f, &err), HOST_ERROR) << path;
        EXPECT_EQ(err, "cannot open design file '" + path + "': it is not a regular file");
    }
}

TEST(HostDgn, RefusesADamagedFile) {
    Fixture fx;
    std::string err;
    // The 200 appends go in one batch and are committed together, which gives a file big enough
    // that cutting it in half leaves a damaged database rather than an empty one.
    ASSERT_EQ(hostDgn_batchBegin(fx.file, &err), HOST_SUCCESS);
    for (int i = 0; i < 200; ++i) {
        HostElmDescr d = line(i);
        ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS);
    }
    ASSERT_EQ(hostDgn_batchCommit(fx.file, &err), HOST_SUCCESS);
    // The file must be closed before its bytes are cut; setting nullptr keeps the fixture's
    // destructor from closing it a second time.
    hostDgn_close(fx.file);
    fx.file = nullptr;
    std::string bytes = kltest::readFile(fx.path);
    kltest::writeFile(fx.path, bytes.substr(0, bytes.size() / 2));
    HostDgnFile* f = nullptr;
    EXPECT_EQ(hostDgn_open(fx.path, true, &f, &err), HOST_ERROR);
    // The text between "damaged:" and "; it was not opened" is SQLite's own message for a
    // malformed image.
    EXPECT_EQ(err, "'" + fx.path + "' is damaged: database disk image is malformed; it was not opened");
}

TEST(HostDgn, RefusesANewerFormatVersion) {
    Fixture fx;
    hostDgn_close(fx.file);
    fx.file = nullptr;
    sqlite3* db = nullptr;
    sqlite3_open(fx.path.c_str(), &db);
    // Raises the stored format version directly in the file_header table, without going through
    // the host.
    sqlite3_exec(db, "UPDATE file_header SET format_version = 7", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string before = kltest::readFile(fx.path);
    std::string err;
    // Opened for writing, yet the bytes compared below must not change: a newer file that is
    // refused is left as it was.
    EXPECT_EQ(hostDgn_open(fx.path, false, &fx.file, &err), HOST_ERROR);
    EXPECT_NE(err.find("format version 7, newer than this host reads (version 2)"), std::string::npos) << err;
    EXPECT_NE(err.find(fx.path), std::string::npos);
    EXPECT_EQ(kltest::readFile(fx.path), before);
}

TEST(HostDgn, WritesAreDurableAndReadOnlyFilesRefuseThem) {
    Fixture fx;
    HostElmDescr d = line(0);
    std::string err;
    ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS) << err;
    // File positions start at 1: the first append in a new model gets position 1.
    EXPECT_EQ(d.filePos, 1u);
    hostDgn_close(fx.file);
    // Reopened read-only; the element must come back with the same bytes, which shows the append
    // reached the file.
    ASSERT_EQ(hostDgn_open(fx.path, true, &fx.file, &err), HOST_SUCCESS) << err;
    // Found as "default" although it was created as "Default", so the lookup by name must not
    // depend on letter case.
    fx.model = hostModel_find(fx.file, "default");
    ASSERT_NE(fx.model, nullptr);
    HostElmDescr back;
    ASSERT_EQ(hostElmdscr_read(fx.model, 1, back, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(back.bytes, d.bytes);
    std::string before = kltest::readFile(fx.path);
    HostElmDescr more = line(5);
    // Append, rewrite, delete and model creation are each refused on a read-only file, and the
    // unchanged bytes afterwards show that none of them wrote anything.
    EXPECT_EQ(hostElmdscr_append(fx.model, more, &err), HOST_ERROR);
    EXPECT_EQ(err, "'" + fx.path + "' is open read-only; nothing was written");
    EXPECT_EQ(hostElmdscr_rewrite(fx.model, 1, more, &err), HOST_ERROR);
    EXPECT_EQ(hostElmdscr_delete(fx.model, 1, &err), HOST_ERROR);
    HostModelInfo m;
    m.name = "Sheet";
    EXPECT_EQ(hostModel_create(fx.file, m, &err), HOST_ERROR);
    EXPECT_EQ(kltest::readFile(fx.path), before);
}

TEST(HostDgn, RewriteInPlaceKeepsPositionAndIdAndMarksModified) {
    Fixture fx;
    std::string err;
    for (int i = 0; i < 3; ++i) {
        HostElmDescr d = line(i * 20);
        ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS) << err;
    }
    HostElmDescr old;
    ASSERT_EQ(hostElmdscr_read(fx.model, 2, old, &err), HOST_SUCCESS);
    // The element id is taken from the old record so it can be compared after the rewrite.
    uint64_t id = hostElm_get64(old.bytes.data(), HOST_ELM_OFS_ID);
    // A bigger element: a line string with many vertices in place of the line.
    HostElmNode n;
    n.info.type = HOST_ELM_LINESTRING;
    n.info.level = 4;
    // Fifty vertices make the new record larger than the two-point line it replaces, yet the
    // element must stay at position 2.
    for (int i = 0; i < 50; ++i) n.info.points.push_back({double(i), double(i * i), 0});
    HostElmDescr bigger;
    ASSERT_EQ(hostElmdscr_build(n, bigger.bytes, &err), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_rewrite(fx.model, 2, bigger, &err), HOST_SUCCESS) << err;
    // rewrite reports the position it wrote to in the caller's descriptor.
    EXPECT_EQ(bigger.filePos, 2u);
    HostElmDescr back;
    ASSERT_EQ(hostElmdscr_read(fx.model, 2, back, &err), HOST_SUCCESS);
    // The 16-bit word at byte 0 holds the element type, now the line string's.
    EXPECT_EQ(hostElm_get16(back.bytes.data(), 0), HOST_ELM_LINESTRING);
    EXPECT_EQ(hostElm_get64(back.bytes.data(), HOST_ELM_OFS_ID), id);
    // The host sets the modified property bit on a rewrite, although the caller's built record did
    // not ask for it.
    EXPECT_TRUE(hostElm_get32(back.bytes.data(), HOST_ELM_OFS_PROPS) & HOST_ELMPROP_MODIFIED);
    // GE rather than GT, because the old and new times can be equal when the clock does not move
    // between the two writes.
    EXPECT_GE(hostElm_getDouble(back.bytes.data(), HOST_ELM_OFS_MTIME), hostElm_getDouble(old.bytes.data(), HOST_ELM_OFS_MTIME));
    // No new position appears: the larger record still sits at position 2, and nothing was
    // appended as 4.
    EXPECT_EQ(scanAll(fx.model), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(HostDgn, DeletedElementsAreSkippedUntilCompressAndUndoRestores) {
    Fixture fx;
    std::string err;
    for (int i = 0; i < 4; ++i) {
        HostElmDescr d = line(i);
        ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS);
    }
    HostElmDescr before2, before3;
    // Snapshots of positions 2 and 3 before they change; after the undo they are compared byte for
    // byte. The return codes are not checked.
    hostElmdscr_read(fx.model, 2, before2, &err);
    hostElmdscr_read(fx.model, 3, before3, &err);

    // From the mark on, changes are undone together: the single undo below takes back the delete,
    // the rewrite and the append at once.
    hostUndo_mark(fx.file);
    ASSERT_EQ(hostElmdscr_delete(fx.model, 2, &err), HOST_SUCCESS);
    HostElmDescr changed = line(99, 8, 200);
    ASSERT_EQ(hostElmdscr_rewrite(fx.model, 3, changed, &err), HOST_SUCCESS);
    HostElmDescr added = line(7);
    ASSERT_EQ(hostElmdscr_append(fx.model, added, &err), HOST_SUCCESS);
    // Deleted position 2 is not reused: the next append takes 5, one past the highest position in
    // use.
    EXPECT_EQ(added.filePos, 5u);
    EXPECT_EQ(scanAll(fx.model), (std::vector<uint32_t>{1, 3, 4, 5}));
    HostElmDescr gone;
    // Until compress, reading a deleted position fails with a message that says it is deleted.
    EXPECT_EQ(hostElmdscr_read(fx.model, 2, gone, &err), HOST_ERROR);
    EXPECT_NE(err.find("file position 2 is deleted"), std::string::npos) << err;

    int undos = 0;
    // The callback adds 1 only when it is called for this test's file, so calls for any other file
    // are not counted.
    int reg = hostEvent_onUndo([&](HostDgnFile* f) { undos += f == fx.file; });
    ASSERT_EQ(hostUndo_undo(fx.file, &err), HOST_SUCCESS) << err;
    // Removed straight after the undo, so the later undo and the compress do not call a lambda
    // whose captured counter is about to go out of scope.
    hostEvent_remove(reg);
    EXPECT_EQ(undos, 1);
    // After the undo, position 5 is gone and position 2 is back.
    EXPECT_EQ(scanAll(fx.model), (std::vector<uint32_t>{1, 2, 3, 4}));
    HostElmDescr r2, r3;
    ASSERT_EQ(hostElmdscr_read(fx.model, 2, r2, &err), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_read(fx.model, 3, r3, &err), HOST_SUCCESS);
    EXPECT_EQ(r2.bytes, before2.bytes);
    EXPECT_EQ(r3.bytes, before3.bytes);
    EXPECT_EQ(hostUndo_undo(fx.file, &err), HOST_SUCCESS);  // the last append before the mark: each was its own group
    // Four lines were appended and the fourth is taken back by this second undo, so 3 remain.
    EXPECT_EQ(scanAll(fx.model).size(), 3u);

    // Compress removes deleted elements for good; positions of the others stay.
    ASSERT_EQ(hostElmdscr_delete(fx.model, 1, &err), HOST_SUCCESS);
    std::vector<int> phases;
    int creg = hostEvent_onCompress([&](HostDgnFile* f, int phase) {
        if (f == fx.file) phases.push_back(phase);
    });
    ASSERT_EQ(hostDgn_compress(fx.file, &err), HOST_SUCCESS);
    hostEvent_remove(creg);
    // One compress reports exactly two phases, before and then after.
    EXPECT_EQ(phases, (std::vector<int>{HOST_COMPRESS_BEFORE, HOST_COMPRESS_AFTER}));
    // The remaining elements keep positions 2 and 3 after compress rather than being numbered
    // again from 1.
    EXPECT_EQ(scanAll(fx.model), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(hostElmdscr_read(fx.model, 1, gone, &err), HOST_ERROR);
    // After compress, position 1 is unknown rather than deleted, so the message changes from the
    // one seen before.
    EXPECT_NE(err.find("no element at file position 1"), std::string::npos) << err;
    // Compress also empties the undo history, so nothing done before it can be undone.
    EXPECT_EQ(hostUndo_count(fx.file), 0u);
}

TEST(HostDgn, ElementWrittenCallbacksSeeChangeTypesAndElements) {
    Fixture fx;
    // One entry for each element-written call: the kind of change, the position, which of the new
    // and old descriptors were passed, and the 32-bit word at byte 52 of each, or 0 where the
    // descriptor is absent.
    struct Seen {
        int change;
        uint32_t pos;
        bool hasNew, hasOld;
        uint32_t newColour, oldColour;
    };
    std::vector<Seen> seen;
    std::vector<int> tracked;
    int r1 = hostEvent_onElementWritten([&](int change, HostModelRef* m, uint32_t pos, const HostElmDescr* nd,
                                            const HostElmDescr* od) {
        // Checked inside the callback, so a call for any other model fails the test.
        EXPECT_EQ(m, fx.model);
        seen.push_back({change, pos, nd != nullptr, od != nullptr, nd ? hostElm_get32(nd->bytes.data(), 52) : 0,
                        od ? hostElm_get32(od->bytes.data(), 52) : 0});
    });
    // The change-recorded event gets a tracking code of its own for each write; the codes are
    // compared after the three writes.
    int r2 = hostEvent_onChangeRecorded([&](int change, HostModelRef*, uint32_t) { tracked.push_back(change); });
    std::string err;
    // The element starts with colour 3 and is rewritten with colour 9, so the old and new colours
    // each callback receives show which record it was given.
    HostElmDescr d = line(0, 1, 3);
    ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS);
    HostElmDescr e = line(0, 1, 9);
    ASSERT_EQ(hostElmdscr_rewrite(fx.model, 1, e, &err), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_delete(fx.model, 1, &err), HOST_SUCCESS);
    hostEvent_remove(r1);
    hostEvent_remove(r2);
    // Exactly one element-written call per write, in the order the writes were made.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].change, HOST_CHANGE_APPENDED);
    EXPECT_TRUE(seen[0].hasNew);
    EXPECT_FALSE(seen[0].hasOld);
    EXPECT_EQ(seen[1].change, HOST_CHANGE_REPLACED);
    EXPECT_EQ(seen[1].newColour, 9u);
    EXPECT_EQ(seen[1].oldColour, 3u);
    EXPECT_EQ(seen[2].change, HOST_CHANGE_DELETED);
    EXPECT_FALSE(seen[2].hasNew);
    // The old element passed with the delete is the rewritten one, colour 9, not the first append.
    EXPECT_EQ(seen[2].oldColour, 9u);
    // The tracking codes ADD, MODIFY and DELETE follow the same order as appended, replaced and
    // deleted.
    EXPECT_EQ(tracked, (std::vector<int>{HOST_TRACK_ADD, HOST_TRACK_MODIFY, HOST_TRACK_DELETE}));
}

TEST(HostDgn, CallbackMayUndoTheWriteItIsToldAbout) {
    Fixture fx;
    std::string err;
    HostElmDescr d = line(0, 1, 3);
    // Appended before the callback is registered, so the callback only ever sees the rewrite.
    ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS);
    int reg = hostEvent_onElementWritten([&](int change, HostModelRef*, uint32_t, const HostElmDescr*, const HostElmDescr*) {
        // Undoes from inside the notification of the rewrite, passing no error string.
        if (change == HOST_CHANGE_REPLACED) hostUndo_undo(fx.file, nullptr);
    });
    // The write that a callback took back is reported as not made.
    HostElmDescr e = line(0, 1, 9);
    // The rewrite returns an error because the callback took it back, and the message names the
    // position.
    EXPECT_EQ(hostElmdscr_rewrite(fx.model, 1, e, &err), HOST_ERROR);
    EXPECT_NE(err.find("file position 1: the change was cancelled"), std::string::npos) << err;
    hostEvent_remove(reg);
    HostElmDescr back;
    ASSERT_EQ(hostElmdscr_read(fx.model, 1, back, &err), HOST_SUCCESS);
    // Colour 3 is the first append's, so the undo left the element as it was before the rewrite.
    EXPECT_EQ(hostElm_get32(back.bytes.data(), HOST_ELM_OFS_COLOUR), 3u);
}

TEST(HostDgn, DamagedStoredElementIsReportedWithFileModelAndPosition) {
    Fixture fx;
    std::string err;
    for (int i = 0; i < 3; ++i) {
        HostElmDescr d = line(i);
        ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS);
    }
    // Damage the second element on disk: its size word claims more than the record holds.
    sqlite3* db = nullptr;
    sqlite3_open(fx.path.c_str(), &db);
    // Rows whose key has 2 in its low 32 bits have their data cut to the first 40 bytes.
    sqlite3_exec(db, "UPDATE elements SET data = substr(data, 1, 40) WHERE (key & 4294967295) = 2", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    HostElmDescr d;
    EXPECT_EQ(hostElmdscr_read(fx.model, 2, d, &err), HOST_ERROR);
    // The read error names the file path, the model name and the position, ahead of the cause.
    EXPECT_NE(err.find("'" + fx.path + "', model 'Default', file position 2: "), std::string::npos) << err;
    // A scan reports it and goes on to the next element.
    HostScanCriteria c;
    HostScan* scan = hostScan_begin(fx.model, c, &err);
    HostScanHit hit;
    std::vector<uint32_t> good;
    int errors = 0;
    // hostScan_next returns HOST_SCAN_END at the end; any other code that is not success counts as
    // one bad element, and the loop goes on.
    for (int rc; (rc = hostScan_next(scan, hit, &err)) != HOST_SCAN_END;) {
        if (rc == HOST_SUCCESS) good.push_back(hit.filePos);
        else ++errors;
    }
    hostScan_end(scan);
    // The damaged position 2 shows up only as the single error, and 1 and 3 are still returned.
    EXPECT_EQ(good, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(errors, 1);
}

TEST(HostDgn, ApplicationBuiltDataRecordIsStoredAsBuilt) {
    // An application-data element built by hand in a zeroed work area: type 66, size
    // (chunk + 43) / 2 words, attribute offset equal to the size, level 20, the data from byte 32.
    Fixture fx;
    // The zeroed work area is far larger than the record; fromBuffer must take only as many bytes
    // as the size word gives.
    std::vector<uint8_t> work(131072, 0);
    const uint8_t chunk[] = {1, 8, 0, 0, 0, 0, 0, 0, 0x40, 0x7F, 0x40};
    // With 11 data bytes, (11 + 43) / 2 = 27 words, or 54 bytes. The data runs from byte 42 to
    // byte 52, and the remaining byte is the zero that rounds the record to whole words.
    uint32_t words = (sizeof chunk + 43) / 2;
    hostElm_put16(work.data(), 0, 66);
    hostElm_put32(work.data(), 4, words);
    hostElm_put32(work.data(), 8, words);
    hostElm_put32(work.data(), 12, 20);
    hostElm_put16(work.data(), 32, 20223);
    hostElm_put16(work.data(), 36, 10);
    hostElm_put16(work.data(), 40, sizeof chunk);
    // The chunk is copied from byte 42, right after its length word at byte 40.
    std::copy(std::begin(chunk), std::end(chunk), work.begin() + 42);
    HostElmDescr d;
    std::string err;
    ASSERT_EQ(hostElmdscr_fromBuffer(work.data(), work.size(), d, &err), HOST_SUCCESS) << err;
    // The descriptor holds exactly 27 × 2 = 54 bytes, not the 131072 of the work area.
    EXPECT_EQ(d.bytes.size(), words * 2u);
    std::vector<uint8_t> built = d.bytes;
    ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS) << err;
    HostElmDescr back;
    ASSERT_EQ(hostElmdscr_read(fx.model, d.filePos, back, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(back.bytes.size(), built.size());
    EXPECT_NE(hostElm_get64(back.bytes.data(), HOST_ELM_OFS_ID), 0u);  // the host gave it an id and a time
    EXPECT_GT(hostElm_getDouble(back.bytes.data(), HOST_ELM_OFS_MTIME), 0);
    // Zeroing bytes 16 to 31, where the host put the id and time, must give back exactly the
    // record as built, so append changed nothing else.
    std::fill(back.bytes.begin() + 16, back.bytes.begin() + 32, 0);
    EXPECT_EQ(back.bytes, built);
    // Found again by a scan of type 66 on level 20.
    HostScanCriteria c;
    // Criteria for type 66 on level 20 must find the one element, at the position append gave it.
    hostScan_addType(c, 66);
    c.levels = {20};
    std::vector<uint32_t> pos;
    uint32_t resume = 0;
    ASSERT_EQ(hostScan_collect(fx.model, c, 400, pos, resume, &err), HOST_SUCCESS);
    EXPECT_EQ(pos, (std::vector<uint32_t>{d.filePos}));
    // A buffer whose size word runs past it is refused.
    hostElm_put32(work.data(), 4, 70000);
    EXPECT_EQ(hostElmdscr_fromBuffer(work.data(), work.size(), d, &err), HOST_ERROR);
}

TEST(HostDgn, ComponentsAreAddressedByHeaderPositionAndOffset) {
    Fixture fx;
    HostElmNode cell;
    cell.info.type = HOST_ELM_CELL;
    cell.info.name = "MH";
    // Two line components on level 5, ending at x 10 and x 11.
    for (int i = 0; i < 2; ++i) {
        HostElmNode c;
        c.info.type = HOST_ELM_LINE;
        c.info.level = 5;
        c.info.points = {{0, 0, 0}, {10.0 + i, 0, 0}};
        cell.components.push_back(c);
    }
    HostElmDescr d;
    std::string err;
    ASSERT_EQ(hostElmdscr_build(cell, d.bytes, &err), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS) << err;
    std::vector<HostElmComponent> recs;
    ASSERT_EQ(hostElmdscr_records(d.bytes.data(), d.bytes.size(), recs, &err), HOST_SUCCESS);
    // The record list holds the cell header and its two components, so recs[2] is the second line.
    ASSERT_EQ(recs.size(), 3u);
    std::vector<uint8_t> second;
    // A component is read by its header's file position and its byte offset within the whole
    // element.
    ASSERT_EQ(hostElmdscr_readComponent(fx.model, d.filePos, recs[2].offset, second, &err), HOST_SUCCESS) << err;
    // 11.0 is the end x of the second line (10.0 + 1).
    EXPECT_EQ(hostElm_getDouble(second.data(), 104 + 16), 11.0);
    // Byte 7 lies inside the header, not at the start of any record, so the read is refused.
    EXPECT_EQ(hostElmdscr_readComponent(fx.model, d.filePos, 7, second, &err), HOST_ERROR);
    EXPECT_NE(err.find("no component starts at byte 7"), std::string::npos);

    // Replace the second component by a longer line string on another level.
    HostElmNode ls;
    ls.info.type = HOST_ELM_LINESTRING;
    ls.info.level = 9;
    ls.info.points = {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}, {20, 20, 0}};
    std::vector<uint8_t> rec;
    ASSERT_EQ(hostElmdscr_build(ls, rec, &err), HOST_SUCCESS);
    // The four-point line string is longer than the line it replaces, so the element grows around
    // the changed component.
    ASSERT_EQ(hostElmdscr_rewriteComponent(fx.model, d.filePos, recs[2].offset, rec, &err), HOST_SUCCESS) << err;
    HostElmDescr back;
    ASSERT_EQ(hostElmdscr_read(fx.model, d.filePos, back, &err), HOST_SUCCESS) << err;
    HostElmNode tree;
    ASSERT_EQ(hostElmdscr_decode(back.bytes.data(), back.bytes.size(), tree, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(tree.components.size(), 2u);
    EXPECT_EQ(tree.components[1].info.type, HOST_ELM_LINESTRING);
    EXPECT_EQ(tree.components[1].info.level, 9u);
    EXPECT_EQ(tree.info.range.high.y, 20);  // the header's range follows its components
    // The cell keeps the id it had before its component was replaced.
    EXPECT_EQ(tree.info.id, hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID));
}

TEST(HostDgn, ElementsRewrittenAndDeletedDuringAScanAreVisitedOnce) {
    // The conform pass changes elements while its scan goes on.
    Fixture fx;
    std::string err;
    for (int i = 0; i < 50; ++i) {
        HostElmDescr d = line(i);
        ASSERT_EQ(hostElmdscr_append(fx.model, d, &err), HOST_SUCCESS);
    }
    HostScanCriteria c;
    HostScan* scan = hostScan_begin(fx.model, c, &err);
    HostScanHit hit;
    std::vector<uint32_t> seen;
    // The loop stops at the first code that is not success, which here is the end of the scan.
    while (hostScan_next(scan, hit, &err) == HOST_SUCCESS) {
        seen.push_back(hit.filePos);
        // Each multiple of 3 is rewritten with a 40-point line string, larger than the line it
        // replaces; the scan must not meet such an element again.
        if (hit.filePos % 3 == 0) {
            HostElmNode n;
            n.info.type = HOST_ELM_LINESTRING;
            for (int k = 0; k < 40; ++k) n.info.points.push_back({double(k), double(k), 0});
            HostElmDescr bigger;
            ASSERT_EQ(hostElmdscr_build(n, bigger.bytes, &err), HOST_SUCCESS);
            ASSERT_EQ(hostElmdscr_rewrite(fx.model, hit.filePos, bigger, &err), HOST_SUCCESS) << err;
        } else if (hit.filePos % 3 == 1 && hit.filePos < 50) {
            ASSERT_EQ(hostElmdscr_delete(fx.model, hit.filePos + 1, &err), HOST_SUCCESS) << err;
        }
    }
    hostScan_end(scan);
    // Positions 1, 3, 4, 6, 7, ...: every one not deleted ahead of the scan, each once.
    std::vector<uint32_t> expect;
    // The 33 positions from 1 to 50 that are not two above a multiple of 3, in order, each once.
    for (uint32_t p = 1; p <= 50; ++p)
        if (p % 3 != 2) expect.push_back(p);
    EXPECT_EQ(seen, expect);
    // Keeping the linkages: a rewrite stores the caller's linkages as they are.
    HostElmNode n;
    n.info.type = HOST_ELM_LINE;
    n.info.points = {{0, 0, 0}, {1, 1, 0}};
    // Two linkages, the first made with true and the second with false; the rewrite must keep both
    // exactly as given.
    n.info.linkages = {hostElm_makeLinkage(20223, {13, 0, 165, 1, 7}, true), hostElm_makeLinkage(10000, {1, 2}, false)};
    HostElmDescr withLinks;
    ASSERT_EQ(hostElmdscr_build(n, withLinks.bytes, &err), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_rewrite(fx.model, 1, withLinks, &err), HOST_SUCCESS) << err;
    HostElmDescr back;
    ASSERT_EQ(hostElmdscr_read(fx.model, 1, back, &err), HOST_SUCCESS);
    EXPECT_EQ(hostElm_linkages(back.bytes.data(), back.bytes.size()), n.info.linkages);
    // The attribute offset is stored in words; times 2 gives the byte where the linkages start.
    size_t attr = hostElm_get32(back.bytes.data(), HOST_ELM_OFS_ATTR) * 2;
    EXPECT_EQ(hostElm_get16(back.bytes.data(), attr), HOST_LINKAGE_USERDATA | 5);  // 4 + 5 bytes, padded
    // The linkage's second word is the first argument it was made with.
    EXPECT_EQ(hostElm_get16(back.bytes.data(), attr + 2), 20223);
}
