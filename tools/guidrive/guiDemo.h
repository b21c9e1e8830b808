// The demonstration menu: one element of every type over the main
// background (a title, a button with a hot key, a picture button, a check
// box, a list box of more rows than it shows, a text entry, a slider, a
// custom progress bar, the hint line, OK and Cancel), for orvane-guidrive's
// "-screen demo" and the toolkit's pixel tests.
#pragma once

#include "Gui/vxGUIRender.h"

enum {
    GUIDEMO_TITLE,
    GUIDEMO_BUTTON,
    GUIDEMO_PICTURE,
    GUIDEMO_CHECK,
    GUIDEMO_LIST,
    GUIDEMO_ENTRY,
    GUIDEMO_SLIDER,
    GUIDEMO_CUSTOM,
    GUIDEMO_HINT,
    GUIDEMO_CANCEL,
    GUIDEMO_OK,
    GUIDEMO_COUNT,
};
constexpr int GUIDEMO_ROWS = 8;

// Binds the menu (once the GUI's tables are loaded) and fills its values:
// the rows, the entry's text, the slider and the check mark.
tGUIMenu* guiDemo_Prepare();
// Gives the rows back.
void guiDemo_Release();
// Prepares, runs and releases the menu; the loop's result.
int guiDemo_Run();
