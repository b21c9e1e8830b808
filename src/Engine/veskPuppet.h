// Puppets: a thing's model given a repertoire of keyframe animations, and
// the choice among them.
//
// A puppet class (a file in "misc\pup", listed by the level section
// "animclass") names, for six mode rows (three armed modes times land and
// water) and 44 submodes (stand, walk, fire, death ...), the keyframe to
// play, its end mode and its priorities. A thing with a class carries a
// small puppet state and plays on the four tracks of its render object's
// puppet. Every frame the movement submode is chosen from the thing's
// velocity and cross-faded to; idle fidgets follow 30 seconds of standing;
// keyframe markers become footsteps, swimming sounds, jumps and AI attacks.
//
// The module also keeps the world's keyframe list: the section "keyframes"
// and the find-or-load by name the renderer uses as its keyframe load hook.
#pragma once

#include <cstdint>

#include "Render/gfxPuppet.h"

struct tKeyframe;
struct tThing;
struct tWorld;

constexpr int PUPPET_NUM_SUBMODES = 45; // 1..44; 0 is never a submode
constexpr int PUPPET_NUM_ROWS = 6;      // armed mode + 3 × move mode
constexpr int PUPPET_NUM_ARMED = 3;
constexpr int PUPPET_NUM_MOVE = 2;
constexpr int PUPPET_NUM_JOINTS = 10;
constexpr int VESKPUPPET_NAME_SIZE = 32;
// Keyframe indices carry bit 15 for the static world, so a list holds fewer.
constexpr int VESKPUPPET_MAX_KEYFRAMES = 0x8000;

enum {
    SUBMODE_STAND = 1,
    SUBMODE_WALK = 2,
    SUBMODE_RUN = 3,
    SUBMODE_WALKBACK = 4,
    SUBMODE_STRAFELEFT = 5,
    SUBMODE_STRAFERIGHT = 6,
    SUBMODE_DEATH = 7,
    SUBMODE_FIRE = 8,
    SUBMODE_FIRE3 = 9,
    SUBMODE_FIRE4 = 10,
    SUBMODE_DEATH2 = 11,
    SUBMODE_HIT = 12,
    SUBMODE_HIT2 = 13,
    SUBMODE_RISING = 14,
    SUBMODE_TOSS = 15,
    SUBMODE_PLACE = 16,
    SUBMODE_DROP = 17,
    SUBMODE_FIRE2 = 18,
    SUBMODE_FALL = 19,
    SUBMODE_LAND = 20,
    SUBMODE_CROUCHFORWARD = 21,
    SUBMODE_CROUCHBACK = 22,
    SUBMODE_ACTIVATE = 23,
    SUBMODE_MAGIC = 24,
    SUBMODE_CHOKE = 25,
    SUBMODE_LEAP = 26,
    SUBMODE_JUMP = 27,
    SUBMODE_RESERVED = 28,
    SUBMODE_BLOCK = 29,
    SUBMODE_BLOCK2 = 30,
    SUBMODE_TURNLEFT = 31,
    SUBMODE_TURNRIGHT = 32,
    SUBMODE_FIDGET = 33,
    SUBMODE_FIDGET2 = 34,
    SUBMODE_MAGIC2 = 35,
    SUBMODE_MAGIC3 = 36,
    SUBMODE_VICTORY = 37,
    SUBMODE_WINDUP = 38,
    SUBMODE_HOLSTER = 39,
    SUBMODE_DRAWFISTS = 40,
    SUBMODE_DRAWGUN = 41,
    SUBMODE_DRAWSABER = 42,
    SUBMODE_CHARGE = 43,
    SUBMODE_BUTTPUNCH = 44,
};

// Entry flags of a class line (hexadecimal in the file).
enum : uint32_t {
    PUPPETENTRY_BY_DISTANCE = 0x1, // speed 0; the movement choice advances it by distance
    PUPPETENTRY_ENDSTOP = 0x2,     // render flag PUPPET_TRACK_ENDSTOP
    PUPPETENTRY_ENDHOLD = 0x4,     // render flag PUPPET_TRACK_ENDHOLD, without 0x2 and 0x20
    PUPPETENTRY_RESTART = 0x8,     // a track already playing the keyframe starts over
    PUPPETENTRY_FULL_WEIGHT = 0x10,
    PUPPETENTRY_ENDFADE = 0x20, // render flag PUPPET_TRACK_ENDFADE, without 0x2
};

// Marker events a track reports through veskPuppet_MarkerHandler; 0 is the
// end of a track.
enum {
    PUPPETEVENT_END = 0,
    PUPPETEVENT_LWALK = 1,
    PUPPETEVENT_RWALK = 2,
    PUPPETEVENT_FIRE_PRIMARY = 3,
    PUPPETEVENT_SET_GAMEFLAG2 = 4,
    PUPPETEVENT_CLEAR_GAMEFLAG2 = 5,
    PUPPETEVENT_LSWIM = 6,
    PUPPETEVENT_TREAD = 7,
    PUPPETEVENT_LRUN = 8,
    PUPPETEVENT_RRUN = 9,
    PUPPETEVENT_CORPSEHIT = 10,
    PUPPETEVENT_JUMP = 11,
    PUPPETEVENT_JUMP_HIGH = 12,
    PUPPETEVENT_RSWIM = 13,
    PUPPETEVENT_SET_GAMEFLAG40 = 14,
    PUPPETEVENT_FIRE_SECONDARY = 15,
    PUPPETEVENT_LOB = 16,
};

struct tPuppetEntry {
    tKeyframe* keyframe; // none: an empty entry
    uint32_t flags;      // PUPPETENTRY_*
    int32_t lowPriority;
    int32_t highPriority; // for the model nodes the keyframe marks
};

struct tPuppetClass {
    char name[VESKPUPPET_NAME_SIZE];
    tPuppetEntry modes[PUPPET_NUM_ROWS][PUPPET_NUM_SUBMODES];
    // Model node numbers, -1 where the class names none: head and torso for
    // the actors' head turn, what the thing holds at 3 and 4.
    int32_t joints[PUPPET_NUM_JOINTS];
};

// One per thing with a class, owned by the thing.
struct tPuppetState {
    int32_t armedMode; // 0..2
    int32_t moveMode;  // 0 on land, 1 swimming
    int32_t row;       // armedMode + 3 × moveMode
    int32_t movementSubmode;
    const tPuppetEntry* movement; // the entry driving the main track
    int32_t mainTrack;            // -1 for none
    int32_t deathTrack;           // written by the actors
    int32_t fidgetTrack;
    uint32_t lastActivity; // game ms of the last submode played
};

// The class, keyframe and submode hashes. 1, or 0 with a message.
int veskPuppet_Startup();
void veskPuppet_Shutdown();

// The submode's number 1..44, or 0 for an unknown name.
int veskPuppet_SubmodeByName(const char* name);

// The level sections "keyframes" and "animclass".
int veskPuppet_ParseKeyframes(tWorld* world, int pass);
int veskPuppet_ParseAnimclass(tWorld* world, int pass);

// Find-or-load into the loading world ("3do\key", "misc\pup"); none for a
// name that is not a plain file name, without a list, when it is full or the
// file does not read.
tKeyframe* veskPuppet_LoadKeyframe(const char* name);
tPuppetClass* veskPuppet_LoadClass(const char* name);
// By resource index (bit 15: the static world); none out of range.
tKeyframe* veskPuppet_GetKeyframe(int index);
// Reads a class file into the zeroed, named record. 1 when the file opened.
int veskPuppet_ReadClass(tPuppetClass* puppetClass, const char* path);
void veskPuppet_FreeKeys(tWorld* world);
void veskPuppet_FreeClasses(tWorld* world);
int veskPuppet_NewKeyArray(tWorld* world, int count);
int veskPuppet_NewClassArray(tWorld* world, int count);

// The thing's puppet state: made when a thing with a class is set up,
// freed with it.
void veskPuppet_Reset(tThing* thing);
void veskPuppet_Free(tThing* thing);
// Removes every render track; no movement entry, all tracks -1.
void veskPuppet_StopAll(tThing* thing);

// A path thing whose tracks play is moved, with collision, to its path's
// base position plus the root node's place in the pose.
void veskPuppet_Tick(tThing* thing, float frameSecs);
// For a path thing whose tracks play: its node matrices built for this
// frame with the pose's root where the thing stands, as drawing shows it. 1
// when built.
int veskPuppet_PoseRootMotion(tThing* thing);
// Chooses and plays the movement submode; the speed along the chosen axis.
float veskPuppet_ChooseMovement(tThing* thing);
void veskPuppet_UpdateMovement(tThing* thing, float frameSecs);
void veskPuppet_Fidget(tThing* thing);
void veskPuppet_StopFidget(tThing* thing);

// The state a load or a peer's tracks leave to be found again, once the
// tracks and the modes are in place: the main track's movement and the
// fidget track by their keyframes in the current row (so that the next
// movement choice keeps them playing instead of starting them again on
// further tracks), and an idle span that starts now.
void veskPuppet_TakeTracks(tThing* thing, int mainTrack);
// Modes outside 0..1 and 0..2 are ignored: peers and saves send them.
void veskPuppet_SetMoveMode(tThing* thing, int moveMode);
void veskPuppet_SetArmedMode(tThing* thing, int armedMode);

// The entry of the thing's row; the track, or -1 (no class, a submode
// outside 0..44, an empty entry, no free track). No callback: the marker
// handler.
int veskPuppet_PlaySubmode(tThing* thing, int submode, tPuppetCallback callback);
int veskPuppet_PlayKey(tPuppet* puppet, tKeyframe* keyframe, int lowPriority, int highPriority,
                       uint32_t entryFlags, tPuppetCallback callback);
// 0 for a track outside 0..3 or one that holds no keyframe; else fades it
// out over the time, or removes it at once for 0. 1.
int veskPuppet_StopKey(tPuppet* puppet, int track, float fadeSecs);
void veskPuppet_PlayMovement(tThing* thing, const tPuppetEntry* entry);
// The default track callback; `owner` is the thing.
void veskPuppet_MarkerHandler(void* owner, int track, int event);
