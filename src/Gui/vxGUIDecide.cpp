/*
 * Remembers in one flag whether the module has been started.
 */
#include "Gui/vxGUIDecide.h"

namespace {

int g_started = 0;

} // namespace

int vxGUIDecide_Startup() {
    g_started = 1;
    return 1;
}

void vxGUIDecide_Shutdown() {
    g_started = 0;
}
