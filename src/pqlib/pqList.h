// The generic list of the foundation library: a doubly linked list of nodes, each owning a copy
// of a fixed-size record, where any node may carry a list of children, so that one structure
// serves flat lists (users, report entries, watermarks) and trees (feature tables).
//
// A list is its head node: it has the head flag, no data, and the record size, flags and tag
// that every member inherits (members never carry the head flag).  The head is position 0; the
// members follow it through next.  Positions and counts include children: walking a list
// visits a node, then all of its children (depth first, in order), then its next sibling.
//
// Links: the first top-level member's prev is the head; a first child's prev is empty (its
// parent is in parent, and the parent's children points at it); top-level members have no
// parent.  Nodes are relinked in place by moves, swaps and sorts, so node pointers stay valid
// for as long as the node exists.
//
// Ownership: each node owns its data block; the list owns its nodes; the caller owns the list
// variable, which holds the head and is cleared by pqList_destroy.  Data pointers returned by
// the getters stay owned by the list.
//
// Status results are HOST_SUCCESS (0) or HOST_ERROR (32768).  Missing arguments, positions that
// do not exist and failed allocations fail without a message; the one refusal the user is told
// about is deleting a node that still has children.
#pragma once

#include <cstdarg>
#include <cstdint>

struct PQLIB_LINKEDLISTNODE {
    PQLIB_LINKEDLISTNODE* prev;      // previous sibling (first top-level member: the head)
    PQLIB_LINKEDLISTNODE* next;      // next sibling
    PQLIB_LINKEDLISTNODE* parent;    // node whose children this node belongs to
    PQLIB_LINKEDLISTNODE* children;  // first child
    uint64_t dataSize;               // size in bytes of the record each node owns
    uint32_t flags;                  // PQLIB_LISTFLAG_*
    uint32_t tag;                    // caller's value, copied from the head into every node
    void* data;                      // the node's own copy of the record, or none
};

// The node is a list head.
constexpr uint32_t PQLIB_LISTFLAG_HEAD = 0x8;
// Children may be added to the members of this list.
constexpr uint32_t PQLIB_LISTFLAG_CHILDREN = 0x4;

// Sort mode of pqList_sortExt: stable adjacent exchange with a step back after every exchange.
constexpr int PQLIB_LISTSORT_STABLE = 4;

// The text shown when a node that still has children is to be deleted.
extern const char* const PQLIST_MSG_CANT_DELETE_PARENT;

// Frees whatever a record refers to (not the record block itself, which the list frees).  The
// second argument is the callback itself, so that a record holding a list of its own can pass
// the same callback on to pqList_destroyExt.
using PQLIB_LISTFREEFUNC = void (*)(void* data, void* freeFunc);
// Visits a record; a non-zero result stops the walk at that node.  Visiting callbacks read and
// change records but must not insert, delete or move nodes of the list being walked.
using PQLIB_LISTPROCESSFUNC = int (*)(void* data, void* context);
using PQLIB_LISTPROCESSVFUNC = int (*)(void* data, va_list args);
// Compares two nodes: clears *swap, sets it to 1 when a must come after b, and returns 0, or a
// non-zero value to abort the sort with that value.  Called with the head (data none) as a for
// the first comparison of the top level: never ask to swap a node without data.
using PQLIB_LISTCOMPAREFUNC = int (*)(int* swap, PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b, void* context);

// A new head (flags plus the head flag) followed by count members without data.  Returns the
// head, or none when an allocation failed (nothing is left allocated).
PQLIB_LINKEDLISTNODE* pqList_create(uint64_t recordSize, uint32_t flags, uint32_t tag, int count);

// Number of nodes after the head, children included; 0 for no list.
int pqList_getSize(const PQLIB_LINKEDLISTNODE* list);

// The node, or its data, at a position (0 is the head, whose data is none); none when the
// position does not exist.
PQLIB_LINKEDLISTNODE* pqList_getNodeByIndex(PQLIB_LINKEDLISTNODE* list, int position);
void* pqList_getMemberByIndex(PQLIB_LINKEDLISTNODE* list, int position);

// The node whose data is that very block; none for an empty pointer or an unknown block.
PQLIB_LINKEDLISTNODE* pqList_getNodeByUserDataP(PQLIB_LINKEDLISTNODE* list, const void* data);
void* pqList_getMemberByUserDataP(PQLIB_LINKEDLISTNODE* list, const void* data);

// Inserts count new members, in order, after the node at position (after the last top-level
// member when the position does not exist; position 0 puts them first).  Inserted after a
// child, they become children of the same parent.  Each gets its own copy of record (or no
// data), the head's record size and tag, and its flags without the head flag.  On a failed
// allocation the members inserted so far stay.
int pqList_insertAfterMemberIndex(PQLIB_LINKEDLISTNODE* list, int position, int count, const void* record);

// Adds a child to parent, a member of list; allowed only when the list has
// PQLIB_LISTFLAG_CHILDREN.  With append set and children present the child goes last, otherwise
// it becomes the first child.
int pqList_addChild(PQLIB_LINKEDLISTNODE* list, PQLIB_LINKEDLISTNODE* parent, bool append, const void* record);

// Replaces the data of the member at position (1 or more) with a fresh copy of record, or with
// none.  The old data is kept when the copy cannot be allocated; record may be the old data.
int pqList_setMemberByIndex(PQLIB_LINKEDLISTNODE* list, int position, const void* record);

// Unlinks a member and frees it (calling freeFunc on its data first).  Refused for a head and
// for a node with children; the latter also shows PQLIST_MSG_CANT_DELETE_PARENT.
int pqList_deleteNode(PQLIB_LINKEDLISTNODE* node, PQLIB_LISTFREEFUNC freeFunc);

// Deletes count nodes, each time the node then at position; stops at the first failure.
int pqList_deleteMemberByIndex(PQLIB_LINKEDLISTNODE* list, int count, int position);
int pqList_deleteMemberByIndexExt(PQLIB_LINKEDLISTNODE* list, int count, int position, PQLIB_LISTFREEFUNC freeFunc);

// Moves the node at from, with its children, to just after the node at to (as a sibling of
// that node).  Nothing happens, successfully, when either position is the head or both are the
// same.  Refused when a position does not exist or to lies inside the moved node's children.
int pqList_moveMemberByIndex(PQLIB_LINKEDLISTNODE* list, int from, int to);

// Exchanges two adjacent siblings; the first given must be the earlier one (b is a's next).
// Refused for heads and for nodes that are not adjacent siblings.
int pqList_swapMembersByIndex(PQLIB_LINKEDLISTNODE* list, int positionA, int positionB);
int pqList_swapMembersByNode(PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b);

// Frees one node that is no longer linked and has no children left: calls freeFunc(data,
// freeFunc) when both exist, then frees the data and the node.  No-op for none.
void pqList_freeNode(PQLIB_LINKEDLISTNODE* node);
void pqList_freeNodeExt(PQLIB_LINKEDLISTNODE* node, PQLIB_LISTFREEFUNC freeFunc);

// Frees every node from the head on, children before their parent, and clears *list.
void pqList_destroy(PQLIB_LINKEDLISTNODE** list);
void pqList_destroyExt(PQLIB_LINKEDLISTNODE** list, PQLIB_LISTFREEFUNC freeFunc);

// Calls callback(data, context) for every node in walking order, the head included (its data
// is none); returns the first node whose callback returned non-zero, or none.
PQLIB_LINKEDLISTNODE* pqList_processMembers(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTPROCESSFUNC callback, void* context);
// The same with the arguments after callback handed to every call as a fresh va_list.
PQLIB_LINKEDLISTNODE* pqList_processMembersV(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTPROCESSVFUNC callback, ...);

// The first member (in walking order, after the head), or its data, for which
// match(data, context) returns non-zero; none when no member matches.
PQLIB_LINKEDLISTNODE* pqList_search(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTPROCESSFUNC match, void* context);
void* pqList_searchForData(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTPROCESSFUNC match, void* context);

// Sorts every level of the list into stable ascending order as the compare callback defines
// it, children lists included.  Returns HOST_SUCCESS, the callback's non-zero value when it
// aborts, or HOST_ERROR for a missing argument, an unknown mode, a swap request involving the
// head, or a callback that keeps asking for swaps no consistent order needs.
int pqList_sort(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTCOMPAREFUNC compare, void* context);
int pqList_sortExt(PQLIB_LINKEDLISTNODE* list, PQLIB_LISTCOMPAREFUNC compare, void* context, int mode);
