#include "Gameplay/veskCommands.h"

#include "Engine/veskMain.h"
#include "Gameplay/veskConsole.h"

void veskCommands_Register() {
    // The developer's commands.
    if (!(veskMain_state.debugModeFlags & ENGINE_DEBUG_DEVELOPER)) return;
    veskConsole_AddCommand(veskConsole_Help, "help", 0);
}
