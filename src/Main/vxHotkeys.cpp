#include "Main/vxHotkeys.h"

namespace {

int g_started = 0;

} // namespace

void vxHotkeys_Startup() {
    g_started = 1;
}

void vxHotkeys_Shutdown() {
    g_started = 0;
}

int vxHotkeys_Handle(tThing*, float) {
    return 0;
}
