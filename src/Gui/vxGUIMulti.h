// The front end of a network game: the multiplayer hub of the main menu,
// the connection ("UDP/IP", the platform's one), the list of running games
// on the LAN and at a typed address ("host[:port]", kept as "joinAddress")
// with their details and a password, hosting through the host settings,
// the wait while the host synchronises a joining player, and the handler
// of the host's join status (id 36).
#pragma once

#include <cstdint>

struct tGUIElement;
struct tGUIMenu;
struct tNetMsg;
struct tPlayerCharacter;

constexpr int VXGUIMULTI_ADDRESS_SIZE = 65; // 64 characters and the terminator
constexpr int VXGUIMULTI_PASSWORD_SIZE = 32;
constexpr int VXGUIMULTI_DETAIL_SIZE = 192;
// Sessions are listed again this long after the last listing (host clock),
// and this soon after one that went to new targets.
constexpr uint32_t VXGUIMULTI_LIST_MS = 5000;
constexpr uint32_t VXGUIMULTI_FIRST_LIST_MS = 1000;

enum { VXGUIMULTI_JOIN = 100, VXGUIMULTI_START = 101, VXGUIMULTI_CHARACTERS = 102 };

// What the screens ask of the network and of the neighbouring screens; the
// game's own calls unless a test replaces them.
struct tGUIMultiNet {
    int (*openConnection)(int n);
    void (*closeConnection)();
    int (*setEnumTargets)(const char* targets, int lanSearch);
    int (*enumSessions)(int async, const char16_t* password);
    void (*stopEnumSessions)();
    int (*joinSession)(int n, const char16_t* password);
    void (*initJoinedGame)(uint32_t tickRate);
    int (*createGame)(const char16_t* gameName, const char16_t* password, const char* episode,
                      const char* levelFile, int playerLimit, uint32_t sessionFlags,
                      uint32_t gameFlags, uint32_t tickRate, int maxRank);
    void (*setLimits)(int32_t scoreLimit, uint32_t timeLimitMs);
    // 1 while a session is open.
    int (*sessionOpen)();
    void (*sendJoinRequest)(uint32_t hostId);
    void (*receive)();
    void (*stopReceive)();
    int32_t (*random)(); // 0..32767
    int (*chooseCharacter)(tPlayerCharacter* out, const char* episode, const char* levelFile,
                           int minRank, int maxRank, int zarnOnly);
    int (*startGame)(const char* episode, const char* levelFile);
};
extern tGUIMultiNet vxGUIMulti_net;
// The game's own calls back in the record.
void vxGUIMulti_ResetNet();

// Binds the four menus and reads "joinAddress". 1.
int vxGUIMulti_Startup();
// Writes "joinAddress".
void vxGUIMulti_Shutdown();
// 1 when a game was started, -1 when the hub was left.
int vxGUIMulti_Show();
// The joiner's wait after its level opened: 1 joined, -1 cancelled, -2
// refused or failed.
int vxGUIMulti_ShowSynchronizing();
// NETMSG_JOINSTATUS: the host's status of a join (u32 code, f32 progress),
// taken only while the engine waits, only from the host and only at 8 bytes.
int vxGUIMulti_HandleJoinReply(tNetMsg* msg);

// The session menu's parts.
int vxGUIMulti_ClickSession(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
// Listed session n's details (n below 0: none chosen).
void vxGUIMulti_ShowSessionDetails(int n);
void vxGUIMulti_RefreshSessions(tGUIMenu* menu);
void vxGUIMulti_IdleJoin(tGUIMenu* menu);
// The listed session of the chosen instance, -1 when none.
int vxGUIMulti_ChosenSession();
// 1 when the peer's episode and level names may be opened here: plain names,
// the episode one of those installed.
int vxGUIMulti_CheckGameNames(const char* episode, const char* levelFile);

// 0 hub, 1 provider, 2 sessions, 3 wait.
tGUIMenu* vxGUIMulti_GetMenu(int which);
// The session menu's entries and texts, for tests and the scripted player.
char16_t* vxGUIMulti_GetAddress();
const char16_t* vxGUIMulti_GetDetail(int n);
// The wait's next join request (host clock).
uint32_t vxGUIMulti_GetNextRequest();
