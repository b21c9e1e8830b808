#include "Gameplay/veskMulti.h"

#include "Engine/veskCollision.h"
#include "Engine/veskThing.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdRand.h"

namespace {

// The search that finds who stands on a start point.
constexpr uint32_t kStartSearch = SEARCH_NO_CROSSINGS | SEARCH_SPHERES_ONLY | SEARCH_STATIC;

// Whether a live player other than `self` stands at the slot's start.
bool blocked(const tPlayerInfo& slot, tThing* self) {
    if (!slot.startSector) return false;
    const tVector3 up = {0.0f, 0.0f, 1.0f};
    bool found = false;
    if (veskCollision_SearchStart(slot.startSector, self, &slot.startPlace.pos, &up, 0.0f,
                                  self->size, kStartSearch) >= 0.0f) {
        while (tCollisionHit* hit = veskCollision_SearchNext()) {
            const tThing* t = hit->thing;
            if ((hit->kind & HIT_THING) && t && t->type == THING_PLAYER &&
                !(t->flags & (THINGF_DEAD | THINGF_REMOVE))) {
                found = true;
                break;
            }
        }
    }
    veskCollision_SearchEnd();
    return found;
}

} // namespace

int veskMulti_ChooseStartPoint(tThing* thing) {
    const tPlayerInfo* self = veskPlayer_GetInfo(thing);
    const uint32_t mask = self ? self->respawnMask : 0;
    int candidates[VESKPLAYER_MAX_SLOTS];
    int k = 0;
    const int numSlots = veskPlayer_values.numSlots;
    for (int i = 0; i < numSlots && i < VESKPLAYER_MAX_SLOTS; ++i)
        if (!(mask & (1u << i))) candidates[k++] = i;
    if (k == 0) return 0;
    if (k == 1) return candidates[0];
    int c = (int)((int64_t)k * stdRand_Next() / 32767);
    if (c > k - 1) c = k - 1;
    int tried = candidates[c];
    for (int n = 0; n <= k; ++n) {
        tried = candidates[(c + n) % k];
        if (!blocked(veskPlayer_aSlots[tried], thing)) return tried;
    }
    return tried;
}
