/*
 * Keeps the link structure of feature trees: record allocation through a class-level pool,
 * recursive freeing, pasting of sibling chains, detaching, and lookups that walk a list through
 * featureTable_modifyFeatureList. Each function here that relinks or frees raises the file-wide
 * change count, and callers compare featureTree_getChangeCount values to learn that something
 * moved. Records carry next, previous, firstChild and parent links, plus a parentId that pasting
 * keeps in step with parent. A group stores only its first child; the others are reached through
 * next.
 */
#include "app/featuretables/featureTree.h"

#include <mutex>
#include <new>

#include "app/featuretables/featureTable.h"
#include "pqlib/pqStatus.h"

namespace {
// Starts at 1 and only goes up, so a stored 0 never equals it.
uint64_t gChangeCount = 1;

// Feature records are the most numerous objects of the program, one of 3.6 KB for every feature
// of every table read: the ones freed are kept, up to a bound, for the next ones made, so a
// table read again (at the next login, after a standards update) does not go through the
// general allocator record by record.  Builds with the address sanitizer keep none, so that a
// record used after it was freed is still caught.
class FeaturePool {
public:
    // Pops the block kept most recently. Returns null when none is kept, and the caller then goes
    // to the global allocator.
    void* take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_) return nullptr;
        Node* n = free_;
        free_ = n->next;
        --count_;
        return n;
    }
    // Pushes a freed block for reuse by writing the next link into the block's own first bytes.
    // Returns false once kKept blocks are held, and the caller then frees the block normally.
    bool keep(void* p) {
#if defined(__SANITIZE_ADDRESS__)
        (void)p;
        return false;
#else
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ >= kKept) return false;
        Node* n = static_cast<Node*>(p);
        n->next = free_;
        free_ = n;
        ++count_;
        return true;
#endif
    }

private:
    // Overlays the first bytes of a freed record, so the pool needs no storage of its own for its
    // list.
    struct Node {
        Node* next;
    };
    static constexpr size_t kKept = 8192;  // about 30 MB
    std::mutex mutex_;
    Node* free_ = nullptr;
    size_t count_ = 0;
};

// Never destroyed: records may still be freed while the program ends.
FeaturePool& pool() {
    // The function-local static is created on the first allocation or free and never deleted.
    static FeaturePool* p = new FeaturePool;
    return *p;
}

}  // namespace

// Only requests of exactly the record's size are served from the pool; any other size always goes
// to the global allocator.
void* PQLIB_SYMBOLOGYFEATURE::operator new(size_t size) {
    if (size == sizeof(PQLIB_SYMBOLOGYFEATURE))
        if (void* p = pool().take()) return p;
    return ::operator new(size);
}

// The nothrow form used by featureTree_allocate and featureTree_allocateWith; it returns null
// instead of throwing when the global allocator fails.
void* PQLIB_SYMBOLOGYFEATURE::operator new(size_t size, const std::nothrow_t&) noexcept {
    if (size == sizeof(PQLIB_SYMBOLOGYFEATURE))
        if (void* p = pool().take()) return p;
    return ::operator new(size, std::nothrow);
}

// Null is ignored; a block the pool refuses goes back to the global operator delete.
void PQLIB_SYMBOLOGYFEATURE::operator delete(void* p) noexcept {
    if (p && !pool().keep(p)) ::operator delete(p);
}

uint64_t featureTree_getChangeCount() { return gChangeCount; }
// Raised by every relinking and freeing function here, and by callers that edit criteria in place.
void featureTree_noteChanged() { ++gChangeCount; }

PQLIB_SYMBOLOGYFEATURE* featureTree_allocate() {
    // The braces value-initialise the record; only featureType is then set, to Linear.
    auto* f = new (std::nothrow) PQLIB_SYMBOLOGYFEATURE{};
    if (f) f->symbology.featureType = FEATURE_TYPE_LINEAR;
    return f;
}

PQLIB_SYMBOLOGYFEATURE* featureTree_allocateWith(const PQLIB_SYMBOLOGYDIALOG& symbology) {
    // Tables of thousands of features are read this way: the record is made without clearing
    // its 3.6 KB first (every member is set below), and the criteria copied in.
    auto* f = new (std::nothrow) PQLIB_SYMBOLOGYFEATURE;
    if (!f) return nullptr;
    // The four links are set by hand because the record is not cleared and may be a reused pool
    // block that still holds an old record's bytes.
    f->next = f->previous = f->firstChild = f->parent = nullptr;
    // If copying the symbology throws, the half-made record goes back through the class operator
    // delete and the exception passes on; nothing is linked yet.
    try {
        f->symbology = symbology;
    } catch (...) {
        delete f;
        throw;
    }
    // fDict_attachRow overwrites flags and id right after this call.
    f->flags = f->id = f->parentId = 0;
    return f;
}

// Depth first: each child's next is read before the child is freed, because freeing returns the
// memory to the pool, which overwrites the first bytes. Neighbours keep their links to the freed
// record, so a linked record is detached first.
void featureTree_free(PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return;
    // Raised once per record, so freeing a subtree of n records raises the count by n.
    featureTree_noteChanged();
    PQLIB_SYMBOLOGYFEATURE* child = feature->firstChild;
    while (child) {
        PQLIB_SYMBOLOGYFEATURE* next = child->next;
        featureTree_free(child);
        child = next;
    }
    delete feature;
}

PQLIB_SYMBOLOGYFEATURE* feature_getFirstSibling(PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return nullptr;
    while (feature->previous) feature = feature->previous;
    return feature;
}

PQLIB_SYMBOLOGYFEATURE* feature_getLastSibling(PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return nullptr;
    while (feature->next) feature = feature->next;
    return feature;
}

// Descends along last siblings. For a list A, B, where B has children C and D and D has a child E,
// the result is E.
PQLIB_SYMBOLOGYFEATURE* feature_getLastChild(PQLIB_SYMBOLOGYFEATURE* list) {
    PQLIB_SYMBOLOGYFEATURE* f = feature_getLastSibling(list);
    while (f && f->firstChild) f = feature_getLastSibling(f->firstChild);
    return f;
}

PQLIB_SYMBOLOGYFEATURE* feature_getTopParent(PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return nullptr;
    while (feature->parent) feature = feature->parent;
    return feature;
}

namespace {

// True when target or any of its ancestors is a member of the chain, so a target anywhere inside a
// member's subtree is caught. The cost is depth times chain length.
bool chainContainsAncestorOf(PQLIB_SYMBOLOGYFEATURE* chain, PQLIB_SYMBOLOGYFEATURE* target) {
    for (PQLIB_SYMBOLOGYFEATURE* t = target; t; t = t->parent)
        for (PQLIB_SYMBOLOGYFEATURE* c = chain; c; c = c->next)
            if (c == t) return true;
    return false;
}

}  // namespace

// All checks come before any link changes, so a refused paste leaves every tree as it was.
int feature_pasteChainByFeature(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* chain,
                                PQLIB_SYMBOLOGYFEATURE* target, int mode, bool renumber) {
    if (!list || !chain || chain->previous) return PQLIB_ERROR;
    if (target && chainContainsAncestorOf(chain, target)) return PQLIB_ERROR;
    // Without a target the chain goes after list's last sibling, so list itself must not lie
    // inside the chain either.
    if (!target && chainContainsAncestorOf(chain, list)) return PQLIB_ERROR;
    // last is found before relinking. The chain's inner next links stay as they are; only its two
    // ends are joined to the tree.
    PQLIB_SYMBOLOGYFEATURE* last = feature_getLastSibling(chain);
    featureTree_noteChanged();

    // Appends at the end of list's sibling row. Members keep whatever parent and parentId they
    // had, so the caller clears them for a top-level paste, as fDict_pasteRowTree does for parent.
    if (!target) {
        PQLIB_SYMBOLOGYFEATURE* end = feature_getLastSibling(list);
        end->next = chain;
        chain->previous = end;
    } else if ((target->flags & FEATURE_FLAG_GROUP) && !(mode & FEATURE_PASTE_SIBLING)) {
        for (PQLIB_SYMBOLOGYFEATURE* c = chain; c; c = c->next) {
            c->parent = target;
            c->parentId = target->id;
        }
        // An empty group takes the chain as its whole child row.
        if (!target->firstChild) {
            target->firstChild = chain;
        } else if (mode & FEATURE_PASTE_BEFORE) {
            last->next = target->firstChild;
            target->firstChild->previous = last;
            target->firstChild = chain;
        } else {
            PQLIB_SYMBOLOGYFEATURE* end = feature_getLastSibling(target->firstChild);
            end->next = chain;
            chain->previous = end;
        }
    } else {
        // Sibling paste: members take the target's parent and parentId, then the chain is spliced
        // in before or after the target.
        for (PQLIB_SYMBOLOGYFEATURE* c = chain; c; c = c->next) {
            c->parent = target->parent;
            c->parentId = target->parentId;
        }
        if (mode & FEATURE_PASTE_BEFORE) {
            chain->previous = target->previous;
            // When the target was first in its row, the parent's firstChild moves to the chain. A
            // top-level target has no parent, so no head pointer is updated here.
            if (target->previous)
                target->previous->next = chain;
            else if (target->parent)
                target->parent->firstChild = chain;
            last->next = target;
            target->previous = last;
        } else {
            // After: the chain's last member takes over the target's old next, whose previous link
            // is pointed back at last.
            last->next = target->next;
            if (target->next) target->next->previous = last;
            target->next = chain;
            chain->previous = target;
        }
    }
    // Numbering starts from the first top-level sibling of list's topmost ancestor, so the whole
    // forest is renumbered, not only the pasted part.
    if (renumber) featureTable_addListIds(feature_getFirstSibling(feature_getTopParent(list)));
    return PQLIB_SUCCESS;
}

// A null list fails here before any lookup. FEATURE_ID_NONE, or an id that is not found, gives a
// null target, and the chain is then appended after list's last sibling.
int feature_pasteChainById(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* chain,
                           uint32_t targetId, int mode, bool renumber) {
    if (!list) return PQLIB_ERROR;
    return feature_pasteChainByFeature(list, chain, feature_getById(list, targetId), mode, renumber);
}

int feature_detachFeature(PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return PQLIB_ERROR;
    featureTree_noteChanged();
    // When the feature heads its parent's children, the head moves to its next sibling, or to null
    // when it was the only child.
    if (feature->parent && feature->parent->firstChild == feature)
        feature->parent->firstChild = feature->next;
    if (feature->previous) feature->previous->next = feature->next;
    if (feature->next) feature->next->previous = feature->previous;
    // Its sibling and parent links are cleared but firstChild is kept, so the subtree travels with
    // it and it can be pasted again as a one-member chain.
    feature->next = nullptr;
    feature->previous = nullptr;
    feature->parent = nullptr;
    return PQLIB_SUCCESS;
}


// The walk stops at the first feature whose id equals the one passed through arg.
PQLIB_SYMBOLOGYFEATURE* feature_getById(PQLIB_SYMBOLOGYFEATURE* list, uint32_t id) {
    if (!list || id == FEATURE_ID_NONE) return nullptr;
    return featureTable_modifyFeatureList(
        list, [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) { return f->id == *static_cast<uint32_t*>(arg) ? 1 : 0; },
        &id);
}

// An identity test by pointer over the walk of list. The const is cast away only to pass the
// pointer as the walk's argument; it is compared and never written.
bool featureTree_isInList(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!list || !feature) return false;
    return featureTable_modifyFeatureList(
               list, [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) { return f == arg ? 1 : 0; },
               const_cast<PQLIB_SYMBOLOGYFEATURE*>(feature)) != nullptr;
}
