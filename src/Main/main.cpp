// The program: the game layer's one entry, with the menus filling its
// screens record.
#include "Gui/vxGUI.h"
#include "LeakCheck.h"
#include "Main/vxMain.h"

namespace {

// The leak checker names what the libraries SDL loads keep only while they
// are mapped; by the first idle pass every one the start-up needs is.
void pinLibraries() {
    static bool pinned = false;
    if (!pinned) leakCheck_PinLibraries();
    pinned = true;
}

} // namespace

int main(int argc, char** argv) {
    vxMain_SetIdleHook(pinLibraries);
    return vxMain_Run(argc, argv, vxGUI_Install);
}
