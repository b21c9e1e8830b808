/*
 * Holds process-wide values behind plain setters and getters, without locking; the window and
 * instance are borrowed pointers, never freed here.
 */
#include "Platform/stdApp.h"

#include <cstring>

namespace {
SDL_Window* g_window = nullptr;
void* g_instance = nullptr;
uint8_t g_guid[16] = {};
} // namespace

void stdApp_SetWindow(SDL_Window* window) {
    g_window = window;
}

SDL_Window* stdApp_GetWindow() {
    return g_window;
}

void stdApp_SetInstance(void* instance) {
    g_instance = instance;
}

void* stdApp_GetInstance() {
    return g_instance;
}

// Null resets the kept GUID to sixteen zero bytes.
void stdApp_SetGuid(const uint8_t* guid) {
    if (guid)
        memcpy(g_guid, guid, sizeof g_guid);
    else
        memset(g_guid, 0, sizeof g_guid);
}

const uint8_t* stdApp_GetGuid() {
    return g_guid;
}
