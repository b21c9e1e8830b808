#include "Ai/veskAIHearing.h"

#include <cstring>

#include "Ai/veskAI.h"
#include "Engine/veskEvent.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"

uint32_t veskAIHearing_pass;

namespace {

// A sector on the way of a spreading noise: its adjoins still to cross and
// what is left of the noise there.
struct tSpread {
    tSector* sector;
    tAdjoin* next;
    float remaining;
};

int g_open;
tAINoise g_noises[AIHEARING_MAX_NOISES];
int g_numNoises;
const tWorld* g_world;       // whose sectors the records are
tAIHearingRecord* g_records; // one per sector
uint32_t g_numRecords;
tVector3* g_adjoinPoints; // where a noise arrives through each adjoin
uint32_t g_numAdjoins;
tSpread* g_stack; // as deep as the sectors are many
uint32_t g_stackSize;

tHostServices* hs() {
    return veskMain_pHS;
}

void freeAll() {
    if (g_records) hs()->memFree(g_records);
    if (g_adjoinPoints) hs()->memFree(g_adjoinPoints);
    if (g_stack) hs()->memFree(g_stack);
    g_records = nullptr;
    g_adjoinPoints = nullptr;
    g_stack = nullptr;
    g_numRecords = g_numAdjoins = g_stackSize = 0;
    g_world = nullptr;
}

template <typename T> T* allocate(uint32_t n) {
    if (!n) return nullptr;
    void* p = hs()->memAlloc((size_t)n * sizeof(T));
    if (p) memset(p, 0, (size_t)n * sizeof(T));
    return static_cast<T*>(p);
}

tAIHearingRecord* recordOf(const tSector* s) {
    if (!s || !g_world || s < g_world->sectors || s >= g_world->sectors + g_numRecords)
        return nullptr;
    return &g_records[s - g_world->sectors];
}

const tVector3* pointOf(const tAdjoin* a) {
    if (g_adjoinPoints && a >= g_world->adjoins && a < g_world->adjoins + g_numAdjoins)
        return &g_adjoinPoints[a - g_world->adjoins];
    return nullptr;
}

// Keeps the noise in the sector when it is louder there than what the
// sector heard of its kind this pass. True when it was kept.
bool keep(const tAINoise& n, tSector* sector, const tVector3& arrival, float loudness) {
    tAIHearingRecord* r = recordOf(sector);
    if (!r) return false;
    if (r->stamp != veskAIHearing_pass) {
        *r = tAIHearingRecord{};
        r->stamp = veskAIHearing_pass;
    }
    const int k = n.kind;
    if (r->loudness[k] >= loudness) return false;
    r->loudness[k] = loudness;
    r->origin[k] = n.pos;
    r->arrival[k] = arrival;
    r->source[k] = n.source;
    return true;
}

// Crossing an adjoin costs the distance of the adjoin on its far side; a
// negative one would make the noise grow and the spread never end.
float costOf(const tAdjoin* a) {
    const float d = a->mirror ? a->mirror->distance : 0.0f;
    return d > 0.0f ? d : 0.0f;
}

// The noise into its own sector and from there through every adjoin, depth
// first in each sector's adjoin order. A sector is entered only with a
// louder noise than it holds, so no sector is twice on the way at once.
void spread(const tAINoise& n) {
    if (!keep(n, n.sector, n.pos, n.loudness) || !(n.loudness > 0.0f)) return;
    uint32_t depth = 0;
    g_stack[depth++] = {n.sector, n.sector->adjoins, n.loudness};
    while (depth) {
        tSpread& top = g_stack[depth - 1];
        tAdjoin* a = top.next;
        if (!a) {
            --depth;
            continue;
        }
        top.next = a->next;
        tSector* behind = a->sector;
        const tVector3* point = pointOf(a);
        if (!behind || !point) continue;
        const float left = top.remaining - costOf(a);
        if (keep(n, behind, *point, top.remaining) && left > 0.0f && depth < g_stackSize)
            g_stack[depth++] = {behind, behind->adjoins, left};
    }
}

} // namespace

int veskAIHearing_Open() {
    freeAll();
    g_numNoises = 0;
    const tWorld* w = veskWorld_pCurWorld;
    if (!w) return 0;
    g_world = w;
    // Zeroed: a stale record whose stamp happened to equal a pass number
    // would read as a noise with a source from who knows where.
    g_records = allocate<tAIHearingRecord>(w->numSectors);
    g_adjoinPoints = allocate<tVector3>(w->numAdjoins);
    g_stack = allocate<tSpread>(w->numSectors);
    if ((w->numSectors && (!g_records || !g_stack)) || (w->numAdjoins && !g_adjoinPoints)) {
        freeAll();
        return 0;
    }
    g_numRecords = g_stackSize = w->numSectors;
    g_numAdjoins = w->numAdjoins;
    // A noise arrives through an adjoin at the middle of its surface.
    for (uint32_t i = 0; i < g_numAdjoins; ++i)
        if (const tSurface* s = w->adjoins[i].surface) veskSurface_GetCenter(s, &g_adjoinPoints[i]);
    if (!veskEvent_SetTask(AIHEARING_TASK, veskAIHearing_Wake, AIHEARING_PERIOD_MS,
                           EVENT_MODE_PERIODIC)) {
        freeAll();
        return 0;
    }
    g_open = 1;
    return 1;
}

void veskAIHearing_Close() {
    freeAll();
    veskEvent_SetTask(AIHEARING_TASK, nullptr, 0, EVENT_MODE_OFF);
    g_numNoises = 0;
    g_open = 0;
}

int veskAIHearing_AddNoise(tSector* sector, const tVector3* pos, int kind, float loudness,
                           tThing* source) {
    if (!g_open || !veskAI_open || !sector || !pos || kind < 0 || kind >= AIHEARING_NUM_KINDS ||
        !recordOf(sector) || g_numNoises >= AIHEARING_MAX_NOISES)
        return 0;
    g_noises[g_numNoises++] = {sector, source, *pos, kind, loudness};
    return 1;
}

int veskAIHearing_Pass() {
    ++veskAIHearing_pass;
    if (!g_numNoises) return 1;
    for (int i = 0; i < g_numNoises; ++i) spread(g_noises[i]);
    for (int32_t i = 0; i <= veskAI_highestBlock; ++i) {
        tAIBlock* b = &veskAI_aBlocks[i];
        const tThing* t = b->thing;
        if (!b->aiClass || !t || (t->flags & (THINGF_REMOVE | THINGF_DEAD))) continue;
        const tAIHearingRecord* r = recordOf(t->sector);
        if (r && r->stamp == veskAIHearing_pass) veskAI_SendEvent(b, AI_EVENT_HEARD, nullptr);
    }
    g_numNoises = 0;
    return 1;
}

int veskAIHearing_Wake(uint32_t, const uint32_t*) {
    return veskAIHearing_Pass();
}

const tAIHearingRecord* veskAIHearing_GetRecord(const tSector* sector) {
    const tAIHearingRecord* r = recordOf(sector);
    return r && r->stamp == veskAIHearing_pass ? r : nullptr;
}
