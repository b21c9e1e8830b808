// The engine's top level.
#pragma once

#include "Engine/veskServices.h"

// Installs a copy of the neighbours' services; the game layer calls it before
// veskMain_Startup. Null empties every entry.
void veskMain_SetServices(const tEngineServices* services);
