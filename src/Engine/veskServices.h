// What the engine asks of the subsystems built over it: the script system,
// the AI, and the players, saves and multiplayer layer.
//
// The engine links nothing above it. Every operation of those subsystems it
// calls is an entry of one record, which the game layer fills from each
// subsystem and installs with veskMain_SetServices before veskMain_Startup.
// An empty entry is an absent neighbour: its start-up succeeds, a sender does
// nothing and a query answers as with nobody there (VESK_NO_ANSWER from a
// script message, 1 from the player-action check, no AI block); the helpers
// at the end say so once for every caller. The neighbours' records stay
// opaque to the engine: the few fields it touches are read and written
// through entries of their owner's group.
//
// Function pointer types name their arguments where the types alone do not
// say enough. Sender and source kinds of script messages: 0 none, 1 an
// inventory bin, 3 a thing (its index), 5 a sector, 6 a surface, 9 a script
// instance. Network targets: a player's network id, -1 every player,
// VESK_NET_HOST the host; a mode mask of 0xff sends in every mode the message
// mode word holds.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

// The engine's own records, declared by their modules.
struct tWorld;
struct tThing;
struct tTemplate;
struct tSector;
struct tSurface;
struct tSound;
struct tAnimation;
struct tConffileArg;
struct tKeyframe;
struct tSoundChannel;

// The neighbours' records, opaque here.
struct tCog;        // a script instance
struct tCogScript;  // a compiled script
struct tAIBlock;    // the AI state of one actor
struct tAIClass;    // an AI class
struct tPlayerInfo; // one of the 32 player slots
struct tBinDef;     // an inventory bin descriptor

// The network target that names the host of the session.
constexpr int VESK_NET_HOST = -2;

// The answer of a script message that no handler answered.
constexpr float VESK_NO_ANSWER = -9999.987f;

// Script message ids the engine sends.
enum {
    COGMSG_ACTIVATE = 1,
    COGMSG_REMOVED = 2,
    COGMSG_STARTUP = 3,
    COGMSG_BLOCKED = 5,
    COGMSG_ENTERED = 6,
    COGMSG_EXITED = 7,
    COGMSG_CROSSED = 8,
    COGMSG_DAMAGED = 10,
    COGMSG_ARRIVED = 11,
    COGMSG_KILLED = 12,
    COGMSG_TOUCHED = 14,
    COGMSG_CREATED = 15,
    COGMSG_RESPAWN = 23,
    COGMSG_TAKEN = 26,
    COGMSG_SPLASH = 39,
    COGMSG_PREBLOCK = 41,
    COGMSG_ATTACHKILLED = 43,
};
// Sender and source kinds.
enum { COGREF_NONE = 0, COGREF_BIN = 1, COGREF_THING = 3, COGREF_SECTOR = 5, COGREF_SURFACE = 6 };

// The players layer's module values the engine reads, kept current by that
// layer. No record means a single-player game without a session.
struct tPlayerValues {
    int32_t numSlots;
    int32_t localSlot;     // used in thing ids
    int32_t localPlayerId; // the local slot's network player id
    tThing* localThing;
    int32_t multiplayer;   // a multiplayer game runs
    int32_t isHost;        // this machine hosts it
    int32_t sessionActive; // a network session is open
    uint32_t netMode;      // non-zero while a network game runs
    uint32_t gameFlags;    // 0x1 team game, 0x2 no damage between team mates
};

// The script system.
struct tScriptServices {
    int (*startup)() = nullptr; // 1 or 0; ninth engine start-up step
    void (*shutdown)() = nullptr;
    void (*openLevel)() = nullptr; // binds references, links things, sends "loading"
    void (*closeLevel)() = nullptr;
    void (*freeWorldCogs)(tWorld* world) = nullptr;
    int (*loadCogsSection)(tWorld* world, int pass) = nullptr;    // level section "cogs"
    int (*loadScriptsSection)(tWorld* world, int pass) = nullptr; // level section "cogscripts"
    tCog* (*newCogFromScript)(const char* scriptName) = nullptr;  // in the world being loaded
    // To every instance of the static world, then of the level.
    void (*broadcastMessage)(int message, int senderKind, int sender, int sourceKind,
                             int source) = nullptr;
    void (*sendMessage)(tCog* cog, int message, int senderKind, int sender, int sourceKind,
                        int source, int linkId) = nullptr;
    float (*sendMessageEx)(tCog* cog, int message, int senderKind, int sender, int sourceKind,
                           int source, int linkId, float p0, float p1, float p2,
                           float p3) = nullptr;
    void (*sendMessageToThing)(tThing* thing, tThing* source, int message) = nullptr;
    float (*sendMessageToThingEx)(tThing* thing, tThing* source, int message, float p0, float p1,
                                  float p2, float p3) = nullptr;
    void (*sendMessageToSector)(tSector* sector, tThing* source, int message) = nullptr;
    void (*sendMessageToSurface)(tSurface* surface, tThing* source, int message) = nullptr;
    float (*sendMessageToSurfaceEx)(tSurface* surface, tThing* source, int message, float p0,
                                    float p1, float p2, float p3) = nullptr;
    void (*thingTick)(tThing* thing) = nullptr;                     // pulse and timer of one thing
    void (*tick)() = nullptr;                                       // the per-frame pass
    int (*checkPlayerAction)(int action, int a, float b) = nullptr; // 1 allowed
    // Fields of the opaque records.
    uint32_t (*getCogFlags)(const tCog* cog) = nullptr;
    void (*setCogFlags)(tCog* cog, uint32_t flags) = nullptr;
    // The code block of the world's compiled script `index` (below its script
    // count): its code words and their size in bytes. 0 when it has none.
    int (*getScriptCode)(const tWorld* world, uint32_t index, const void** code,
                         uint32_t* bytes) = nullptr;
    // The bytes the world's script instances take (each record and one symbol
    // record for every symbol of its script) and its compiled scripts (each
    // record, its code words and its symbols).
    void (*getMemorySizes)(const tWorld* world, uint32_t* instanceBytes,
                           uint32_t* scriptBytes) = nullptr;
};

// The AI.
struct tAIServices {
    int (*startup)() = nullptr; // tenth engine start-up step
    void (*shutdown)() = nullptr;
    void (*open)() = nullptr;
    void (*close)() = nullptr;
    void (*newBlock)(tThing* actor) = nullptr;
    void (*freeBlock)(tThing* thing) = nullptr;
    int (*parseThingParam)(tConffileArg* arg, tThing* thing, int paramId) = nullptr; // 1 when taken
    void (*tick)(float frameSecs) = nullptr;
    // Events: 1 damaged, 4 touched, 0x200 hit a surface, 4096 fired upon;
    // the parameter is the other thing, or none.
    void (*sendEvent)(tAIBlock* block, uint32_t event, tThing* param) = nullptr;
    void (*hearingOpen)() = nullptr;
    void (*hearingClose)() = nullptr;
    // Kind 0, 1 or 2; 1, or 0 when the noise is dropped.
    int (*hearingAddNoise)(tSector* sector, const tVector3* pos, int kind, float loudness,
                           tThing* source) = nullptr;
    int (*classStartup)() = nullptr; // fourteenth engine start-up step
    void (*classShutdown)() = nullptr;
    tAIClass* (*classLoad)(const char* name) = nullptr;
    int (*classLoadSection)(tWorld* world, int pass) = nullptr; // level section "aiclass"
    void (*classFreeClasses)(tWorld* world) = nullptr;
    void (*moveThingTick)(tThing* thing, float frameSecs) = nullptr;
    // The attacks the puppet's markers 3, 15 and 16 carry out: a shot, a
    // leap and a charge, each with a distance window, a cone, the attack's
    // value and number (a shot takes them as aim error and weapon, a leap
    // and a charge as kind and speed factor) and a flags word (0x8: at once).
    // 1 when it acted or started the animation.
    int (*moveFirePrimary)(tAIBlock* block, float minDist, float maxDist, float cone, float value,
                           int number, uint32_t flags) = nullptr;
    int (*moveFireSecondary)(tAIBlock* block, float minDist, float maxDist, float cone, int number,
                             float value, uint32_t flags) = nullptr;
    int (*moveLobProjectile)(tAIBlock* block, float minDist, float maxDist, float cone, int number,
                             float value, uint32_t flags) = nullptr;
    // Things of the masked types inside the view cone, found by a walk from
    // the sector; the number listed.
    int (*moveFirstThingInView)(tSector* sector, const tMatrix34* placement, float hAngle,
                                float vAngle, int maxCount, tThing** out, uint32_t typeMask,
                                float walkLimit) = nullptr;
    // Fields of the opaque records.
    uint32_t (*getBlockFlags)(const tAIBlock* block) = nullptr;
    void (*setBlockFlags)(tAIBlock* block, uint32_t flags) = nullptr;
    // The class and its first class value into a block ("aiclass").
    void (*setBlockClass)(tAIBlock* block, tAIClass* aiClass) = nullptr;
    // The attack a block keeps for its attack animation: value, number and
    // flags.
    void (*getPendingAttack)(const tAIBlock* block, float* value, int* number,
                             uint32_t* flags) = nullptr;
    float (*getClassAlignment)(const tAIClass* aiClass) = nullptr;
    // Class `index` of the current world, none outside its count.
    tAIClass* (*classGetByIndex)(int index) = nullptr;
};

// The players: slots, inventory, controls and the console.
struct tPlayerServices {
    const tPlayerValues* values = nullptr; // none: single player
    void (*buildSlots)(tWorld* world) = nullptr;
    void (*freeSlot)(int slot) = nullptr;
    void (*setLocal)(int slot) = nullptr;
    void (*respawn)(tThing* player) = nullptr;
    void (*kill)(tThing* player, tThing* killer) = nullptr;
    void (*close)() = nullptr;
    void (*newScreenEffects)() = nullptr;
    void (*tickEffects)(tPlayerInfo* player, float frameSecs) = nullptr;
    void (*addRGB)(int r, int g, int b) = nullptr;
    void (*addTint)(float r, float g, float b) = nullptr;
    void (*setFlashRGB)(float r, float g, float b) = nullptr;
    int (*isSameTeam)(tThing* a, tThing* b) = nullptr;
    // Slot 0..numSlots - 1 of the players' values, none outside.
    tPlayerInfo* (*getSlot)(int slot) = nullptr;
    // Fields of a slot record: flags (0x1 active, 0x2 has a start place),
    // start placement, start sector and team.
    uint32_t (*getSlotFlags)(const tPlayerInfo* player) = nullptr;
    void (*getStartPlace)(const tPlayerInfo* player, tMatrix34* placement,
                          tSector** sector) = nullptr;
    int (*getTeam)(const tPlayerInfo* player) = nullptr;
    int (*getNetId)(const tPlayerInfo* player) = nullptr; // the player's network id

    void (*inventoryResetLevel)(tThing* player) = nullptr;
    tBinDef* (*getBinDef)(int bin) = nullptr;
    tBinDef* (*getDefinedBinDef)(tThing* thing, int bin) = nullptr;
    float (*getBinAmount)(tThing* thing, int bin) = nullptr;
    int (*isAvailable)(tThing* thing, int bin) = nullptr;
    int (*getCurWeapon)(tThing* player) = nullptr;
    int (*getWeaponBin)(int weaponNum) = nullptr;
    int (*getWeaponNum)(int bin) = nullptr;
    float (*sendToBins)(tThing* player, int senderKind, int source, int message, uint32_t binMask,
                        float amount, uint32_t damageClass, float p2, float p3) = nullptr;
    // Fields of a bin descriptor: flags (0x1 offers damage, 0x4 weapon, 0x10
    // damage mask) and its script.
    uint32_t (*getBinFlags)(const tBinDef* bin) = nullptr;
    tCog* (*getBinCog)(const tBinDef* bin) = nullptr;

    void (*controlOpen)() = nullptr;
    void (*controlClose)() = nullptr;
    void (*controlTick)(float frameSecs, uint32_t frameMs) = nullptr;
    // Milliseconds since the last control input; the CD music looks at the
    // drive only after two seconds of it. Without a control layer nobody
    // touches the controls.
    uint32_t (*controlIdleMs)() = nullptr;
    int (*controlReadKey)(int function, int* presses) = nullptr;
    void (*consolePrint)(const char* text) = nullptr;
    // What only a developer reads (a level's load timings): the log and the
    // terminal, never the player's message lines.
    void (*consoleLog)(const char* text) = nullptr;
    void (*consoleSkipLines)() = nullptr;

    // The bins scripts read and change: the bin's bounds; the amount stored
    // clamped to them, "changed" to the bin's script when it changes (the
    // stored amount back); the player's current weapon bin (-1 none); and
    // flags or-ed into a bin's descriptor (shared by every player).
    float (*getBinMin)(tThing* player, int bin) = nullptr;
    float (*getBinMax)(tThing* player, int bin) = nullptr;
    float (*setBinAmount)(tThing* player, int bin, float amount) = nullptr;
    float (*changeBinAmount)(tThing* player, int bin, float delta) = nullptr;
    void (*setCurWeapon)(tThing* player, int bin) = nullptr;
    void (*setBinFlags)(tThing* thing, int bin, uint32_t flags) = nullptr;
};

// The network game and saved games.
struct tGameServices {
    int (*netMsgStartup)() = nullptr; // seventh engine start-up step
    void (*netMsgShutdown)() = nullptr;
    int (*netStartup)() = nullptr; // eighth engine start-up step
    void (*netShutdown)() = nullptr;
    void (*netMsgReceive)() = nullptr;
    void (*netStartGame)() = nullptr;
    void (*multiUpdate)(uint32_t frameMs) = nullptr;
    void (*multiSendJoinAccept)(int slot, int playerId, int target) = nullptr;
    void (*multiAddRemovedThing)(int thingId) = nullptr;
    int (*saveSave)(const char* name, int overwrite, int a, int b) = nullptr; // a request
    void (*saveTick)() = nullptr;

    void (*syncSendThingFull)(tThing* thing, int target, uint32_t modeMask) = nullptr;
    void (*syncSendThingState)(tThing* thing, int target, uint32_t modeMask) = nullptr;
    void (*syncSendThingPos)(tThing* thing, int target, int reliable) = nullptr;
    void (*syncSendSector)(tSector* sector, int target, uint32_t modeMask) = nullptr;
    void (*syncSendSectorFlags)(tSector* sector, int target, uint32_t modeMask) = nullptr;
    void (*syncSendSurface)(tSurface* surface, int target, uint32_t modeMask) = nullptr;
    void (*syncSendDeath)(tThing* victim, tThing* killer, int flag, int target,
                          uint32_t modeMask) = nullptr;
    void (*syncSendTakeItem)(tThing* item, tThing* taker, uint32_t modeMask) = nullptr;
    void (*syncSendFireProjectile)(tThing* shooter, tTemplate* projectile, const tVector3* aim,
                                   const tVector3* firePos, tSound* sound, int submode, float scale,
                                   uint32_t scaleFlags, float aheadTime, int thingId, int target,
                                   uint32_t modeMask, int userValue) = nullptr;
    void (*syncSendPlaySound)(tThing* thing, const tVector3* pos, tSound* sound, float a, float b,
                              uint32_t flags, int netId, int target, uint32_t modeMask) = nullptr;
    void (*syncSendPlaySoundMode)(tThing* thing, int mode, int soundId, float volume) = nullptr;
    void (*syncSendPuppetMode)(tThing* thing, int submode, uint32_t serial, int target,
                               uint32_t modeMask) = nullptr;
    void (*syncSendAnimation)(tAnimation* slot, int target, uint32_t modeMask) = nullptr;
    // A player's death counted: the victim's slot record and thing, and the
    // killer (or none).
    void (*multiReportKill)(tPlayerInfo* victim, tThing* victimThing, tThing* killer) = nullptr;
    // The scores go to every machine with the next player list.
    void (*multiRequestScoreSync)() = nullptr;
    // A script message to a script instance by index (-1: to every one),
    // with its sender, source, link id and parameters.
    void (*syncSendCogMessage)(int cog, int message, int senderKind, int sender, int sourceKind,
                               int source, int linkId, float p0, float p1, float p2, float p3,
                               int target) = nullptr;
    // A channel stopped at once (0) or faded out over the seconds.
    void (*syncSendStopSound)(tSoundChannel* channel, float fadeSecs, int target,
                              uint32_t modeMask) = nullptr;

    // The multiplayer game's values the scripts keep: the game flags word,
    // the scores of teams 1..4, the time limit (game ms) and the score
    // limit. Empty: a single-player game, every value 0.
    uint32_t (*getMultiFlags)() = nullptr;
    void (*setMultiFlags)(uint32_t flags) = nullptr;
    int (*getTeamScore)(int team) = nullptr;
    void (*setTeamScore)(int team, int score) = nullptr;
    uint32_t (*getTimeLimit)() = nullptr;
    void (*setTimeLimit)(uint32_t ms) = nullptr;
    int (*getScoreLimit)() = nullptr;
    void (*setScoreLimit)(int limit) = nullptr;

    // What scripts do to things. A new thing made at another (`at`), or in
    // the sector at the place facing the direction (zero: as made); the "at"
    // form names the new thing's parent too. Reliable 0: sent once.
    void (*syncSendCreateThing)(tTemplate* templ, tThing* made, tThing* at, tSector* sector,
                                const tVector3* pos, const tVector3* facing, uint32_t modeMask,
                                int reliable) = nullptr;
    void (*syncSendCreateThingAt)(tTemplate* templ, tThing* made, tThing* at, tSector* sector,
                                  const tVector3* pos, const tVector3* facing, uint32_t modeMask,
                                  int reliable) = nullptr;
    void (*syncSendDestroyThing)(int thingId, int target) = nullptr;
    void (*syncSendAttachment)(tThing* thing, int target, uint32_t modeMask,
                               int reliable) = nullptr;
    // Kind 0 frame by frame to the goal, 1 straight to it, 2 stop.
    void (*syncSendPathMove)(tThing* thing, int goalFrame, float speed, int kind, int target,
                             uint32_t modeMask) = nullptr;
    // Track ids: the track number + 1, the local slot + 1 in the high half.
    void (*syncSendPlayKey)(tThing* thing, tKeyframe* keyframe, uint32_t flags, int priority,
                            uint32_t trackId, int target, uint32_t modeMask) = nullptr;
    void (*syncSendStopKey)(tThing* thing, uint32_t trackId, float fadeSecs, int target,
                            uint32_t modeMask) = nullptr;
    void (*syncSendSetModel)(tThing* thing, int target) = nullptr;
    void (*syncSendDamage)(tThing* thing, tThing* attacker, float amount, uint32_t damageClass,
                           int target, uint32_t modeMask) = nullptr;
};

struct tEngineServices {
    tScriptServices script;
    tAIServices ai;
    tPlayerServices players;
    tGameServices game;
};

// The installed record: a copy of the one given to veskMain_SetServices, all
// entries empty until then.
extern tEngineServices veskServices_cur;

// A filled entry's answer, or `absent` for an empty one.
template <typename R, typename... P, typename... A>
inline R veskServices_Ask(R (*entry)(P...), R absent, A... args) {
    return entry ? entry(args...) : absent;
}
// A filled entry is called; an empty one does nothing.
template <typename... P, typename... A>
inline void veskServices_Tell(void (*entry)(P...), A... args) {
    if (entry) entry(args...);
}

// The multiplayer values, those of a single-player game when no record is
// installed.
const tPlayerValues* veskServices_Players();
