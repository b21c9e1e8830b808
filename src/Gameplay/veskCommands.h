// The engine's own console commands, registered when the console starts.
// Eight are always there (players, coordinates, shot tracking and the
// network game's commands); developer mode (debug mode flag 0x100 of the
// engine state, as it is when the console starts) adds the developer's
// commands: flag toggles, script and AI listings, memory figures, flying,
// warping, bin activation and player starts.
//
// Every handler takes its entry and the rest of the typed line (none when
// nothing follows) and gives 1 when it did its work, 0 when it refused.
#pragma once

#include <cstdint>

struct tConsoleCmd;

// What the network game's commands ask of the multiplayer rules. An empty
// entry means the rules are absent: a command that needs it refuses.
struct tCommandsMulti {
    void (*sendPing)(uint32_t playerId) = nullptr;
    // 8-bit text to a slot (-1 everybody) from a slot (-1 nobody).
    void (*sendChat)(const char* text, int recipient, int sender) = nullptr;
    // The host ejects the player.
    void (*sendLeave)(uint32_t playerId) = nullptr;
    uint32_t* tickRate = nullptr; // ms between the game's updates
};

// Installs a copy of the rules' entries; null empties them.
void veskCommands_SetMulti(const tCommandsMulti* multi);

// Adds the commands into the console's table.
void veskCommands_Register();

// The file "memdump" writes into the working folder.
constexpr char VESKCOMMANDS_MEMDUMP_FILE[] = "memdump.txt";

// Handlers the game layer's developer console also calls directly.
//
// The shared flag toggle: the entry's argument picks the word and bit (0 AI
// off, 1 outline drawing, 2 puppets off, 3 shot tracking, 4 no AI shots, 5
// the player's invulnerability, 6 no targeting, 7 slow motion). "on" or "1"
// sets it, "off" or "0" clears it, anything else leaves it; the state is
// reported either way.
int veskCommands_ToggleFlag(tConsoleCmd* entry, const char* rest);
int veskCommands_Fly(tConsoleCmd* entry, const char* rest);
int veskCommands_Warp(tConsoleCmd* entry, const char* rest);
int veskCommands_Activate(tConsoleCmd* entry, const char* rest);
int veskCommands_Jump(tConsoleCmd* entry, const char* rest);
