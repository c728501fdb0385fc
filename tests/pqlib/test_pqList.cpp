/*
 * Tests a tree-shaped list reached through a head node, whose members have sibling, parent and
 * children links. Positions count members depth-first from 1, with each parent before its
 * children, and position 0 is the head. A shared fixture builds A(A1(A1a),A2),B,C. describe walks
 * the list recursively, checks every prev and parent link and the head flag, and prints the shape.
 * Each test then compares that string after inserts, child adds, deletes, replacements, moves,
 * swaps, walks, searches and sorts. ListGuard frees each list when its scope ends, and the
 * free-callback test logs ids in a global vector.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "pqlib/pqList.h"

namespace {

// A fixed-size record that the list copies into its nodes. name holds up to 15 characters plus the
// terminator, and seq is a second key used by the search test.
struct Rec {
    char name[16];
    int seq;
};

// Rec r{} zeroes the record and strncpy copies at most size - 1 bytes, so the last byte stays
// zero. A long name is therefore cut to 15 characters but remains terminated.
Rec rec(const char* name, int seq = 0) {
    Rec r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.seq = seq;
    return r;
}

// Nodes without data print as "-". That covers the head, members made by pqList_create with a
// count, and members whose data was set to null.
const char* nameOf(const PQLIB_LINKEDLISTNODE* node) {
    return node->data != nullptr ? static_cast<const Rec*>(node->data)->name : "-";
}

// Checks every link of one sibling chain and its children; returns the chain's nodes in
// walking order as "A(A1,A2),B".
std::string describeLevel(const PQLIB_LINKEDLISTNODE* first, const PQLIB_LINKEDLISTNODE* parent,
                          const PQLIB_LINKEDLISTNODE* expectedPrev) {
    std::string out;
    // The first top-level member must point back to the head. First children are checked against
    // the null passed in the recursive call, so a first child's prev must be null, not its parent.
    const PQLIB_LINKEDLISTNODE* prev = expectedPrev;
    for (const PQLIB_LINKEDLISTNODE* node = first; node != nullptr; node = node->next) {
        EXPECT_EQ(node->prev, prev) << nameOf(node);
        EXPECT_EQ(node->parent, parent) << nameOf(node);
        // Only the head may carry the head flag, so a member carrying it would show up here.
        EXPECT_EQ(node->flags & PQLIB_LISTFLAG_HEAD, 0u) << nameOf(node);
        if (!out.empty()) out += ",";
        out += nameOf(node);
        // Parentheses are printed only when children is non-null. A parent that lost its last
        // child must therefore have a null children pointer to print as a bare name.
        if (node->children != nullptr) out += "(" + describeLevel(node->children, node, nullptr) + ")";
        prev = node;
    }
    return out;
}

// The argument must be a head with the head flag and no children. Walking starts at its next
// pointer, with no parent and the head as the first member's expected prev.
std::string describe(const PQLIB_LINKEDLISTNODE* list) {
    EXPECT_NE(list->flags & PQLIB_LISTFLAG_HEAD, 0u);
    EXPECT_EQ(list->children, nullptr);
    return describeLevel(list->next, nullptr, list);
}

// Positions in walking order, as names.
std::string positions(PQLIB_LINKEDLISTNODE* list) {
    std::string out;
    // Looks up every position from 1 to the size through getNodeByIndex. Comparing the result with
    // describe checks that index lookup follows the same depth-first order as the links.
    for (int i = 1; i <= pqList_getSize(list); ++i) {
        if (i > 1) out += ",";
        out += nameOf(pqList_getNodeByIndex(list, i));
    }
    return out;
}

// Frees the list even when a failed ASSERT leaves the test early. pqList_destroy takes the
// variable's address, and the empty-list check shows it resets the variable to null.
struct ListGuard {
    PQLIB_LINKEDLISTNODE* list = nullptr;
    ~ListGuard() { pqList_destroy(&list); }
};

// 9999 exceeds every position used here, and an absent position appends at the end of the top
// level. ASSERT inside this void helper returns only from the helper, not from the test.
void add(PQLIB_LINKEDLISTNODE* list, const char* name, int seq = 0) {
    Rec r = rec(name, seq);
    ASSERT_EQ(pqList_insertAfterMemberIndex(list, 9999, 1, &r), HOST_SUCCESS);
}

// parentPos is read in the current depth-first numbering, so it shifts as children are added.
// append true adds after the last child, and false adds before the first.
void addChild(PQLIB_LINKEDLISTNODE* list, int parentPos, const char* name, bool append = true, int seq = 0) {
    Rec r = rec(name, seq);
    ASSERT_EQ(pqList_addChild(list, pqList_getNodeByIndex(list, parentPos), append, &r), HOST_SUCCESS);
}

// A(A1(A1a),A2),B,C
PQLIB_LINKEDLISTNODE* tree() {
    // Trace: after A, B, C the positions are A=1, B=2, C=3. A1 and then A2 go under position 1,
    // giving A(A1,A2). Position 2 is now A1, so A1a becomes A1's child. Tag 77 and the children
    // flag are checked on inserted nodes later.
    PQLIB_LINKEDLISTNODE* list = pqList_create(sizeof(Rec), PQLIB_LISTFLAG_CHILDREN, 77, 0);
    add(list, "A");
    add(list, "B");
    add(list, "C");
    addChild(list, 1, "A1");
    addChild(list, 1, "A2");
    addChild(list, 2, "A1a");
    return list;
}

}  // namespace

// Creating with a count of 3 yields three data-less members. They copy the head's dataSize, tag
// and flags, minus the head flag, and the extra flag bit passes through unchanged.
TEST(PqList, CreateGivesMembersWithoutDataInheritingFromTheHead) {
    ListGuard g;
    g.list = pqList_create(sizeof(Rec), PQLIB_LISTFLAG_CHILDREN | 0x1, 42, 3);
    ASSERT_NE(g.list, nullptr);
    EXPECT_EQ(pqList_getSize(g.list), 3);
    EXPECT_EQ(g.list->flags, PQLIB_LISTFLAG_HEAD | PQLIB_LISTFLAG_CHILDREN | 0x1);
    // Position 0 is the head, which has no data, so the member lookup gives null. The node lookup
    // at 0 gives the head itself, as the empty list shows below.
    EXPECT_EQ(pqList_getMemberByIndex(g.list, 0), nullptr);
    for (int i = 1; i <= 3; ++i) {
        PQLIB_LINKEDLISTNODE* node = pqList_getNodeByIndex(g.list, i);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->data, nullptr);
        EXPECT_EQ(node->dataSize, sizeof(Rec));
        EXPECT_EQ(node->flags, PQLIB_LISTFLAG_CHILDREN | 0x1);
        EXPECT_EQ(node->tag, 42u);
    }
    EXPECT_EQ(pqList_getNodeByIndex(g.list, 4), nullptr);
    EXPECT_EQ(describe(g.list), "-,-,-");

    // Even an empty list has a head, so position 0 resolves while the size is 0.
    PQLIB_LINKEDLISTNODE* empty = pqList_create(sizeof(Rec), 0, 0, 0);
    EXPECT_EQ(pqList_getSize(empty), 0);
    EXPECT_EQ(pqList_getNodeByIndex(empty, 0), empty);
    pqList_destroy(&empty);
    EXPECT_EQ(empty, nullptr);
}

// The size counts nodes at every depth, 6 for the fixture. Position 7, past the end, and -1 give
// null from both the node and the member lookup.
TEST(PqList, PositionsAndSizeCountChildren) {
    ListGuard g;
    g.list = tree();
    ASSERT_EQ(describe(g.list), "A(A1(A1a),A2),B,C");
    EXPECT_EQ(pqList_getSize(g.list), 6);
    struct Case {
        int position;
        const char* name;  // nullptr: no such position
    } cases[] = {{1, "A"}, {2, "A1"}, {3, "A1a"}, {4, "A2"}, {5, "B"}, {6, "C"}, {7, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        PQLIB_LINKEDLISTNODE* node = pqList_getNodeByIndex(g.list, c.position);
        if (c.name == nullptr) {
            EXPECT_EQ(node, nullptr) << c.position;
            EXPECT_EQ(pqList_getMemberByIndex(g.list, c.position), nullptr) << c.position;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.position;
        EXPECT_STREQ(nameOf(node), c.name) << c.position;
        void* data = pqList_getMemberByIndex(g.list, c.position);
        EXPECT_EQ(data, node->data);
        // Lookup by data pointer matches the address, not the contents. The stranger below has the
        // name "A" but is not found, and null finds nothing even though the head's data is null.
        EXPECT_EQ(pqList_getNodeByUserDataP(g.list, data), node);
        EXPECT_EQ(pqList_getMemberByUserDataP(g.list, data), data);
    }
    Rec stranger = rec("A");
    EXPECT_EQ(pqList_getNodeByUserDataP(g.list, &stranger), nullptr);
    EXPECT_EQ(pqList_getNodeByUserDataP(g.list, nullptr), nullptr);
}

TEST(PqList, PositionsFromTheSmallExample) {
    // Members A (children A1, A2) and B: position 3 is A2, position 4 is B, size 4.
    ListGuard g;
    g.list = pqList_create(sizeof(Rec), PQLIB_LISTFLAG_CHILDREN, 0, 0);
    add(g.list, "A");
    add(g.list, "B");
    addChild(g.list, 1, "A1");
    addChild(g.list, 1, "A2");
    EXPECT_EQ(pqList_getSize(g.list), 4);
    EXPECT_STREQ(nameOf(pqList_getNodeByIndex(g.list, 3)), "A2");
    EXPECT_STREQ(nameOf(pqList_getNodeByIndex(g.list, 4)), "B");
}

// Position 0 inserts before the first member. Inserting after a parent lands after its whole
// subtree, at the parent's level. Inserting after A1a, position 3, makes a sibling under A1. The
// count gives the number of copies, and a count of 0 succeeds without change.
TEST(PqList, InsertAfterPositions) {
    struct Case {
        int position;
        int count;
        const char* expected;
    } cases[] = {
        {0, 1, "N,A(A1(A1a),A2),B,C"},
        {1, 2, "A(A1(A1a),A2),N,N,B,C"},   // after a parent: after its whole subtree
        {2, 1, "A(A1(A1a),N,A2),B,C"},     // after a child: a sibling of that child
        {3, 1, "A(A1(A1a,N),A2),B,C"},
        {6, 1, "A(A1(A1a),A2),B,C,N"},
        {99, 2, "A(A1(A1a),A2),B,C,N,N"},  // no such position: end of the top level
        {4, 0, "A(A1(A1a),A2),B,C"},
    };
    for (const auto& c : cases) {
        ListGuard g;
        g.list = tree();
        Rec r = rec("N");
        EXPECT_EQ(pqList_insertAfterMemberIndex(g.list, c.position, c.count, &r), HOST_SUCCESS) << c.position;
        EXPECT_EQ(describe(g.list), c.expected) << c.position;
        for (int i = 1; i <= pqList_getSize(g.list); ++i) {
            PQLIB_LINKEDLISTNODE* node = pqList_getNodeByIndex(g.list, i);
            if (std::strcmp(nameOf(node), "N") != 0) continue;
            // The new nodes take tag 77 and the children flag from the head made in tree(), not
            // from the record.
            EXPECT_NE(node->data, &r);  // a copy, not the caller's block
            EXPECT_EQ(node->tag, 77u);
            EXPECT_EQ(node->flags, PQLIB_LISTFLAG_CHILDREN);
        }
    }
    ListGuard g;
    g.list = tree();
    // A negative position, a null list and a member passed as the list are all refused. The final
    // describe shows none of them changed the tree.
    EXPECT_EQ(pqList_insertAfterMemberIndex(g.list, -1, 1, nullptr), HOST_ERROR);
    EXPECT_EQ(pqList_insertAfterMemberIndex(nullptr, 0, 1, nullptr), HOST_ERROR);
    EXPECT_EQ(pqList_insertAfterMemberIndex(g.list->next, 0, 1, nullptr), HOST_ERROR);  // not a head
    EXPECT_EQ(describe(g.list), "A(A1(A1a),A2),B,C");
}

// addChild needs a list created with the children flag and a parent that is a member of that same
// list. The head, a node from another list and null are each refused.
TEST(PqList, AddChildNeedsTheFlagAndAMemberOfTheList) {
    ListGuard flat;
    flat.list = pqList_create(sizeof(Rec), 0, 0, 0);
    add(flat.list, "A");
    Rec r = rec("X");
    EXPECT_EQ(pqList_addChild(flat.list, pqList_getNodeByIndex(flat.list, 1), true, &r), HOST_ERROR);
    EXPECT_EQ(describe(flat.list), "A");

    ListGuard g;
    g.list = tree();
    EXPECT_EQ(pqList_addChild(g.list, g.list, true, &r), HOST_ERROR);  // the head has no children
    EXPECT_EQ(pqList_addChild(g.list, pqList_getNodeByIndex(flat.list, 1), true, &r), HOST_ERROR);
    EXPECT_EQ(pqList_addChild(g.list, nullptr, true, &r), HOST_ERROR);

    // B is position 5. Its first child goes in whether appending or not, then B0 and Bx are
    // prepended and B2 appended, giving Bx,B0,B1,B2.
    addChild(g.list, 5, "B1");          // first child of a childless node, append or not
    addChild(g.list, 5, "B0", false);   // prepended
    addChild(g.list, 5, "B2", true);    // appended
    addChild(g.list, 5, "Bx", false);
    EXPECT_EQ(describe(g.list), "A(A1(A1a),A2),B(Bx,B0,B1,B2),C");
    EXPECT_EQ(positions(g.list), "A,A1,A1a,A2,B,Bx,B0,B1,B2,C");
}

// The message state is reset before and after, so the last error text checked here comes from this
// test alone.
TEST(PqList, DeletingAParentIsRefusedWithTheMessage) {
    ListGuard g;
    g.list = tree();
    hostMsg_reset();
    hostMsg_setTerminal(false);
    EXPECT_EQ(pqList_deleteNode(pqList_getNodeByIndex(g.list, 1), nullptr), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "PQLIB ERROR:\nCan't delete parent nodes");
    EXPECT_EQ(describe(g.list), "A(A1(A1a),A2),B,C");

    // A1 at position 2 still has a child, so the very first of the two deletes fails.
    EXPECT_EQ(pqList_deleteMemberByIndex(g.list, 2, 2), HOST_ERROR);
    EXPECT_EQ(describe(g.list), "A(A1(A1a),A2),B,C");

    // The head is refused as well as null, so only destroying the list removes the head.
    EXPECT_EQ(pqList_deleteNode(g.list, nullptr), HOST_ERROR);  // the head goes only with the list
    EXPECT_EQ(pqList_deleteNode(nullptr, nullptr), HOST_ERROR);
    hostMsg_reset();
}

// pqList_deleteMemberByIndex takes the count before the position. After each delete the next
// member moves into the same position. In the {2,5} case, B goes and then C. In the {3,5} case,
// deleting B and C empties position 5, so the third delete fails and the first two stand. The
// head, 0, and position 7 are refused.
TEST(PqList, DeleteByPosition) {
    struct Case {
        int count;
        int position;
        int status;
        const char* expected;
    } cases[] = {
        {1, 3, HOST_SUCCESS, "A(A1,A2),B,C"},          // the only child: parent loses its children
        {2, 5, HOST_SUCCESS, "A(A1(A1a),A2)"},
        {1, 4, HOST_SUCCESS, "A(A1(A1a)),B,C"},        // the last child
        {3, 5, HOST_ERROR, "A(A1(A1a),A2)"},           // stops when the position runs out
        {1, 0, HOST_ERROR, "A(A1(A1a),A2),B,C"},
        {1, 7, HOST_ERROR, "A(A1(A1a),A2),B,C"},
    };
    for (const auto& c : cases) {
        ListGuard g;
        g.list = tree();
        EXPECT_EQ(pqList_deleteMemberByIndex(g.list, c.count, c.position), c.status) << c.count << "@" << c.position;
        EXPECT_EQ(describe(g.list), c.expected) << c.count << "@" << c.position;
    }

    // After deleting A1a, A1 and A2 the parent can go too.
    ListGuard g;
    g.list = tree();
    // Trace: deleting A1a gives A(A1,A2),B,C. Deleting two members at position 2 removes A1, then
    // A2, which moved into 2. A is then childless, so deleting position 1 succeeds.
    ASSERT_EQ(pqList_deleteMemberByIndex(g.list, 1, 3), HOST_SUCCESS);
    ASSERT_EQ(pqList_deleteMemberByIndex(g.list, 2, 2), HOST_SUCCESS);
    ASSERT_EQ(pqList_deleteMemberByIndex(g.list, 1, 1), HOST_SUCCESS);
    EXPECT_EQ(describe(g.list), "B,C");
    EXPECT_EQ(pqList_getSize(g.list), 2);
}

namespace {

// A record that owns a list of its own, freed through the callback that is handed itself.
struct Owner {
    // A nested list that this record owns, or null when there is none.
    PQLIB_LINKEDLISTNODE* inner;
    int id;
};

// Ids are logged globally in the order the callback meets them, because the callback has no
// context argument to carry a log.
std::vector<int> freedIds;

// The second argument is the callback itself. Passing it on lets the nested list be freed with the
// same function at any depth, and a null inner relies on destroying a cleared variable being
// accepted.
void freeOwner(void* data, void* self) {
    auto* owner = static_cast<Owner*>(data);
    freedIds.push_back(owner->id);
    pqList_destroyExt(&owner->inner, reinterpret_cast<PQLIB_LISTFREEFUNC>(self));
}

// Builds two top-level owners, firstId and firstId+1, and a child firstId+2 under the first. When
// depth is above 0, each top-level owner gets its own list starting at firstId*10 + i*5. With
// (1,1) that gives 1 holding 10,11,12 and 2 holding 15,16,17, with 3 under 1.
PQLIB_LINKEDLISTNODE* ownerList(int firstId, int depth) {
    PQLIB_LINKEDLISTNODE* list = pqList_create(sizeof(Owner), PQLIB_LISTFLAG_CHILDREN, 0, 0);
    for (int i = 0; i < 2; ++i) {
        Owner o{depth > 0 ? ownerList(firstId * 10 + i * 5, depth - 1) : nullptr, firstId + i};
        pqList_insertAfterMemberIndex(list, 99, 1, &o);
    }
    Owner child{nullptr, firstId + 2};
    pqList_addChild(list, pqList_getNodeByIndex(list, 1), true, &child);
    return list;
}

}  // namespace

TEST(PqList, FreeCallbackReachesEveryRecordAndDestroyClearsTheVariable) {
    freedIds.clear();
    PQLIB_LINKEDLISTNODE* list = ownerList(1, 1);
    ASSERT_EQ(pqList_getSize(list), 3);  // 1 (child 3), 2
    pqList_destroyExt(&list, freeOwner);
    EXPECT_EQ(list, nullptr);
    // Children before their parent; the inner lists of 1 (10, 11, 12) and 2 (15, 16, 17).
    EXPECT_EQ(freedIds, (std::vector<int>{3, 1, 12, 10, 11, 2, 17, 15, 16}));

    freedIds.clear();
    list = ownerList(1, 0);
    // Positions here are 1 = id 1, 2 = its child id 3, 3 = id 2. Deleting position 3 therefore
    // frees only id 2.
    EXPECT_EQ(pqList_deleteMemberByIndexExt(list, 1, 3, freeOwner), HOST_SUCCESS);
    EXPECT_EQ(freedIds, (std::vector<int>{2}));
    pqList_destroyExt(&list, freeOwner);
    pqList_destroy(&list);  // a cleared variable is fine to destroy again
}

// Setting a member copies the record into the node, so the node never holds the caller's address.
TEST(PqList, SetMemberReplacesTheCopy) {
    ListGuard g;
    g.list = tree();
    Rec r = rec("Z", 5);
    ASSERT_EQ(pqList_setMemberByIndex(g.list, 3, &r), HOST_SUCCESS);
    EXPECT_EQ(describe(g.list), "A(A1(Z),A2),B,C");
    EXPECT_NE(pqList_getMemberByIndex(g.list, 3), &r);

    // The record may be the node's own data.
    ASSERT_EQ(pqList_setMemberByIndex(g.list, 3, pqList_getMemberByIndex(g.list, 3)), HOST_SUCCESS);
    EXPECT_STREQ(static_cast<Rec*>(pqList_getMemberByIndex(g.list, 3))->name, "Z");
    EXPECT_EQ(static_cast<Rec*>(pqList_getMemberByIndex(g.list, 3))->seq, 5);

    // Passing null clears the member's data, which describe prints as "-". Positions 0 and 7 are
    // refused.
    ASSERT_EQ(pqList_setMemberByIndex(g.list, 6, nullptr), HOST_SUCCESS);
    EXPECT_EQ(describe(g.list), "A(A1(Z),A2),B,-");
    EXPECT_EQ(pqList_setMemberByIndex(g.list, 0, &r), HOST_ERROR);
    EXPECT_EQ(pqList_setMemberByIndex(g.list, 7, &r), HOST_ERROR);
}

// pqList_moveMemberByIndex takes a member with its subtree and places it after the target, using
// the same placement rules as insert. In the {3,5} case A1a lands after B at the top level. In
// {4,2}, A2 is already right after A1, so the call succeeds with no change. Moving a node after
// one of its own descendants fails. Either position being the head is a no-op success, and
// positions out of range are refused.
TEST(PqList, MoveByPosition) {
    struct Case {
        int from;
        int to;
        int status;
        const char* expected;
    } cases[] = {
        {6, 1, HOST_SUCCESS, "A(A1(A1a),A2),C,B"},   // after a parent: after its subtree, top level
        {1, 6, HOST_SUCCESS, "B,C,A(A1(A1a),A2)"},   // the children travel along
        {5, 3, HOST_SUCCESS, "A(A1(A1a,B),A2),C"},   // into another level
        {3, 5, HOST_SUCCESS, "A(A1,A2),B,A1a,C"},
        {4, 2, HOST_SUCCESS, "A(A1(A1a),A2),B,C"},   // already there
        {2, 3, HOST_ERROR, "A(A1(A1a),A2),B,C"},     // below itself
        {1, 4, HOST_ERROR, "A(A1(A1a),A2),B,C"},
        {0, 3, HOST_SUCCESS, "A(A1(A1a),A2),B,C"},   // heads: nothing happens
        {3, 0, HOST_SUCCESS, "A(A1(A1a),A2),B,C"},
        {2, 9, HOST_ERROR, "A(A1(A1a),A2),B,C"},
        {9, 2, HOST_ERROR, "A(A1(A1a),A2),B,C"},
    };
    for (const auto& c : cases) {
        ListGuard g;
        g.list = tree();
        EXPECT_EQ(pqList_moveMemberByIndex(g.list, c.from, c.to), c.status) << c.from << "->" << c.to;
        EXPECT_EQ(describe(g.list), c.expected) << c.from << "->" << c.to;
        // No move in any case may lose or duplicate nodes, so the size stays 6.
        EXPECT_EQ(pqList_getSize(g.list), 6);
    }
}

// The second position must be the next sibling of the first. When the first was a first member or
// first child, the head or parent must be updated to point at the new first node, which describe's
// prev checks would catch.
TEST(PqList, SwapAdjacentSiblings) {
    struct Case {
        int a;
        int b;
        int status;
        const char* expected;
    } cases[] = {
        {1, 5, HOST_SUCCESS, "B,A(A1(A1a),A2),C"},   // first member: the head now points to B
        {5, 6, HOST_SUCCESS, "A(A1(A1a),A2),C,B"},
        {2, 4, HOST_SUCCESS, "A(A2,A1(A1a)),B,C"},   // first child: the parent now points to A2
        {5, 1, HOST_ERROR, "A(A1(A1a),A2),B,C"},     // wrong order
        {1, 2, HOST_ERROR, "A(A1(A1a),A2),B,C"},     // parent and child
        {1, 6, HOST_ERROR, "A(A1(A1a),A2),B,C"},     // not adjacent
        {0, 1, HOST_ERROR, "A(A1(A1a),A2),B,C"},     // head
        {6, 7, HOST_ERROR, "A(A1(A1a),A2),B,C"},
    };
    for (const auto& c : cases) {
        ListGuard g;
        g.list = tree();
        EXPECT_EQ(pqList_swapMembersByIndex(g.list, c.a, c.b), c.status) << c.a << "<>" << c.b;
        EXPECT_EQ(describe(g.list), c.expected) << c.a << "<>" << c.b;
    }
    ListGuard g;
    g.list = tree();
    // The node-based form also refuses this call on the head and its first member, matching the
    // {0,1} case by position.
    EXPECT_EQ(pqList_swapMembersByNode(g.list, g.list->next), HOST_ERROR);
}

namespace {

// Logs each member's name or "-" and returns nonzero at B. The checks below show the walk stops
// there and returns that node.
int collect(void* data, void* context) {
    auto* seen = static_cast<std::string*>(context);
    *seen += data != nullptr ? static_cast<Rec*>(data)->name : "-";
    *seen += ";";
    return data != nullptr && std::strcmp(static_cast<Rec*>(data)->name, "B") == 0;
}

// Each call reads the same variadic arguments in order, the wanted name and then the counter, so
// every callback invocation gets the same pair.
int matchNameV(void* data, va_list args) {
    const char* wanted = va_arg(args, const char*);
    int* calls = va_arg(args, int*);
    ++*calls;
    return data != nullptr && std::strcmp(static_cast<Rec*>(data)->name, wanted) == 0;
}

int matchSeq(void* data, void* context) {
    return data != nullptr && static_cast<Rec*>(data)->seq == *static_cast<int*>(context);
}

}  // namespace

TEST(PqList, ProcessAndSearchWalkInOrder) {
    ListGuard g;
    g.list = tree();
    std::string seen;
    PQLIB_LINKEDLISTNODE* stopped = pqList_processMembers(g.list, collect, &seen);
    EXPECT_EQ(seen, "-;A;A1;A1a;A2;B;");  // the head comes first, with no data
    EXPECT_EQ(stopped, pqList_getNodeByIndex(g.list, 5));

    int calls = 0;
    EXPECT_EQ(pqList_processMembersV(g.list, matchNameV, "A2", &calls), pqList_getNodeByIndex(g.list, 4));
    // Five calls are head, A, A1, A1a and A2, so the head is visited too.
    EXPECT_EQ(calls, 5);
    calls = 0;
    EXPECT_EQ(pqList_processMembersV(g.list, matchNameV, "nobody", &calls), nullptr);
    // The head and all six members give 7 calls, and null is returned when nothing matches.
    EXPECT_EQ(calls, 7);

    Rec r = rec("A2again", 9);
    pqList_insertAfterMemberIndex(g.list, 99, 1, &r);
    // The copy of r placed at position 3 also renames A1a. Both that node and the appended one at
    // position 7 now carry seq 9.
    pqList_setMemberByIndex(g.list, 3, &r);  // A1a now carries seq 9 as well
    int wanted = 9;
    // The search returns the first match in walking order, position 3 and not 7.
    EXPECT_EQ(pqList_search(g.list, matchSeq, &wanted), pqList_getNodeByIndex(g.list, 3));
    EXPECT_EQ(pqList_searchForData(g.list, matchSeq, &wanted), pqList_getMemberByIndex(g.list, 3));
    wanted = 4;
    EXPECT_EQ(pqList_search(g.list, matchSeq, &wanted), nullptr);
    EXPECT_EQ(pqList_searchForData(g.list, matchSeq, &wanted), nullptr);
}

namespace {

// Counts calls through a non-null context. A swap is requested only when both nodes have data and
// a's name sorts after b's, so pairs that include the head are never swapped. Returning 0 lets the
// sort go on.
int byName(int* swap, PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b, void* context) {
    if (context != nullptr) ++*static_cast<int*>(context);
    *swap = 0;
    if (a->data == nullptr || b->data == nullptr) return 0;
    // strcmp compares as unsigned bytes.
    *swap = std::strcmp(static_cast<Rec*>(a->data)->name, static_cast<Rec*>(b->data)->name) > 0;
    return 0;
}

// Orders by the first letter only, so that records with equal keys show whether the sort kept
// their order (the name carries the original position after the letter).
int byFirstLetter(int* swap, PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b, void*) {
    *swap = 0;
    if (a->data == nullptr || b->data == nullptr) return 0;
    *swap = static_cast<Rec*>(a->data)->name[0] > static_cast<Rec*>(b->data)->name[0];
    return 0;
}

// Any nonzero return ends the sort, and the value 1234 comes back as the sort's result.
int abortAtZ(int* swap, PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b, void* context) {
    byName(swap, a, b, context);
    if (b->data != nullptr && static_cast<Rec*>(b->data)->name[0] == 'Z') return 1234;
    return 0;
}

// Asks to swap every pair, including the head with the first member. The sort refuses this with
// HOST_ERROR and leaves the order unchanged.
int swapWithHead(int* swap, PQLIB_LINKEDLISTNODE*, PQLIB_LINKEDLISTNODE*, void*) {
    *swap = 1;
    return 0;
}

// Asks for a swap whenever the pair is not already in the order it asked for last time.
int inconsistent(int* swap, PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b, void*) {
    *swap = a->data != nullptr && b->data != nullptr;
    return 0;
}

// Adds the names as top-level members in the given order. The children flag lets the tests add
// children afterwards.
PQLIB_LINKEDLISTNODE* listOf(const std::vector<const char*>& names) {
    PQLIB_LINKEDLISTNODE* list = pqList_create(sizeof(Rec), PQLIB_LISTFLAG_CHILDREN, 0, 0);
    for (const char* n : names) add(list, n);
    return list;
}

}  // namespace

// In byte order 'A' is 0x41, 'Z' is 0x5A, '_' is 0x5F and 'a' is 0x61. The two-byte é starts with
// 0xC3, so it sorts after every ASCII name.
TEST(PqListSort, OrdersEveryLevel) {
    struct Case {
        std::vector<const char*> names;
        PQLIB_LISTCOMPAREFUNC compare;
        const char* expected;
    } cases[] = {
        {{}, byName, ""},
        {{"a"}, byName, "a"},
        {{"b", "a"}, byName, "a,b"},
        {{"d", "c", "b", "a"}, byName, "a,b,c,d"},
        {{"a", "b", "c"}, byName, "a,b,c"},
        {{"c", "a", "b", "a", "c"}, byName, "a,a,b,c,c"},
        // Login names: ascending byte order, upper case before lower, bytes above 127 last.
        {{"zoe", "Zed", "adam", "\xc3\xa9mile", "Adam", "_admin", "adam2"}, byName,
         "Adam,Zed,_admin,adam,adam2,zoe,\xc3\xa9mile"},
        // Stability: equal keys keep their order.
        {{"b1", "a1", "b2", "a2", "c1", "a3", "b3"}, byFirstLetter, "a1,a2,a3,b1,b2,b3,c1"},
        {{"a1", "a2", "a3"}, byFirstLetter, "a1,a2,a3"},
    };
    for (const auto& c : cases) {
        ListGuard g;
        g.list = listOf(c.names);
        // A null context keeps byName from counting calls.
        EXPECT_EQ(pqList_sort(g.list, c.compare, nullptr), HOST_SUCCESS) << c.expected;
        EXPECT_EQ(describe(g.list), c.expected);
    }
}

// Trace: p is prepended to m's children, so z is position 3 and receives q and p. Sorting by first
// letter reorders the top level, m's children and z's children. x1 and x2 keep their relative
// order, and the size stays 3 + 5 + 2 = 10.
TEST(PqListSort, SortsChildrenListsStably) {
    ListGuard g;
    g.list = listOf({"m", "c", "k"});
    addChild(g.list, 1, "z");
    addChild(g.list, 1, "x1");
    addChild(g.list, 1, "y");
    addChild(g.list, 1, "x2");
    addChild(g.list, 1, "p", false);
    addChild(g.list, 3, "q");  // children of "z"
    addChild(g.list, 3, "p");
    ASSERT_EQ(describe(g.list), "m(p,z(q,p),x1,y,x2),c,k");
    EXPECT_EQ(pqList_sort(g.list, byFirstLetter, nullptr), HOST_SUCCESS);
    EXPECT_EQ(describe(g.list), "c,k,m(p,x1,x2,y,z(p,q))");
    EXPECT_EQ(pqList_getSize(g.list), 10);
}

TEST(PqListSort, AbortsAndRefusals) {
    {
        ListGuard g;
        g.list = listOf({"c", "b", "Z", "a"});
        // The abort comes back as the result, and the size shows nothing was lost mid-sort.
        EXPECT_EQ(pqList_sort(g.list, abortAtZ, nullptr), 1234);
        EXPECT_EQ(pqList_getSize(g.list), 4);  // stopped part way, nothing lost
    }
    {
        // An abort inside a children list ends the whole sort.
        ListGuard g;
        g.list = listOf({"b", "a"});
        addChild(g.list, 1, "Z");
        addChild(g.list, 1, "y", false);
        EXPECT_EQ(pqList_sort(g.list, abortAtZ, nullptr), 1234);
        // b still precedes a, so the top level had not been swapped when the abort came inside b's
        // children.
        EXPECT_EQ(describe(g.list), "b(y,Z),a");
    }
    {
        ListGuard g;
        g.list = listOf({"b", "a"});
        EXPECT_EQ(pqList_sort(g.list, swapWithHead, nullptr), HOST_ERROR);
        EXPECT_EQ(describe(g.list), "b,a");
    }
    {
        // Children have no head to stop at, so only the exchange limit ends this one.
        ListGuard g;
        g.list = listOf({"p"});
        addChild(g.list, 1, "a");
        addChild(g.list, 1, "b");
        addChild(g.list, 1, "c");
        EXPECT_EQ(pqList_sort(g.list, inconsistent, nullptr), HOST_ERROR);
        EXPECT_EQ(pqList_getSize(g.list), 4);
    }
    ListGuard g;
    g.list = listOf({"b", "a"});
    // sortExt refuses this mode value, while PQLIB_LISTSORT_STABLE sorts as pqList_sort does.
    // Neither a null compare nor a null list changes anything.
    EXPECT_EQ(pqList_sortExt(g.list, byName, nullptr, 3), HOST_ERROR);
    EXPECT_EQ(pqList_sort(g.list, nullptr, nullptr), HOST_ERROR);
    EXPECT_EQ(pqList_sort(nullptr, byName, nullptr), HOST_ERROR);
    EXPECT_EQ(describe(g.list), "b,a");
    EXPECT_EQ(pqList_sortExt(g.list, byName, nullptr, PQLIB_LISTSORT_STABLE), HOST_SUCCESS);
    EXPECT_EQ(describe(g.list), "a,b");
}

// Already-sorted input finishes after one pass with no swaps, so no extra confirming pass is made.
TEST(PqListSort, SortedInputNeedsOneComparisonPerPair) {
    ListGuard g;
    g.list = listOf({"a", "b", "c", "d", "e"});
    int calls = 0;
    ASSERT_EQ(pqList_sort(g.list, byName, &calls), HOST_SUCCESS);
    EXPECT_EQ(calls, 5);  // the head with a, then a-b, b-c, c-d, d-e
}
