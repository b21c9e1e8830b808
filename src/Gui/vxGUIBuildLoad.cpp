#include "Gui/vxGUIBuildLoad.h"

// Interface only so far: no character list; every screen ends as cancelled.

int vxGUIBuildLoad_Startup() {
    return 1;
}
void vxGUIBuildLoad_Shutdown() {}
int vxGUIBuildLoad_ShowEdit() {
    return -1;
}
int vxGUIBuildLoad_ShowChoose(tPlayerCharacter*, const char*, const char*, int, int, int) {
    return -1;
}
int vxGUIBuildLoad_ShowNew(int, int, int) {
    return -1;
}
void vxGUIBuildLoad_MakePath(char* buffer, size_t size, const char16_t*, const char16_t*, int) {
    if (size > 0) buffer[0] = '\0';
}
