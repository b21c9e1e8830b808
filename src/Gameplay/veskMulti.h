// The rules of a network game over the session and the message layer. The
// host owns the slot list and the game settings, admits players who join a
// running game by sending them the world one item at a time, keeps the
// scores, ends the game at its limits and drops players who fall silent.
// Every machine sends its player's position at the tick rate, chats, pings,
// reports deaths and chooses a free start point when its player respawns.
//
// Every message from outside is checked field by field and refused whole
// when it does not fit; the host's messages are taken only from the host.
#pragma once

#include <cstdint>

struct tThing;
struct tNetMsg;
struct tPlayerInfo;

// Game flags.
enum : uint32_t {
    MULTI_TEAMS = 0x1,
    MULTI_SCRIPT_SCORES = 0x4,
    MULTI_TIME_LIMIT = 0x8,
    MULTI_SCORE_LIMIT = 0x10,
    MULTI_TEAMS_BY_PARITY = 0x100,
};
// Join status codes.
enum : uint32_t {
    JOIN_OK = 0,
    JOIN_BUSY = 1,
    JOIN_ENDING = 3,
    JOIN_BAD_CHECKSUM = 4,
    JOIN_FULL = 5,
    JOIN_WRONG_LEVEL = 6,
};
// Join stages, in the order they run: surfaces, sectors, things, removed
// things.
enum { JOINSTAGE_SECTORS = 1, JOINSTAGE_SURFACES = 2, JOINSTAGE_THINGS = 3, JOINSTAGE_REMOVED = 4 };
enum { GAMEEND_NONE = 0, GAMEEND_ADVANCE = 1, GAMEEND_LEAVE = 2 };

constexpr int VESKMULTI_NUM_TEAMS = 5;
constexpr int VESKMULTI_MAX_REMOVED = 256;
constexpr uint32_t VESKMULTI_SILENCE_MS = 45000;
constexpr uint32_t VESKMULTI_END_DELAY_MS = 5000;
constexpr uint32_t VESKMULTI_JOIN_STEP_MS = 60;
constexpr uint32_t VESKMULTI_LIST_PERIOD_MS = 10000;
constexpr uint32_t VESKMULTI_DEFAULT_TICK = 180;
constexpr int VESKMULTI_TEXT_SIZE = 128; // chat text, 127 characters and an end

typedef void (*tMultiJoinHook)(int slot);

struct tMultiState {
    int multiplayer;
    int isHost;
    uint32_t gameFlags;
    uint32_t hostId;
    int32_t scoreLimit;
    int32_t teamScores[VESKMULTI_NUM_TEAMS];
    uint32_t timeLimit; // game ms
    int32_t playerLimit;
    uint32_t savedFlags; // the host's settings, put back at every level start
    int32_t savedScoreLimit;
    uint32_t savedTimeLimit;
    uint32_t tickRate; // 100..300 ms
    int endKind;
    uint32_t endTime;
    int gameOver;
    int listRequest;
    tMultiJoinHook joinHook;
    uint32_t lastListTime; // host clock
    // The join in progress on the host.
    int joining;
    uint32_t joinerId;
    int joinSlot;
    int joinStage;
    int joinIndex;
    uint32_t joinAccum;
    int32_t removed[VESKMULTI_MAX_REMOVED];
    int numRemoved;
    uint32_t lastPing;
    uint32_t pingTarget; // the network id the last ping went to, until it answers
    // The level's player things: no player list makes more slots active.
    int levelSlots;
};
extern tMultiState veskMulti_state;

// A start slot for the player thing: one of the slots its respawn mask
// leaves, picked at random and passed over while another live player stands
// on it. 0 when the mask leaves none.
int veskMulti_ChooseStartPoint(tThing* thing);

// Hosts (or rewrites the open session of) a game. 0 or a platform error.
int veskMulti_CreateGame(const char16_t* gameName, const char16_t* password, const char* episode,
                         const char* levelFile, int playerLimit, uint32_t sessionFlags,
                         uint32_t gameFlags, uint32_t tickRate, int maxRank);
void veskMulti_InitJoinedGame(uint32_t tickRate);
void veskMulti_SendJoinRequest(uint32_t hostId);
// The game start's share of the rules: slots, scores, join state.
void veskMulti_StartGame(int hosting, uint32_t localId);
void veskMulti_StopGame();

int veskMulti_HandleChat(tNetMsg* msg);
int veskMulti_HandlePlayerList(tNetMsg* msg);
int veskMulti_HandleJoinAccept(tNetMsg* msg);
int veskMulti_HandleJoinRequest(tNetMsg* msg);
int veskMulti_HandlePing(tNetMsg* msg);
int veskMulti_HandlePingReply(tNetMsg* msg);
int veskMulti_HandleLeave(tNetMsg* msg);
// The rules' handlers into the message layer's table.
void veskMulti_SetHandlers();

void veskMulti_SendPlayerList(int target, int reliable);
void veskMulti_SendJoinAccept(uint32_t id, int slot, int target);
void veskMulti_SendJoinStatus(uint32_t target, uint32_t status, float progress);
void veskMulti_HandlePlayerGone(uint32_t id);
// Periodic task 2.
int veskMulti_Tick(uint32_t elapsedMs, const uint32_t* payload);
void veskMulti_Update(uint32_t frameMs);
void veskMulti_UpdateLobby();
void veskMulti_SendChat(const char* text, int recipient, int sender);
void veskMulti_SendChatToList(const char* text, int count, const int* recipients, int sender);
void veskMulti_SendPing(uint32_t id);
void veskMulti_SendLeave(uint32_t id);
void veskMulti_ReportKill(tPlayerInfo* victim, tThing* victimThing, tThing* killer);
void veskMulti_CheckScoreLimit();
void veskMulti_RequestScoreSync();
void veskMulti_SetGameEnd(uint32_t due, int kind);
void veskMulti_AddRemovedThing(int thingId);
int veskMulti_GetSlotById(uint32_t id);
void veskMulti_SetJoinHook(tMultiJoinHook hook);
// A slot's departure: the notice, the host's end, its sounds, the slot.
void veskMulti_Depart(int slot);
