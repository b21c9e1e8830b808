// The sound verbs. Each pops its arguments last first and pushes at most
// one result. Channels are named by their network ids; the "local" verbs
// never tell the other machines.
#include "Cog/veskCogVerbsSound.h"

#include "Cog/veskCogVM.h"
#include "Engine/veskCDMusic.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskThing.h"
#include "General/stdPath.h"

namespace {

enum : uint32_t { kPlaced = SOUNDF_POSITIONED | SOUNDF_ATTACHED };

float clampVolume(float v) {
    return v > VESKSOUNDMIXER_MAX_VOLUME ? VESKSOUNDMIXER_MAX_VOLUME : v > 0.0f ? v : 0.0f;
}
float clampPan(float v) {
    return v > 1.0f ? 1.0f : v > -1.0f ? v : -1.0f;
}
int32_t channelId(const tSoundChannel* channel) {
    return channel ? channel->networkId : -1;
}

// The arguments a placed play shares: volume, distances in tenths (-1 takes
// 0.5 and 2.5, a maximum below the minimum is raised to it) and flags.
struct Placed {
    float volume, minDist, maxDist;
    uint32_t flags;

    void pop(tCog* cog) {
        flags = (uint32_t)veskCogVM_PopInt(cog);
        const float hi = veskCogVM_PopFlex(cog);
        const float lo = veskCogVM_PopFlex(cog);
        volume = clampVolume(veskCogVM_PopFlex(cog));
        minDist = lo >= 0.0f ? lo * 0.1f : 0.5f;
        maxDist = hi >= 0.0f ? hi * 0.1f : 2.5f;
        if (maxDist < minDist) maxDist = minDist;
    }
};

void sendPlay(tCog* cog, tThing* t, const tVector3* pos, tSound* sound, float a, float b,
              uint32_t flags, int32_t id) {
    if (veskCog_Syncs(cog))
        veskServices_Tell(veskServices_cur.game.syncSendPlaySound, t, pos, sound, a, b, flags,
                          (int)id, -1, 0xFFu);
}

// At the thing: following it with flag 0x80, else left where it stood;
// without a thing, played plain. The others hear of it even when nothing
// played here.
template <bool Sends> void verbPlaySoundThing(tCog* cog) {
    Placed p;
    p.pop(cog);
    tThing* t = veskCogVM_PopThing(cog);
    tSound* sound = veskCogVM_PopSound(cog);
    if (!sound) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    uint32_t flags = p.flags;
    tSoundChannel* channel;
    if (t && (flags & SOUNDF_ATTACHED)) {
        flags &= ~(uint32_t)SOUNDF_POSITIONED;
        channel = veskSoundMixer_PlayAtThing(sound, t, p.volume, p.minDist, p.maxDist, flags);
    } else if (t) {
        flags |= SOUNDF_POSITIONED;
        channel = veskSoundMixer_PlayAtPos(sound, &t->pos, t->sector, p.volume, p.minDist,
                                           p.maxDist, flags);
    } else {
        flags &= ~kPlaced;
        channel = veskSoundMixer_Play(sound, p.volume, 0.0f, flags);
    }
    const int32_t id = channelId(channel);
    if (Sends)
        sendPlay(cog, t, t ? &t->pos : nullptr, sound, t ? p.minDist : p.volume,
                 t ? p.maxDist : 0.0f, flags, id);
    veskCogVM_PushInt(cog, id);
}

template <bool Sends> void verbPlaySoundPos(tCog* cog) {
    Placed p;
    p.pop(cog);
    float v[3];
    const int popped = veskCogVM_PopVector(cog, v);
    tSound* sound = veskCogVM_PopSound(cog);
    if (!sound || !popped) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    const tVector3 pos = {v[0], v[1], v[2]};
    const uint32_t flags = p.flags | SOUNDF_POSITIONED;
    const int32_t id = channelId(
        veskSoundMixer_PlayAtPos(sound, &pos, nullptr, p.volume, p.minDist, p.maxDist, flags));
    if (Sends) sendPlay(cog, nullptr, &pos, sound, p.minDist, p.maxDist, flags, id);
    veskCogVM_PushInt(cog, id);
}

// Without a place; the global play tells the others of a channel that played.
template <bool Sends> void verbPlaySoundLocal(tCog* cog) {
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog) & ~kPlaced;
    const float pan = clampPan(veskCogVM_PopFlex(cog));
    const float volume = clampVolume(veskCogVM_PopFlex(cog));
    tSound* sound = veskCogVM_PopSound(cog);
    const int32_t id = channelId(sound ? veskSoundMixer_Play(sound, volume, pan, flags) : nullptr);
    if (Sends && id != -1) sendPlay(cog, nullptr, nullptr, sound, volume, pan, flags, id);
    veskCogVM_PushInt(cog, id);
}

// A channel that holds a sound.
tSoundChannel* popChannel(tCog* cog) {
    tSoundChannel* channel = veskSoundMixer_GetById(veskCogVM_PopInt(cog));
    return channel && channel->sound ? channel : nullptr;
}

void verbStopSound(tCog* cog) {
    const float secs = veskCogVM_PopFlex(cog);
    tSoundChannel* channel = popChannel(cog);
    if (!channel) return;
    if (veskCog_Syncs(cog))
        veskServices_Tell(veskServices_cur.game.syncSendStopSound, channel, secs, -1, 0xFFu);
    if (secs > 0.0f) {
        veskSoundMixer_FadeVolume(channel, 0.0f, secs);
        channel->flags |= SOUNDF_STOP_AT_SILENCE;
    } else {
        veskSoundMixer_StopChannel(channel);
    }
}

void verbChangeSoundVol(tCog* cog) {
    const float secs = veskCogVM_PopFlex(cog);
    const float volume = clampVolume(veskCogVM_PopFlex(cog));
    tSoundChannel* channel = popChannel(cog);
    if (channel && secs > 0.0f) veskSoundMixer_FadeVolume(channel, volume, secs);
}
void verbChangeSoundPitch(tCog* cog) {
    const float secs = veskCogVM_PopFlex(cog);
    const float pitch = veskCogVM_PopFlex(cog);
    tSoundChannel* channel = popChannel(cog);
    if (channel && pitch > 0.0f && secs > 0.0f) veskSoundMixer_ChangePitch(channel, pitch, secs);
}

void verbPlaySoundClass(tCog* cog) {
    const int32_t mode = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    tSoundChannel* channel =
        t && t->soundClass ? veskSoundClass_PlayModeRandom(t, (int)mode) : nullptr;
    const int32_t id = channelId(channel);
    if (channel && veskCog_Syncs(cog))
        veskServices_Tell(veskServices_cur.game.syncSendPlaySoundMode, t, (int)mode, (int)id,
                          -1.0f);
    veskCogVM_PushInt(cog, id);
}

void verbSectorSound(tCog* cog) {
    const float volume = veskCogVM_PopFlex(cog);
    tSound* sound = veskCogVM_PopSound(cog);
    tSector* s = veskCogVM_PopSector(cog);
    if (s) veskSoundMixer_SetSectorSound(s, sound, volume);
}

// A name that would reach outside the sound folders is refused before any
// file is opened.
void verbLoadSound(tCog* cog) {
    const char* name = veskCogVM_PopString(cog);
    const tSound* sound = name && stdPath_IsPlainName(name, VESKSOUND_NAME_SIZE - 1)
                              ? veskSound_Load(name, 0)
                              : nullptr;
    veskCogVM_PushInt(cog, sound ? (int32_t)sound->index : -1);
}

void verbGetSoundLen(tCog* cog) {
    const tSound* sound = veskCogVM_PopSound(cog);
    veskCogVM_PushFlex(cog, sound ? (float)sound->length * 0.001f : 0.0f);
}

// Tracks start..end now, then loop..end again and again; the music keeps
// the order (first, last, start) of its own call.
void verbPlaySong(tCog* cog) {
    const int32_t loop = veskCogVM_PopInt(cog);
    const int32_t end = veskCogVM_PopInt(cog);
    const int32_t start = veskCogVM_PopInt(cog);
    if (start <= 0)
        veskCDMusic_Stop();
    else
        veskCDMusic_Play((uint32_t)loop, (uint32_t)end, (uint32_t)start, 1);
}

void verbSetMusicVol(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    veskCDMusic_SetVolume(v > 1.0f ? 1.0f : v > 0.0f ? v : 0.0f);
}

// In the table's registration order; each "playvoice" name shares the
// handler of its "playsound" name.
constexpr tCogVerb kVerbs[] = {
    {"playsong", verbPlaySong},
    {"playsoundthing", verbPlaySoundThing<true>},
    {"playsoundthinglocal", verbPlaySoundThing<false>},
    {"playsoundpos", verbPlaySoundPos<true>},
    {"playsoundposlocal", verbPlaySoundPos<false>},
    {"playsoundlocal", verbPlaySoundLocal<false>},
    {"playsoundglobal", verbPlaySoundLocal<true>},
    {"playvoicething", verbPlaySoundThing<true>},
    {"playvoicepos", verbPlaySoundPos<true>},
    {"playvoicelocal", verbPlaySoundLocal<false>},
    {"playvoiceglobal", verbPlaySoundLocal<true>},
    {"stopsound", verbStopSound},
    {"loadsound", verbLoadSound},
    {"playsoundclass", verbPlaySoundClass},
    {"changesoundvol", verbChangeSoundVol},
    {"changesoundpitch", verbChangeSoundPitch},
    {"sectorsound", verbSectorSound},
    {"setmusicvol", verbSetMusicVol},
    {"getsoundlen", verbGetSoundLen},
};
static_assert(sizeof kVerbs / sizeof kVerbs[0] == 19);

} // namespace

void veskCogVerbsSound_Register(tCogSymbolTable* globals) {
    veskCog_RegisterVerbs(globals, kVerbs);
}
