#include "Gui/vxGUIDialog.h"

#include <initializer_list>

#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxStrings.h"

namespace {

constexpr int kButtonTextSize = 64;

// The texts of a call: the dialogs hold them, so that a caller's buffer
// (the strings' one buffer for missing keys among them) may change.
char16_t g_title[VXGUIDIALOG_TEXT_SIZE];
char16_t g_text[VXGUIDIALOG_TEXT_SIZE];
char16_t g_accept[kButtonTextSize];
char16_t g_refuse[kButtonTextSize];
char16_t g_ok[kButtonTextSize];

// Both dialogs: the title and the text over their buttons.
constexpr tGUIElement title() {
    return {.type = GUI_ELEMENT_TEXT,
            .font = VXGUI_FONT_MEDIUM,
            .value = GUI_ALIGN_CENTER,
            .rect = {130, 140, 390, 40}};
}

constexpr tGUIElement text() {
    return {.type = GUI_ELEMENT_TEXT,
            .font = VXGUI_FONT_SMALL,
            .value = GUI_ALIGN_CENTER,
            .rect = {130, 190, 390, 90}};
}

constexpr tGUIElement button(int id, const char* key, int x) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = {x, 290, 190, 40}};
}

// OK stands under the middle of the panel (110 to 530).
tGUIElement g_messageElements[] = {
    title(), text(), button(1, "GUI_OK", 225), {.type = GUI_ELEMENT_END}};
// The accept button's text is set per call.
tGUIElement g_questionElements[] = {title(),
                                    text(),
                                    button(1, nullptr, 330),
                                    button(-1, "GUI_CANCEL", 130),
                                    {.type = GUI_ELEMENT_END}};

tGUIMenu g_message = {.elements = g_messageElements,
                      .hintElement = -1,
                      .cursorColor = VXGUI_CURSOR_COLOR,
                      .frameColor = VXGUI_FRAME_COLOR,
                      .checkBitmap = VXGUI_BM_CHECK};
tGUIMenu g_question = {.elements = g_questionElements,
                       .hintElement = -1,
                       .cursorColor = VXGUI_CURSOR_COLOR,
                       .frameColor = VXGUI_FRAME_COLOR,
                       .checkBitmap = VXGUI_BM_CHECK};

const char16_t* copyText(char16_t* out, int size, const char16_t* text) {
    return stdString_WideCopy(out, size, text ? text : u"");
}

// The screen as it stands, with the dialog's panel over it at the panel's
// own place; null when it cannot be made.
tVBuffer* frozenScreen() {
    tVBuffer* draw = vxGUIRender_GetDrawBuffer();
    const tBitmap* main = vxGUI_aBitmaps[VXGUI_BM_MAIN];
    if (!draw || !main || !main->numFrames) return nullptr;
    tVBufferFormat format = main->frames[0]->format;
    tVBuffer* copy = stdDisplay_NewVBuffer(&format, 0, 0, draw->palette);
    if (!copy) return nullptr;
    stdDisplay_Blit(copy, draw, 0, 0, nullptr, 0);
    const tBitmap* panel = vxGUI_aBitmaps[VXGUI_BM_DIALOG];
    if (panel && panel->numFrames)
        stdDisplay_Blit(copy, panel->frames[0], panel->xPos, panel->yPos, nullptr, 0);
    return copy;
}

// Copied before anything is looked up: the call's texts may live in the
// strings' one buffer for missing keys, which the button texts reuse.
void takeTexts(const char16_t* title, const char16_t* text) {
    copyText(g_title, VXGUIDIALOG_TEXT_SIZE, title);
    copyText(g_text, VXGUIDIALOG_TEXT_SIZE, text);
}

int run(tGUIMenu* menu) {
    const int opened =
        !vxGUI_IsDisplayOpen() &&
        vxGUI_OpenDisplay(vxGUI_aBitmaps[VXGUI_BM_MAIN] ? vxGUI_aBitmaps[VXGUI_BM_MAIN]->palette
                                                        : nullptr);
    menu->elements[0].text = g_title;
    menu->elements[1].text = g_text;
    tVBuffer* background = frozenScreen();
    menu->background = background;
    menu->palette = nullptr;
    const int result = vxGUIRender_Run(menu);
    menu->background = nullptr;
    if (background) stdDisplay_FreeVBuffer(background);
    if (opened) vxGUI_CloseDisplay();
    return result;
}

} // namespace

void vxGUIDialog_Message(const char16_t* title, const char16_t* text) {
    takeTexts(title, text);
    tGUIElement* ok = &g_messageElements[2];
    ok->text = copyText(g_ok, kButtonTextSize, vxStrings_Get("GUI_OK"));
    vxGUIRender_SetDefault(&g_message, ok);
    vxGUIRender_SetCancel(&g_message, ok);
    run(&g_message);
}

int vxGUIDialog_YesNo(const char16_t* title, const char16_t* text) {
    takeTexts(title, text);
    tGUIElement* accept = &g_questionElements[2];
    tGUIElement* refuse = &g_questionElements[3];
    accept->text = copyText(g_accept, kButtonTextSize, vxStrings_Get("GUI_YES"));
    refuse->text = copyText(g_refuse, kButtonTextSize, vxStrings_Get("GUI_NO"));
    refuse->visible = 1;
    vxGUIRender_SetDefault(&g_question, accept);
    vxGUIRender_SetCancel(&g_question, refuse);
    return run(&g_question) == 1;
}

int vxGUIDialog_Startup() {
    vxGUI_InitMenu(&g_message, nullptr);
    vxGUI_InitMenu(&g_question, nullptr);
    return 1;
}

void vxGUIDialog_Shutdown() {
    for (tGUIMenu* menu : {&g_message, &g_question}) {
        menu->returnElement = menu->escapeElement = nullptr;
        for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e) e->text = nullptr;
    }
}

tGUIMenu* vxGUIDialog_GetMessageMenu() {
    return &g_message;
}

tGUIMenu* vxGUIDialog_GetQuestionMenu() {
    return &g_question;
}
