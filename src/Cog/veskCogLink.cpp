// Binding and links: a cog's references get their values from the level's
// instance values or their defaults at level open, and its references to
// things, sectors and surfaces are linked so that their events reach it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdPath.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"

// Turns the texts of a cog's references into symbol values and keeps three link tables that
// message delivery scans for receivers. veskCog_OpenLevel takes the static world's cogs and then
// the current world's: each cog has its symbols bound, is linked if it belongs to the current
// world, and then gets message 16. Linking reads the index that binding left in the symbol, so
// that order matters. Links can also be added one at a time through the veskCog_Link calls.
// veskCog_CloseLevel sends message 22 while the links still stand, then empties the tables.
tCogLinks veskCog_links;
int veskCog_opened = 0;

namespace {

// A decimal integer as scanf's "%d" reads it, held to the 32-bit range; 0
// when the text holds none.
int32_t readInt(const char* text) {
    errno = 0;
    long long v = strtoll(text, nullptr, 10);
    // strtoll stops at the limits of long long, so even a very long number is clamped correctly
    // here: "4294967295" gives 2147483647.
    if (v < INT32_MIN) return INT32_MIN;
    if (v > INT32_MAX) return INT32_MAX;
    return (int32_t)v;
}

// The AI's classes are its own records: the one loaded is found among the
// current world's by the AI's lookup.
int32_t aiClassIndex(const char* name) {
    const tAIServices& ai = veskServices_cur.ai;
    tAIClass* c = veskServices_Ask(ai.classLoad, (tAIClass*)nullptr, name);
    const tWorld* w = veskWorld_pCurWorld;
    if (!c || !w || !ai.classGetByIndex) return -1;
    // The index is the position at which the AI's lookup answers the same pointer. A class that
    // loads but is not in the current world's list gives -1.
    for (uint32_t i = 0; i < w->numAIClasses; ++i)
        if (ai.classGetByIndex((int)i) == c) return (int32_t)i;
    return -1;
}

// Finds or loads the named resource and returns its index, or -1 when there is none. Loading is a
// side effect of binding, so a level's resources come in as its cogs are opened.
int resourceIndex(int32_t type, const char* text) {
    // A text that names a file becomes part of a path.
    if (type != COGTYPE_TEMPLATE && !stdPath_IsPlainName(text, COG_NAME_SIZE - 1)) return -1;
    switch (type) {
    case COGTYPE_TEMPLATE: {
        const tTemplate* t = veskTemplate_Find(text);
        return t ? (int)t->index : -1;
    }
    case COGTYPE_KEYFRAME: {
        const tKeyframe* k = veskPuppet_LoadKeyframe(text);
        return k ? k->index : -1;
    }
    case COGTYPE_SOUND: {
        const tSound* s = veskSound_Load(text, 0);
        return s ? (int)s->index : -1;
    }
    case COGTYPE_MATERIAL: {
        const tMaterial* m = veskMaterial_Load(text, 0, 0);
        return m ? m->index : -1;
    }
    case COGTYPE_MODEL: {
        // A missing model is no model here, not the level's default.
        const tModel* m = veskModel_Load(text, 1);
        return m ? m->index : -1;
    }
    // Reached by COGTYPE_AI, since veskCog_BindSymbol passes just the six resource types.
    default:
        return aiClassIndex(text);
    }
}

// A slot of the world's thing array can be a valid address and yet hold no thing, hence the test
// of the type.
bool isThingLive(const tThing* t) {
    return t && veskThing_IsValid(t) && t->type != THING_FREE;
}

// The address goes into both thingKeys and things at the same position, so delivery can scan the
// bare keys first. The signature is kept because a slot can be reused: a link whose signature no
// longer matches gets no messages. A full table drops the link without a report, and linking the
// same pair twice delivers twice.
void addThingLink(tCog* cog, tThing* t, int32_t linkId, uint32_t mask) {
    tCogLinks& l = veskCog_links;
    if (l.numThings >= COG_MAX_LINKS) return;
    l.thingKeys[l.numThings] = t;
    l.things[l.numThings++] = {t, t->signature, cog, linkId, mask};
    // veskCog_ReceiveMessage accepts a thing as a sender only if it carries this flag.
    t->flags |= THINGF_CLASS_COG;
}

// Unlike a thing link, this keeps no signature. The flag is set only when the link was really
// stored.
void addSectorLink(tCog* cog, tSector* s, int32_t linkId, uint32_t mask) {
    tCogLinks& l = veskCog_links;
    if (l.numSectors >= COG_MAX_LINKS) return;
    l.sectors[l.numSectors++] = {s, cog, linkId, mask};
    s->flags |= SECTOR_SCRIPT_LINKS;
}

void addSurfaceLink(tCog* cog, tSurface* s, int32_t linkId, uint32_t mask) {
    tCogLinks& l = veskCog_links;
    if (l.numSurfaces >= COG_MAX_LINKS) return;
    l.surfaces[l.numSurfaces++] = {s, cog, linkId, mask};
    s->flags |= SURFACE_SCRIPT_LINKS;
}

// Null when the cog has no symbol table or the record's id lies outside it; callers then skip the
// record.
tCogSymbol* refSymbol(tCog* cog, const tCogReference& ref) {
    tCogSymbolTable* t = cog->symbols;
    if (!t || ref.symbolId < 0 || ref.symbolId >= t->count) return nullptr;
    return &t->symbols[ref.symbolId];
}

// The text a record binds from at level open, or none.
const char* bindText(const tCog* cog, int32_t i, bool withInstance) {
    const tCogReference& ref = cog->script->refs[i];
    // A value from the level wins over the script's default. Local records ignore level values,
    // and a slot the level line left null falls through to the default.
    if (withInstance && !(ref.flags & COGREF_LOCAL) && cog->instanceValues &&
        cog->instanceValues[i])
        return cog->instanceValues[i];
    // With no text at all the symbol keeps the value it got when the script was read.
    return ref.defaultText[0] ? ref.defaultText : nullptr;
}

// The static world's cogs take their defaults only and are never linked.
void openCog(tCog* cog, bool level) {
    const tCogScript* s = cog->script;
    for (int32_t i = 0; s && i < s->numRefs; ++i) {
        const char* text = bindText(cog, i, level);
        tCogSymbol* symbol = refSymbol(cog, s->refs[i]);
        if (text && symbol) veskCog_BindSymbol(symbol, &s->refs[i], text);
    }
    // Linking takes the object's index from the symbol's value, so it runs after the binding loop.
    for (int32_t i = 0; level && s && i < s->numRefs; ++i) {
        if (s->refs[i].flags & COGREF_LOCAL) continue;
        if (tCogSymbol* symbol = refSymbol(cog, s->refs[i]))
            veskCog_LinkReference(cog, &s->refs[i], symbol);
    }
    // Sent last, so that the "loading" handler finds its symbols bound and its links in place.
    veskCog_SendMessage(cog, 16, COGTYPE_NONE, 0, COGTYPE_NONE, 0, 0);
}

template <typename F> void eachCog(const tWorld* w, F f) {
    // Handlers run by the loop may not add cogs to a world that is loaded.
    for (uint32_t i = 0; w && w->cogs && i < w->numCogs; ++i) f(&w->cogs[i]);
}

} // namespace

// Answers 1 when the text gave a usable value. On 0 for a bad vector or a missing resource the
// symbol is still written, with a zero vector or index -1; null arguments leave it untouched.
int veskCog_BindSymbol(tCogSymbol* symbol, const tCogReference* ref, const char* text) {
    if (!symbol || !ref || !text) return 0;
    switch (ref->type) {
    case COGTYPE_FLEX:
        symbol->value = veskCog_FlexValue(strtof(text, nullptr));
        return 1;
    case COGTYPE_VECTOR: {
        float x = 0, y = 0, z = 0;
        // "(1/2/3)" fills all three parts; "(1/2)" fills two, so the whole vector becomes zero and
        // the answer is 0.
        const int ok = sscanf(text, "(%f/%f/%f)", &x, &y, &z) == 3;
        symbol->value = ok ? veskCog_VectorValue(x, y, z) : veskCog_VectorValue(0, 0, 0);
        return ok;
    }
    case COGTYPE_TEMPLATE:
    case COGTYPE_KEYFRAME:
    case COGTYPE_SOUND:
    case COGTYPE_MATERIAL:
    case COGTYPE_MODEL:
    case COGTYPE_AI: {
        const int index = resourceIndex(ref->type, text);
        symbol->value = veskCog_IntValue(index);
        return index >= 0;
    }
    // Things, sectors, surfaces, cogs and plain integers are given as decimal numbers: "12" gives
    // 12, and a text without digits gives 0.
    default:
        symbol->value = veskCog_IntValue(readInt(text));
        return 1;
    }
}

// Answers 1 when the symbol's index names a record of the current world, even if no link was made
// because the link id is negative or the thing's slot is free. A symbol that is not an integer
// counts as index -1 and fails.
int veskCog_LinkReference(tCog* cog, const tCogReference* ref, tCogSymbol* symbol) {
    if (!cog || !ref || !symbol) return 0;
    const tWorld* w = veskWorld_pCurWorld;
    const int32_t index = symbol->value.type == COGVALUE_INT ? symbol->value.i : -1;
    if (index < 0 || !w) return 0;
    switch (ref->type) {
    case COGTYPE_THING: {
        // The bound is the size of the array, which may include free slots, so isThingLive decides
        // below whether to link.
        if (!w->things || (uint32_t)index >= w->sizeThings) return 0;
        tThing* t = &w->things[index];
        if (ref->linkId >= 0 && isThingLive(t))
            addThingLink(cog, t, ref->linkId, (uint32_t)ref->mask);
        return 1;
    }
    case COGTYPE_SECTOR:
        if (!w->sectors || (uint32_t)index >= w->numSectors) return 0;
        if (ref->linkId >= 0)
            addSectorLink(cog, &w->sectors[index], ref->linkId, (uint32_t)ref->mask);
        return 1;
    case COGTYPE_SURFACE:
        if (!w->surfaces || (uint32_t)index >= w->numSurfaces) return 0;
        if (ref->linkId >= 0)
            addSurfaceLink(cog, &w->surfaces[index], ref->linkId, (uint32_t)ref->mask);
        return 1;
    // Other types send no events through the link tables, so there is nothing to add.
    default:
        return 1;
    }
}

// The pointer form for links made outside level open. A negative link id only checks that the cog
// and thing are usable and adds nothing.
int veskCog_LinkThing(tCog* cog, tThing* thing, int32_t linkId, uint32_t mask) {
    if (!cog || !isThingLive(thing)) return 0;
    if (linkId >= 0) addThingLink(cog, thing, linkId, mask);
    return 1;
}

int veskCog_LinkSector(tCog* cog, tSector* sector, int32_t linkId, uint32_t mask) {
    if (!cog || !veskSector_IsValid(sector)) return 0;
    if (linkId >= 0) addSectorLink(cog, sector, linkId, mask);
    return 1;
}

int veskCog_LinkSurface(tCog* cog, tSurface* surface, int32_t linkId, uint32_t mask) {
    if (!cog || !veskSurface_IsValid(surface)) return 0;
    if (linkId >= 0) addSurfaceLink(cog, surface, linkId, mask);
    return 1;
}

// Goes by the slot's address alone; delivery also compares the signature.
int veskCog_IsThingLinked(const tThing* thing) {
    const tCogLinks& l = veskCog_links;
    for (int32_t i = 0; i < l.numThings; ++i)
        if (l.thingKeys[i] == thing) return 1;
    return 0;
}

int veskCog_OpenLevel() {
    if (veskCog_opened) return 0;
    eachCog(veskWorld_pStaticWorld, [](tCog* c) { openCog(c, false); });
    eachCog(veskWorld_pCurWorld, [](tCog* c) { openCog(c, true); });
    // Set after the loops, so the flag still reads 0 while the handlers of message 16 run.
    veskCog_opened = 1;
    return 1;
}

void veskCog_CloseLevel() {
    if (!veskCog_opened) return;
    auto shutdown = [](tCog* c) {
        veskCog_SendMessage(c, 22, COGTYPE_NONE, 0, COGTYPE_NONE, 0, 0);
    };
    eachCog(veskWorld_pStaticWorld, shutdown);
    eachCog(veskWorld_pCurWorld, shutdown);
    // Emptied after both loops, so "shutdown" handlers can still send messages along the links.
    veskCog_links.numThings = veskCog_links.numSectors = veskCog_links.numSurfaces = 0;
    veskCog_pMasterCog = nullptr;
    veskCog_pActionCog = nullptr;
    // All bits set: once an action cog is set again, each action is checked until the mask is
    // narrowed.
    veskCog_actionMask = 0xFFFFFFFFu;
    veskCogVM_pWakeCog = nullptr;
    veskCog_opened = 0;
}
