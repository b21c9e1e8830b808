// The sound verbs. Each pops its arguments last first and pushes at most
// one result.
#include "Cog/veskCogVerbsSound.h"

#include "Cog/veskCogVM.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskThing.h"

namespace {

enum : uint32_t { kPositioned = 0x40, kFollows = 0x80 };

float clampVolume(float v) {
    return v > 1.5f ? 1.5f : v > 0.0f ? v : 0.0f;
}

// Played at the thing: following it with flag 0x80, else left where it
// stood; without a thing, played plain. Script distances are tenths.
void verbPlaySoundThing(tCog* cog) {
    uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    const float maxDist = veskCogVM_PopFlex(cog);
    const float minDist = veskCogVM_PopFlex(cog);
    const float volume = clampVolume(veskCogVM_PopFlex(cog));
    tThing* t = veskCogVM_PopThing(cog);
    tSound* sound = veskCogVM_PopSound(cog);
    if (!sound) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    const float lo = minDist >= 0.0f ? minDist * 0.1f : 0.5f;
    float hi = maxDist >= 0.0f ? maxDist * 0.1f : 2.5f;
    if (hi < lo) hi = lo;
    tSoundChannel* channel;
    if (t && (flags & kFollows)) {
        flags &= ~kPositioned;
        channel = veskSoundMixer_PlayAtThing(sound, t, volume, lo, hi, flags);
    } else if (t) {
        flags |= kPositioned;
        channel = veskSoundMixer_PlayAtPos(sound, &t->pos, t->sector, volume, lo, hi, flags);
    } else {
        flags &= ~(kPositioned | kFollows);
        channel = veskSoundMixer_Play(sound, volume, 0.0f, flags);
    }
    const int32_t id = channel ? channel->networkId : -1;
    if (veskCog_Syncs(cog))
        veskServices_Tell(veskServices_cur.game.syncSendPlaySound, t, t ? &t->pos : nullptr, sound,
                          t ? lo : volume, t ? hi : 0.0f, flags, (int)id, -1, 0xFFu);
    veskCogVM_PushInt(cog, id);
}

struct Verb {
    const char* name;
    tCogVerbFunc func;
};

// In the table's registration order.
constexpr Verb kVerbs[] = {
    {"playsoundthing", verbPlaySoundThing},
};

} // namespace

void veskCogVerbsSound_Register(tCogSymbolTable* globals) {
    for (const Verb& v : kVerbs) veskCog_RegisterVerb(globals, v.func, v.name);
}
