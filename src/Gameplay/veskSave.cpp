#include "Gameplay/veskSave.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"

tSaveRequest veskSave_request;

namespace {

constexpr char kAutoPrefix[] = "_VXAUTO_";
constexpr int kMaxName = 63;
char g_lastName[VESKSAVE_PATH_SIZE];
tSaveLoadFunc g_loader;

bool opens(const char* path) {
    stdFile_t f = stdPlatform_pHS->fileOpen(path, "rb");
    if (!f) return false;
    stdPlatform_pHS->fileClose(f);
    return true;
}

} // namespace

int veskSave_GetPath(char* buffer, int size, const char* fileName) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    char player[VESKPLAYER_NAME_SIZE];
    veskPlayer_GetCurrentName8(player, sizeof player);
    // Names from profiles and saves become folders and files: plain ones
    // only.
    if (!fileName || !stdPath_IsPlainName(player, VESKPLAYER_NAME_SIZE - 1) ||
        (*fileName && !stdPath_IsPlainName(fileName, kMaxName)))
        return 0;
    const int n = snprintf(buffer, (size_t)size, "player\\%s\\%s", player, fileName);
    if (n < 0 || n >= size) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

void veskSave_SetLastName(const char* fileName) {
    snprintf(g_lastName, sizeof g_lastName, "%s", fileName ? fileName : "");
}

const char* veskSave_GetLastName() {
    return g_lastName;
}

void veskSave_GetAutoName(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const tWorld* w = veskWorld_pCurWorld;
    snprintf(buffer, (size_t)size, "%s%s", kAutoPrefix, w ? w->fileName : "");
    stdPath_ChangeExtension(buffer, size, "vxs");
}

int veskSave_RestoreIsAutomatic() {
    char path[VESKSAVE_PATH_SIZE];
    if (!g_lastName[0] || !veskSave_GetPath(path, sizeof path, g_lastName) || !opens(path))
        return 1;
    return strncmp(g_lastName, kAutoPrefix, sizeof kAutoPrefix - 1) == 0;
}

int veskSave_Load(const char* fileName, int respawn, int announce) {
    char path[VESKSAVE_PATH_SIZE];
    if (!veskSave_GetPath(path, sizeof path, fileName) || !opens(path)) return 0;
    veskSave_request.announce = announce;
    if (!veskMain_levelOpen) return g_loader ? g_loader(path) : 0;
    snprintf(veskSave_request.path, sizeof veskSave_request.path, "%s", path);
    veskSave_request.request = respawn ? SAVE_REQUEST_LOAD_RESPAWN : SAVE_REQUEST_LOAD;
    return 1;
}

void veskSave_SetLoader(tSaveLoadFunc loader) {
    g_loader = loader;
}
