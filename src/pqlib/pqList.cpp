/*
 * Implements the list and tree operations over calloc'd nodes and malloc'd record copies. Every
 * positional operation resolves its position with pqList_getNodeByIndex, which walks from the head
 * through walkNext in depth-first order. Structural changes go through linkAfter, unlink and
 * pqList_swapMembersByNode, which keep sibling, parent and children links consistent without
 * moving nodes in memory. Deletion and destruction free nodes through pqList_freeNodeExt, so the
 * optional free callback sees each record before its block is released.
 */
#include "pqlib/pqList.h"

#include <cstdlib>
#include <cstring>

#include "host/hostMsg.h"
#include "host/hostStatus.h"

const char* const PQLIST_MSG_CANT_DELETE_PARENT = "PQLIB ERROR:\nCan't delete parent nodes";

namespace {

bool isHead(const PQLIB_LINKEDLISTNODE* node) { return node != nullptr && (node->flags & PQLIB_LISTFLAG_HEAD) != 0; }

// The node after this one in walking order: its first child, else its next sibling, else the
// next sibling of the nearest ancestor that has one.
PQLIB_LINKEDLISTNODE* walkNext(PQLIB_LINKEDLISTNODE* node) {
    if (node->children != nullptr) return node->children;
    // Climbs parents until some ancestor has a next sibling; top-level nodes have no parent, so
    // the walk ends after the last top-level subtree. The head has no children, so from the head
    // next leads to the first member.
    while (node != nullptr) {
        if (node->next != nullptr) return node->next;
        node = node->parent;
    }
    return nullptr;
}

// A fresh copy of a record; a zero-size record still gets a block of its own so that a member
// given a record never reads as one without data.
void* copyRecord(const void* record, uint64_t size) {
    if (record == nullptr) return nullptr;
    // Guards the narrowing cast below where size_t is narrower than 64 bits; the caller sees this
    // as an allocation failure.
    if (size > SIZE_MAX) return nullptr;
    void* block = std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
    if (block != nullptr && size != 0) std::memcpy(block, record, static_cast<size_t>(size));
    return block;
}

// A node that inherits size, flags (less the head flag) and tag from the list's head.
PQLIB_LINKEDLISTNODE* newMember(const PQLIB_LINKEDLISTNODE* list, const void* record) {
    auto* node = static_cast<PQLIB_LINKEDLISTNODE*>(std::calloc(1, sizeof(PQLIB_LINKEDLISTNODE)));
    if (node == nullptr) return nullptr;
    node->dataSize = list->dataSize;
    node->flags = list->flags & ~PQLIB_LISTFLAG_HEAD;
    node->tag = list->tag;
    // Without a record the node keeps calloc's null data; with one, a failed copy frees the node,
    // so nothing half-built is returned.
    if (record != nullptr) {
        node->data = copyRecord(record, list->dataSize);
        if (node->data == nullptr) {
            std::free(node);
            return nullptr;
        }
    }
    return node;
}

// Links node in as the next sibling of after.
void linkAfter(PQLIB_LINKEDLISTNODE* node, PQLIB_LINKEDLISTNODE* after) {
    node->prev = after;
    node->next = after->next;
    // Copying after's parent is what makes a node inserted after a child a child of the same
    // parent; after the head it stays top-level.
    node->parent = after->parent;
    if (after->next != nullptr) after->next->prev = node;
    after->next = node;
}

// Takes node (with its children) out of its sibling chain.
void unlink(PQLIB_LINKEDLISTNODE* node) {
    // A first top-level member's prev is the head, so this branch also repoints head->next; only a
    // first child lacks a prev, and its parent's children pointer moves on instead.
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else if (node->parent != nullptr && node->parent->children == node) {
        node->parent->children = node->next;
    }
    if (node->next != nullptr) node->next->prev = node->prev;
    // Cleared links let the node be relinked by linkAfter or freed without pointing into the list.
    node->prev = nullptr;
    node->next = nullptr;
    node->parent = nullptr;
}

PQLIB_LINKEDLISTNODE* lastTopLevel(PQLIB_LINKEDLISTNODE* list) {
    PQLIB_LINKEDLISTNODE* node = list;
    while (node->next != nullptr) node = node->next;
    return node;
}

// The head of the list a node belongs to: up to the top level, then back along prev.
const PQLIB_LINKEDLISTNODE* headOf(const PQLIB_LINKEDLISTNODE* node) {
    while (node->parent != nullptr) node = node->parent;
    while (node != nullptr && !isHead(node)) node = node->prev;
    // For a node of another list this is that list's head, which lets pqList_addChild reject
    // foreign parents.
    return node;
}

// Frees a chain of siblings from first on, each one's children before the node itself.
void freeChain(PQLIB_LINKEDLISTNODE* first, PQLIB_LISTFREEFUNC freeFunc) {
    while (first != nullptr) {
        // next is read before the node is freed.
        PQLIB_LINKEDLISTNODE* following = first->next;
        // Children go first and the children pointer is cleared, so pqList_freeNodeExt frees a
        // childless node; recursion depth equals the tree's depth.
        freeChain(first->children, freeFunc);
        first->children = nullptr;
        pqList_freeNodeExt(first, freeFunc);
        first = following;
    }
}

// Sorts one level of siblings starting at first (the head, for the top level): children lists
// first, then adjacent exchanges stepping back after each one, which keeps equal nodes in
// their order.
int sortLevel(PQLIB_LINKEDLISTNODE* first, PQLIB_LISTCOMPAREFUNC compare, void* context) {
    // count includes first itself, so on the top level the head is counted.
    long long count = 0;
    for (PQLIB_LINKEDLISTNODE* node = first; node != nullptr; node = node->next) {
        ++count;
        if (node->children != nullptr) {
            int status = sortLevel(node->children, compare, context);
            if (status != HOST_SUCCESS) return status;
        }
    }
    // A consistent order never needs more exchanges than there are pairs; a callback that asks
    // for more would otherwise keep the walk going for ever.
    const long long maxSwaps = count * (count - 1) / 2;
    // With the head and three members, count is 4 and the limit is 4*3/2 = 6 exchanges.
    long long swaps = 0;

    PQLIB_LINKEDLISTNODE* current = first;
    while (current != nullptr && current->next != nullptr) {
        PQLIB_LINKEDLISTNODE* following = current->next;
        int swap = 0;
        // Any non-zero status from the callback ends the sort at once and is passed back as is;
        // exchanges already made stay.
        int status = compare(&swap, current, following, context);
        if (status != 0) return status;
        if (swap == 0) {
            current = following;
            continue;
        }
        if (++swaps > maxSwaps) return HOST_ERROR;
        // Fails when current is the head, since heads are never swapped; a request to swap with
        // the head ends the sort this way.
        if (pqList_swapMembersByNode(current, following) != HOST_SUCCESS) return HOST_ERROR;
        // After the exchange following sits before current, and stepping back re-compares it with
        // its new predecessor. For children [3,1,2]: swap 3,1, find no predecessor and stay on 1,
        // then compare 1,3 and 3,2 and swap, step back to 1, and let 1,2 and 2,3 pass: two
        // exchanges, against a limit of 3.
        current = following->prev != nullptr ? following->prev : following;
    }
    return HOST_SUCCESS;
}

}  // namespace

PQLIB_LINKEDLISTNODE* pqList_create(uint64_t recordSize, uint32_t flags, uint32_t tag, int count) {
    // Negative counts are refused before anything is allocated.
    if (count < 0) return nullptr;
    auto* head = static_cast<PQLIB_LINKEDLISTNODE*>(std::calloc(1, sizeof(PQLIB_LINKEDLISTNODE)));
    if (head == nullptr) return nullptr;
    head->dataSize = recordSize;
    head->flags = flags | PQLIB_LISTFLAG_HEAD;
    head->tag = tag;
    // Position 0 resolves to the head itself, so the members follow it in order; on failure
    // pqList_destroy frees the head and any members already linked.
    if (pqList_insertAfterMemberIndex(head, 0, count, nullptr) != HOST_SUCCESS) {
        pqList_destroy(&head);
        return nullptr;
    }
    return head;
}

int pqList_getSize(const PQLIB_LINKEDLISTNODE* list) {
    if (!isHead(list)) return 0;
    // Starts at -1 so the head, visited first, is not counted.
    int counter = -1;
    for (auto* node = const_cast<PQLIB_LINKEDLISTNODE*>(list); node != nullptr; node = walkNext(node)) ++counter;
    return counter;
}

PQLIB_LINKEDLISTNODE* pqList_getNodeByIndex(PQLIB_LINKEDLISTNODE* list, int position) {
    if (!isHead(list) || position < 0) return nullptr;
    int counter = 0;
    // Positions are counts in walking order, so each lookup is linear in the position and callers
    // that look up one position after another pay quadratic time.
    for (PQLIB_LINKEDLISTNODE* node = list; node != nullptr; node = walkNext(node), ++counter) {
        if (counter == position) return node;
    }
    return nullptr;
}

void* pqList_getMemberByIndex(PQLIB_LINKEDLISTNODE* list, int position) {
    PQLIB_LINKEDLISTNODE* node = pqList_getNodeByIndex(list, position);
    return node != nullptr ? node->data : nullptr;
}

PQLIB_LINKEDLISTNODE* pqList_getNodeByUserDataP(PQLIB_LINKEDLISTNODE* list, const void* data) {
    if (!isHead(list) || data == nullptr) return nullptr;
    // Compares pointers, not record contents; the head's null data never matches because a null
    // data argument is refused above.
    for (PQLIB_LINKEDLISTNODE* node = list; node != nullptr; node = walkNext(node)) {
        if (node->data == data) return node;
    }
    return nullptr;
}

void* pqList_getMemberByUserDataP(PQLIB_LINKEDLISTNODE* list, const void* data) {
    PQLIB_LINKEDLISTNODE* node = pqList_getNodeByUserDataP(list, data);
    return node != nullptr ? node->data : nullptr;
}

int pqList_insertAfterMemberIndex(PQLIB_LINKEDLISTNODE* list, int position, int count, const void* record) {
    if (!isHead(list) || position < 0 || count < 0) return HOST_ERROR;
    PQLIB_LINKEDLISTNODE* after = pqList_getNodeByIndex(list, position);
    // A position past the end falls back to the last top-level member, so new nodes land after
    // that member's whole subtree as top-level siblings.
    if (after == nullptr) after = lastTopLevel(list);
    for (int i = 0; i < count; ++i) {
        PQLIB_LINKEDLISTNODE* node = newMember(list, record);
        if (node == nullptr) return HOST_ERROR;
        linkAfter(node, after);
        // Advancing after keeps the new members in the order they were inserted.
        after = node;
    }
    return HOST_SUCCESS;
}

int pqList_addChild(PQLIB_LINKEDLISTNODE* list, PQLIB_LINKEDLISTNODE* parent, bool append, const void* record) {
    if (!isHead(list) || parent == nullptr || isHead(parent)) return HOST_ERROR;
    // Only the head's flag is checked, although members inherit it.
    if ((list->flags & PQLIB_LISTFLAG_CHILDREN) == 0) return HOST_ERROR;
    // Rejects a parent that belongs to another list.
    if (headOf(parent) != list) return HOST_ERROR;
    PQLIB_LINKEDLISTNODE* node = newMember(list, record);
    if (node == nullptr) return HOST_ERROR;
    if (append && parent->children != nullptr) {
        PQLIB_LINKEDLISTNODE* last = parent->children;
        while (last->next != nullptr) last = last->next;
        linkAfter(node, last);
    } else {
        // A prepended first child keeps the null prev that calloc gave it, as first children must;
        // only the parent link and the old first child's prev change.
        node->parent = parent;
        node->next = parent->children;
        if (parent->children != nullptr) parent->children->prev = node;
        parent->children = node;
    }
    return HOST_SUCCESS;
}

int pqList_setMemberByIndex(PQLIB_LINKEDLISTNODE* list, int position, const void* record) {
    // Position 0 is the head, which holds no data.
    if (position < 1) return HOST_ERROR;
    PQLIB_LINKEDLISTNODE* node = pqList_getNodeByIndex(list, position);
    if (node == nullptr) return HOST_ERROR;
    // Copy before freeing: the old data survives a failed allocation, and record may be it.
    void* fresh = copyRecord(record, node->dataSize);
    // A null record yields a null copy, which is not a failure: the member's data is freed and
    // left as none.
    if (record != nullptr && fresh == nullptr) return HOST_ERROR;
    std::free(node->data);
    node->data = fresh;
    return HOST_SUCCESS;
}

int pqList_deleteNode(PQLIB_LINKEDLISTNODE* node, PQLIB_LISTFREEFUNC freeFunc) {
    if (node == nullptr || isHead(node)) return HOST_ERROR;
    if (node->children != nullptr) {
        hostMsg_error(PQLIST_MSG_CANT_DELETE_PARENT);
        return HOST_ERROR;
    }
    // Unlinking first leaves no neighbour pointing at the freed node.
    unlink(node);
    pqList_freeNodeExt(node, freeFunc);
    return HOST_SUCCESS;
}

int pqList_deleteMemberByIndex(PQLIB_LINKEDLISTNODE* list, int count, int position) {
    return pqList_deleteMemberByIndexExt(list, count, position, nullptr);
}

int pqList_deleteMemberByIndexExt(PQLIB_LINKEDLISTNODE* list, int count, int position, PQLIB_LISTFREEFUNC freeFunc) {
    if (!isHead(list) || position < 1 || count < 0) return HOST_ERROR;
    for (int i = 0; i < count; ++i) {
        // The position is looked up afresh on each pass, since the node after a deleted one moves
        // into its place: with five members, count 2 at position 2 deletes the second and third.
        // Running out of nodes gives a null node, which pqList_deleteNode refuses; deletions
        // already made stay.
        int status = pqList_deleteNode(pqList_getNodeByIndex(list, position), freeFunc);
        if (status != HOST_SUCCESS) return status;
    }
    return HOST_SUCCESS;
}

int pqList_moveMemberByIndex(PQLIB_LINKEDLISTNODE* list, int from, int to) {
    if (!isHead(list) || from < 0 || to < 0) return HOST_ERROR;
    // A head position is a no-op success even when the other position does not exist.
    if (from == 0 || to == 0 || from == to) return HOST_SUCCESS;
    PQLIB_LINKEDLISTNODE* moving = pqList_getNodeByIndex(list, from);
    PQLIB_LINKEDLISTNODE* target = pqList_getNodeByIndex(list, to);
    if (moving == nullptr || target == nullptr) return HOST_ERROR;
    for (const PQLIB_LINKEDLISTNODE* up = target; up != nullptr; up = up->parent) {
        if (up == moving) return HOST_ERROR;  // would hang the node below itself
    }
    // target stays linked because only moving is unlinked; linkAfter then adopts target's parent,
    // so the moved subtree may change level.
    unlink(moving);
    linkAfter(moving, target);
    return HOST_SUCCESS;
}

int pqList_swapMembersByIndex(PQLIB_LINKEDLISTNODE* list, int positionA, int positionB) {
    if (positionA < 1 || positionB < 1) return HOST_ERROR;
    return pqList_swapMembersByNode(pqList_getNodeByIndex(list, positionA), pqList_getNodeByIndex(list, positionB));
}

int pqList_swapMembersByNode(PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b) {
    // a->next == b means adjacent siblings with a first; any other pair, even adjacent the other
    // way round, is refused.
    if (a == nullptr || b == nullptr || isHead(a) || isHead(b) || a->next != b) return HOST_ERROR;
    PQLIB_LINKEDLISTNODE* before = a->prev;
    PQLIB_LINKEDLISTNODE* after = b->next;
    // When a is the first top-level member, before is the head; a first child has no before, so
    // its parent's children pointer moves to b. Parent links need no change because both nodes
    // share one parent.
    if (before != nullptr) {
        before->next = b;
    } else if (a->parent != nullptr && a->parent->children == a) {
        a->parent->children = b;
    }
    b->prev = before;
    b->next = a;
    a->prev = b;
    a->next = after;
    if (after != nullptr) after->prev = a;
    return HOST_SUCCESS;
}

void pqList_freeNode(PQLIB_LINKEDLISTNODE* node) { pqList_freeNodeExt(node, nullptr); }

void pqList_freeNodeExt(PQLIB_LINKEDLISTNODE* node, PQLIB_LISTFREEFUNC freeFunc) {
    if (node == nullptr) return;
    // The callback receives itself as the second argument and sees the record before std::free
    // releases the block.
    if (freeFunc != nullptr && node->data != nullptr) freeFunc(node->data, reinterpret_cast<void*>(freeFunc));
    std::free(node->data);
    std::free(node);
}

void pqList_destroy(PQLIB_LINKEDLISTNODE** list) { pqList_destroyExt(list, nullptr); }

void pqList_destroyExt(PQLIB_LINKEDLISTNODE** list, PQLIB_LISTFREEFUNC freeFunc) {
    if (list == nullptr) return;
    // Frees the head and every node after it; clearing *list afterwards stops the caller's
    // variable pointing at freed nodes.
    freeChain(*list, freeFunc);
    *list = nullptr;
}

PQLIB_LINKEDLISTNODE* pqList_processMembers(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTPROCESSFUNC callback, void* context) {
    if (!isHead(list) || callback == nullptr) return nullptr;
    // Starts at the head, so a callback gets null data once before any member.
    for (PQLIB_LINKEDLISTNODE* node = list; node != nullptr; node = walkNext(node)) {
        if (callback(node->data, context) != 0) return node;
    }
    return nullptr;
}

PQLIB_LINKEDLISTNODE* pqList_processMembersV(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTPROCESSVFUNC callback, ...) {
    if (!isHead(list) || callback == nullptr) return nullptr;
    va_list args;
    va_start(args, callback);
    PQLIB_LINKEDLISTNODE* found = nullptr;
    for (PQLIB_LINKEDLISTNODE* node = list; node != nullptr && found == nullptr; node = walkNext(node)) {
        va_list each;
        // Each callback gets its own copy started at the first variadic argument, because a
        // va_list consumed by one call cannot be reused by the next.
        va_copy(each, args);
        if (callback(node->data, each) != 0) found = node;
        va_end(each);
    }
    va_end(args);
    return found;
}

PQLIB_LINKEDLISTNODE* pqList_search(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTPROCESSFUNC match, void* context) {
    if (!isHead(list) || match == nullptr) return nullptr;
    // Starts after the head, unlike pqList_processMembers, so match never sees the head's null
    // data.
    for (PQLIB_LINKEDLISTNODE* node = walkNext(list); node != nullptr; node = walkNext(node)) {
        if (match(node->data, context) != 0) return node;
    }
    return nullptr;
}

void* pqList_searchForData(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTPROCESSFUNC match, void* context) {
    PQLIB_LINKEDLISTNODE* node = pqList_search(list, match, context);
    return node != nullptr ? node->data : nullptr;
}

int pqList_sort(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTCOMPAREFUNC compare, void* context) {
    return pqList_sortExt(list, compare, context, PQLIB_LISTSORT_STABLE);
}

int pqList_sortExt(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTCOMPAREFUNC compare, void* context, int mode) {
    // Only the stable mode is accepted; sorting starts at the head, so the top level is sorted as
    // the head's sibling chain.
    if (!isHead(list) || compare == nullptr || mode != PQLIB_LISTSORT_STABLE) return HOST_ERROR;
    return sortLevel(list, compare, context);
}
