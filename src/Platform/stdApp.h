// What every module may need to know about the running program: its main
// window, its instance and the application GUID the network sessions use to
// find copies of the same game.
#pragma once

#include <cstdint>

struct SDL_Window;

void stdApp_SetWindow(SDL_Window* window);
SDL_Window* stdApp_GetWindow();

// The instance is opaque here; there are no resources to load through it.
void stdApp_SetInstance(void* instance);
void* stdApp_GetInstance();

// The 16 bytes are copied; GetGuid points at the kept copy (all zero until set).
void stdApp_SetGuid(const uint8_t* guid);
const uint8_t* stdApp_GetGuid();
