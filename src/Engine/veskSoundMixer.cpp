/*
 * Runs a fixed table of channels from the request to play a sound until its voice is given back. A
 * play call claims a channel; plain sounds and the listener's own start at once, while the rest
 * wait for the per-frame tick to place them against the camera, load a buffer and start it.
 * Loading a buffer and taking a voice are separate steps, so a looping channel can lose both out
 * of range and gain them again later. The state is shared by all functions here: the table, the
 * stack of free channels, the count of voices and the ambient channel. The mixer must be opened,
 * and a camera function installed, before positioned sounds can play.
 */
#include "Engine/veskSoundMixer.h"

#include <cmath>
#include <cstring>

#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSound.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "Platform/stdSound.h"

int32_t veskSoundMixer_numChannels = 16;

namespace {

constexpr int kNum = VESKSOUNDMIXER_NUM_CHANNELS;
// What a channel's volume is multiplied by on its way to the buffer.
constexpr float kBufferScale = 0.75f;
// Ambient sounds cross-fade over half a second.
constexpr float kAmbientFade = 0.5f;
// A looping attached sound counts as this far until its first update.
constexpr float kUnplacedDistance = 50.0f;
// Heard through a water surface, a sound is as far again as half its way.
constexpr float kWaterFactor = 1.5f;
// Behind the camera a sound loses up to this share of its volume.
constexpr float kBehindDamping = 0.3f;
// Engine units to the 3-D layer's.
constexpr float kUnitScale = 10.0f;
// An actor's or player's voice is heard this far for the AI, as a share of
// the sound's reach.
constexpr float kNoiseShare = 0.6f;
constexpr float kProviderUnderwater = 2.0f;

// Two rules hold the record together: the first numFree entries of freeStack are the numbers of
// the free channels, and numSounding equals the number of channels flagged SOUNDF_SOUNDING, paused
// ones included. Code that changes the flag must change the count with it.
struct tMixer {
    tSoundChannel channels[kNum];
    int freeStack[kNum];
    int numFree;
    int numSounding;
    int stealCursor;
    int open;
    tThing* listener;
    tSector* lastSector;
    int lastSectorSeen; // lastSector holds a sector seen, or none seen yet
    tSoundChannel* ambient;
    int underwater;
};

tMixer g;
uint16_t g_idCounter = 1;
tSoundCameraFunc g_camera;

bool getCamera(tSoundCamera* cam) {
    return g_camera && g_camera(cam);
}

// The negated comparison also catches NaN, which fails every comparison and so becomes 0. For
// example, -1 gives 0 and 2 gives 1.5.
float clampVolume(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > VESKSOUNDMIXER_MAX_VOLUME ? VESKSOUNDMIXER_MAX_VOLUME : v;
}

float clamp01(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

bool isWater(const tSector* s) {
    return s && (s->flags & SECTOR_UNDERWATER);
}

// Plain and listener channels set their buffer's volume straight from their
// own; the others by distance.
bool isDirect(const tSoundChannel* ch) {
    return !(ch->flags & (SOUNDF_POSITIONED | SOUNDF_ATTACHED)) || (ch->flags & SOUNDF_LISTENER);
}

bool loops(const tSoundChannel* ch) {
    return (ch->flags & SOUNDF_LOOP) != 0;
}

void setBufferVolume(tSoundChannel* ch, float v) {
    stdSound_SetVolume(ch->buffer, v * kBufferScale);
}

// The counter is 16 bits wide and wraps from 65535 to 0, which is skipped, so the low half is
// never 0. With local slot 0 and the counter at 5 the id is 1 * 65536 + 5 = 65541. Opening the
// mixer does not reset the counter, so ids keep moving on from level to level.
int32_t newId() {
    if (g_idCounter == 0) g_idCounter = 1;
    const int32_t low = g_idCounter++;
    return (veskServices_Players()->localSlot + 1) * 65536 + low;
}

// Overwrites the channels without releasing their buffers, so it may run only when none is in use;
// the mixer calls it while it is still closed.
void clearAll() {
    for (int i = 0; i < kNum; ++i) {
        g.channels[i] = tSoundChannel{};
        g.channels[i].index = i;
        // Channel 0 on top: taken first.
        g.freeStack[i] = kNum - 1 - i;
    }
    g.numFree = kNum;
    g.numSounding = 0;
    g.stealCursor = 0;
}

void clearAmbient() {
    g.ambient = nullptr;
    g.lastSector = nullptr;
    g.lastSectorSeen = 0;
}

// The direction and distance from the camera to the point; the distance
// is out of range (maximum + 1) when a component alone passes it.
void place(const tSoundCamera& cam, const tVector3& pos, float maxDistance, tVector3* direction,
           float* distance) {
    tVector3 v = {pos.x - cam.view.pos.x, pos.y - cam.view.pos.y, pos.z - cam.view.pos.z};
    // Testing each axis first settles far sources without the normalization. With a maximum of 10
    // and an x offset of 12 the distance becomes 11, and the direction keeps its former value.
    if (std::fabs(v.x) > maxDistance || std::fabs(v.y) > maxDistance ||
        std::fabs(v.z) > maxDistance) {
        *distance = maxDistance + 1.0f;
        return;
    }
    *distance = gfxVector_NormalizeFast3InPlace(&v);
    *direction = v;
}

void setRange(tSoundChannel* ch, float minDistance, float maxDistance) {
    ch->minDistance = minDistance;
    ch->maxDistance = maxDistance;
    // Worked out once so that each update only multiplies. A range of 2 to 10 gives 0.125; at
    // distance 6 the loss is (6 - 2) * 0.125, half the volume. Equal limits would divide by zero,
    // hence the 0.
    ch->rangeFactor = maxDistance != minDistance ? 1.0f / (maxDistance - minDistance) : 0.0f;
}

// Zeroes the channel keeping its number and puts it back on the stack.
void clearChannel(tSoundChannel* ch) {
    const int index = ch->index;
    *ch = tSoundChannel{};
    ch->index = index;
    if (g.numFree < kNum) g.freeStack[g.numFree++] = index;
}

// Stops the first sounding channel from the cursor on that may give its
// voice away: neither looping nor protected. 1 when one was found.
int stealVoice() {
    // The first pass runs from the cursor to the end of the table, the second over the table from
    // 0. With the cursor at 30 the order is 30, 31, then 0 upwards.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = pass ? 0 : g.stealCursor; i < kNum; ++i) {
            tSoundChannel* ch = &g.channels[i];
            if (!(ch->flags & SOUNDF_SOUNDING) ||
                (ch->flags & (SOUNDF_LOOP | SOUNDF_PROTECTED | SOUNDF_PROTECTED2)))
                continue;
            // Moving past the victim spreads the losses round the table instead of hitting the low
            // channels each time.
            g.stealCursor = (i + 1) % kNum;
            // The victim is released completely, not just silenced, so a channel pointer kept by a
            // caller may afterwards name a free channel or another sound.
            veskSoundMixer_StopChannel(ch);
            return 1;
        }
    }
    return 0;
}

// Gives the channel a voice, taking one when all are held, and starts it.
int takeVoice(tSoundChannel* ch) {
    if (g.numSounding >= veskSoundMixer_numChannels) stealVoice();
    // Checked again because the steal may find nobody, or one voice may not be enough: if the
    // limit was lowered to 16 while 20 sound, one steal leaves 19 and the request is still
    // refused.
    if (g.numSounding >= veskSoundMixer_numChannels) return 0;
    if (stdSound_b3DSound) stdSound_CommitListener();
    stdSound_Play(ch->buffer, loops(ch));
    ch->flags |= SOUNDF_SOUNDING;
    ++g.numSounding;
    return 1;
}

// Fades the channel out over the ambient time and lets it go at silence.
void fadeOut(tSoundChannel* ch) {
    // A silent channel needs no fade; the flag alone makes its next update release it.
    if (ch->volume == 0.0f) {
        ch->flags |= SOUNDF_STOP_AT_SILENCE;
        return;
    }
    // The rate follows the present volume, so the fade takes half a second from any level: 0.8
    // falls by 1.6 a second.
    ch->fadeRate = ch->volume / kAmbientFade;
    ch->fadeTarget = 0.0f;
    ch->flags = (ch->flags & ~SOUNDF_FADE_UP) | SOUNDF_FADE_DOWN | SOUNDF_STOP_AT_SILENCE;
}

void chooseAmbient(tSector* sector) {
    tSound* sound = sector ? sector->ambientSound : nullptr;
    const float volume = sector ? sector->ambientSoundVolume : 0.0f;
    // A volume of 0 counts as no ambient sound, so no channel or voice is spent on it.
    if (volume == 0.0f) sound = nullptr;
    tSoundChannel* cur = g.ambient;
    if (!sound) {
        if (cur) fadeOut(cur);
        g.ambient = nullptr;
        return;
    }
    // Neighbouring sectors with the same sound keep one channel playing without a restart; only
    // its volume glides to the new sector's.
    if (cur && cur->sound == sound) {
        veskSoundMixer_FadeVolume(cur, clampVolume(volume), kAmbientFade);
        return;
    }
    // The old channel is no longer the ambient one but goes on fading by its own updates while the
    // new one rises, which makes the cross-fade.
    if (cur) fadeOut(cur);
    g.ambient = nullptr;
    tSoundChannel* ch = veskSoundMixer_NewChannel(sound, SOUNDF_LOOP);
    if (!ch) return;
    if (!veskSoundMixer_Reload(ch)) {
        veskSoundMixer_StopChannel(ch);
        return;
    }
    if (ch->buffer3D) stdSound_Set3DMode(ch->buffer3D, STDSOUND_3D_DISABLE);
    // Silence is set before the start, so the loop does not burst in at full volume before its
    // fade begins.
    veskSoundMixer_SetVolume(ch, 0.0f);
    ch->pan = 0.0f;
    stdSound_SetPan(ch->buffer, 0.0f);
    if (!veskSoundMixer_Restart(ch)) {
        veskSoundMixer_StopChannel(ch);
        return;
    }
    veskSoundMixer_FadeVolume(ch, volume, kAmbientFade);
    g.ambient = ch;
}

} // namespace

void veskSoundMixer_SetCameraFunc(tSoundCameraFunc func) {
    g_camera = func;
}

// Refuses a second opening, which would otherwise wipe channels that still own buffers.
int veskSoundMixer_Open() {
    if (g.open || !veskSound_IsStarted()) return 0;
    clearAll();
    clearAmbient();
    g.listener = nullptr;
    g.underwater = 0;
    g.open = 1;
    return 1;
}

void veskSoundMixer_Close() {
    for (tSoundChannel& ch : g.channels)
        if (ch.sound) veskSoundMixer_StopChannel(&ch);
    clearAmbient();
    stdSound_SetProviderLevel(0.0f);
    g.underwater = 0;
    g.listener = nullptr;
    g.open = 0;
}

int veskSoundMixer_IsOpen() {
    return g.open;
}

void veskSoundMixer_StopAll() {
    for (tSoundChannel& ch : g.channels)
        if (ch.sound) veskSoundMixer_StopChannel(&ch);
    // Forgetting the last sector makes the next tick choose the ambient sound afresh, even if the
    // camera has not moved.
    clearAmbient();
}

void veskSoundMixer_PauseAll() {
    if (veskServices_Players()->multiplayer) return;
    for (tSoundChannel& ch : g.channels) {
        if (!(ch.flags & SOUNDF_SOUNDING)) continue;
        stdSound_Pause(ch.buffer);
        // SOUNDF_SOUNDING stays set, so a paused channel still holds its voice.
        ch.flags |= SOUNDF_PAUSED;
    }
}

void veskSoundMixer_ResumeAll() {
    if (veskServices_Players()->multiplayer) return;
    for (tSoundChannel& ch : g.channels) {
        if (!(ch.flags & SOUNDF_PAUSED)) continue;
        // Plays the buffer directly rather than through takeVoice, because the voice was never
        // given back and would be counted twice.
        stdSound_Play(ch.buffer, loops(&ch));
        ch.flags &= ~SOUNDF_PAUSED;
    }
}

// Only claims and fills a channel; nothing is loaded or heard yet. Gives none when the mixer is
// closed, the sound is missing or all channels are taken. The flags must not contain
// SOUNDF_SOUNDING, or freeing the channel would take off a voice that was never counted.
tSoundChannel* veskSoundMixer_NewChannel(tSound* sound, uint32_t flags) {
    if (!g.open || !sound || g.numFree == 0) return nullptr;
    tSoundChannel* ch = &g.channels[g.freeStack[--g.numFree]];
    const int index = ch->index;
    *ch = tSoundChannel{};
    ch->index = index;
    ch->sound = sound;
    ch->flags = flags;
    ch->fadeRate = 1.0f;
    ch->pitch = 1.0f;
    ch->networkId = newId();
    return ch;
}

// Call it only on a channel without a buffer, since the pointer is overwritten. The user count
// rises only after a buffer was obtained, matching FreeChannel, which lowers it only when there is
// one to free.
int veskSoundMixer_Reload(tSoundChannel* ch) {
    if (!ch || !ch->sound) return 0;
    ch->buffer = veskSound_GetBuffer(ch->sound);
    if (!ch->buffer) return 0;
    ++ch->sound->userCount;
    setBufferVolume(ch, ch->volume);
    if (stdSound_b3DSound) ch->buffer3D = stdSound_Get3DBuffer(ch->buffer);
    return 1;
}

// Needs a buffer from Reload first. A result of 0 leaves the channel as it was, so the caller may
// try again later.
int veskSoundMixer_Restart(tSoundChannel* ch) {
    if (!ch || !ch->buffer) return 0;
    return takeVoice(ch);
}

// The sound, position and loop flag survive, which lets a looping channel load again when it comes
// back in range. A second call changes nothing: the buffer is gone and the flag that guards the
// voice count is cleared.
void veskSoundMixer_FreeChannel(tSoundChannel* ch) {
    if (!ch) return;
    if (ch->buffer) {
        stdSound_Stop(ch->buffer);
        // The 3-D interface holds the buffer too: both go.
        if (ch->buffer3D) stdSound_Free3DBuffer(ch->buffer3D);
        stdSound_FreeBuffer(ch->buffer);
        if (ch->sound) --ch->sound->userCount;
    }
    ch->buffer = nullptr;
    ch->buffer3D = nullptr;
    if (ch->flags & SOUNDF_SOUNDING) --g.numSounding;
    ch->flags &= ~(SOUNDF_SOUNDING | SOUNDF_PAUSED);
}

void veskSoundMixer_StopChannel(tSoundChannel* ch) {
    // A free channel has no sound, so stopping it twice cannot put its number on the free stack
    // twice.
    if (!ch || !ch->sound) return;
    // Comes before the wipe because it needs the buffer, the sound and the sounding flag.
    veskSoundMixer_FreeChannel(ch);
    if (g.ambient == ch) g.ambient = nullptr;
    clearChannel(ch);
}

tSoundChannel* veskSoundMixer_Play(tSound* sound, float volume, float pan, uint32_t flags) {
    // Caller flags that would make the channel placed or already sounding are removed, so the
    // sound stays plain and the voice count stays right.
    tSoundChannel* ch = veskSoundMixer_NewChannel(
        sound, flags & ~(SOUNDF_POSITIONED | SOUNDF_ATTACHED | SOUNDF_SOUNDING));
    if (!ch) return nullptr;
    // Set before Reload, which hands this volume to the new buffer.
    ch->volume = clampVolume(volume);
    ch->pan = pan;
    if (!veskSoundMixer_Reload(ch)) {
        veskSoundMixer_StopChannel(ch);
        return nullptr;
    }
    if (ch->buffer3D) stdSound_Set3DMode(ch->buffer3D, STDSOUND_3D_DISABLE);
    stdSound_SetPan(ch->buffer, pan);
    if (!takeVoice(ch)) {
        veskSoundMixer_StopChannel(ch);
        return nullptr;
    }
    return ch;
}

// Prepares the channel without loading a buffer; the first update does that and starts it. Gives
// none without a camera, as the distance cannot be measured.
tSoundChannel* veskSoundMixer_PlayAtPos(tSound* sound, const tVector3* pos, tSector* sector,
                                        float volume, float minDistance, float maxDistance,
                                        uint32_t flags) {
    tSoundCamera cam;
    if (!g.open || !sound || !pos || !getCamera(&cam)) return nullptr;
    flags = (flags & ~SOUNDF_SOUNDING) | SOUNDF_POSITIONED;
    if (isWater(sector)) flags |= SOUNDF_IN_WATER;
    tVector3 v = {pos->x - cam.view.pos.x, pos->y - cam.view.pos.y, pos->z - cam.view.pos.z};
    const float distance = gfxVector_NormalizeFast3InPlace(&v);
    // Loops are let in from any distance because they may come into range later. The water factor
    // is not applied yet: a one-shot at 8 with a maximum of 10 is accepted, but across a water
    // surface its first update makes that 12 and releases it.
    if (!(flags & SOUNDF_LOOP) && distance > maxDistance) return nullptr;
    tSoundChannel* ch = veskSoundMixer_NewChannel(sound, flags);
    if (!ch) return nullptr;
    ch->volume = clampVolume(volume);
    setRange(ch, minDistance, maxDistance);
    ch->pos = *pos;
    ch->direction = v;
    ch->distance = distance;
    return ch;
}

tSoundChannel* veskSoundMixer_PlayAtThing(tSound* sound, tThing* thing, float volume,
                                          float minDistance, float maxDistance, uint32_t flags) {
    if (!g.open || !sound || !thing) return nullptr;
    volume = clampVolume(volume);
    tVector3 direction{};
    float distance = kUnplacedDistance;
    // A loop needs no camera here; its real distance is measured at its first update.
    if (!(flags & SOUNDF_LOOP)) {
        tSoundCamera cam;
        if (!getCamera(&cam)) return nullptr;
        tVector3 v = {thing->pos.x - cam.view.pos.x, thing->pos.y - cam.view.pos.y,
                      thing->pos.z - cam.view.pos.z};
        distance = gfxVector_NormalizeFast3InPlace(&v);
        if (distance > maxDistance) return nullptr;
        direction = v;
    }
    // One voice at a time for an actor or player.
    if ((thing->type == THING_ACTOR || thing->type == THING_PLAYER) && (flags & SOUNDF_VOICE) &&
        !(flags & (SOUNDF_PROTECTED | SOUNDF_PROTECTED2))) {
        // Holds the game time at which the current voice sound ends. A sound of length 1200 begun
        // at 5000 blocks others until 6200. Protected voice sounds neither check nor set it.
        uint32_t& busy = thing->typeInfo.actor.voiceBusyTime;
        if (veskTime_gameMs < busy) return nullptr;
        busy = veskTime_gameMs + sound->length;
    }
    // The noise is reported for the local player's thing and for things with path movement,
    // whether or not the sound is a voice. It reaches 0.6 of the maximum distance, 6 for a sound
    // heard up to 10. It comes before the channel is claimed, so the AI is told even when the
    // table is full.
    if (thing == veskServices_Players()->localThing || thing->moveType == MOVE_PATH)
        veskServices_Ask(veskServices_cur.ai.hearingAddNoise, 0, thing->sector,
                         (const tVector3*)&thing->pos, 0, kNoiseShare * maxDistance, thing);
    tSoundChannel* ch =
        veskSoundMixer_NewChannel(sound, (flags & ~SOUNDF_SOUNDING) | SOUNDF_ATTACHED);
    if (!ch) return nullptr;
    ch->thing = thing;
    ch->volume = volume;
    setRange(ch, minDistance, maxDistance);
    ch->pos = thing->pos;
    ch->direction = direction;
    ch->distance = distance;
    if (thing != g.listener) return ch;
    // The listener's own sound starts at once, plainly.
    if (!veskSoundMixer_Reload(ch)) {
        veskSoundMixer_StopChannel(ch);
        return nullptr;
    }
    // From here on the channel counts as direct: its updates skip distance, pan and placement.
    ch->flags |= SOUNDF_LISTENER;
    if (ch->buffer3D) stdSound_Set3DMode(ch->buffer3D, STDSOUND_3D_DISABLE);
    if (takeVoice(ch) || loops(ch)) return ch;
    veskSoundMixer_StopChannel(ch);
    return nullptr;
}

void veskSoundMixer_SetVolume(tSoundChannel* ch, float volume) {
    if (!ch) return;
    ch->volume = clampVolume(volume);
    // Other channels only store the value; their next Update3D combines it with the distance.
    if (isDirect(ch)) setBufferVolume(ch, ch->volume);
}

void veskSoundMixer_FadeVolume(tSoundChannel* ch, float target, float seconds) {
    if (!ch) return;
    target = clampVolume(target);
    if (target == ch->volume) return;
    // Clearing the stop flag rescues a channel that was fading out to its release. It also means
    // that a fade to 0 through this function leaves the channel alive and silent.
    ch->flags &= ~(SOUNDF_STOP_AT_SILENCE | SOUNDF_FADE_UP | SOUNDF_FADE_DOWN);
    if (seconds == 0.0f) {
        veskSoundMixer_SetVolume(ch, target);
        return;
    }
    // From 0.2 to 0.8 in half a second is 1.2 a second. The rate is always positive; the flag
    // gives the direction.
    ch->fadeRate = std::fabs(target - ch->volume) / seconds;
    ch->fadeTarget = target;
    ch->flags |= target > ch->volume ? SOUNDF_FADE_UP : SOUNDF_FADE_DOWN;
}

int veskSoundMixer_SetPitch(tSoundChannel* ch, float pitch) {
    if (!ch) return 0;
    // Remembered even when there is no buffer to apply it to, in which case the result is 0.
    ch->pitch = pitch;
    if (!ch->buffer || !ch->sound) return 0;
    // A frequency of 0 would mean the sound's own rate.
    int32_t hz = stdMath_TruncToInt(pitch * (float)ch->sound->rate);
    // A pitch of 1.5 on a sound of rate 22050 gives 33075. Zero and negative results are raised to
    // 1.
    stdSound_SetFrequency(ch->buffer, hz > 0 ? (uint32_t)hz : 1u);
    return 1;
}

void veskSoundMixer_ChangePitch(tSoundChannel* ch, float target, float seconds) {
    if (!ch) return;
    // Written so that NaN, like zero or a negative time, sets the pitch at once.
    if (!(seconds > 0.0f)) {
        veskSoundMixer_SetPitch(ch, target);
        return;
    }
    // Unlike a volume fade the rate is signed: from 1 to 0.5 in two seconds is -0.25 a second. The
    // update uses the sign to tell when the target is passed.
    ch->pitchRate = (target - ch->pitch) / seconds;
    if (ch->pitchRate == 0.0f) return;
    ch->pitchTarget = target;
    ch->flags |= SOUNDF_PITCH_GLIDE;
}

// Looks at claimed channels, so it also finds sounds that have not started yet and loops waiting
// out of range.
int veskSoundMixer_FindPlaying(const tThing* thing, const tSound* sound) {
    for (const tSoundChannel& ch : g.channels)
        if (ch.sound && ch.sound == sound && (!thing || ch.thing == thing)) return ch.index;
    return -1;
}

tSoundChannel* veskSoundMixer_GetById(int32_t id) {
    if (id == 0) return nullptr;
    for (tSoundChannel& ch : g.channels)
        if (ch.sound && ch.networkId == id) return &ch;
    return nullptr;
}

tSoundChannel* veskSoundMixer_GetChannel(int number) {
    return number >= 0 && number < kNum ? &g.channels[number] : nullptr;
}

void veskSoundMixer_StopThingSounds(tThing* thing, const tSound* sound) {
    if (!thing) return;
    for (tSoundChannel& ch : g.channels)
        if (ch.sound && (ch.flags & SOUNDF_ATTACHED) && ch.thing == thing &&
            (!sound || ch.sound == sound))
            veskSoundMixer_StopChannel(&ch);
    // A player may speak again after any such call, an actor only when all its sounds were
    // stopped.
    if (thing->type == THING_PLAYER || (thing->type == THING_ACTOR && !sound))
        thing->typeInfo.actor.voiceBusyTime = 0;
}

void veskSoundMixer_StopThingSoundsNow(tThing* thing) {
    if (!thing) return;
    for (tSoundChannel& ch : g.channels) {
        if (!ch.sound || !(ch.flags & SOUNDF_ATTACHED) || ch.thing != thing) continue;
        if (loops(&ch)) {
            veskSoundMixer_StopChannel(&ch);
            continue;
        }
        // Turned into a fixed sound at the thing's last position, the channel no longer points to
        // the thing and can play out after it is gone.
        ch.flags = (ch.flags & ~SOUNDF_ATTACHED) | SOUNDF_POSITIONED;
        ch.pos = thing->pos;
        ch.thing = nullptr;
    }
    if (g.listener == thing) g.listener = nullptr;
}

void veskSoundMixer_SetSectorSound(tSector* sector, tSound* sound, float volume) {
    if (!sector) return;
    sector->ambientSound = sound;
    sector->ambientSoundVolume = volume;
    // Needed only for the sector the camera is in, since ambient sounds are otherwise read on a
    // change of sector.
    if (g.lastSectorSeen && g.lastSector == sector) g.lastSectorSeen = 0;
}

// Without a camera the whole frame is skipped, fades included. The listener thing and the ambient
// sound are settled before the channels are updated, so a new ambient channel takes its first fade
// step in the same frame.
void veskSoundMixer_Tick(float frameSecs) {
    tSoundCamera cam;
    if (!g.open || !getCamera(&cam)) return;
    const tWorld* w = veskWorld_pCurWorld;
    g.listener = cam.firstPerson && w ? w->playerThing : nullptr;
    // The ambient sound and the underwater level are looked at only when the sector changes or was
    // marked unseen.
    if (!g.lastSectorSeen || cam.sector != g.lastSector) {
        const int underwater = isWater(cam.sector);
        if (underwater != g.underwater)
            stdSound_SetProviderLevel(underwater ? kProviderUnderwater : 1.0f);
        g.underwater = underwater;
        chooseAmbient(cam.sector);
        g.lastSector = cam.sector;
        g.lastSectorSeen = 1;
    }
    for (tSoundChannel& ch : g.channels)
        if (ch.sound) veskSoundMixer_UpdateChannel(&ch, frameSecs);
    const tVector3 pos = {cam.view.pos.x * kUnitScale, cam.view.pos.y * kUnitScale,
                          cam.view.pos.z * kUnitScale};
    stdSound_SetListener(&pos.x, &cam.view.forward.x, &cam.view.up.x);
}

// The order matters: fades and pitch first, then the end of finished sounds, then distance, and a
// start only once volume and place are known. Direct channels leave after the first two parts.
void veskSoundMixer_UpdateChannel(tSoundChannel* ch, float t) {
    if (!ch || !ch->sound) return;
    if (ch->flags & SOUNDF_FADE_DOWN) {
        float v = ch->volume - ch->fadeRate * t;
        if (v <= ch->fadeTarget) {
            v = ch->fadeTarget;
            ch->flags &= ~SOUNDF_FADE_DOWN;
        }
        ch->volume = clampVolume(v);
        if (isDirect(ch)) setBufferVolume(ch, ch->volume);
    }
    // Stands before the upward fade, so a channel marked for release at volume 0 goes even if an
    // older upward fade is still set.
    if ((ch->flags & SOUNDF_STOP_AT_SILENCE) && ch->volume == 0.0f) {
        veskSoundMixer_StopChannel(ch);
        return;
    }
    if (ch->flags & SOUNDF_FADE_UP) {
        float v = ch->volume + ch->fadeRate * t;
        if (v >= ch->fadeTarget) {
            v = ch->fadeTarget;
            ch->flags &= ~SOUNDF_FADE_UP;
        }
        ch->volume = clampVolume(v);
        if (isDirect(ch)) setBufferVolume(ch, ch->volume);
    }
    if (ch->flags & SOUNDF_PITCH_GLIDE) {
        float p = ch->pitch + ch->pitchRate * t;
        // Arrival is judged by the sign of the rate, so a step past the target lands exactly on
        // it. A NaN rate would never arrive, so it ends the glide at once.
        if ((ch->pitchRate > 0.0f && p >= ch->pitchTarget) ||
            (ch->pitchRate < 0.0f && p <= ch->pitchTarget) || !(ch->pitchRate == ch->pitchRate)) {
            p = ch->pitchTarget;
            ch->flags &= ~SOUNDF_PITCH_GLIDE;
        }
        veskSoundMixer_SetPitch(ch, p);
    }
    // A one-shot whose buffer has stopped is finished and frees its channel; a loop is left alone.
    if ((ch->flags & SOUNDF_SOUNDING) && !loops(ch) &&
        stdSound_IsPlaying(ch->buffer, nullptr) == 0) {
        veskSoundMixer_StopChannel(ch);
        return;
    }
    if (isDirect(ch)) return;

    veskSoundMixer_UpdateDistance(ch);
    // Beyond the maximum both kinds give up buffer and voice, but only a loop keeps its channel,
    // to be loaded again below when it returns.
    if (ch->distance > ch->maxDistance) {
        veskSoundMixer_FreeChannel(ch);
        if (!loops(ch)) veskSoundMixer_StopChannel(ch);
        return;
    }
    if (!ch->buffer) {
        if (!veskSoundMixer_Reload(ch)) {
            veskSoundMixer_StopChannel(ch);
            return;
        }
        if (ch->buffer3D) stdSound_Set3DMode(ch->buffer3D, STDSOUND_3D_NORMAL);
    }
    // Volume and placement are set before the start, so the first moment is not heard at the wrong
    // level or place.
    veskSoundMixer_Update3D(ch);
    if (ch->flags & SOUNDF_VELOCITY) veskSoundMixer_UpdateVelocity(ch);
    // If no voice can be had, the channel keeps its buffer and asks again at each update while it
    // stays in range.
    if (!(ch->flags & SOUNDF_SOUNDING)) veskSoundMixer_Restart(ch);
}

void veskSoundMixer_UpdateDistance(tSoundChannel* ch) {
    tSoundCamera cam;
    if (!ch || !getCamera(&cam)) return;
    // An attached channel takes its position and water state from its thing each time; a
    // positioned one keeps the water state it was created with.
    if ((ch->flags & SOUNDF_ATTACHED) && ch->thing) {
        ch->pos = ch->thing->pos;
        if (isWater(ch->thing->sector))
            ch->flags |= SOUNDF_IN_WATER;
        else
            ch->flags &= ~SOUNDF_IN_WATER;
    }
    place(cam, ch->pos, ch->maxDistance, &ch->direction, &ch->distance);
    // Through a water surface a sound seems farther.
    if (ch->distance <= ch->maxDistance &&
        ((ch->flags & SOUNDF_IN_WATER) != 0) != isWater(cam.sector))
        ch->distance *= kWaterFactor;
}

void veskSoundMixer_Update3D(tSoundChannel* ch) {
    tSoundCamera cam;
    if (!ch || !getCamera(&cam)) return;
    float v = ch->volume;
    // Pan and damping stand in for 3-D placement and are skipped when there is a 3-D buffer. The
    // fade with distance below applies to both.
    if (!ch->buffer3D && !(ch->flags & SOUNDF_NO_PAN)) {
        stdSound_SetPan(ch->buffer, gfxVector_Dot3(&cam.view.right, &ch->direction));
        const float ahead = gfxVector_Dot3(&cam.view.forward, &ch->direction);
        // The dot product is -1 straight behind, leaving 0.7 of the volume; at -0.5 it leaves
        // 0.85. Ahead nothing is lost.
        if (ahead < 0.0f) v *= 1.0f - kBehindDamping * std::fabs(ahead);
    }
    if (ch->distance > ch->minDistance)
        v *= 1.0f - clamp01((ch->distance - ch->minDistance) * ch->rangeFactor);
    // A sound of volume 1 straight behind and halfway through its range comes to 0.7 * 0.5 = 0.35,
    // and 0.2625 at the buffer.
    setBufferVolume(ch, clampVolume(v));
    if (ch->buffer3D) {
        const tVector3 pos = {ch->pos.x * kUnitScale, ch->pos.y * kUnitScale,
                              ch->pos.z * kUnitScale};
        stdSound_Set3DPosition(ch->buffer3D, &pos.x);
    }
}

void veskSoundMixer_UpdateVelocity(tSoundChannel* ch) {
    if (!ch) return;
    if (!ch->thing) {
        // With its thing gone the channel has no velocity to follow, so the flag is dropped and
        // later updates skip the call.
        ch->flags &= ~SOUNDF_VELOCITY;
        return;
    }
    if (ch->thing->moveType != MOVE_PHYSICS) return;
    const tVector3& v = ch->thing->moveInfo.physics.velocity;
    const tVector3 scaled = {v.x * kUnitScale, v.y * kUnitScale, v.z * kUnitScale};
    stdSound_Set3DVelocity(ch->buffer3D, &scaled.x);
}

void veskSoundMixer_WriteSave() {
    auto send = veskServices_cur.game.syncSendPlaySound;
    if (!send) return;
    for (tSoundChannel& ch : g.channels) {
        // The ambient loop is left out because the tick chooses it again from the camera's sector.
        if (!ch.sound || !loops(&ch) || &ch == g.ambient) continue;
        const bool placed = (ch.flags & (SOUNDF_POSITIONED | SOUNDF_ATTACHED)) != 0;
        tThing* thing = ch.flags & SOUNDF_ATTACHED ? ch.thing : nullptr;
        const tVector3* pos = ch.flags & SOUNDF_POSITIONED ? &ch.pos : nullptr;
        // Two arguments have a double use: the distance range for placed channels, volume and pan
        // for plain ones. The flags sent along tell which pair it is.
        send(thing, pos, ch.sound, placed ? ch.minDistance : ch.volume,
             placed ? ch.maxDistance : ch.pan, ch.flags, ch.networkId, -1, 0xff);
    }
}

int veskSoundMixer_GetSoundingCount() {
    return g.numSounding;
}

tSoundChannel* veskSoundMixer_GetAmbientChannel() {
    return g.ambient;
}

int veskSoundMixer_GetStealCursor() {
    return g.stealCursor;
}
