// The engine's own console commands, registered when the console starts.
// Developer mode (debug mode flag 0x100 of the engine state, as it is when
// the console starts) adds the developer's commands.
#pragma once

#include <cstdint>

// Debug mode flag of the engine state: developer mode.
constexpr uint32_t ENGINE_DEBUG_DEVELOPER = 0x100;

// Adds the commands into the console's table.
void veskCommands_Register();
