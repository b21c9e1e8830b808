#include "Gui/vxGUIMap.h"

// Interface only so far: the screen ends at once.

int vxGUIMap_Startup() {
    return 1;
}
void vxGUIMap_Shutdown() {}
int vxGUIMap_Show() {
    return -1;
}
