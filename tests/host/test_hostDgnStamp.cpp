// Content stamps, and the host's lists of which elements carry item types and tags that rest on
// them: a scan asks for every element, so the answer for the many elements without any comes
// from memory, and it must stay true through writes in the scan, rolled-back batches and
// commits by another connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hostDgn.h"
#include "host/hostDgnItem.h"
#include "host/hostDgnStamp.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostTag.h"
#include "support/testSupport.h"

namespace {

// A file of 80 lines, a tag set and an item-type library; elements are named by their index.
struct Fixture {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    std::vector<uint32_t> positions;
    std::vector<uint64_t> ids;
    std::string err;
    Fixture() {
        EXPECT_EQ(hostDgn_create(path(), &file, &err), HOST_SUCCESS) << err;
        HostModelInfo m;
        m.name = "Default";
        EXPECT_EQ(hostModel_create(file, m, &err), HOST_SUCCESS) << err;
        model = hostModel_get(file, m.id);
        HostTagSet set;
        set.name = "ASSET";
        set.tags = {{"OWNER", HOST_TAG_TEXT, "", "Owner", true}};
        EXPECT_EQ(hostTag_defineSet(file, set, &err), HOST_SUCCESS) << err;
        HostItemLibrary lib;
        lib.name = "Assets";
        lib.items = {{"Manhole", {{"Depth", "double"}}}};
        EXPECT_EQ(hostItem_defineLibrary(file, lib, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostDgn_batchBegin(file, &err), HOST_SUCCESS) << err;
        for (int i = 0; i < 80; ++i) {
            HostElmNode n;
            n.info.type = HOST_ELM_LINE;
            n.info.points = {{0, 0, 0}, {3, 4, 0}};
            HostElmDescr d;
            EXPECT_EQ(hostElmdscr_build(n, d.bytes, &err), HOST_SUCCESS) << err;
            EXPECT_EQ(hostElmdscr_append(model, d, &err), HOST_SUCCESS) << err;
            positions.push_back(d.filePos);
            EXPECT_EQ(hostElmdscr_read(model, d.filePos, d, &err), HOST_SUCCESS) << err;
            ids.push_back(hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID));
        }
        EXPECT_EQ(hostDgn_batchCommit(file, &err), HOST_SUCCESS) << err;
    }
    ~Fixture() { hostDgn_close(file); }
    std::string path() const { return dir.file("s.kdgn"); }

    // Which elements have item types and which have tags, asked of every element as a scan does
    // (so the host reads its lists), as "i:items/tags" for those that have any.
    std::string carriers(HostDgnFile* f, HostModelRef* m) {
        std::string out;
        for (size_t i = 0; i < ids.size(); ++i) {
            size_t items = hostItem_list(f, ids[i]).size(), tags = hostTag_list(m, ids[i]).size();
            if (items || tags) out += (out.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(items) + "/" +
                                      std::to_string(tags);
        }
        return out;
    }
    void attachItem(HostDgnFile* f, size_t i) {
        ASSERT_EQ(hostItem_attach(f, ids[i], HostItemInstance{"Assets", "Manhole", {{"Depth", "1.5"}}}, &err), HOST_SUCCESS)
            << err;
    }
    uint32_t attachTag(HostModelRef* m, size_t i) {
        HostTagValue v;
        v.setName = "ASSET";
        v.tagName = "OWNER";
        v.text = "City";
        uint32_t tagPos = 0;
        EXPECT_EQ(hostTag_attach(m, positions[i], v, &tagPos, &err), HOST_SUCCESS) << err;
        return tagPos;
    }
};

// Holds the read transaction of a scan over the model open while it lives.
struct OpenScan {
    HostScan* scan = nullptr;
    explicit OpenScan(HostModelRef* model) {
        std::string err;
        scan = hostScan_begin(model, HostScanCriteria{}, &err);
        HostScanHit hit;
        EXPECT_EQ(hostScan_next(scan, hit, &err), HOST_SUCCESS) << err;
    }
    ~OpenScan() { hostScan_end(scan); }
};

}  // namespace

TEST(HostDgnStamp, HoldsInsideATransactionUntilAWriteAndIsNewOutsideOne) {
    Fixture fx;
    uint64_t outside = hostDgn_contentStamp(fx.file);
    EXPECT_NE(hostDgn_contentStamp(fx.file), outside);
    EXPECT_EQ(hostDgn_contentStamp(nullptr), 0u);
    OpenScan scan(fx.model);
    uint64_t inside = hostDgn_contentStamp(fx.file);
    EXPECT_EQ(hostDgn_contentStamp(fx.file), inside);
    fx.attachItem(fx.file, 3);
    uint64_t written = hostDgn_contentStamp(fx.file);
    EXPECT_NE(written, inside);
    EXPECT_EQ(hostDgn_contentStamp(fx.file), written);
    // A write that changes nothing but is rolled back still moves the stamp on: what was read
    // between the write and its rollback may be gone.
    ASSERT_EQ(hostDgn_batchBegin(fx.file, &fx.err), HOST_SUCCESS);
    fx.attachItem(fx.file, 4);
    uint64_t pending = hostDgn_contentStamp(fx.file);
    hostDgn_batchRollback(fx.file);
    EXPECT_NE(hostDgn_contentStamp(fx.file), pending);
}

TEST(HostDgnStamp, ItemTypesAndTagsFollowWritesMadeDuringAScan) {
    Fixture fx;
    OpenScan scan(fx.model);
    EXPECT_EQ(fx.carriers(fx.file, fx.model), "");
    fx.attachItem(fx.file, 10);
    uint32_t tag = fx.attachTag(fx.model, 20);
    EXPECT_EQ(fx.carriers(fx.file, fx.model), "10:1/0 20:0/1");
    EXPECT_EQ(fx.carriers(fx.file, fx.model), "10:1/0 20:0/1");  // now from the lists read at this stamp
    ASSERT_EQ(hostItem_detach(fx.file, fx.ids[10], "Assets", "Manhole", &fx.err), HOST_SUCCESS) << fx.err;
    ASSERT_EQ(hostTag_remove(fx.model, tag, &fx.err), HOST_SUCCESS) << fx.err;
    EXPECT_EQ(fx.carriers(fx.file, fx.model), "");
    // Written in a batch, seen while it is pending, gone when it is rolled back.
    ASSERT_EQ(hostDgn_batchBegin(fx.file, &fx.err), HOST_SUCCESS);
    fx.attachItem(fx.file, 30);
    fx.attachTag(fx.model, 31);
    EXPECT_EQ(fx.carriers(fx.file, fx.model), "30:1/0 31:0/1");
    hostDgn_batchRollback(fx.file);
    EXPECT_EQ(fx.carriers(fx.file, fx.model), "");
}

TEST(HostDgnStamp, AnotherConnectionsCommitIsSeenByTheNextScan) {
    Fixture fx;
    {
        OpenScan scan(fx.model);
        EXPECT_EQ(fx.carriers(fx.file, fx.model), "");
    }
    HostDgnFile* other = nullptr;
    ASSERT_EQ(hostDgn_open(fx.path(), false, &other, &fx.err), HOST_SUCCESS) << fx.err;
    HostModelRef* otherModel = hostModel_find(other, "Default");
    ASSERT_NE(otherModel, nullptr);
    fx.attachItem(other, 5);
    fx.attachTag(otherModel, 6);
    hostDgn_close(other);
    OpenScan scan(fx.model);
    EXPECT_EQ(fx.carriers(fx.file, fx.model), "5:1/0 6:0/1");
    EXPECT_EQ(fx.carriers(fx.file, fx.model), "5:1/0 6:0/1");
}

// While a scan holds the read transaction the stamp is not asked of the pager again; a scan
// that ends lets another connection's commit in, and the next scan's stamp must show it, even
// when scans overlap and this connection wrote nothing.
TEST(HostDgnStamp, ACommitBetweenTwoScansMovesTheStampOn) {
    Fixture fx;
    uint64_t first = 0;
    {
        OpenScan scan(fx.model);
        first = hostDgn_contentStamp(fx.file);
        {
            OpenScan inner(fx.model);  // starts and ends inside the first
            EXPECT_EQ(hostDgn_contentStamp(fx.file), first);
        }
        EXPECT_EQ(hostDgn_contentStamp(fx.file), first);
    }
    HostDgnFile* other = nullptr;
    ASSERT_EQ(hostDgn_open(fx.path(), false, &other, &fx.err), HOST_SUCCESS) << fx.err;
    fx.attachItem(other, 7);
    hostDgn_close(other);
    OpenScan scan(fx.model);
    uint64_t second = hostDgn_contentStamp(fx.file);
    EXPECT_NE(second, first);
    EXPECT_EQ(hostDgn_contentStamp(fx.file), second);
}
