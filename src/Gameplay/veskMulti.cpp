/*
 * Runs the rules of a multiplayer game on the host and on joined machines: admitting players, the
 * slot list, chat, pings, departures, scores, limits and the delayed end of a level. Message
 * handlers and game events change the shared state in veskMulti_state and veskPlayer_values, and
 * veskMulti_Update, called with the frame's milliseconds, acts on what they left there: a list
 * request, a join in progress, a due end. veskMulti_Tick runs as a periodic task for positions and
 * silent players. The host walks a joiner through the changed world item by item and sends the
 * acceptance last. veskMulti_CreateGame or veskMulti_InitJoinedGame must set the roles before
 * veskMulti_StartGame clears the slots for a level.
 */
#include "Gameplay/veskMulti.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "Engine/veskCollision.h"
#include "Engine/veskEvent.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskStrings.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskCommands.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSync.h"
#include "General/stdRand.h"
#include "General/stdString.h"
#include "Platform/stdComm.h"

namespace {

// The search that finds who stands on a start point.
constexpr uint32_t kStartSearch = SEARCH_NO_CROSSINGS | SEARCH_SPHERES_ONLY | SEARCH_STATIC;

// Whether a live player other than `self` stands at the slot's start.
bool blocked(const tPlayerInfo& slot, tThing* self) {
    // A slot without a start sector has no place to test and counts as free.
    if (!slot.startSector) return false;
    const tVector3 up = {0.0f, 0.0f, 1.0f};
    bool found = false;
    // A search of zero length with the radius of `self`: it finds what already overlaps the start
    // point. Dead players and those about to be removed do not block it.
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
    // Reached on every path once the search was started, also after the early break, so that no
    // search stays open for the next caller.
    veskCollision_SearchEnd();
    return found;
}

} // namespace

// Picks a random start among the slots whose bit in the player's respawn mask is clear, then walks
// on from it to the first one nobody stands on. With every slot masked out the answer is slot 0; a
// lone candidate is taken without looking whether it is blocked.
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
    // Scales the random number to an index. With 4 candidates, 16384 gives 65536 / 32767 = 2,
    // while 32767 gives exactly 4, one past the end, which the next line brings back to 3.
    int c = (int)((int64_t)k * stdRand_Next() / 32767);
    if (c > k - 1) c = k - 1;
    int tried = candidates[c];
    // The walk wraps around and its last round, n == k, comes back to the first choice. When all
    // are blocked the random pick therefore stands: a player is put on an occupied start rather
    // than on none.
    for (int n = 0; n <= k; ++n) {
        tried = candidates[(c + n) % k];
        if (!blocked(veskPlayer_aSlots[tried], thing)) return tried;
    }
    return tried;
}

tMultiState veskMulti_state;

namespace {

// Host role, multiplayer and game flags are held in both records, and code here reads either one.
// Whatever changes one copy must change the other.
tMultiState& M = veskMulti_state;
tPlayerValues& V = veskPlayer_values;

// Script messages the rules send to every script.
constexpr int kMsgJoin = 37, kMsgLeave = 38;
// The exact body of a join request: 32 bytes of level name, 16 and 32 name characters of two bytes
// each, and a 4-byte checksum, so 32 + 32 + 64 + 4 = 132.
constexpr int kJoinRequestSize = 132;
// The first is in bytes, the other two are in 16-bit characters. readWideName's buffer holds
// kLobbyChars, so no name field may be longer than that.
constexpr int kLevelField = 32, kNameChars = 16, kLobbyChars = 32;
constexpr int kListNameSize = 16;
constexpr int kListEntryShort = 4, kListEntryLong = 33;
constexpr int kMaxChatRecipients = 32;
constexpr uint32_t kMinTick = 100, kMaxTick = 300;

// The rules' own record: a handler's replies must not overwrite the message
// being handled.
tNetMsg g_out;

// On a joined machine the paused submode means that the host has not accepted it yet.
// veskMulti_HandleJoinAccept ends it; until then no position is sent and player lists are applied
// without greetings.
bool waitingForJoin() {
    return (veskMain_state.submodeFlags & ENGINE_SUBMODE_PAUSED) != 0;
}

// The platform's clock rather than game time, used for pacing the player list. It reads 0 while no
// host services are set.
uint32_t hostNow() {
    return veskMain_pHS ? veskMain_pHS->clockMs() : 0;
}

void setGameFlags(uint32_t flags) {
    M.gameFlags = flags;
    V.gameFlags = flags;
}

bool validSlot(int slot) {
    return slot >= 0 && slot < V.numSlots && slot < VESKPLAYER_MAX_SLOTS;
}

// Starts a message in the single outgoing record, clearing only the part before the data. One
// message must be finished before the next is begun, or the second overwrites the first.
tNetWriter begin() {
    memset(&g_out, 0, offsetof(tNetMsg, data));
    tNetWriter w;
    veskNetMsg_Begin(&w, &g_out);
    return w;
}

void finish(tNetWriter* w, uint16_t id, int target, int reliable) {
    // A message that cannot be completed is dropped here without telling the caller.
    if (veskNetMsg_End(w, id)) veskNetMsg_Send(&g_out, target, NETMSG_MODE_NET, reliable);
}

// A translated text used as a format only when it holds exactly the
// conversions given; else it is shown as it stands with the names after it.
void formatKey(char16_t* out, int size, const char* key, const char16_t* a,
               const char16_t* b = nullptr) {
    const char16_t* text = veskStrings_Get(key);
    const char* conversions = b ? "ss" : "s";
    // The text comes from a string table, and a stray conversion in it would read arguments that
    // were not passed. A two-name text such as "%s says %d" fails the match and is printed
    // literally with both names behind it.
    if (stdString_WideFormatMatches(text, conversions)) {
        if (b)
            stdString_WideFormat(out, size, text, a, b);
        else
            stdString_WideFormat(out, size, text, a);
        return;
    }
    if (b)
        stdString_WideFormat(out, size, u"%s %s %s", text, a, b);
    else
        stdString_WideFormat(out, size, u"%s %s", text, a);
}

void printLine(const char16_t* text) {
    veskConsole_PrintUni(text);
    veskConsole_PlaySound();
}

void printKey(const char* key, const char16_t* a, const char16_t* b = nullptr) {
    char16_t line[VESKMULTI_TEXT_SIZE];
    formatKey(line, VESKMULTI_TEXT_SIZE, key, a, b);
    printLine(line);
}

void printPlain(const char* key) {
    printLine(veskStrings_Get(key));
}

// Whether a 16-bit name field of `chars` characters ends within it; the name
// (cut to 15 characters) goes to out.
bool readWideName(tBinReader* r, int chars, char16_t* out, int outSize) {
    char16_t field[kLobbyChars];
    bool ended = false;
    // Reads the whole field even after its terminator, because the reader must stand at the next
    // field afterwards.
    for (int i = 0; i < chars; ++i) {
        uint16_t c = 0;
        if (!stdBinReader_U16(r, &c)) return false;
        field[i] = (char16_t)c;
        ended |= c == 0;
    }
    if (!ended) return false;
    if (out) stdString_WideCopy(out, outSize, field);
    return true;
}

// Writes exactly `chars` characters whatever the name's length, since the receivers check for
// fixed sizes. The last one is always zero: a 20-letter name in a field of 16 goes as 15 letters
// and a zero, and a null name as zeros only.
void putWideName(tNetWriter* w, const char16_t* name, int chars) {
    int i = 0;
    for (; i < chars - 1 && name && name[i]; ++i) veskNetMsg_PutU16(w, (uint16_t)name[i]);
    for (; i < chars; ++i) veskNetMsg_PutU16(w, 0);
}

void resetJoin() {
    M.joining = 0;
    M.joinerId = 0;
    M.joinSlot = 0;
    M.joinStage = JOINSTAGE_SURFACES;
    M.joinIndex = 0;
}

void cancelJoin() {
    if (!M.joining) return;
    // Sent before the reset, which forgets the joiner's id.
    veskMulti_SendJoinStatus(M.joinerId, JOIN_ENDING, 0.0f);
    resetJoin();
}

// What the host and every other machine do when a player appears.
void announceJoin(int slot) {
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    printKey("%s_HAS_JOINED_THE_GAME", p.name);
    // The silence count of veskMulti_Tick starts from now; an old time left in the slot could have
    // the new player dropped at once.
    p.lastHeard = veskTime_gameMs;
    if (V.isHost && p.thing)
        veskServices_Tell(veskServices_cur.script.broadcastMessage, kMsgJoin, (int)COGREF_THING,
                          (int)p.thing->index, 0, slot);
    if (M.joinHook) M.joinHook(slot);
    if (V.localThing) veskSync_SendThingState(V.localThing, -1, NETMSG_MODE_NET);
    // The host's next veskMulti_Update sends the list that shows the new player to the others.
    if (V.isHost) M.listRequest = 1;
}

// Announces a reached limit on this machine and, as a chat line with sender -1, on the others,
// which print such a line without a player's name. It marks the game as over but does not itself
// schedule an end.
void reachLimit(const char* key) {
    char text[VESKMULTI_TEXT_SIZE];
    stdString_WideToChar(text, veskStrings_Get(key), VESKMULTI_TEXT_SIZE);
    printPlain(key);
    veskMulti_SendChat(text, -1, -1);
    M.gameOver = 1;
    // Without this veskMulti_Update would find the time still past the limit and announce it again
    // every frame. veskMulti_StartGame brings the flag back from savedFlags for the next level.
    M.gameFlags &= ~MULTI_TIME_LIMIT;
    V.gameFlags = M.gameFlags;
}

// One step of the world sent to a joiner: 1 when an item went, 0 when the
// stage moved on without one.
bool joinStep() {
    const tWorld* w = veskWorld_pCurWorld;
    const int target = (int)M.joinerId;
    if (!w) return false;
    // Surfaces, sectors, things and removed things go in this order, and joinStage with joinIndex
    // remembers the place between calls. Each loop moves joinIndex past an item before sending it,
    // so the next step resumes behind it.
    switch (M.joinStage) {
    case JOINSTAGE_SURFACES:
        for (; M.joinIndex < (int)w->numSurfaces; ++M.joinIndex) {
            tSurface* s = &w->surfaces[M.joinIndex];
            if (!(s->flags & SURFACE_CHANGED)) continue;
            ++M.joinIndex;
            veskSync_SendSurface(s, target, NETMSG_MODE_NET);
            return true;
        }
        M.joinStage = JOINSTAGE_SECTORS, M.joinIndex = 0;
        return false;
    case JOINSTAGE_SECTORS:
        for (; M.joinIndex < (int)w->numSectors; ++M.joinIndex) {
            tSector* s = &w->sectors[M.joinIndex];
            // A changed sector goes in full. One that only has its adjoins closed needs no more
            // than its flags.
            if (s->flags & SECTOR_CHANGED) {
                ++M.joinIndex;
                veskSync_SendSector(s, target, NETMSG_MODE_NET);
                return true;
            }
            if (s->flags & SECTOR_ADJOINS_CLOSED) {
                ++M.joinIndex;
                veskSync_SendSectorFlags(s, target, NETMSG_MODE_NET);
                return true;
            }
        }
        M.joinStage = JOINSTAGE_THINGS, M.joinIndex = 0;
        return false;
    case JOINSTAGE_THINGS:
        // lastThing is the index of the last thing and so is included, with the size of the array
        // as a second bound.
        for (; w->things && M.joinIndex <= w->lastThing && M.joinIndex < (int)w->sizeThings;
             ++M.joinIndex) {
            tThing* t = &w->things[M.joinIndex];
            if (!veskThing_IsLasting(t) || t->type == THING_WEAPON || t->type == THING_EXPLOSION)
                continue;
            ++M.joinIndex;
            // Things with ids from 0x10000 up go as a full record, lower ids only as a state.
            // Either way the position follows in the same step.
            if (t->thingId >= 0x10000)
                veskSync_SendThingFull(t, target, NETMSG_MODE_NET);
            else
                veskSync_SendThingState(t, target, NETMSG_MODE_NET);
            veskSync_SendThingPos(t, target, 0);
            return true;
        }
        M.joinStage = JOINSTAGE_REMOVED, M.joinIndex = 0;
        return false;
    default:
        // One removal goes per step, and the last shares its step with the acceptance. With three
        // removed things, steps one and two send one each and step three sends the third and
        // finishes the join; with none, a single step finishes it.
        if (M.joinIndex < M.numRemoved) {
            veskSync_SendDestroyThing(M.removed[M.joinIndex++], target);
            if (M.joinIndex < M.numRemoved) return true;
        }
        {
            const int slot = M.joinSlot;
            tPlayerInfo& p = veskPlayer_aSlots[slot];
            // Teams by parity: slots 0, 2, 4 play in team 1 and slots 1, 3, 5 in team 2, which
            // agrees with the team 1 that veskMulti_StartGame gives the host in slot 0.
            if ((M.gameFlags & MULTI_TEAMS) && (M.gameFlags & MULTI_TEAMS_BY_PARITY))
                p.team = (slot & 1) + 1;
            // From here on the slot no longer counts as free in veskMulti_HandleJoinRequest. While
            // the world was being sent nothing had to reserve it, as only one join runs at a time.
            p.netId = M.joinerId;
            const uint32_t joiner = M.joinerId;
            // The list must go before the acceptance: the joiner ignores an acceptance while it
            // knows no slot for the host. Both are sent reliably.
            veskMulti_SendPlayerList((int)joiner, 1);
            veskMulti_SendJoinAccept(joiner, slot, (int)joiner);
            resetJoin();
            M.listRequest = 1;
        }
        return true;
    }
}

// Spreads the sending of the world over time, one item per VESKMULTI_JOIN_STEP_MS. The remainder
// is carried over, so frames of two thirds of a step yield 0, 1 and 1 items. A level that is about
// to end calls the join off.
void runJoin(uint32_t frameMs) {
    if (M.endKind != GAMEEND_NONE) {
        cancelJoin();
        return;
    }
    M.joinAccum += frameMs;
    int steps = (int)(M.joinAccum / VESKMULTI_JOIN_STEP_MS);
    M.joinAccum %= VESKMULTI_JOIN_STEP_MS;
    // The last step clears M.joining, which ends the loop even if steps are left.
    while (steps > 0 && M.joining) {
        // A stage that moves on without an item takes no step.
        if (joinStep()) --steps;
    }
}

} // namespace

// Connects the message types to their handlers here. A handler returns 0 for a message it refuses
// as malformed or not permitted, and 1 for one it has dealt with, even if it chose to ignore it.
void veskMulti_SetHandlers() {
    veskNetMsg_SetHandler(NETMSG_CHAT, veskMulti_HandleChat);
    veskNetMsg_SetHandler(NETMSG_PLAYERLIST, veskMulti_HandlePlayerList);
    veskNetMsg_SetHandler(NETMSG_JOINACCEPT, veskMulti_HandleJoinAccept);
    veskNetMsg_SetHandler(NETMSG_JOINREQUEST, veskMulti_HandleJoinRequest);
    veskNetMsg_SetHandler(NETMSG_PING, veskMulti_HandlePing);
    veskNetMsg_SetHandler(NETMSG_PINGREPLY, veskMulti_HandlePingReply);
    veskNetMsg_SetHandler(NETMSG_LEAVE, veskMulti_HandleLeave);
    // The console's ping, kick, boot and tick commands work through the rules.
    static const tCommandsMulti commands{.sendPing = veskMulti_SendPing,
                                         .sendChat = veskMulti_SendChat,
                                         .sendLeave = veskMulti_SendLeave,
                                         .tickRate = &veskMulti_state.tickRate};
    veskCommands_SetMulti(&commands);
}

// Publishes the game as a session, or updates the session already open, and makes this machine the
// host. If the session layer refuses, its error is returned and the rules' state is left as it
// was. The score and time limits are not parameters: they must be in veskMulti_state beforehand.
int veskMulti_CreateGame(const char16_t* gameName, const char16_t* password, const char* episode,
                         const char* levelFile, int playerLimit, uint32_t sessionFlags,
                         uint32_t gameFlags, uint32_t tickRate, int maxRank) {
    tCommSession s{};
    stdString_WideCopy(s.name, 32, gameName ? gameName : u"");
    stdString_WideCopy(s.password, 32, password ? password : u"");
    snprintf(s.text1, sizeof s.text1, "%s", episode ? episode : "");
    snprintf(s.text2, sizeof s.text2, "%s", levelFile ? levelFile : "");
    s.maxPlayers = playerLimit;
    s.flags = sessionFlags;
    s.user2 = gameFlags;
    s.user4 = tickRate;
    // Only the low 16 bits of the rank are kept.
    s.user3High = (uint32_t)maxRank & 0xFFFFu;
    const int r = veskNet_state.sessionOpen ? veskNet_UpdateSession(&s) : veskNet_CreateSession(&s);
    if (r != STDCOMM_OK) return r;
    setGameFlags(0);
    M.hostId = 0;
    setGameFlags(gameFlags);
    M.hostId = veskNet_state.localId;
    M.isHost = M.multiplayer = 1;
    V.isHost = V.multiplayer = 1;
    // Kept apart because the working copies change during play; veskMulti_StartGame restores all
    // three at every level the host starts.
    M.savedFlags = gameFlags;
    M.savedScoreLimit = M.scoreLimit;
    M.savedTimeLimit = M.timeLimit;
    M.playerLimit = playerLimit;
    // Kept within 100 to 300: 50 becomes 100 and 1000 becomes 300. The session above carries the
    // rate as it was asked for, and veskMulti_InitJoinedGame applies the same bounds to the rate
    // it is given.
    M.tickRate = tickRate < kMinTick ? kMinTick : tickRate > kMaxTick ? kMaxTick : tickRate;
    veskEvent_SetTask(2, veskMulti_Tick, M.tickRate, EVENT_MODE_PERIODIC);
    return STDCOMM_OK;
}

// Prepares a machine that joins somebody else's game. The game flags stay 0 until the host's
// player list brings them, and the periodic task is not started before the host's acceptance.
void veskMulti_InitJoinedGame(uint32_t tickRate) {
    M.multiplayer = 1;
    M.isHost = 0;
    V.multiplayer = 1;
    V.isHost = 0;
    M.tickRate = tickRate < kMinTick ? kMinTick : tickRate > kMaxTick ? kMaxTick : tickRate;
    setGameFlags(0);
    // The session layer knows the host from the roster already.
    M.hostId = veskNetMsg_hostId;
}

// Asks the host for a slot, naming the loaded level, the player, the lobby name and the checksum
// the host compares with its own. It goes unreliably, and asking again does no harm: the host
// answers a repeat according to how far the join has come.
void veskMulti_SendJoinRequest(uint32_t hostId) {
    tNetWriter w = begin();
    char level[kLevelField] = {};
    if (veskWorld_pCurWorld) snprintf(level, sizeof level, "%s", veskWorld_pCurWorld->fileName);
    veskNetMsg_PutBytes(&w, level, kLevelField);
    putWideName(&w, veskPlayer_GetCurrentName(), kNameChars);
    putWideName(&w, veskNet_state.lobbyPlayerName, kLobbyChars);
    veskNetMsg_PutU32(&w, veskNet_state.checksum);
    finish(&w, NETMSG_JOINREQUEST, (int)hostId, 0);
}

void veskMulti_StartGame(int hosting, uint32_t localId) {
    M.endKind = GAMEEND_NONE;
    M.endTime = 0;
    M.gameOver = 0;
    M.numRemoved = 0;
    M.listRequest = 0;
    resetJoin();
    M.joinAccum = 0;
    M.multiplayer = 1;
    V.multiplayer = 1;
    // The slot count of the level itself, taken before any player list can change V.numSlots.
    // veskMulti_HandlePlayerList measures against this one, so a short list does not keep a later,
    // longer one from being accepted.
    M.levelSlots = V.numSlots;
    for (int i = 0; i < VESKPLAYER_MAX_SLOTS; ++i) {
        veskPlayer_InitSlot(i);
        veskPlayer_FreeSlot(i);
    }
    memset(M.teamScores, 0, sizeof M.teamScores);
    if (hosting) {
        setGameFlags(M.savedFlags);
        M.scoreLimit = M.savedScoreLimit;
        M.timeLimit = M.savedTimeLimit;
        M.isHost = 1;
        M.hostId = localId;
        // The host always plays in slot 0. The other machines rely on it when they watch that
        // slot's silence in veskMulti_Tick.
        veskPlayer_JoinSlot(0, localId);
        veskPlayer_SetLocal(0);
        veskPlayer_NewScreenEffects();
        veskPlayer_aSlots[0].lastHeard = veskTime_gameMs;
        if (M.gameFlags & MULTI_TEAMS_BY_PARITY) veskPlayer_aSlots[0].team = 1;
        M.lastListTime = hostNow();
    } else {
        M.isHost = 0;
        V.isHost = 0;
    }
}

void veskMulti_StopGame() {
    M.multiplayer = M.isHost = 0;
    V.multiplayer = V.isHost = 0;
    veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_MULTIPLAYER;
    veskEvent_SetTask(2, nullptr, 0, EVENT_MODE_OFF);
}

void veskMulti_SendJoinStatus(uint32_t target, uint32_t status, float progress) {
    tNetWriter w = begin();
    veskNetMsg_PutU32(&w, status);
    veskNetMsg_PutF32(&w, progress);
    finish(&w, NETMSG_JOINSTATUS, (int)target, 0);
}

// Checks a request in stages and answers a refusal with its reason. If it passes, the join is only
// set up here; runJoin sends the world over the following frames. A malformed request returns 0
// and gets no answer.
int veskMulti_HandleJoinRequest(tNetMsg* msg) {
    const uint32_t sender = (uint32_t)msg->sender;
    if (!V.isHost || !sender) return 1;
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    char level[kLevelField];
    char16_t name[VESKPLAYER_NAME_SIZE], lobby[VESKPLAYER_NAME_SIZE];
    uint32_t checksum = 0;
    if (msg->length != (uint32_t)kJoinRequestSize || !stdBinReader_Bytes(&r, level, kLevelField) ||
        !memchr(level, 0, kLevelField) || !readWideName(&r, kNameChars, name, 16) ||
        !readWideName(&r, kLobbyChars, lobby, VESKPLAYER_NAME_SIZE) ||
        !stdBinReader_U32(&r, &checksum))
        return 0;
    const tWorld* w = veskWorld_pCurWorld;
    // Compares 31 characters, as many as the sender's field can hold beside its zero. A longer
    // file name arrives cut to its first 31 and still matches.
    if (!w || strncasecmp(level, w->fileName, kLevelField - 1) != 0) {
        veskMulti_SendJoinStatus(sender, JOIN_WRONG_LEVEL, 0.0f);
        return 1;
    }
    // A player who already has a slot but asks again has missed or ignored the acceptance, so it
    // is simply repeated.
    const int have = veskPlayer_GetSlotById(sender);
    if (have >= 0) {
        veskMulti_SendJoinAccept(sender, have, (int)sender);
        return 1;
    }
    veskNet_SendPlayerIds((int)sender);
    if (M.endKind != GAMEEND_NONE) {
        veskMulti_SendJoinStatus(sender, JOIN_ENDING, 0.0f);
        return 1;
    }
    if (M.joining) {
        // The joiner being served hears that it is still under way; anybody else is told to wait,
        // because there is only one set of join fields.
        if (sender == M.joinerId)
            veskMulti_SendJoinStatus(sender, JOIN_OK, 0.5f);
        else
            veskMulti_SendJoinStatus(sender, JOIN_BUSY, 0.0f);
        return 1;
    }
    int slot = -1;
    for (int i = 0; i < V.numSlots && i < VESKPLAYER_MAX_SLOTS && slot < 0; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        // A slot is free when it is open, belongs to no id and has a player thing in the level to
        // take over.
        if ((p.flags & PLAYERSLOT_OPEN) && !p.netId && p.thing) slot = i;
    }
    if (slot < 0) {
        veskMulti_SendJoinStatus(sender, JOIN_FULL, 0.0f);
        return 1;
    }
    bool known = false;
    if (stdComm_EnumPlayers(0))
        for (int i = 0; i < stdComm_pState->numPlayers && !known; ++i)
            known = stdComm_pState->aPlayers[i].id == sender;
    // An id that the session's own list of players does not hold is dropped without an answer.
    if (!known) return 1;
    veskPlayer_InitSlot(slot);
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    stdString_WideCopy(p.name, 16, name);
    stdString_WideCopy(p.secondText, VESKPLAYER_NAME_SIZE, lobby);
    if (checksum != veskNet_state.checksum) {
        veskMulti_SendJoinStatus(sender, JOIN_BAD_CHECKSUM, 0.0f);
        return 1;
    }
    veskMulti_SendJoinStatus(sender, JOIN_OK, 0.25f);
    veskMulti_SendPlayerList((int)sender, 0);
    M.joining = 1;
    M.joinerId = sender;
    M.joinSlot = slot;
    M.joinStage = JOINSTAGE_SURFACES;
    M.joinIndex = 0;
    return 1;
}

void veskMulti_SendJoinAccept(uint32_t id, int slot, int target) {
    if (slot < 0 || slot >= VESKPLAYER_MAX_SLOTS) return;
    tNetWriter w = begin();
    veskNetMsg_PutI32(&w, slot);
    veskNetMsg_PutI32(&w, (int32_t)id);
    putWideName(&w, veskPlayer_aSlots[slot].name, kNameChars);
    finish(&w, NETMSG_JOINACCEPT, target, 1);
}

int veskMulti_HandleJoinAccept(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t slot = -1, id = 0;
    char16_t name[kNameChars];
    // Slot, id and sixteen 16-bit characters: 4 + 4 + 32 = 40 bytes.
    if (msg->length != 40 || !stdBinReader_I32(&r, &slot) || !stdBinReader_I32(&r, &id) ||
        !readWideName(&r, kNameChars, name, kNameChars))
        return 0;
    if (!validSlot(slot) || !veskPlayer_aSlots[slot].thing || !id) return 0;
    const uint32_t sender = (uint32_t)msg->sender;
    const bool fromHost = veskNetMsg_hostId && sender == veskNetMsg_hostId;
    // Anyone but the host speaks only for itself, in the slot it was given.
    if (!fromHost && ((uint32_t)id != sender || veskPlayer_GetSlotById(sender) != slot)) return 0;
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    // For another player's id this is news of that player. The name is refreshed even if the slot
    // already plays, but only a slot that was not active is joined and announced, so a repeated
    // message greets nobody twice.
    if ((uint32_t)id != veskNet_state.localId) {
        stdString_WideCopy(p.name, kNameChars, name);
        if (p.flags & PLAYERSLOT_ACTIVE) return 1;
        if (!veskPlayer_JoinSlot(slot, (uint32_t)id)) return 0;
        announceJoin(slot);
        return 1;
    }
    if (!waitingForJoin() || !fromHost) return 1;
    // The player list goes just before: without it the joiner would greet
    // nobody at its begin of play. The next join request brings the
    // acceptance again.
    if (veskPlayer_GetSlotById(veskNetMsg_hostId) < 0) return 1;
    // No player was heard in the usual way while this machine waited. Restarting all the times
    // keeps the first tick from taking that wait for a silent host.
    for (int i = 0; i < VESKPLAYER_MAX_SLOTS; ++i) veskPlayer_aSlots[i].lastHeard = veskTime_gameMs;
    // Ends the waiting: positions go out again and player lists announce arrivals and departures.
    veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_PAUSED;
    veskThing_RebuildFreeList();
    veskPlayer_JoinSlot(slot, (uint32_t)id);
    veskPlayer_SetLocal(slot);
    veskPlayer_NewScreenEffects();
    veskEvent_SetTask(2, veskMulti_Tick, M.tickRate, EVENT_MODE_PERIODIC);
    veskNetMsg_StopReceive();
    return 1;
}

// Writes the flags, the host's id and the slots in order. A slot without a known id takes 4 bytes,
// one with it 4 + 4 + 16 + 1 + 8 = 33. Four slots, two of them known, make 10 + 8 + 66 = 84 bytes
// without teams. veskMulti_HandlePlayerList reads the same layout, so the two must change
// together.
void veskMulti_SendPlayerList(int target, int reliable) {
    tNetWriter w = begin();
    veskNetMsg_PutU32(&w, M.gameFlags);
    veskNetMsg_PutU32(&w, M.hostId);
    const int n = V.numSlots < VESKPLAYER_MAX_SLOTS ? V.numSlots : VESKPLAYER_MAX_SLOTS;
    veskNetMsg_PutI16(&w, (int16_t)n);
    for (int i = 0; i < n; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        veskNetMsg_PutU32(&w, p.flags);
        if (!(p.flags & PLAYERSLOT_ID_KNOWN)) continue;
        veskNetMsg_PutU32(&w, p.netId);
        char name[kListNameSize] = {};
        stdString_WideToChar(name, p.name, kListNameSize);
        veskNetMsg_PutBytes(&w, name, kListNameSize);
        veskNetMsg_PutU8(&w, (uint8_t)p.team);
        veskNetMsg_PutI16(&w, (int16_t)p.kills);
        veskNetMsg_PutI16(&w, (int16_t)p.killed);
        veskNetMsg_PutI16(&w, (int16_t)p.suicides);
        veskNetMsg_PutI16(&w, (int16_t)p.score);
    }
    if (M.gameFlags & MULTI_TEAMS)
        for (int32_t score : M.teamScores) veskNetMsg_PutI16(&w, (int16_t)score);
    finish(&w, NETMSG_PLAYERLIST, target, reliable);
}

int veskMulti_HandlePlayerList(tNetMsg* msg) {
    // The slot list is the host's alone.
    if (V.isHost || !veskNetMsg_hostId || (uint32_t)msg->sender != veskNetMsg_hostId) return 0;
    struct Entry {
        uint32_t flags, id;
        char16_t name[kListNameSize];
        int team, kills, killed, suicides, score;
    };
    // Everything is read into local copies first. A list that turns out short, too long or out of
    // range is refused before it has changed a single slot.
    Entry entries[VESKPLAYER_MAX_SLOTS];
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t flags = 0, hostId = 0;
    int16_t n = 0;
    if (!stdBinReader_U32(&r, &flags) || !stdBinReader_U32(&r, &hostId) ||
        !stdBinReader_I16(&r, &n))
        return 0;
    const int most = M.levelSlots < VESKPLAYER_MAX_SLOTS ? M.levelSlots : VESKPLAYER_MAX_SLOTS;
    if (n < 0 || n > most || hostId != veskNetMsg_hostId) return 0;
    for (int i = 0; i < n; ++i) {
        Entry& e = entries[i];
        // Clears the entry so that a slot sent without an id reads as id 0 below, the sign of a
        // departure.
        e = Entry{};
        if (!stdBinReader_U32(&r, &e.flags)) return 0;
        if (!(e.flags & PLAYERSLOT_ID_KNOWN)) continue;
        char name[kListNameSize];
        uint8_t team = 0;
        int16_t v[4];
        if (!stdBinReader_U32(&r, &e.id) || !stdBinReader_Bytes(&r, name, kListNameSize) ||
            !memchr(name, 0, kListNameSize) || !stdBinReader_U8(&r, &team) ||
            team >= VESKMULTI_NUM_TEAMS)
            return 0;
        for (int16_t& x : v)
            if (!stdBinReader_I16(&r, &x)) return 0;
        stdString_CharToWide(e.name, name, kListNameSize);
        e.team = team, e.kills = v[0], e.killed = v[1], e.suicides = v[2], e.score = v[3];
    }
    int16_t teams[VESKMULTI_NUM_TEAMS] = {};
    if (flags & MULTI_TEAMS)
        for (int16_t& t : teams)
            if (!stdBinReader_I16(&r, &t)) return 0;
    if (stdBinReader_Left(&r) != 0) return 0;

    setGameFlags(flags);
    M.hostId = hostId;
    V.numSlots = n;
    // A joiner still waiting takes over the players already in the game silently; they did not
    // just arrive.
    const bool waiting = waitingForJoin();
    for (int i = 0; i < n; ++i) {
        tPlayerInfo& p = veskPlayer_aSlots[i];
        const Entry& e = entries[i];
        const uint32_t old = p.flags;
        // A slot without a player thing never plays.
        uint32_t now = e.flags;
        if (!p.thing) now &= ~PLAYERSLOT_ACTIVE;
        p.flags = now;
        uint32_t id = 0;
        if (e.flags & PLAYERSLOT_ID_KNOWN) {
            id = e.id;
            p.netId = e.id;
            stdString_WideCopy(p.name, kListNameSize, e.name);
            p.team = e.team, p.kills = e.kills, p.killed = e.killed;
            p.suicides = e.suicides, p.score = e.score;
        }
        if ((now & PLAYERSLOT_ACTIVE) && p.thing) p.thing->flags &= ~THINGF_FROZEN;
        if (waiting) continue;
        if ((now & PLAYERSLOT_ACTIVE) && !(old & PLAYERSLOT_ACTIVE)) {
            announceJoin(i);
        } else if ((old & PLAYERSLOT_ACTIVE) && id == 0) {
            // The flags were overwritten above. The active flag is put back so that
            // veskMulti_Depart frees a slot that still counts as playing. For a slot sent without
            // an id, its old name and id are also still there for the departure line and the host
            // check.
            p.flags |= PLAYERSLOT_ACTIVE;
            veskMulti_Depart(i);
        }
    }
    if (flags & MULTI_TEAMS)
        for (int t = 0; t < VESKMULTI_NUM_TEAMS; ++t) M.teamScores[t] = teams[t];
    return 1;
}

// Takes a player out of the game on this machine. If it was the host, the game here is set to end
// after VESKMULTI_END_DELAY_MS, unless an end by leaving is already due no later.
void veskMulti_Depart(int slot) {
    if (slot < 0 || slot >= VESKPLAYER_MAX_SLOTS) return;
    tPlayerInfo& p = veskPlayer_aSlots[slot];
    printKey("%s_HAS_LEFT_THE_GAME", p.name);
    // An id of 0 means nobody, so a slot without an id is not mistaken for a host that is not
    // known yet.
    if (p.netId && p.netId == M.hostId) {
        printPlain("SERVER_LEFT_GAME");
        if (!(M.endKind == GAMEEND_LEAVE && M.endTime <= veskTime_gameMs + VESKMULTI_END_DELAY_MS))
            veskMulti_SetGameEnd(veskTime_gameMs + VESKMULTI_END_DELAY_MS, GAMEEND_LEAVE);
    }
    if (p.thing) veskSoundMixer_StopThingSounds(p.thing, nullptr);
    // The name and the thing are used or taken before the slot is freed; the scripts hear of the
    // departure only afterwards.
    tThing* thing = p.thing;
    veskPlayer_FreeSlot(slot);
    if (V.isHost && thing)
        veskServices_Tell(veskServices_cur.script.broadcastMessage, kMsgLeave, (int)COGREF_THING,
                          (int)thing->index, 0, slot);
}

// The periodic task. It sends the local player's position, and then each side looks for silence:
// the host at every active slot but its own, a joined machine only at the host's slot 0.
int veskMulti_Tick(uint32_t, const uint32_t*) {
    if (veskMain_levelOpen && V.localThing && !waitingForJoin())
        veskSync_SendThingPos(V.localThing, -1, 0);
    const uint32_t now = veskTime_gameMs;
    if (V.isHost) {
        for (int i = 1; i < V.numSlots && i < VESKPLAYER_MAX_SLOTS; ++i) {
            tPlayerInfo& p = veskPlayer_aSlots[i];
            if (!(p.flags & PLAYERSLOT_ACTIVE) || p.lastHeard + VESKMULTI_SILENCE_MS >= now)
                continue;
            const uint32_t id = p.netId;
            // Tells the silent player that it is out, in case it still listens, before its slot is
            // freed and its id is gone.
            veskMulti_SendLeave(id);
            veskMulti_Depart(i);
        }
        // An unsigned difference, so the period stays right when the millisecond clock wraps
        // around.
        if (hostNow() - M.lastListTime > VESKMULTI_LIST_PERIOD_MS) {
            M.lastListTime = hostNow();
            M.listRequest = 1;
        }
    } else if (V.numSlots > 0 && veskPlayer_aSlots[0].lastHeard + VESKMULTI_SILENCE_MS < now) {
        // Restarts the count, or every tick during the end delay would report the host's departure
        // again.
        veskPlayer_aSlots[0].lastHeard = now;
        veskMulti_Depart(0);
    }
    return 1;
}

// The per-frame part of the rules: pending changes of things, surfaces and sectors go out first,
// then a due end is carried out, and the rest is the host's work. A list asked for during the
// frame's join steps waits for the next call.
void veskMulti_Update(uint32_t frameMs) {
    if (!M.multiplayer) return;
    veskThing_SendSync();
    veskSurface_FlushChanged();
    veskSector_FlushChanged();
    if (M.endKind != GAMEEND_NONE && M.endTime <= veskTime_gameMs) {
        const int kind = M.endKind;
        // Cleared before the request so that one end is carried out once.
        M.endKind = GAMEEND_NONE;
        if (kind == GAMEEND_ADVANCE)
            veskMain_RequestAdvance();
        else
            veskMain_EndLevel();
        return;
    }
    if (!V.isHost) return;
    if (M.listRequest) {
        M.listRequest = 0;
        veskMulti_SendPlayerList(-1, 0);
    }
    if ((M.gameFlags & MULTI_TIME_LIMIT) && veskTime_gameMs > M.timeLimit)
        reachLimit("MULTI_TIMELIMIT");
    if (M.joining) runJoin(frameMs);
}

// No level is running that could be sent to a joiner here, so the host calls off a join in
// progress before the waiting messages are drained.
void veskMulti_UpdateLobby() {
    if (V.isHost) cancelJoin();
    veskNet_Drain();
}

// Sends one message with the list of recipient slots in it; each receiver decides for itself
// whether it is addressed, and -1 addresses everybody. The size counts the closing zero: "hi" to
// one recipient makes 2 + 4 + 4 + 4 + 3 = 17 bytes. Longer texts are cut to fit.
void veskMulti_SendChatToList(const char* text, int count, const int* recipients, int sender) {
    if (count < 0 || count > kMaxChatRecipients || (count && !recipients)) return;
    char cut[VESKMULTI_TEXT_SIZE];
    snprintf(cut, sizeof cut, "%s", text ? text : "");
    const int32_t size = (int32_t)strlen(cut) + 1;
    tNetWriter w = begin();
    veskNetMsg_PutI16(&w, (int16_t)count);
    for (int i = 0; i < count; ++i) veskNetMsg_PutI32(&w, recipients[i]);
    veskNetMsg_PutI32(&w, sender);
    veskNetMsg_PutI32(&w, size);
    veskNetMsg_PutBytes(&w, cut, (uint32_t)size);
    finish(&w, NETMSG_CHAT, -1, 1);
}

void veskMulti_SendChat(const char* text, int recipient, int sender) {
    veskMulti_SendChatToList(text, 1, &recipient, sender);
}

int veskMulti_HandleChat(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int16_t count = 0;
    if (!stdBinReader_I16(&r, &count) || count < 0 || count > kMaxChatRecipients) return 0;
    bool forUs = false;
    // Runs through all recipients even after a match, since the fields behind them can only be
    // reached by reading past them.
    for (int i = 0; i < count; ++i) {
        int32_t to = 0;
        if (!stdBinReader_I32(&r, &to) || to < -1 || to >= VESKPLAYER_MAX_SLOTS) return 0;
        forUs |= to == -1 || to == V.localSlot;
    }
    int32_t sender = 0, size = 0;
    char text[VESKMULTI_TEXT_SIZE];
    if (!stdBinReader_I32(&r, &sender) || !stdBinReader_I32(&r, &size) || sender < -1 ||
        sender >= V.numSlots || size < 1 || size > VESKMULTI_TEXT_SIZE ||
        !stdBinReader_Bytes(&r, text, (uint32_t)size) || text[size - 1] != 0)
        return 0;
    if (!forUs) return 1;
    // The line is shown under the name of the slot the datagram came from,
    // whatever slot the body names; only the host prints bare lines (the
    // limits reached). A line break or other control character in the text
    // could start a line of its own: each becomes a space.
    const uint32_t from = (uint32_t)msg->sender;
    const bool hostLine =
        sender == -1 && !V.isHost && veskNetMsg_hostId && from == veskNetMsg_hostId;
    if (V.multiplayer && !hostLine) {
        sender = veskPlayer_GetSlotById(from);
        if (sender < 0) return 0;
    }
    for (char* c = text; *c; ++c)
        if ((unsigned char)*c < 0x20 || *c == 0x7F) *c = ' ';
    const size_t len = strlen(text);
    // A text ending in ".wav" is a sound to play at the sender's thing and is not printed. A name
    // that is not among the known sounds is passed over in silence.
    if (len >= 4 && strcasecmp(text + len - 4, ".wav") == 0) {
        tThing* thing = sender >= 0 ? veskPlayer_aSlots[sender].thing : nullptr;
        if (!thing) return 1;
        if (tSound* sound = veskSound_Find(text))
            veskSoundMixer_PlayAtThing(sound, thing, VESKSOUNDMIXER_MAX_VOLUME, 0.0f, 100.0f, 0);
        return 1;
    }
    char16_t wide[VESKMULTI_TEXT_SIZE];
    stdString_CharToWide(wide, text, VESKMULTI_TEXT_SIZE);
    if (sender < 0) {
        printLine(wide);
    } else {
        printKey("%s_SAYS_%s", veskPlayer_aSlots[sender].name, wide);
    }
    return 1;
}

// Remembers whom and when it asked, so a second ping replaces the first and a late answer to the
// earlier one no longer counts.
void veskMulti_SendPing(uint32_t id) {
    M.lastPing = veskTime_gameMs;
    M.pingTarget = id;
    tNetWriter w = begin();
    veskNetMsg_PutU32(&w, M.lastPing);
    finish(&w, NETMSG_PING, (int)id, 0);
}

int veskMulti_HandlePing(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t t = 0;
    if (msg->length != 4 || !stdBinReader_U32(&r, &t)) return 0;
    // The sender's time goes back unchanged. The pinging machine thus measures with its own clock
    // alone: sent at 5000 and answered at 5080 makes 80 msec.
    tNetWriter w = begin();
    veskNetMsg_PutU32(&w, t);
    finish(&w, NETMSG_PINGREPLY, msg->sender, 0);
    return 1;
}

int veskMulti_HandlePingReply(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    uint32_t t = 0;
    if (msg->length != 4 || !stdBinReader_U32(&r, &t)) return 0;
    // Only the answer of the one pinged, to the ping sent last, once.
    if (!M.pingTarget || (uint32_t)msg->sender != M.pingTarget || t != M.lastPing) return 1;
    M.pingTarget = 0;
    const int slot = veskPlayer_GetSlotById((uint32_t)msg->sender);
    char name[VESKPLAYER_NAME_SIZE] = "?";
    if (slot >= 0) stdString_WideToChar(name, veskPlayer_aSlots[slot].name, VESKPLAYER_NAME_SIZE);
    char line[VESKMULTI_TEXT_SIZE];
    snprintf(line, sizeof line, "Ping time to %s is %d msec", name,
             (int)(veskTime_gameMs - M.lastPing));
    veskConsole_Print(line);
    return 1;
}

void veskMulti_SendLeave(uint32_t id) {
    if (!V.isHost) return;
    tNetWriter w = begin();
    veskNetMsg_PutI32(&w, (int32_t)id);
    finish(&w, NETMSG_LEAVE, (int)id, 1);
}

int veskMulti_HandleLeave(tNetMsg* msg) {
    tBinReader r;
    veskNetMsg_Reader(msg, &r);
    int32_t id = 0;
    if (msg->length != 4 || !stdBinReader_I32(&r, &id)) return 0;
    if (!veskNetMsg_hostId || (uint32_t)msg->sender != veskNetMsg_hostId) return 0;
    if ((uint32_t)id == veskNet_state.localId) {
        // A repeated order to leave prints nothing and does not push the end back.
        if (M.endKind == GAMEEND_LEAVE) return 1;
        printPlain("MULTI_EJECTED");
        veskMulti_SetGameEnd(veskTime_gameMs + VESKMULTI_END_DELAY_MS, GAMEEND_LEAVE);
        return 1;
    }
    const int slot = veskPlayer_GetSlotById((uint32_t)id);
    if (slot >= 0) veskMulti_Depart(slot);
    return 1;
}

// Handles an id that has gone from the session, whether it was still joining or already playing.
void veskMulti_HandlePlayerGone(uint32_t id) {
    if (M.joining && M.joinerId == id) cancelJoin();
    const int slot = veskPlayer_GetSlotById(id);
    if (slot >= 0) veskMulti_Depart(slot);
}

// Counts a death and prints its line. A kill by another playing player is credited to that player;
// a death by one's own thing, or by nothing that counts as a player, goes down as a suicide and
// costs the victim a point in veskMulti_CheckScoreLimit.
void veskMulti_ReportKill(tPlayerInfo* victim, tThing* victimThing, tThing* killer) {
    if (!victim) return;
    ++victim->killed;
    // A killer counts as a player only while its slot plays: a shot still
    // flying after its player left names no one.
    const int killerSlot =
        killer && killer->type == THING_PLAYER ? veskPlayer_GetSlotByThing(killer) : -1;
    char16_t line[VESKMULTI_TEXT_SIZE];
    if (killer && killer != victimThing && killerSlot >= 0) {
        tPlayerInfo& k = veskPlayer_aSlots[killerSlot];
        formatKey(line, VESKMULTI_TEXT_SIZE, "%s_WAS_KILLED_BY_%s", victim->name, k.name);
        ++k.kills;
    } else if (killer && killer == victimThing) {
        static const char* const kKeys[] = {"%s_COMMITTED_SUICIDE0", "%s_COMMITTED_SUICIDE1",
                                            "%s_COMMITTED_SUICIDE2", "%s_COMMITTED_SUICIDE3"};
        // Four equal ranges pick the wording: a random 10000 gives 1.22 and so the second line.
        // The top value 32767 gives exactly 4.0, which the last case takes as well.
        const float x = 4.0f * (float)stdRand_Next() / 32767.0f;
        const int pick = x < 1.0f ? 0 : x < 2.0f ? 1 : x < 3.0f ? 2 : 3;
        formatKey(line, VESKMULTI_TEXT_SIZE, kKeys[pick], victim->name);
        ++victim->suicides;
    } else {
        formatKey(line, VESKMULTI_TEXT_SIZE, "%s_DIED", victim->name);
        ++victim->suicides;
    }
    veskConsole_PrintUni(line);
    veskMulti_CheckScoreLimit();
}

// Works the scores out anew from the counters, then lets the host alone judge the limit. Five
// kills and two suicides make 3. With MULTI_SCRIPT_SCORES the player and team scores are left as
// they stand and only compared.
void veskMulti_CheckScoreLimit() {
    const bool teams = M.gameFlags & MULTI_TEAMS;
    if (!(M.gameFlags & MULTI_SCRIPT_SCORES)) {
        int32_t sums[VESKMULTI_NUM_TEAMS] = {};
        for (int i = 0; i < V.numSlots && i < VESKPLAYER_MAX_SLOTS; ++i) {
            tPlayerInfo& p = veskPlayer_aSlots[i];
            p.score = p.kills - p.suicides;
            // The five team scores have no room for any other team.
            if (p.team >= 0 && p.team < VESKMULTI_NUM_TEAMS) sums[p.team] += p.score;
        }
        if (teams) memcpy(M.teamScores, sums, sizeof sums);
    }
    M.listRequest = 1;
    if (!V.isHost || !(M.gameFlags & MULTI_SCORE_LIMIT)) return;
    bool reached = false;
    // In a team game only the team sums count towards the limit; a single player's score reaching
    // it ends nothing.
    if (teams) {
        for (int32_t s : M.teamScores) reached |= s >= M.scoreLimit;
    } else {
        for (int i = 0; i < V.numSlots && i < VESKPLAYER_MAX_SLOTS; ++i)
            reached |= veskPlayer_aSlots[i].score >= M.scoreLimit;
    }
    if (reached) reachLimit("MULTI_SCORELIMIT");
}

void veskMulti_RequestScoreSync() {
    // Only the host's veskMulti_Update acts on the request; several in one frame still make one
    // list.
    M.listRequest = 1;
}

void veskMulti_SetGameEnd(uint32_t due, int kind) {
    // The same kind of end can only be moved forward, while another kind replaces the pending one
    // whatever its time. With a leave due at 9000, a leave at 12000 is ignored, one at 8000 is
    // taken, and an advance at 12000 takes over.
    if (M.endKind == GAMEEND_NONE || M.endKind != kind || due < M.endTime) {
        M.endKind = kind;
        M.endTime = due;
    }
}

void veskMulti_AddRemovedThing(int thingId) {
    // The ids collected since the level started are sent to each joiner in the last stage of its
    // join. Once the table is full, further ids are not recorded.
    if (M.numRemoved < VESKMULTI_MAX_REMOVED) M.removed[M.numRemoved++] = thingId;
}

int veskMulti_GetSlotById(uint32_t id) {
    return veskPlayer_GetSlotById(id);
}

void veskMulti_SetJoinHook(tMultiJoinHook hook) {
    // There is one hook, so a new one replaces the old and null turns it off. announceJoin calls
    // it with the slot after the scripts have been told.
    M.joinHook = hook;
}
