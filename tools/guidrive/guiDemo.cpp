/*
 * Keeps one static menu and the data behind it, and takes it through prepare, run and release.
 * Preparing binds the element table to the main bitmap, builds the list rows and sets the starting
 * values, so each run begins from the same state; the menu loop then works on those elements
 * directly. The progress bar holds no value of its own but reads the slider's whenever it is
 * drawn. Since the menu, the rows and the entry buffer are shared statics, only one use of the
 * menu can be active at a time.
 */
#include "guiDemo.h"

#include "General/stdDisplay.h"
#include "Gui/vxGUI.h"

namespace {

const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};
const int32_t kSliderParts[2] = {VXGUI_BM_SLIDER_BACK, VXGUI_BM_SLIDER_THUMB};
// Serves both as the length of g_entry in char16_t units and as the text box's value, so the two
// stay in step.
constexpr int kEntrySize = 16;

char16_t g_entry[kEntrySize];
tGUIStrList g_rows;
// Tells whether g_rows holds a list to free, so guiDemo_Release may run before the first
// preparation or twice in a row.
int g_haveRows = 0;

// A progress bar as long as the slider's value.
void drawProgress(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    if (full) vxGUIRender_RestoreBackground(menu, &e->rect);
    if (!target) return;
    vxGUIRender_DrawFrame(target, &e->rect, menu->frameColor);
    const tGUIElement& slider = menu->elements[GUIDEMO_SLIDER];
    // Two pixels are left free on each side: a width of 240 gives 236, and a slider at 4 of 10
    // gives 236 * 4 / 10 = 94. Multiplying first matters, as 4 / 10 alone would be 0; a max of 0
    // gives an empty bar without dividing.
    const int inner = e->rect.width - 4;
    const int filled = slider.max > 0 ? inner * slider.value / slider.max : 0;
    const tRect bar = {e->rect.x + 2, e->rect.y + 2, filled, e->rect.height - 4};
    if (bar.width > 0) stdDisplay_FillVBuffer(target, VXGUI_CURSOR_COLOR, &bar);
}

// The order must match the GUIDEMO_ constants, which index this table; a new element needs its
// constant at the same place.
tGUIElement g_elements[] = {
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_TITLE,
     .key = "Every element",
     .value = GUI_ALIGN_CENTER,
     .rect = {0, 20, 640, 40}},
    {.type = GUI_ELEMENT_BUTTON,
     .id = 10,
     .font = VXGUI_FONT_MEDIUM,
     .key = "Start",
     .value = GUI_ALIGN_CENTER,
     .rect = {40, 80, 200, 30},
     .hintKey = "A button; S presses it too",
     .hotKey = 'S'},
    {.type = GUI_ELEMENT_PICBUTTON,
     .id = 11,
     .value = VXGUI_BM_ARROW_RIGHT,
     .rect = {260, 83, -1, -1},
     .hintKey = "A picture button"},
    {.type = GUI_ELEMENT_CHECKBOX,
     .font = VXGUI_FONT_SMALL,
     .key = "Subtitles",
     .rect = {40, 130, 200, 20},
     .hintKey = "A check box"},
    {.type = GUI_ELEMENT_LISTBOX,
     .id = 12,
     .font = VXGUI_FONT_SMALL,
     .rect = {40, 170, 260, 100},
     .hintKey = "A list of more rows than it shows",
     .extra = kListArrows},
    {.type = GUI_ELEMENT_TEXTBOX,
     .font = VXGUI_FONT_SMALL,
     .value = kEntrySize,
     .rect = {340, 170, 240, 20},
     .hintKey = "A text entry",
     .buffer = g_entry},
    {.type = GUI_ELEMENT_SLIDER,
     .rect = {340, 220, 240, 20},
     .hintKey = "A slider",
     .extra = kSliderParts,
     .max = 10},
    {.type = GUI_ELEMENT_CUSTOM, .rect = {340, 260, 240, 14}, .draw = drawProgress},
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_SMALL,
     .value = GUI_ALIGN_CENTER,
     .rect = {0, 440, 640, 20}},
    {.type = GUI_ELEMENT_BUTTON,
     .id = -1,
     .font = VXGUI_FONT_MEDIUM,
     .key = "GUI_CANCEL",
     .value = GUI_ALIGN_CENTER,
     .rect = {100, 380, 200, 30}},
    {.type = GUI_ELEMENT_BUTTON,
     .id = 1,
     .font = VXGUI_FONT_MEDIUM,
     .key = "GUI_OK",
     .value = GUI_ALIGN_CENTER,
     .rect = {340, 380, 200, 30}},
    {.type = GUI_ELEMENT_END},
};

tGUIMenu g_menu = {.elements = g_elements,
                   .hintElement = GUIDEMO_HINT,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK};

} // namespace

tGUIMenu* guiDemo_Prepare() {
    vxGUI_InitMenu(&g_menu, vxGUI_aBitmaps[VXGUI_BM_MAIN]);
    vxGUIRender_SetDefault(&g_menu, &g_elements[GUIDEMO_OK]);
    vxGUIRender_SetCancel(&g_menu, &g_elements[GUIDEMO_CANCEL]);
    // Frees the rows of an earlier preparation that was not released, before g_rows is filled
    // anew.
    guiDemo_Release();
    vxGUIRender_NewStrList(&g_rows, GUIDEMO_ROWS, 0);
    g_haveRows = 1;
    static const char* const kRows[GUIDEMO_ROWS] = {"First\t1",   "Second\t2", "Third\t3",
                                                    "Fourth\t4",  "Fifth\t5",  "Sixth\t6",
                                                    "Seventh\t7", "Eighth\t8"};
    for (int i = 0; i < GUIDEMO_ROWS; ++i) vxGUIRender_AddStrA(&g_rows, kRows[i], i);
    vxGUIRender_AddStr(&g_rows, nullptr, 0);
    vxGUIRender_AttachStrList(&g_elements[GUIDEMO_LIST], &g_rows);
    g_elements[GUIDEMO_LIST].value = 0;
    vxGUIRender_SetEntryText(&g_elements[GUIDEMO_ENTRY], u"ORVANE");
    g_elements[GUIDEMO_SLIDER].value = 4;
    g_elements[GUIDEMO_CHECK].value = 1;
    // Static because g_menu keeps the pointer after this function returns.
    static const int32_t kTabs[] = {200, 0};
    g_menu.tabStops = kTabs;
    return &g_menu;
}

void guiDemo_Release() {
    if (g_haveRows) vxGUIRender_FreeStrList(&g_rows);
    g_haveRows = 0;
    // The element must not go on pointing at the freed rows.
    g_elements[GUIDEMO_LIST].list = nullptr;
}

int guiDemo_Run() {
    const int result = vxGUIRender_Run(guiDemo_Prepare());
    // The rows are freed only once the loop has ended, since the list box uses them while it runs.
    guiDemo_Release();
    return result;
}
