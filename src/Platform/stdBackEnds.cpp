/*
 * Pairs start-up with a shutdown that undoes it in reverse order.
 */
#include "Platform/stdBackEnds.h"

#include "General/std3D.h"
#include "General/stdDisplay.h"
#include "Platform/std3DGL.h"
#include "Platform/stdDisplaySdl.h"

int stdBackEnds_Startup() {
    if (!stdDisplaySdl_Startup()) return 0;
    stdDisplay_SetDriver(stdDisplaySdl_GetDriver());
    std3D_SetDriver(std3DGL_GetDriver());
    return 1;
}

void stdBackEnds_Shutdown() {
    // The device's context is on the display's window, so it closes before the video stops.
    std3D_Shutdown();
    std3D_SetDriver(nullptr);
    stdDisplay_SetDriver(nullptr);
    stdDisplaySdl_Shutdown();
}
