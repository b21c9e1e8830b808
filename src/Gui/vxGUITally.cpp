/*
 * Shows the tally after a level: player name, rank, secrets and a row of earned stars, with OK and
 * Quit. vxGUITally_Show opens the display, fills the texts, runs the menu and closes the display
 * again, returning 1 for OK and -1 for a confirmed quit or a mode change. The stars are painted by
 * a custom element that calls vxGUITally_DrawStars, using the bitmap loaded in vxGUITally_Startup.
 */
#include "Gui/vxGUITally.h"

#include <cstdio>

#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIObjectives.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Main/vxStrings.h"

namespace {

constexpr char kStarFile[] = "ui\\bm\\oneStar.bm";

// Positions in g_elements, in the order of its initializer.
enum { kName, kRank, kSecrets, kEarned, kStars, kQuit, kOk };

// Lines from the top of their boxes: the name's box reaches down over the
// background's title rule, which a vertically centred line would cross.
constexpr tGUIElement text(int y, const char* key = nullptr) {
    return {.type = GUI_ELEMENT_TEXT,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .value = GUI_ALIGN_CENTER_X,
            .rect = {0, y, 640, 40}};
}

constexpr tGUIElement button(int id, const char* key, int x) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = {x, 420, 150, 40}};
}

tGUIElement g_elements[] = {
    text(20),
    text(60),
    text(120),
    text(180, "GUI_STARS_EARNED"),
    {.type = GUI_ELEMENT_CUSTOM, .rect = {0, 220, 640, 40}, .draw = vxGUITally_DrawStars},
    button(-1, "GUI_QUIT", 0),
    button(1, "GUI_OK", 490),
    {.type = GUI_ELEMENT_END}};

tGUIMenu g_menu = {.elements = g_elements,
                   .hintElement = -1,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK};

tBitmap* g_star = nullptr;
// These buffers are static because the elements keep pointers to them while the menu runs, long
// after vxGUITally_Fill has returned.
char16_t g_name[VXGUI_PLAYER_NAME_SIZE];
char16_t g_secrets[VXGUIOBJECTIVES_LINE_SIZE];

const tBitmap* background() {
    return vxGUI_FindBitmap("bkTally.bm");
}

int confirmQuit() {
    char16_t title[VXGUIDIALOG_TEXT_SIZE];
    stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_ABORT_GAME"));
    return vxGUIDialog_YesNo(title, vxStrings_Get("GUI_CONFIRM_ABORTCD"));
}

} // namespace

// Rank 3 with alignment 0.0 gives "RANK_3_L", and with -0.5 "RANK_3_D"; zero counts as 'L'. The
// size includes the terminator, and a longer key is cut off.
void vxGUITally_RankKey(char* out, int size, int rank, float alignment) {
    snprintf(out, (size_t)size, "RANK_%d_%c", rank, alignment >= 0.0f ? 'L' : 'D');
}

void vxGUITally_Fill() {
    const char16_t* name = veskPlayer_GetCurrentName();
    stdString_WideCopy(g_name, VXGUI_PLAYER_NAME_SIZE, name ? name : u"");
    g_elements[kName].text = g_name;
    char key[32];
    vxGUITally_RankKey(key, sizeof key, vxPlayer_GetRank(), vxPlayer_ComputeAlignment(0));
    g_elements[kRank].text = vxGUI_Translate(key);
    vxGUIObjectives_SecretsLine(g_secrets, VXGUIOBJECTIVES_LINE_SIZE);
    g_elements[kSecrets].text = g_secrets;
}

// The earned stars, limited to whole stars that fit the width: at 40 pixels each, a width of 640
// holds 16, so 20 earned show as 16. A negative value gives 0, and so does a missing star bitmap.
int vxGUITally_StarsShown(int width) {
    const tVBuffer* star = g_star && g_star->numFrames ? g_star->frames[0] : nullptr;
    if (!star || star->format.width <= 0) return 0;
    const int earned = stdMath_TruncToInt(veskPlayer_GetBinValue(VXGUITALLY_BIN_STARS));
    const int fit = width / star->format.width;
    return earned < 0 ? 0 : earned < fit ? earned : fit;
}

void vxGUITally_DrawStars(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    if (full) vxGUIRender_RestoreBackground(menu, &e->rect);
    const int n = vxGUITally_StarsShown(e->rect.width);
    // A count above 0 also proves that g_star and its first frame exist, so they are used below
    // without another check.
    if (!target || n == 0) return;
    tVBuffer* star = g_star->frames[0];
    const int w = star->format.width, h = star->format.height;
    // Centres the row: three stars of 40 pixels in a 640-wide box at 0 start at (640 - 120) / 2 =
    // 260.
    const int x = e->rect.x + (e->rect.width - n * w) / 2;
    const int y = e->rect.y + (e->rect.height - h) / 2;
    // A star taller than the box is cut to the box's height and drawn from its top. With a height
    // of 60 in the box at 220 of height 40, y comes to 210 and is raised to 220 in the loop.
    tRect src = {0, 0, w, h < e->rect.height ? h : e->rect.height};
    for (int i = 0; i < n; ++i)
        stdDisplay_Blit(target, star, x + i * w, y < e->rect.y ? e->rect.y : y, &src,
                        STDDISPLAY_BLIT_KEY);
}

int vxGUITally_Show() {
    const tBitmap* bk = background();
    vxGUI_OpenDisplay(bk ? bk->palette : nullptr);
    vxGUITally_Fill();
    vxGUIRender_SetCancel(&g_menu, &g_elements[kQuit]);
    vxGUIRender_SetDefault(&g_menu, &g_elements[kOk]);
    int r;
    // Any result but 1 is taken as a wish to quit. Answering No runs the menu again, and a pending
    // mode change is tested first so that the question is not asked then.
    for (;;) {
        r = vxGUIRender_Run(&g_menu);
        if (r == 1) break;
        // A mode change ends the tally without asking.
        if (vxMode_state.pending || confirmQuit()) {
            r = -1;
            break;
        }
    }
    // Both ways out of the loop arrive here, which pairs the close with the open above.
    vxGUI_CloseDisplay();
    return r;
}

int vxGUITally_Startup() {
    vxGUI_InitMenu(&g_menu, vxGUI_FindBitmap("bkTally.bm"));
    // The test keeps a repeated startup from loading a second bitmap over the first. A failed load
    // is reported but does not fail the startup, since the tally works without stars.
    if (!g_star) g_star = stdBitmap_Load(kStarFile, 0, 0);
    if (!g_star)
        stdPlatform_pHS->printError("Cannot load '%s'; the tally shows no stars.\n", kStarFile);
    return 1;
}

void vxGUITally_Shutdown() {
    if (g_star) stdBitmap_Free(g_star);
    // Lets a later startup load the bitmap again, and makes vxGUITally_StarsShown answer 0 until
    // then.
    g_star = nullptr;
}

tGUIMenu* vxGUITally_GetMenu() {
    return &g_menu;
}

// Null before startup, after shutdown or when the bitmap could not be loaded. The bitmap still
// belongs to this module, so callers must not free it.
tBitmap* vxGUITally_GetStar() {
    return g_star;
}
