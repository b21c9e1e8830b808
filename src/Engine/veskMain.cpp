#include "Engine/veskMain.h"

void veskMain_SetServices(const tEngineServices* services) {
    veskServices_cur = services ? *services : tEngineServices{};
}
