// Bubbles, and the engine's per-thing tick hook that checks them for the
// local player and drives the blades.
#include "Main/vxBubble.h"

#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "Main/vxPlayer.h"
#include "Main/vxSaber.h"

// A fixed table ties spheres to things by pointer, and GAMEF_BUBBLE on the thing must agree with
// it, or the next search drops the entry. Each tick of the local player searches the table,
// compares the result with what the player's record kept from the tick before, and sends exit and
// enter messages for the difference. Distances and radii stay squared throughout.
tBubble vxBubble_aBubbles[VXBUBBLE_MAX];

namespace {

// The first bubble after start-up goes into entry 1; entry 0 is reached when the search wraps past
// 63.
int g_createPos; // the entry last filled
int g_walkPos;

// Clears the entry and the flag together; the thing must not be null.
void clearThing(tThing* thing) {
    for (tBubble& b : vxBubble_aBubbles)
        if (b.thing == thing) b = tBubble{};
    thing->gameFlags &= ~GAMEF_BUBBLE;
}

// The player's scripts, then those of its available force powers.
void tell(tThing* player, int message, tThing* bubble, int32_t type) {
    // The bubble's type travels as the first parameter, in an exit too, where the bubble itself is
    // null.
    const float p0 = (float)type;
    veskServices_Ask(veskServices_cur.script.sendMessageToThingEx, 0.0f, player, bubble, message,
                     p0, 0.0f, 0.0f, 0.0f);
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin) {
        const tBinDef* def = veskInventory_GetBinDef(bin);
        if (!def || !(def->flags & VXBUBBLE_BIN_POWER) || !def->script ||
            !veskInventory_IsAvailable(player, bin))
            continue;
        veskServices_Ask(veskServices_cur.script.sendMessageEx, 0.0f, def->script, message,
                         (int)COGREF_THING, (int)player->index,
                         bubble ? (int)COGREF_THING : (int)COGREF_NONE,
                         bubble ? (int)bubble->index : -1, 0, p0, 0.0f, 0.0f, 0.0f);
    }
}

} // namespace

void vxBubble_Startup() {
    veskThing_SetTickHook(vxBubble_TickThing);
    g_createPos = 0;
}

void vxBubble_Shutdown() {}

void vxBubble_Reset() {
    // The things' own flags and the create position are left as they are.
    for (tBubble& b : vxBubble_aBubbles) b = tBubble{};
}

void vxBubble_Create(tThing* thing, float radius, int type) {
    if (!thing) return;
    // The old bubble goes first, so its entry can be used again, and a full table costs the thing
    // nothing but the new one.
    clearThing(thing);
    // Circularly from the entry after the last one filled, ending with it.
    int i = g_createPos;
    for (int n = 0; n < VXBUBBLE_MAX; ++n) {
        i = (i + 1) % VXBUBBLE_MAX;
        if (!vxBubble_aBubbles[i].thing) break;
    }
    tBubble& b = vxBubble_aBubbles[i];
    // Still taken after a full round: all 64 entries are in use.
    if (b.thing) return;
    g_createPos = i;
    b.thing = thing;
    b.radius2 = radius * radius;
    b.type = type;
    thing->gameFlags |= GAMEF_BUBBLE;
}

void vxBubble_Destroy(tThing* thing) {
    if (thing) clearThing(thing);
}

int vxBubble_FindNearest(tThing* thing, int32_t* type, tThing** bubbleThing, float* dist2) {
    const tBubble* best = nullptr;
    float bestD2 = 0.0f;
    for (tBubble& b : vxBubble_aBubbles) {
        tThing* c = b.thing;
        if (!c) continue;
        // The table is not told when a thing is freed, so stale entries are found and cleared
        // here.
        if (c->type == THING_FREE || !(c->gameFlags & GAMEF_BUBBLE)) {
            clearThing(c);
            continue;
        }
        const float dx = thing->pos.x - c->pos.x, dy = thing->pos.y - c->pos.y,
                    dz = thing->pos.z - c->pos.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // A radius of 2 is kept as 4, so a thing 1.5 away, 2.25 squared, is inside. The border is
        // outside, and of equal distances the earlier entry wins. A thing's own bubble counts, at
        // distance 0.
        if (d2 < b.radius2 && (!best || d2 < bestD2)) {
            best = &b;
            bestD2 = d2;
        }
    }
    if (!best) return 0;
    if (type) *type = best->type;
    if (bubbleThing) *bubbleThing = best->thing;
    if (dist2) *dist2 = bestD2;
    return 1;
}

void vxBubble_TickThing(tThing* thing) {
    if (thing->gameFlags & GAMEF_BLADE) vxSaber_Update(thing);
    if (thing != veskPlayer_GetLocalThing()) return;
    tGamePlayerInfo* r = thing->gameInfo;
    if (!r) return;
    int32_t type = 0;
    tThing* bubble = nullptr;
    float d2 = 0.0f;
    const int found = vxBubble_FindNearest(thing, &type, &bubble, &d2);
    const int before = r->inBubble;
    const int32_t typeBefore = r->bubbleType;
    // Exit is sent before enter when the type changes. Passing between bubbles of one type sends
    // neither.
    if (before && (!found || type != typeBefore))
        tell(thing, VXBUBBLE_MSG_EXIT, nullptr, typeBefore);
    if (found && (!before || type != typeBefore)) tell(thing, VXBUBBLE_MSG_ENTER, bubble, type);
    // Stored after both messages; outside any bubble the type and distance become 0.
    r->inBubble = found;
    r->bubbleType = type;
    r->bubbleDist2 = d2;
}

int vxBubble_GetFirst() {
    // The scripts share one walk position, so a new walk started inside another moves the outer
    // one too.
    for (int i = 0; i < VXBUBBLE_MAX; ++i)
        if (vxBubble_aBubbles[i].thing) return g_walkPos = i;
    return -1;
}

int vxBubble_GetNext() {
    for (int i = g_walkPos + 1; i < VXBUBBLE_MAX; ++i)
        if (vxBubble_aBubbles[i].thing) return g_walkPos = i;
    return -1;
}
