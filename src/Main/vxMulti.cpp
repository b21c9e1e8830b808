#include "Main/vxMulti.h"

// Interface only so far: every builder does nothing and no handler is set.

int vxMulti_Startup() {
    return 1;
}
void vxMulti_Shutdown() {}
void vxMulti_SendSaberEnable(tThing*) {}
void vxMulti_SendSaberInfo(tThing*) {}
void vxMulti_SendPovModel(tGamePlayerInfo*) {}
void vxMulti_SendPovKey(tThing*, int, uint32_t, int) {}
void vxMulti_SendHudTarget() {}
void vxMulti_SendBubbles() {}
void vxMulti_SendText(uint32_t, int) {}
void vxMulti_EndLevel() {}
void vxMulti_AnnounceModel(tThing*, const char*, const char*, const char*, const char*, int) {}
void vxMulti_SendPlayerModel(tThing*, int) {}
void vxMulti_SendWeaponMesh(tThing*) {}
void vxMulti_RequestTeam(int) {}
void vxMulti_Reannounce() {}
