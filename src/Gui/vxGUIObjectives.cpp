/*
 * Builds one menu from the player's bins and the string tables and runs it. Show calls Fill for
 * the texts and then runs the menu; the list element's draw handler asks Layout where each shown
 * goal goes and draws its text and check mark there. Layout and DrawGoals read the pointers Fill
 * left in g_goals, so Fill has to run first, while the goal flags are read from the bins again at
 * each layout. Startup must precede Show, since it gives the OK button its bitmap index and the
 * menu its background.
 */
#include "Gui/vxGUIObjectives.h"

#include <cstdio>
#include <cstring>

#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdMath.h"
#include "General/stdStrTable.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxStrings.h"

namespace {

constexpr int kFont = VXGUI_FONT_FL;
constexpr int kBoldFont = VXGUI_FONT_FL + 2;
constexpr int kIndent = 30;

// Indexes into g_elements; a row added or moved there has to be matched here, since Fill, Show and
// Startup reach the elements by these numbers.
enum { kTitle, kLevel, kGoals, kSecrets, kOk };

char16_t g_secrets[VXGUIOBJECTIVES_LINE_SIZE];
const char16_t* g_goals[VXGUIOBJECTIVES_NUM_GOALS];

tGUIElement g_elements[] = {
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_FL_TITLE,
     .key = "GUI_OBJECTIVES",
     .rect = {50, 50, 500, 20}},
    {.type = GUI_ELEMENT_TEXT, .font = VXGUI_FONT_FL + 1, .rect = {50, 80, 500, 20}},
    {.type = GUI_ELEMENT_CUSTOM,
     .font = kFont,
     .rect = {40, 110, 520, 290},
     .draw = vxGUIObjectives_DrawGoals},
    {.type = GUI_ELEMENT_TEXT, .font = kFont, .rect = {40, 400, 520, 20}},
    {.type = GUI_ELEMENT_PICBUTTON, .id = 1, .rect = {-1, -1, -1, -1}},
    {.type = GUI_ELEMENT_END}};

tGUIMenu g_menu = {.elements = g_elements,
                   .hintElement = -1,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK};

// Drops the fraction toward zero, so a bin holding 2.9 counts as 2.
int bin(int b) {
    return stdMath_TruncToInt(veskPlayer_GetBinValue(b));
}

tFont* fontOf(int index) {
    return index >= 0 && index < VXGUI_NUM_FONTS ? vxGUI_aFonts[index] : nullptr;
}

// Measures a single blank wrapped in the rectangle; Layout uses it as the gap below each goal.
int lineHeight(tFont* font, const tRect& rect) {
    return font ? stdFont_GetWrappedHeight(font, u" ", &rect) : 0;
}

// A frame of a bitmap; an index outside its frames takes the nearest one.
tVBuffer* frameOf(const tBitmap* bm, int frame) {
    if (!bm || !bm->frames || bm->numFrames == 0) return nullptr;
    // Negatives go first: cast to unsigned below they would look huge and pick the last frame.
    if (frame < 0) frame = 0;
    if ((uint32_t)frame >= bm->numFrames) frame = (int)bm->numFrames - 1;
    return bm->frames[frame];
}

} // namespace

void vxGUIObjectives_SecretsLine(char16_t* out, int size) {
    const int total = bin(VXGUIOBJECTIVES_BIN_MAX_SECRETS);
    char16_t found[VXGUIOBJECTIVES_LINE_SIZE];
    stdString_WideCopy(found, VXGUIOBJECTIVES_LINE_SIZE, vxStrings_Get("GUI_SECRETS_FOUND"));
    // With 2 in bin 70 and 5 in bin 71 the line ends in "2/5"; a total of zero or less takes the
    // other text and leaves bin 70 unread.
    if (total <= 0)
        stdString_WideFormat(out, size, u"%s %s", found, vxStrings_Get("GUI_NO_SECRETS"));
    else
        stdString_WideFormat(out, size, u"%s %d/%d", found, bin(VXGUIOBJECTIVES_BIN_SECRETS),
                             total);
}

void vxGUIObjectives_Fill() {
    // Without this, a level with no base number would still list the goals of the level before.
    for (const char16_t*& g : g_goals) g = nullptr;
    const int base = bin(VXGUIOBJECTIVES_BIN_BASE);
    if (base > 0)
        for (int i = 0; i < VXGUIOBJECTIVES_NUM_GOALS; ++i) {
            char key[32];
            // A base of 12000 and entry 3 look up "GOAL_12003".
            snprintf(key, sizeof key, "GOAL_%05d", base + i);
            g_goals[i] = stdStrTable_Find(&vxCogVerbs_strings, key);
        }
    g_elements[kLevel].text = vxGUI_GetLevelTitle();
    vxGUIObjectives_SecretsLine(g_secrets, VXGUIOBJECTIVES_LINE_SIZE);
    // The element keeps the pointer, so the line lives in a global array and not on the stack.
    g_elements[kSecrets].text = g_secrets;
}

const char16_t* vxGUIObjectives_GetGoal(int i) {
    return i >= 0 && i < VXGUIOBJECTIVES_NUM_GOALS ? g_goals[i] : nullptr;
}

// Walks the entries downward from the rectangle's top. A goal that is hidden or has no text takes
// no room, and one that starts above the bottom is listed even if its text runs past it. For a top
// of 110, a text 28 high and a blank line of 14, the next goal starts at 152.
int vxGUIObjectives_Layout(const tRect* rect, tGoalLine* out, int max) {
    const int bottom = rect->y + rect->height;
    int y = rect->y, n = 0;
    for (int i = 0; i < VXGUIOBJECTIVES_NUM_GOALS && n < max && y < bottom; ++i) {
        const int flags = bin(VXGUIOBJECTIVES_BIN_FLAGS + i);
        if (!g_goals[i] || !(flags & VXGOAL_SHOWN)) continue;
        const int font = flags & VXGOAL_BOLD ? kBoldFont : kFont;
        const tRect text = {rect->x + kIndent, y, rect->width - kIndent, bottom - y};
        out[n++] = {i, y, font, flags & VXGOAL_DONE ? 1 : 0};
        tFont* f = fontOf(font);
        y += stdFont_GetWrappedHeight(f, g_goals[i], &text) + lineHeight(f, text);
    }
    return n;
}

void vxGUIObjectives_DrawGoals(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    // The background comes back before the target is tested, because that call works on the
    // toolkit's own draw buffer.
    if (full) vxGUIRender_RestoreBackground(menu, &e->rect);
    if (!target) return;
    const int bottom = e->rect.y + e->rect.height;
    tGoalLine lines[VXGUIOBJECTIVES_NUM_GOALS];
    const int n = vxGUIObjectives_Layout(&e->rect, lines, VXGUIOBJECTIVES_NUM_GOALS);
    const tBitmap* check = vxGUI_FindBitmap("objectivescheck.bm");
    for (int k = 0; k < n; ++k) {
        const tGoalLine& l = lines[k];
        tFont* font = fontOf(l.font);
        if (!font) continue;
        // Has to equal the rectangle Layout measured with, or the text would wrap differently and
        // the heights would disagree.
        const tRect text = {e->rect.x + kIndent, l.y, e->rect.width - kIndent, bottom - l.y};
        const int height = stdFont_GetWrappedHeight(font, g_goals[l.goal], &text);
        stdFont_DrawWrapped(target, font, text.x, l.y, &text, g_goals[l.goal], 1);
        tVBuffer* mark = frameOf(check, l.frame);
        if (!mark) continue;
        // Centres the mark on the whole wrapped text: a text 40 high and a mark 16 high put it 12
        // below the text's top.
        const int y = l.y + (height - mark->format.height) / 2;
        // Cut to the list's rectangle, like the texts.
        const int top = y < e->rect.y ? e->rect.y - y : 0;
        // With the list's bottom at 400 and a 16 high mark at 392, 8 rows are left to draw.
        const int rows =
            (bottom < y + mark->format.height ? bottom : y + mark->format.height) - (y + top);
        if (rows <= 0) continue;
        tRect src = {0, top, mark->format.width, rows};
        stdDisplay_Blit(target, mark, e->rect.x, y + top, &src, STDDISPLAY_BLIT_KEY);
    }
    // Also reached when goals exist but none has its shown flag set.
    if (n == 0)
        if (tFont* font = fontOf(kFont)) {
            const tRect text = {e->rect.x + kIndent, e->rect.y, e->rect.width - kIndent,
                                e->rect.height};
            stdFont_DrawWrapped(target, font, text.x, text.y, &text,
                                vxStrings_Get("GUI_NO_OBJECTIVES"), 1);
        }
}

int vxGUIObjectives_Show() {
    vxGUIObjectives_Fill();
    // Return and Escape both activate OK, whose id 1 becomes the menu's result.
    vxGUIRender_SetCancel(&g_menu, &g_elements[kOk]);
    vxGUIRender_SetDefault(&g_menu, &g_elements[kOk]);
    return vxGUIRender_Run(&g_menu);
}

int vxGUIObjectives_Startup() {
    // A picture button's value is an index into the bitmap table, so the name is looked up once
    // here.
    for (int i = 0; i < VXGUI_NUM_BITMAPS; ++i)
        if (strcmp(vxGUI_aBitmapNames[i], "flOk.bm") == 0) g_elements[kOk].value = i;
    vxGUI_InitMenu(&g_menu, vxGUI_FindBitmap("bkFieldLog.bm"));
    return 1;
}

void vxGUIObjectives_Shutdown() {}

tGUIMenu* vxGUIObjectives_GetMenu() {
    return &g_menu;
}
