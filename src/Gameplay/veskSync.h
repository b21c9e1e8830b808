// The state messages: one builder and one handler for each kind of change
// the machines of a network game must share and a saved game must keep.
//
// Things travel by thing id (level things their index, things made in play
// ((slot + 1) << 16) | a counter); world records by index, bit 15 naming the
// static world's; orientations as pitch, yaw and roll. Builders fill the
// shared record through the bounded writer and send it in the modes their
// callers name. Handlers read their whole body into locals first, check
// every count against the bytes left and every index against its table,
// and only then act: a handler may send messages of its own, which
// overwrite the record it was given. A handler answers 0, changing
// nothing, when what it names is missing or the body is refused; the save
// loader then fails.
#pragma once

#include <cstdint>

#include "Engine/veskServices.h"
#include "Gameplay/veskNetMsg.h"
#include "Render/gfxPuppet.h"

struct tThing;
struct tSector;
struct tSurface;
struct tAnimation;
struct tTimer;
struct tCog;
struct tTemplate;
struct tSound;

// The sync entries of the game group.
void veskSync_FillServices(tGameServices* services);

// ---- Things ----
void veskSync_SendThingPos(tThing* thing, int target, int reliable);
void veskSync_SendThingState(tThing* thing, int target, uint32_t modes);
void veskSync_SendThingFull(tThing* thing, int target, uint32_t modes);
void veskSync_SendPlaySound(tThing* thing, const tVector3* pos, tSound* sound, float a, float b,
                            uint32_t flags, int channelId, int target, uint32_t modes);
void veskSync_SendPlaySoundMode(tThing* thing, int mode, int channelId, float fraction);
void veskSync_SendPlayKey(tThing* thing, int keyframe, uint32_t flags, int priority, int trackId,
                          int target, uint32_t modes);
void veskSync_SendPuppetMode(tThing* thing, int submode, uint32_t trackId, int target,
                             uint32_t modes);
void veskSync_SendStopKey(tThing* thing, int trackId, float fade, int target, uint32_t modes);
void veskSync_SendSetModel(tThing* thing, int target);
void veskSync_SendStopSound(int channelId, float fade, int target, uint32_t modes);
void veskSync_SendFireProjectile(tThing* shooter, tTemplate* projectile, const tVector3* aim,
                                 const tVector3* firePos, tSound* sound, int submode, float scale,
                                 uint32_t scaleFlags, float advance, int projectileId, int target,
                                 uint32_t modes, int userData);
void veskSync_SendDeath(tThing* thing, tThing* killer, int kind, int target, uint32_t modes);
void veskSync_SendDamage(tThing* thing, tThing* attacker, float damage, int damageClass, int target,
                         uint32_t modes);
void veskSync_SendAttachment(tThing* thing, int target, uint32_t modes, int reliable);
void veskSync_SendPathMove(tThing* thing, int goalFrame, float speed, int kind, int target,
                           uint32_t modes);
void veskSync_SendTakeItem(tThing* item, tThing* taker, uint32_t modes);
void veskSync_SendCreateThing(tTemplate* templ, tThing* thing, tThing* place, tSector* sector,
                              const tVector3* pos, const tVector3* facing, uint32_t modes,
                              int reliable);
void veskSync_SendCreateThingAt(tTemplate* templ, tThing* thing, tThing* place, tSector* sector,
                                const tVector3* pos, const tVector3* facing, uint32_t modes,
                                int reliable);
void veskSync_SendDestroyThing(int thingId, int target);

int veskSync_HandleThingPos(tNetMsg* msg);
int veskSync_HandleThingState(tNetMsg* msg);
int veskSync_HandleThingFull(tNetMsg* msg);
int veskSync_HandlePlaySound(tNetMsg* msg);
int veskSync_HandlePlaySoundMode(tNetMsg* msg);
int veskSync_HandlePlayKey(tNetMsg* msg);
int veskSync_HandlePuppetMode(tNetMsg* msg);
int veskSync_HandleSetModel(tNetMsg* msg);
int veskSync_HandleStopKey(tNetMsg* msg);
int veskSync_HandleStopSound(tNetMsg* msg);
int veskSync_HandleFireProjectile(tNetMsg* msg);
int veskSync_HandleFireProjectile2(tNetMsg* msg);
int veskSync_HandleDeath(tNetMsg* msg);
int veskSync_HandleDamage(tNetMsg* msg);
int veskSync_HandleAttachment(tNetMsg* msg);
int veskSync_HandlePathMove(tNetMsg* msg);
int veskSync_HandleTakeItem(tNetMsg* msg);
int veskSync_HandleCreateThing(tNetMsg* msg);
int veskSync_HandleCreateThingAt(tNetMsg* msg);
int veskSync_HandleDestroyThing(tNetMsg* msg);

// ---- The world and the scripts ----
void veskSync_SendSurface(tSurface* surface, int target, uint32_t modes);
void veskSync_SendSectorFlags(tSector* sector, int target, uint32_t modes);
void veskSync_SendSector(tSector* sector, int target, uint32_t modes);
void veskSync_SendAIState(tAIBlock* block, int target, uint32_t modes);
void veskSync_SendInventory(tThing* player, int bin, int target, uint32_t modes);
void veskSync_SendAnimation(tAnimation* slot, int target, uint32_t modes);
void veskSync_SendPuppetTracks(tThing* thing, int target, uint32_t modes);
void veskSync_SendTimer(const tTimer* timer, int target, uint32_t modes);
void veskSync_SendCameras(int target, uint32_t modes);
void veskSync_SendPalEffects(int target, uint32_t modes);
void veskSync_SendWorldGlobals(int target, uint32_t modes);
void veskSync_SendCogState(tCog* cog, int target, uint32_t modes);
void veskSync_SendCogMessage(int cog, int message, int senderType, int sender, int sourceType,
                             int source, int linkId, float p0, float p1, float p2, float p3,
                             int target);

int veskSync_HandleSurface(tNetMsg* msg);
int veskSync_HandleSectorFlags(tNetMsg* msg);
int veskSync_HandleSector(tNetMsg* msg);
int veskSync_HandleAIState(tNetMsg* msg);
int veskSync_HandleInventory(tNetMsg* msg);
int veskSync_HandleAnimation(tNetMsg* msg);
int veskSync_HandlePuppetTracks(tNetMsg* msg);
int veskSync_HandleTimer(tNetMsg* msg);
int veskSync_HandleCameras(tNetMsg* msg);
int veskSync_HandlePalEffects(tNetMsg* msg);
int veskSync_HandleWorldGlobals(tNetMsg* msg);
int veskSync_HandleCogState(tNetMsg* msg);
int veskSync_HandleCogMessage(tNetMsg* msg);

// ---- Shared by the two halves ----

// An index of the current world or, with bit 15, of the static world,
// decoded and checked against the count: the record, or none.
tSector* veskSync_Sector(int16_t index);
tSurface* veskSync_Surface(int32_t index);
// The 16-bit index of a record (bit 15 for the static world's); -1 for none.
int16_t veskSync_SectorIndex(const tSector* sector);
// The index a record of a world's array travels by: its place with bit 15
// when it lies in the static world's array, else the current world's own
// index; -1 for none.
template <typename T>
int32_t veskSync_WorldIndex(const T* rec, const T* statics, uint32_t count, int32_t own) {
    if (!rec) return -1;
    if (statics && rec >= statics && rec < statics + count)
        return (int32_t)((uint32_t)(rec - statics) | 0x8000u);
    return own;
}
// Whether a message may come from its sender: in a network game some come
// only from the host, and a client names only things of its own slot.
int veskSync_FromHost(const tNetMsg* msg);
int veskSync_SenderOwnsId(const tNetMsg* msg, int32_t thingId);
// Whether the sender may change the thing: the host any, a member its own
// player thing and the things its slot made.
int veskSync_MayChange(const tNetMsg* msg, const tThing* thing);
// Floats that place, move or time must be numbers.
inline bool veskSync_Finite(float f) {
    return f - f == 0.0f;
}
// Three floats; a vector read must be numbers.
void veskSync_PutVec(tNetWriter* w, const tVector3& v);
int veskSync_ReadVec(tBinReader* r, tVector3* v);
// A puppet's four tracks as the messages carry them: each track's flags
// and, for a track in use, its keyframe (by index), second word,
// priorities, speed, weight and two times.
struct tSyncTrack {
    uint32_t flags, spare;
    int32_t key;
    int16_t low, high;
    float speed, weight, time, prevTime;
    tKeyframe* keyframe;
};
void veskSync_PutTracks(tNetWriter* w, const tPuppet* puppet);
// 0 when cut short, a value is not a number or a keyframe is missing.
int veskSync_ReadTracks(tBinReader* r, tSyncTrack tracks[PUPPET_MAX_TRACKS]);
// The puppet reset, then the tracks read written back with the callback.
void veskSync_SetTracks(tPuppet* puppet, tRenderThing* thing,
                        const tSyncTrack tracks[PUPPET_MAX_TRACKS], tPuppetCallback callback);
// The body was read whole, nothing left over.
int veskSync_Done(const tBinReader* r);
// A builder's start in the shared record: 0 when its modes are not the mode
// word's. Its end sends what was built, or reports what did not fit.
int veskSync_Begin(tNetWriter* w, uint32_t modes);
void veskSync_End(tNetWriter* w, uint16_t id, int target, uint32_t modes, int reliable);
