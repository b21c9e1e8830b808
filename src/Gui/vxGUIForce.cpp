#include "Gui/vxGUIForce.h"

// Interface only so far: the screen ends at once as if cancelled.

int vxGUIForce_Startup() {
    return 1;
}
void vxGUIForce_Shutdown() {}
int vxGUIForce_Show(int, int, int, const char16_t*, int*, int) {
    return -1;
}
