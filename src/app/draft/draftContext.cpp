/*
 * Holds the single draft context record, built on first use with the hooks that reach the conform
 * pass, and the helpers around it: the tables drafting works on, a feature looked up by id, the
 * fallback texts cut to size, and the two levels of reset.
 */
#include "app/draft/draftContext.h"

#include "app/draft/draftConform.h"
#include "app/draft/draftWait.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/ftmCheck.h"

namespace {

// Cuts to at most max bytes without splitting a UTF-8 sequence.
std::string cut(const char* text, size_t max) {
    std::string s = text ? text : "";
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace

DraftContext& draftContext_context() {
    static DraftContext context = [] {
        DraftContext c;
        c.conform = draftConform_hooks();
        return c;
    }();
    return context;
}

PQLIB_SYMBOLOGYFEATURE* draftContext_tables() {
    DraftContext& c = draftContext_context();
    if (c.tables) return c.tables;
    // The session forest is used only while the context names no tables of its own.
    return *ftmCheck_forest();
}

PQLIB_SYMBOLOGYFEATURE* draftContext_featureById(uint32_t id) {
    // FEATURE_ID_NONE never looks anything up.
    if (id == FEATURE_ID_NONE) return nullptr;
    return feature_getById(draftContext_tables(), id);
}

void draftContext_setConformHooks(DraftConformHooks hooks) { draftContext_context().conform = std::move(hooks); }

bool draftContext_conformIsOpen() {
    const DraftConformHooks& h = draftContext_context().conform;
    return h.isOpen && h.isOpen();
}

void draftContext_setFallback(const char* name, const char* keyinText) {
    DraftContext& c = draftContext_context();
    c.fallbackName = cut(name, DRAFT_FALLBACK_NAME_MAX);
    c.fallbackKeyin = cut(keyinText, DRAFT_FALLBACK_KEYIN_MAX);
}

void draftContext_clearPending() {
    DraftContext& c = draftContext_context();
    c.activeFeatureId = FEATURE_ID_NONE;
    c.settingsPending = false;
    c.mode = DRAFT_MODE_PLACE;
    draftWait_clear();
}

void draftContext_resetContext(bool clearHooks) {
    DraftContext& c = draftContext_context();
    // The hooks are moved out before the record is reset, so they survive DraftContext{} unless
    // clearHooks asks for the default ones.
    DraftConformHooks hooks = std::move(c.conform);
    c = DraftContext{};
    c.conform = clearHooks ? draftConform_hooks() : std::move(hooks);
    draftWait_clear();
}
