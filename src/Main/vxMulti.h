// The game layer's network messages (ids 48 to 60): blades, view models,
// weapon meshes, texts, player models and teams kept in step on every
// machine, and the game's part of a saved game (the episode block and the
// records written after the engine's). Every builder sends through the
// engine's message machinery, so the same bytes reach peers and save files.
#pragma once

#include <cstdint>

struct tGamePlayerInfo;
struct tNetMsg;
struct tThing;

constexpr int NETMSG_SABERENABLE = 48;
constexpr int NETMSG_SABERINFO = 49;
constexpr int NETMSG_POVMODEL = 50;
constexpr int NETMSG_POVKEY = 51;
constexpr int NETMSG_HUDTARGET = 53;
constexpr int NETMSG_BUBBLES = 54;
constexpr int NETMSG_PRINTTEXT = 55;
constexpr int NETMSG_ENDLEVEL = 56;
constexpr int NETMSG_PLAYERMODELREQ = 57;
constexpr int NETMSG_PLAYERMODEL = 58;
constexpr int NETMSG_WEAPONMESH = 59;
constexpr int NETMSG_SETTEAM = 60;

constexpr int VXMULTI_NAME_SIZE = 32; // names in the messages: 31 characters and a 0
constexpr int VXMULTI_NUM_TEAMS = 5;  // 0 plain, 1..4 the teams
constexpr int VXMULTI_NUM_ROWS = 5;   // one per personality
constexpr uint32_t VXMULTI_ANNOUNCE_MS = 5000;
constexpr uint32_t VXMULTI_END_MS = 10000;
constexpr int VXMULTI_ANNOUNCE_TASK = 5;

// The game data's player models: the model of a personality's row for a
// team (0 the plain one), or null for a row or team outside the table.
const char* vxMulti_GetPlayerModel(int row, int team);
// The model and sound class a player gets when its own do not load, and
// every player in a game whose scripts set game flag 0x20.
extern const char vxMulti_defaultModel[];
extern const char vxMulti_defaultSoundClass[];

// Installs the handlers, the save hooks, the join hook, the world checksum
// and the re-announcement task. 1.
int vxMulti_Startup();
void vxMulti_Shutdown();

void vxMulti_SendSaberEnable(tThing* thing);
void vxMulti_SendSaberInfo(tThing* thing);
void vxMulti_SendPovModel(tGamePlayerInfo* record);
void vxMulti_SendPovKey(tThing* thing, int keyframe, uint32_t flags, int priority);
void vxMulti_SendHudTarget();
void vxMulti_SendBubbles();
// Text number to one player slot, or to everyone for -1.
void vxMulti_SendText(uint32_t number, int slot);
// The host ends a network level: the level-end message three times, then
// the game end in 10 s.
void vxMulti_EndLevel();
void vxMulti_AnnounceModel(tThing* thing, const char* model, const char* soundClass,
                           const char* sideMaterial, const char* tipMaterial, int value);
void vxMulti_SendPlayerModel(tThing* thing, int value);
void vxMulti_SendWeaponMesh(tThing* thing);
void vxMulti_RequestTeam(int team);
// The re-announcement task: repeats the local model announcement while the
// host has not answered it.
void vxMulti_Reannounce();
// Whether the local model announcement still waits for the host's answer.
int vxMulti_IsAnnouncePending();
// The multiplayer level start: the local player's model announcement, with
// the character chosen for the game (the defaults without one).
void vxMulti_StartLevel();
