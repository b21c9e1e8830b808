/*
 * Takes a pick-up from first touch to return. The start position and sector are recorded once; a
 * touch only sends the item's script a message, and taking is a separate call that destroys the
 * item or gives it a random lifetime. When that lifetime ends, an item that may return goes back
 * to the recorded place. In multiplayer a local take is only a request, and the call marked as
 * coming from the network carries it out.
 */
#include "Engine/veskItem.h"

#include <cstdio>

#include "Engine/veskActor.h"
#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdMath.h"
#include "General/stdRand.h"

namespace {

// A touch is heard at most this often.
constexpr uint32_t kTouchEveryMs = 500;
// A respawn time in view of the last frame is put off this long.
constexpr uint32_t kInViewMs = 3000;
constexpr float kStartRespawnFactor = 0.9f;
// Slot flag of an active player.
constexpr uint32_t kSlotActive = 0x1;

const tPlayerValues& players() {
    return *veskServices_Players();
}

bool respawnsHere(const tThing* item) {
    // Each mode has its own bit: typeFlags 0x2 lets an item return in single player but has it
    // destroyed when taken in multiplayer.
    uint32_t want = players().multiplayer ? ITEM_RESPAWNS_MULTI : ITEM_RESPAWNS_SINGLE;
    return (item->typeInfo.item.typeFlags & want) != 0;
}

// Taken items stop colliding until they are back.
void show(tThing* item) {
    if (item->collideType == 0) {
        item->collideType = 1;
        item->flags &= ~THINGF_HIDDEN;
    }
}

// Active player slots other than the local one.
int otherActivePlayers() {
    const tPlayerValues& p = players();
    const tPlayerServices& ps = veskServices_cur.players;
    if (!ps.getSlot || !ps.getSlotFlags) return 0;
    int n = 0;
    for (int i = 0; i < p.numSlots; ++i) {
        if (i == p.localSlot) continue;
        const tPlayerInfo* slot = ps.getSlot(i);
        if (slot && (ps.getSlotFlags(slot) & kSlotActive)) ++n;
    }
    return n;
}

} // namespace

void veskItem_Init(tThing* item) {
    tItemInfo& info = item->typeInfo.item;
    info.respawnFactor = kStartRespawnFactor;
    info.spawnPos = item->pos;
    info.spawnSector = item->sector;
}

int veskItem_Touched(tThing* item, tThing* player, tCollisionHit*, int) {
    if (players().multiplayer && (player->flags & THINGF_REMOTE)) return 0;
    if (player->typeInfo.actor.typeFlags & ACTOR_HELD_ANY) return 0;
    tItemInfo& info = item->typeInfo.item;
    // The compare is strict: a touch heard at 1000 ms sets nextTouch to 1500, so the next is heard
    // from 1501 on. Without line of sight nextTouch stays as it was, so the very next contact is
    // tried again.
    if (info.nextTouch < veskTime_gameMs && veskCollision_HasLineOfSight(player, item, 0)) {
        veskServices_Tell(veskServices_cur.script.sendMessageToThing, item, player,
                          (int)COGMSG_TOUCHED);
        info.nextTouch = veskTime_gameMs + kTouchEveryMs;
    }
    return 0;
}

void veskItem_Take(tThing* item, tThing* taker, int fromNetwork) {
    const tPlayerValues& p = players();
    if (p.multiplayer && !fromNetwork) {
        // The host decides; the item is out of reach until it answers.
        veskServices_Tell(veskServices_cur.game.syncSendTakeItem, item, taker, 0xFFu);
        if (item->collideType == 1) {
            item->collideType = 0;
            item->flags |= THINGF_HIDDEN;
        }
        return;
    }
    if (taker == p.localThing)
        veskServices_Tell(veskServices_cur.script.sendMessageToThing, item, taker,
                          (int)COGMSG_TAKEN);
    if (!respawnsHere(item)) {
        veskThing_Destroy(item);
        return;
    }
    item->flags |= THINGF_FROZEN;
    show(item);
    const tItemInfo& info = item->typeInfo.item;
    // u runs from 0.75 to 1.25. With respawn 20 and a draw of 0, t is 15 s; two other active
    // players at a factor of 0.5 make it 3.75 s, stored as 3750 ms.
    float u = 0.75f + 0.5f * (float)stdRand_Next() / (float)STDRAND_MAX;
    float t = info.respawn * u;
    if (p.multiplayer && info.respawnFactor != 1.0f)
        for (int i = otherActivePlayers(); i > 0; --i) t *= info.respawnFactor;
    int32_t ms = stdMath_TruncToInt(t * 1000.0f);
    item->lifetime = ms > 0 ? (uint32_t)ms : 0u;
}

void veskItem_Respawn(tThing* item) {
    const tPlayerValues& p = players();
    if (p.multiplayer && !p.isHost) {
        // The host's messages bring it back.
        item->lifetime = 0;
        return;
    }
    tItemInfo& info = item->typeInfo.item;
    if (info.spawnSector && respawnsHere(item)) {
        if (item->moveType == MOVE_PHYSICS) item->moveInfo.physics.velocity = tVector3{};
        // The item leaves its old sector before its position changes and enters the spawn sector
        // only once it stands there. Its orientation is kept.
        veskThing_LeaveSector(item);
        veskThing_SetPosOrient(item, &info.spawnPos, &item->orient);
        veskThing_MoveToSector(item, info.spawnSector, 0);
        item->flags &= ~THINGF_FROZEN;
        item->lifetime = 0;
        show(item);
        veskServices_Tell(veskServices_cur.script.sendMessageToThing, item, item,
                          (int)COGMSG_RESPAWN);
    } else if (item->drawFrame + 1 == veskMain_frameCount) {
        // Reached by an item with no spawn sector or without this mode's respawn bit. Destroying
        // it one frame after it was drawn would make it vanish in view, so the end of its life is
        // tried again in 3 s.
        item->lifetime = kInViewMs;
    } else {
        veskThing_Destroy(item);
    }
    if (p.netMode) {
        veskServices_Tell(veskServices_cur.game.syncSendThingState, item, -1, 0xFFu);
        veskServices_Tell(veskServices_cur.game.syncSendThingPos, item, -1, 1);
    }
}

int veskItem_ParseParams(tConffileArg* arg, tThing* thing, int wordId) {
    tItemInfo& info = thing->typeInfo.item;
    const char* value = arg->value;
    switch (wordId) {
    case THINGWORD_TYPEFLAGS: {
        // Read into a local, so a value that is not hex leaves the old flags. "3" sets both
        // respawn bits.
        unsigned flags = 0;
        if (sscanf(value, "%x", &flags) != 1) return 0;
        info.typeFlags = flags;
        return 1;
    }
    case THINGWORD_RESPAWN:
        return veskWorld_Scan(value, "%f", &info.respawn) == 1;
    case THINGWORD_RESPAWNFACTOR:
        return veskWorld_Scan(value, "%f", &info.respawnFactor) == 1;
    default:
        return 0;
    }
}
