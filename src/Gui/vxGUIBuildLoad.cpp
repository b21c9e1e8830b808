/*
 * Runs three screens for multiplayer characters: a list for editing, a list for choosing one for a
 * game, and the form for a new one. The list screens are loops: each pass scans the player's
 * folder again, runs the menu and acts on the id it ends with, so new and deleted files show on
 * the next pass. When no character is listed, the loop goes straight to the form. Both lists share
 * the rows, the records and the detail pointers in S, so only one may run at a time. Editing and
 * creating work on the current player's state, which is then written to the character's file.
 */
#include "Gui/vxGUIBuildLoad.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdFileUtil.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdStrTable.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIBuildMulti.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUILoading.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxEpisode.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Main/vxRes.h"
#include "Main/vxStrings.h"

namespace {

constexpr int kBmBuildLoad = 12; // "bkBuildLoad.bm" in the toolkit's table
// Bounds both the records and the rows; the scan stops once 32 characters fit.
constexpr int kMaxCharacters = 32;
constexpr int kNameLen = VXPLAYER_CHAR_NAME_SIZE - 1;
constexpr int kTextSize = 128;
constexpr int kNewNameSize = 17; // 16 characters
// The personalities a new character may take: 1..4 (0 is single play's).
constexpr int kMaxPersonalityRows = VXPLAYER_NUM_PERSONALITIES - 1;
// The rank that marks a character made for games with personalities: createCharacter assigns it
// and fits looks for it.
constexpr int kPersonalitiesRank = 7;
const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};

// Ids that end a menu, next to 1 for accept and -1 for leave. On the edit screen the Edit button
// has id 1, so kEdit occurs only on the choice screen.
enum { kNew = 100, kEdit = 101, kRemove = 102, kRankLeft = 103, kRankRight = 104 };

// Declared ahead because the constant element tables below store their addresses.
int listClick(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int typeClick(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int rankClick(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);

// Carries id 1, the same as the screen's accepting button: Edit on one screen, OK on the other.
constexpr tGUIElement characterList(tRect rect) {
    return {.type = GUI_ELEMENT_LISTBOX,
            .id = 1,
            .font = VXGUI_FONT_MEDIUM,
            .rect = rect,
            .activate = listClick,
            .extra = kListArrows};
}
constexpr tGUIElement label(const char* key, int y) {
    return vxGUI_Text(key, VXGUI_FONT_SMALL, {320, y, 140, 20});
}
// The key is null, so vxGUI_InitMenu never gives this element a text; the screens point it at
// their own buffers.
constexpr tGUIElement value(int y) {
    return vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {460, y, 170, 20});
}

// ---- The character list ----

enum {
    // Positions in g_editElements, one for each entry in the same order: kEditRank is 10, the
    // value at y 210. An element added to the table needs its name at the same place here.
    kEditTitle = 0,
    kEditPlayer,
    kEditList,
    kEditNameLabel,
    kEditName,
    kEditPersonalityLabel,
    kEditPersonality,
    kEditModelLabel,
    kEditModel,
    kEditRankLabel,
    kEditRank,
    kEditDone,
    kEditNew,
    kEditRemove,
    kEditEdit,
    kEditMessage,
};

tGUIElement g_editElements[] = {
    vxGUI_Text("GUI_EDIT_CHARACTER", VXGUI_FONT_TITLE,
               {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT}, GUI_ALIGN_CENTER_X),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {20, 65, 600, 20}, GUI_ALIGN_CENTER),
    characterList({40, 110, 260, 270}),
    label("GUI_NAME", 120),
    value(120),
    label("GUI_PERSONALITY", 150),
    value(150),
    label("GUI_MODEL", 180),
    value(180),
    label("GUI_RANKLABEL", 210),
    value(210),
    vxGUI_Button(-1, "GUI_DONE", {0, 430, 160, 40}),
    vxGUI_Button(kNew, "GUI_NEW", {160, 430, 160, 40}),
    vxGUI_Button(kRemove, "GUI_REMOVE", {320, 430, 160, 40}),
    vxGUI_Button(1, "GUI_EDIT", {480, 430, 160, 40}),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {0, 400, 640, 20}, GUI_ALIGN_CENTER),
    {.type = GUI_ELEMENT_END}};

// ---- The character choice ----

enum {
    // Must keep step with g_chooseElements in the same way: kChooseMax is 8, the value at y 160.
    kChooseTitle = 0,
    kChoosePlayer,
    kChooseList,
    kChooseEpisodeLabel,
    kChooseEpisode,
    kChooseLevelLabel,
    kChooseLevel,
    kChooseMaxLabel,
    kChooseMax,
    kChooseNameLabel,
    kChooseName,
    kChooseRankLabel,
    kChooseRank,
    kChooseModelLabel,
    kChooseModel,
    kChoosePersonalityLabel,
    kChoosePersonality,
    kChooseCancel,
    kChooseNew,
    kChooseRemove,
    kChooseEdit,
    kChooseOk,
    kChooseMessage,
};

tGUIElement g_chooseElements[] = {
    vxGUI_Text("GUI_LOAD_CHARACTER", VXGUI_FONT_TITLE,
               {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT}, GUI_ALIGN_CENTER_X),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {20, 65, 600, 20}, GUI_ALIGN_CENTER),
    characterList({40, 110, 260, 270}),
    label("GUI_SLEPISODE", 110),
    value(110),
    label("GUI_SLLEVEL", 135),
    value(135),
    label("GUI_MAXSTARS", 160),
    value(160),
    label("GUI_NAME", 210),
    value(210),
    label("GUI_RANKLABEL", 235),
    value(235),
    label("GUI_MODEL", 260),
    value(260),
    label("GUI_PERSONALITY", 285),
    value(285),
    vxGUI_Button(-1, "GUI_CANCEL", {0, 430, 128, 40}),
    vxGUI_Button(kNew, "GUI_NEW", {128, 430, 128, 40}),
    vxGUI_Button(kRemove, "GUI_REMOVE", {256, 430, 128, 40}),
    vxGUI_Button(kEdit, "GUI_EDIT", {384, 430, 128, 40}),
    vxGUI_Button(1, "GUI_OK", {512, 430, 128, 40}),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {0, 400, 640, 20}, GUI_ALIGN_CENTER),
    {.type = GUI_ELEMENT_END}};

// ---- The new character ----

enum {
    // Must keep step with g_newElements: kNewRankText is 9, the text between the two arrows.
    kNewTitle = 0,
    kNewPlayer,
    kNewConfig,
    kNewNameLabel,
    kNewName,
    kNewTypeLabel,
    kNewPersonalitiesBox,
    kNewZarnBox,
    kNewRankLabel,
    kNewRankText,
    kNewRankLeft,
    kNewRankRight,
    kNewPersonalityLabel,
    kNewPersonalityList,
    kNewCancel,
    kNewOk,
    kNewMessage,
};

// The text box edits this buffer in place and takes its size, terminator included, from the
// element's value.
char16_t g_newName[kNewNameSize];

constexpr tGUIElement typeBox(const char* key, int y) {
    return {.type = GUI_ELEMENT_CHECKBOX,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .rect = {60, y, 240, 20},
            .activate = typeClick};
}
// The value selects the picture in the shared bitmap table, and the id tells rankClick the
// direction.
constexpr tGUIElement rankArrow(int id, int bitmap, int x) {
    return {.type = GUI_ELEMENT_PICBUTTON,
            .id = id,
            .value = bitmap,
            .rect = {x, 160, -1, -1},
            .activate = rankClick};
}

// The rank controls and the personality list occupy the same area from x 340, y 130. showType
// keeps only one of the two groups visible.
tGUIElement g_newElements[] = {
    vxGUI_Text("GUI_NEW_CHARACTER", VXGUI_FONT_TITLE,
               {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT}, GUI_ALIGN_CENTER_X),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {20, 65, 600, 20}, GUI_ALIGN_CENTER),
    vxGUI_Text("GUI_NEW_CHARACTER_CONFIG", VXGUI_FONT_SMALL, {20, 95, 600, 20}, GUI_ALIGN_CENTER),
    vxGUI_Text("GUI_NAME", VXGUI_FONT_SMALL, {60, 130, 200, 20}),
    {.type = GUI_ELEMENT_TEXTBOX,
     .font = VXGUI_FONT_SMALL,
     .value = kNewNameSize,
     .rect = {60, 155, 200, 20},
     .buffer = g_newName},
    vxGUI_Text("GUI_TYPEOFGAME", VXGUI_FONT_SMALL, {60, 195, 240, 20}),
    typeBox("GUI_TYPEPERSONALITIES", 220),
    typeBox("GUI_TYPEZARNONLY", 245),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {340, 130, 260, 20}),
    vxGUI_Text(nullptr, VXGUI_FONT_MEDIUM, {380, 155, 180, 30}, GUI_ALIGN_CENTER),
    rankArrow(kRankLeft, VXGUI_BM_ARROW_LEFT, 345),
    rankArrow(kRankRight, VXGUI_BM_ARROW_RIGHT, 570),
    vxGUI_Text("GUI_PERSONALITY", VXGUI_FONT_SMALL, {340, 130, 260, 20}),
    {.type = GUI_ELEMENT_LISTBOX,
     .font = VXGUI_FONT_MEDIUM,
     .rect = {340, 155, 260, 120},
     .extra = kListArrows},
    vxGUI_Button(-1, "GUI_CANCEL", {20, 430, 200, 40}),
    vxGUI_Button(1, "GUI_OK", {420, 430, 200, 40}),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {0, 400, 640, 20}, GUI_ALIGN_CENTER),
    {.type = GUI_ELEMENT_END}};

// Pictures, tables and sounds stay null here and are filled in by vxGUI_InitMenu at start-up.
constexpr tGUIMenu menuOf(tGUIElement* elements) {
    return {.elements = elements,
            .hintElement = -1,
            .cursorColor = VXGUI_CURSOR_COLOR,
            .frameColor = VXGUI_FRAME_COLOR,
            .checkBitmap = VXGUI_BM_CHECK};
}

tGUIMenu g_edit = menuOf(g_editElements);
tGUIMenu g_choose = menuOf(g_chooseElements);
tGUIMenu g_new = menuOf(g_newElements);

// The texts of the detail elements of a list screen.
struct tDetails {
    // Null while no list screen runs, which makes showDetails return at once.
    tGUIElement* list;
    tGUIElement* name;
    tGUIElement* rankLabel;
    tGUIElement* rank;
    tGUIElement* model;
    tGUIElement* personality;
};

// The elements point into the text buffers here and do not own them, so the buffers must live as
// long as the menus can be drawn.
struct tBuildLoad {
    int started;
    // A list row's value is an index into this array, valid until the next scan.
    tPlayerCharacter characters[kMaxCharacters];
    int count;
    // Allocated by the first scan and freed when the list screen ends; haveRows tells which of the
    // two holds.
    tGUIStrList rows;
    int haveRows;
    tDetails details; // of the screen that runs
    char16_t playerLine[kTextSize];
    char16_t rankText[kTextSize];
    char16_t modelText[kTextSize];
    char16_t personalityText[kTextSize];
    char16_t maxRankText[kTextSize];
    char16_t newRankText[kTextSize];
    char16_t rankLabel[kTextSize];
    char16_t episodeTitle[kTextSize];
    char16_t levelTitle[kTextSize];
    // Unlike the character rows, this list is kept between uses and freed at shutdown.
    tGUIStrList personalities;
    int havePersonalities;
    // The highest rank the arrows reach before they wrap to 0.
    int newRankLimit;
};

tBuildLoad S{};

void rankText(char16_t* out, int rank) {
    vxGUIBuildMulti_RankText(out, kTextSize, rank);
}

// The number completes the key: personality 2 looks up "GUI_PERSONALITY2".
void personalityText(char16_t* out, int personality) {
    char key[32];
    snprintf(key, sizeof key, "GUI_PERSONALITY%d", personality);
    stdString_WideCopy(out, kTextSize, vxStrings_Get(key));
}

void setPlayerLine(tGUIElement* line) {
    vxStrings_Format(S.playerLine, kTextSize, "GUI_S_MULTIPLAYER_CHARACTERS", "s",
                     veskPlayer_GetCurrentName());
    line->text = S.playerLine;
}

// Points the detail elements at the selected character, or at nothing when the list is empty. With
// a null menu it only sets the texts, as the scan needs before the menu runs; with a menu it also
// redraws them.
void showDetails(tGUIMenu* menu) {
    const tDetails& d = S.details;
    if (!d.list) return;
    const tGUIListItem* item = vxGUIRender_GetSelected(d.list);
    // The row's value is used and not its position, and -1 stands for no row. The test against
    // S.count keeps the index inside the records just read.
    const int n = item ? item->value : -1;
    const bool have = n >= 0 && n < S.count;
    const tPlayerCharacter* c = have ? &S.characters[n] : nullptr;
    d.name->text = c ? c->name : nullptr;
    if (c) {
        rankText(S.rankText, c->rank);
        vxGUIBuildMulti_ModelText(S.modelText, kTextSize, c->model);
        personalityText(S.personalityText, c->personality);
    }
    // The rank is shown for personality 1 only; for the others both label and value are hidden.
    const bool ranked = c && c->personality == 1;
    d.rankLabel->visible = d.rank->visible = ranked;
    d.rank->text = c ? S.rankText : nullptr;
    d.model->text = c ? S.modelText : nullptr;
    d.personality->text = c ? S.personalityText : nullptr;
    if (!menu) return;
    for (tGUIElement* e : {d.name, d.rankLabel, d.rank, d.model, d.personality})
        vxGUIRender_DrawElement(e, menu, 1);
}

int listClick(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick) {
    showDetails(menu);
    return vxGUIRender_aElementOps[GUI_ELEMENT_LISTBOX].activate(e, menu, x, y, doubleClick);
}

// Without the filter every character fits. With zarnOnly the personality must be 1 and the rank
// within both limits: for 2 to 5, rank 4 fits and rank 6 does not. Otherwise the limits are
// ignored and only rank 7 fits.
bool fits(const tPlayerCharacter& c, int filter, int minRank, int maxRank, int zarnOnly) {
    if (!filter) return true;
    if (zarnOnly) return c.personality == 1 && c.rank >= minRank && c.rank <= maxRank;
    return c.rank == kPersonalitiesRank;
}

// The player's characters that fit, as rows and records; the row asked for
// selected when there is one. The count.
int listCharacters(tGUIElement* listBox, int selection, int filter, int minRank, int maxRank,
                   int zarnOnly) {
    // Allocated once and then only cleared, so repeated passes of a screen's loop reuse the same
    // list.
    if (!S.haveRows) vxGUIRender_NewStrList(&S.rows, kMaxCharacters, 1);
    S.haveRows = 1;
    vxGUIRender_ClearStrList(&S.rows);
    S.count = 0;
    char folder[64];
    // An empty character name without the file part gives the player's folder. A player name that
    // cannot be used gives an empty path; then no search starts and the list is empty.
    vxGUIBuildLoad_MakePath(folder, sizeof folder, veskPlayer_GetCurrentName(), u"", 0);
    tFileSearch* search =
        folder[0] ? stdFileUtil_NewSearch(folder, STDFILEUTIL_EXTENSION, "mpc") : nullptr;
    tFileSearchEntry entry;
    // The count is tested before the next file is fetched, so a full array is never written past.
    while (search && S.count < kMaxCharacters && stdFileUtil_NextFile(search, &entry)) {
        if (entry.isDirectory) continue;
        char base[sizeof entry.name];
        stdPath_GetBaseName(base, (int)sizeof base, entry.name);
        // A longer name would be cut into another character's file.
        if (!base[0] || strlen(base) > (size_t)kNameLen) continue;
        char16_t name[VXPLAYER_CHAR_NAME_SIZE];
        stdString_CharToWide(name, base, VXPLAYER_CHAR_NAME_SIZE);
        // The file name becomes the character name, so a file whose name would not be accepted in
        // the form is left out.
        if (!vxPlayer_ValidateName(name)) continue;
        // Loaded into a local first: a file that fails to load or does not fit leaves neither a
        // record nor a row, and the indices stay without gaps.
        tPlayerCharacter c{};
        if (!vxPlayer_LoadCharacter(&c, veskPlayer_GetCurrentName(), name, 1)) continue;
        if (!fits(c, filter, minRank, maxRank, zarnOnly)) continue;
        S.characters[S.count] = c;
        // Takes the name from the stored record, because the local copy ends with this pass of the
        // loop.
        vxGUIRender_AddStr(&S.rows, S.characters[S.count].name, S.count);
        ++S.count;
    }
    if (search) stdFileUtil_FreeSearch(search);
    vxGUIRender_AttachStrList(listBox, &S.rows);
    // A row that no longer exists falls back to the first: selection 3 with three rows left
    // becomes 0.
    listBox->value = selection >= 0 && selection < S.count ? selection : 0;
    showDetails(nullptr);
    return S.count;
}

// The selected character's name; empty when there is none.
void selectedName(tGUIElement* listBox, char16_t* out) {
    // Must be read before the next scan, which refills the records the row refers to.
    const tGUIListItem* item = vxGUIRender_GetSelected(listBox);
    const int n = item ? item->value : -1;
    stdString_WideCopy(out, VXPLAYER_CHAR_NAME_SIZE,
                       n >= 0 && n < S.count ? S.characters[n].name : u"");
}

void setMessage(tGUIElement* line, const char* key) {
    // A null key clears the line.
    line->text = key ? vxGUI_Translate(key) : nullptr;
}

// Loads the character with its bins, runs the editor and writes it back.
int editCharacter(const char16_t* name, tGUIElement* message) {
    if (!name[0] || !vxPlayer_ValidateName(name)) {
        setMessage(message, "ERR_BAD_PLAYER_NAME");
        return 0;
    }
    // The record itself is discarded. The call matters for the player state it loads, which the
    // editor and the write after it use without being handed a record.
    tPlayerCharacter c{};
    vxPlayer_LoadCharacter(&c, veskPlayer_GetCurrentName(), name, 1);
    vxGUIBuildMulti_Show(0);
    vxPlayer_WriteCharacter(veskPlayer_GetCurrentName(), name);
    return 1;
}

// Asks first and does nothing for an empty name or a refusal. The rows are not touched, so the
// caller has to scan again.
void removeCharacter(const char16_t* name) {
    if (!name[0]) return;
    char16_t title[VXGUIDIALOG_TEXT_SIZE], question[VXGUIDIALOG_TEXT_SIZE];
    // Copied before the question is formatted, since texts of missing keys share one buffer.
    stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_REMOVE"));
    vxStrings_Format(question, VXGUIDIALOG_TEXT_SIZE, "GUI_CONFIRM_REMOVE_PLAYER", "s", name);
    if (!vxGUIDialog_YesNo(title, question)) return;
    char path[128];
    vxGUIBuildLoad_MakePath(path, sizeof path, veskPlayer_GetCurrentName(), name, 1);
    // The path is empty when a name cannot form one, and then nothing is deleted.
    if (path[0]) stdFileUtil_DeleteFile(path);
}

const uint8_t* buildLoadPalette() {
    const tBitmap* bm = vxGUI_aBitmaps[kBmBuildLoad];
    return bm ? bm->palette : nullptr;
}

// The list pointers of both screens are cleared along with the rows, or their elements would still
// refer to freed memory. A second call finds the flag at 0 and frees nothing.
void freeRows() {
    if (S.haveRows) vxGUIRender_FreeStrList(&S.rows);
    S.haveRows = 0;
    g_editElements[kEditList].list = g_chooseElements[kChooseList].list = nullptr;
}

// ---- The new character's controls ----

bool zarnChosen() {
    return g_newElements[kNewZarnBox].value != 0;
}

// The one place that sets the two boxes, so exactly one is checked and only its controls are
// visible.
void showType(int zarn) {
    g_newElements[kNewZarnBox].value = zarn;
    g_newElements[kNewPersonalitiesBox].value = !zarn;
    for (int i : {kNewRankLabel, kNewRankText, kNewRankLeft, kNewRankRight})
        g_newElements[i].visible = zarn;
    g_newElements[kNewPersonalityLabel].visible = g_newElements[kNewPersonalityList].visible =
        !zarn;
}

void setNewRankText() {
    rankText(S.newRankText, vxPlayer_GetRank());
    g_newElements[kNewRankText].text = S.newRankText;
}

int typeClick(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    // The choice follows from which box was clicked, not from its old value, so clicking the
    // checked box leaves it checked.
    showType(e == &g_newElements[kNewZarnBox]);
    // The whole menu is redrawn because one group of controls replaces the other in the same area.
    vxGUIRender_Redraw(menu);
    return 0;
}

// Steps the rank by one and wraps at both ends: with a limit of 4, left from 0 gives 4 and right
// from 4 gives 0. The rank is held by vxPlayer and not by the screen, where createCharacter reads
// it back.
int rankClick(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    vxGUIRender_PlaySound(menu->clickSound);
    int rank = vxPlayer_GetRank();
    if (e->id == kRankLeft)
        rank = rank <= 0 ? S.newRankLimit : rank - 1;
    else
        rank = rank >= S.newRankLimit ? 0 : rank + 1;
    vxPlayer_SetRank(rank);
    setNewRankText();
    vxGUIRender_DrawElement(&g_newElements[kNewRankText], menu, 1);
    return 0;
}

// Offers personality 1 alone when zarnOnly is set, otherwise 1 up to the maximum.
void fillPersonalities(int zarnOnly) {
    if (!S.havePersonalities) vxGUIRender_NewStrList(&S.personalities, kMaxPersonalityRows, 1);
    S.havePersonalities = 1;
    vxGUIRender_ClearStrList(&S.personalities);
    for (int p = 1; p <= (zarnOnly ? 1 : kMaxPersonalityRows); ++p) {
        char key[32];
        snprintf(key, sizeof key, "GUI_PERSONALITY%d", p);
        const char16_t* text = vxStrings_Find(key);
        // The first number without a text ends the list, so the texts must be numbered without
        // gaps.
        if (!text) break;
        // The row carries the personality number, which is one more than its position.
        vxGUIRender_AddStr(&S.personalities, text, p);
    }
    vxGUIRender_AttachStrList(&g_newElements[kNewPersonalityList], &S.personalities);
    g_newElements[kNewPersonalityList].value = 0;
}

int characterExists(const char16_t* name) {
    char path[128];
    vxGUIBuildLoad_MakePath(path, sizeof path, veskPlayer_GetCurrentName(), name, 1);
    // An unusable name gives an empty path and counts as not existing, so the name is validated
    // before this is asked.
    return path[0] && vxGUI_FileExists(path);
}

// Makes the character the screen describes the current one, runs the
// editor for it and writes its file: 1, or -1 when the editor was
// cancelled (nothing written).
int createCharacter() {
    int rank = vxPlayer_GetRank();
    // Three stars for each rank chosen with the arrows: rank 4 gives 12. This must come before the
    // refund is added further down.
    veskPlayer_SetBinValue(VXFORCE_BIN_STARS, (float)(3 * rank));
    veskPlayer_SetBinValue(VXFORCE_BIN_STARS_EARNED, 0.0f);
    int personality = 1;
    if (!zarnChosen()) {
        rank = kPersonalitiesRank;
        const tGUIListItem* item = vxGUIRender_GetSelected(&g_newElements[kNewPersonalityList]);
        // Without a selected row, personality 1 is taken.
        personality = item ? item->value : 1;
    }
    vxPlayer_SetRank(rank);
    vxPlayer_SetCharacterPersonality(personality);
    vxPlayer_LoadPersonality(personality);
    vxPlayer_ClearForcePowers();
    const int refund = vxPlayer_ApplyForceRank(rank, 1);
    // The stars returned by applying the rank are added to those set above: 12 with a refund of 2
    // makes 14.
    veskPlayer_SetBinValue(VXFORCE_BIN_STARS,
                           veskPlayer_GetBinValue(VXFORCE_BIN_STARS) + (float)refund);
    vxPlayer_ResetCharacter(g_newName);
    // A new character whose editor was cancelled is dropped: a file without
    // a model could not be loaded again.
    if (vxGUIBuildMulti_Show(1) != VXGUIBUILDMULTI_SAVE) return -1;
    // A player who never had a profile written has no folder yet.
    char folder[64];
    vxGUIBuildLoad_MakePath(folder, sizeof folder, veskPlayer_GetCurrentName(), u"", 0);
    if (folder[0]) {
        // The parent folder comes first, since the player's folder is made inside it. Both wait
        // until the editor has saved, so cancelling leaves no folder behind.
        stdFileUtil_CreateDirectory("player");
        stdFileUtil_CreateDirectory(folder);
    }
    // A write that fails gives -1 too, so 1 means that the file was written.
    return vxPlayer_WriteCharacter(veskPlayer_GetCurrentName(), g_newName) ? 1 : -1;
}

} // namespace

// Gives "player\Ann\Bob.mpc" with the file and "player\Ann" without it. An empty buffer is the
// sign of failure, so callers test its first character before using the path.
void vxGUIBuildLoad_MakePath(char* buffer, size_t size, const char16_t* playerName,
                             const char16_t* characterName, int withFile) {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    char player[VXPLAYER_NAME_SIZE + 1], character[VXPLAYER_CHAR_NAME_SIZE + 1];
    // One character over the limit shows a name too long to use.
    stdString_WideToChar(player, playerName ? playerName : u"", (int)sizeof player);
    stdString_WideToChar(character, characterName ? characterName : u"", (int)sizeof character);
    if (!stdPath_IsPlainName(player, VXPLAYER_NAME_SIZE - 1)) return;
    int n;
    if (withFile) {
        // Checked only when the file is wanted; callers that need just the folder pass an empty
        // character name.
        if (!stdPath_IsPlainName(character, kNameLen)) return;
        n = snprintf(buffer, size, "player\\%s\\%s.mpc", player, character);
    } else {
        n = snprintf(buffer, size, "player\\%s", player);
    }
    // A path cut short would name some other file, so one that does not fit is given up entirely.
    if (n < 0 || (size_t)n >= size) buffer[0] = 0;
}

// Returns 1 when a character was written, else -1. A negative maxRank means no limit from a game;
// noValidCharacters says that the caller's list was empty, which limits the form to the type the
// game accepts.
int vxGUIBuildLoad_ShowNew(int maxRank, int zarnOnly, int noValidCharacters) {
    // Testing first avoids raising the nesting count, so the display is closed at the end only if
    // this call opened it.
    const int opened = !vxGUI_IsDisplayOpen() && vxGUI_OpenDisplay(buildLoadPalette());
    // Only a player with no fitting character is held to the game's limit: maxRank 3 then stops
    // the arrows at 3. Otherwise they reach VXFORCE_MAX_RANK.
    S.newRankLimit = noValidCharacters && maxRank >= 0 ? maxRank : VXFORCE_MAX_RANK;
    fillPersonalities(zarnOnly);
    g_newName[0] = 0;
    setPlayerLine(&g_newElements[kNewPlayer]);
    setMessage(&g_newElements[kNewMessage], nullptr);
    if (noValidCharacters) {
        char16_t title[VXGUIDIALOG_TEXT_SIZE];
        stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_NOVALIDCHARTITLE"));
        vxGUIDialog_Message(title, vxStrings_Get("GUI_NOVALIDCHARACTERS"));
    }
    if (maxRank >= 0)
        vxStrings_Format(S.rankLabel, kTextSize, "GUI_RANKLABELMAX", "d", maxRank);
    else
        stdString_WideCopy(S.rankLabel, kTextSize, vxStrings_Get("GUI_RANKLABEL"));
    g_newElements[kNewRankLabel].text = S.rankLabel;
    // Starts at the game's highest rank, lowered to the arrows' limit if needed, or at 0 when
    // there is no game.
    vxPlayer_SetRank(maxRank >= 0 ? (maxRank > S.newRankLimit ? S.newRankLimit : maxRank) : 0);
    setNewRankText();
    const int zarn = zarnOnly || !noValidCharacters;
    showType(zarn);
    // With a character already available both types are offered. With none, only the box of the
    // type the game accepts is visible, matching the type set just above.
    g_newElements[kNewZarnBox].visible = !noValidCharacters || zarnOnly;
    g_newElements[kNewPersonalitiesBox].visible = !noValidCharacters || !zarnOnly;
    vxGUIRender_SetDefault(&g_new, &g_newElements[kNewOk]);
    vxGUIRender_SetCancel(&g_new, &g_newElements[kNewCancel]);
    tGUIElement* message = &g_newElements[kNewMessage];
    int result = -1;
    for (;;) {
        // Any result but 1 leaves with -1; a rejected name runs the form again with its message.
        if (vxGUIRender_Run(&g_new) != 1) break;
        if (!g_newName[0]) {
            setMessage(message, "ERR_NO_PLAYER_NAME");
        } else if (!vxPlayer_ValidateName(g_newName)) {
            // An invalid name is cleared, while one already in use stays in the box to be changed.
            g_newName[0] = 0;
            setMessage(message, "ERR_BAD_PLAYER_NAME");
        } else if (characterExists(g_newName)) {
            setMessage(message, "ERR_PLAYER_ALREADY_EXISTS");
        } else {
            result = createCharacter();
            // Ends the form whatever the result, so cancelling the editor does not return here.
            break;
        }
    }
    if (opened) vxGUI_CloseDisplay();
    return result;
}

int vxGUIBuildLoad_ShowEdit() {
    const int opened = !vxGUI_IsDisplayOpen() && vxGUI_OpenDisplay(buildLoadPalette());
    // Has to be set before the first scan, which already fills in the details through these
    // pointers.
    S.details = {&g_editElements[kEditList],      &g_editElements[kEditName],
                 &g_editElements[kEditRankLabel], &g_editElements[kEditRank],
                 &g_editElements[kEditModel],     &g_editElements[kEditPersonality]};
    setPlayerLine(&g_editElements[kEditPlayer]);
    tGUIElement* listBox = &g_editElements[kEditList];
    tGUIElement* message = &g_editElements[kEditMessage];
    setMessage(message, nullptr);
    vxGUIRender_SetDefault(&g_edit, &g_editElements[kEditEdit]);
    vxGUIRender_SetCancel(&g_edit, &g_editElements[kEditDone]);
    int selection = 0;
    int result = -1;
    for (;;) {
        const int count = listCharacters(listBox, selection, 0, 0, 0, 0);
        // An empty list is never shown: the form for a new character opens in its place.
        const int r = count == 0 ? kNew : vxGUIRender_Run(&g_edit);
        // Cleared after the menu ran and before the action, so an error set below stays visible
        // during the next run.
        setMessage(message, nullptr);
        char16_t name[VXPLAYER_CHAR_NAME_SIZE];
        selectedName(listBox, name);
        selection = listBox->value;
        if (r == 1) {
            editCharacter(name, message);
        } else if (r == kNew) {
            // Leaving the form with no character to list must end the screen, or the loop would
            // open the form again without end. With characters present the list comes back.
            if (vxGUIBuildLoad_ShowNew(-1, 0, 0) != 1 && count == 0) break;
            // A pending mode change ends the screen, with -1 as the result.
            if (vxMode_state.pending) break;
        } else if (r == kRemove) {
            removeCharacter(name);
            // The removed row's place now belongs to another character, so the selection returns
            // to the top.
            selection = 0;
        } else {
            result = r;
            break;
        }
    }
    freeRows();
    // The screen is over; with the pointers cleared showDetails has nothing to fill.
    S.details = {};
    if (opened) vxGUI_CloseDisplay();
    return result;
}

// Returns 1 with the record in out, 100 when no character fitted and none was made, and -1 when
// the choice was cancelled or a mode change is pending. Only characters that fit the game are
// listed.
int vxGUIBuildLoad_ShowChoose(tPlayerCharacter* out, const char* episodeDir, const char* levelFile,
                              int minRank, int maxRank, int zarnOnly) {
    const int opened = !vxGUI_IsDisplayOpen() && vxGUI_OpenDisplay(buildLoadPalette());
    S.details = {&g_chooseElements[kChooseList],      &g_chooseElements[kChooseName],
                 &g_chooseElements[kChooseRankLabel], &g_chooseElements[kChooseRank],
                 &g_chooseElements[kChooseModel],     &g_chooseElements[kChoosePersonality]};
    setPlayerLine(&g_chooseElements[kChoosePlayer]);

    // The game's episode and level, named by their own texts.
    S.episodeTitle[0] = S.levelTitle[0] = 0;
    const bool plainEpisode =
        episodeDir && stdPath_IsPlainName(episodeDir, VXEPISODE_NAME_SIZE - 1);
    if (plainEpisode) {
        vxEpisode_Enumerate();
        for (int i = 0; i < vxEpisode_numListed && i < VXEPISODE_MAX_LISTED; ++i)
            if (strcmp(vxEpisode_aList[i].name, episodeDir) == 0) {
                stdString_WideCopy(S.episodeTitle, kTextSize, vxEpisode_aList[i].title);
                // Mounted before the level's texts are looked up below, so that files of this
                // episode can supply them.
                vxRes_MountEpisode(episodeDir);
                break;
            }
    }
    if (levelFile && stdPath_IsPlainName(levelFile, VXGUI_LEVEL_FILE_SIZE - 1)) {
        tStrTable table{};
        const bool haveTable = vxGUI_FileExists("misc\\cogStrings.uni") &&
                               stdStrTable_Load(&table, "misc\\cogStrings.uni");
        const char16_t* title = vxGUILoading_GetLevelTexts(haveTable ? &table : nullptr, levelFile);
        // Copied before the table is freed, because the title may point into it. An unknown level
        // leaves the text empty.
        stdString_WideCopy(S.levelTitle, kTextSize, title ? title : u"");
        if (haveTable) stdStrTable_Free(&table);
    }
    g_chooseElements[kChooseEpisode].text = S.episodeTitle;
    g_chooseElements[kChooseLevel].text = S.levelTitle;
    rankText(S.maxRankText, maxRank);
    g_chooseElements[kChooseMax].text = S.maxRankText;

    tGUIElement* listBox = &g_chooseElements[kChooseList];
    tGUIElement* message = &g_chooseElements[kChooseMessage];
    setMessage(message, nullptr);
    vxGUIRender_SetDefault(&g_choose, &g_chooseElements[kChooseOk]);
    vxGUIRender_SetCancel(&g_choose, &g_chooseElements[kChooseCancel]);
    int selection = 0;
    int result = -1;
    for (;;) {
        const int count = listCharacters(listBox, selection, 1, minRank, maxRank, zarnOnly);
        const int r = count == 0 ? kNew : vxGUIRender_Run(&g_choose);
        setMessage(message, nullptr);
        char16_t name[VXPLAYER_CHAR_NAME_SIZE];
        selectedName(listBox, name);
        selection = listBox->value;
        if (r == 1) {
            if (!name[0] || !vxPlayer_ValidateName(name)) {
                setMessage(message, "ERR_BAD_PLAYER_NAME");
                continue;
            }
            tPlayerCharacter c{};
            // A file that can no longer be loaded sends the player back to a fresh scan and does
            // not end the choice.
            if (!vxPlayer_LoadCharacter(&c, veskPlayer_GetCurrentName(), name, 1)) continue;
            if (out) *out = c;
            result = 1;
            break;
        }
        if (r == kEdit) {
            editCharacter(name, message);
        } else if (r == kNew) {
            // An empty list is passed on as noValidCharacters, so the form explains itself and
            // offers only what this game accepts. A new character is not chosen at once: the next
            // scan lists it if it fits.
            if (vxGUIBuildLoad_ShowNew(maxRank, zarnOnly, count == 0) != 1 && count == 0) {
                // Tells the caller that there was nothing to choose from, as opposed to a plain
                // cancel.
                result = 100;
                break;
            }
            if (vxMode_state.pending) break;
        } else if (r == kRemove) {
            removeCharacter(name);
            selection = 0;
        } else {
            break;
        }
    }
    freeRows();
    S.details = {};
    if (opened) vxGUI_CloseDisplay();
    return result;
}

// Needs the shared bitmap table loaded, as all three menus take their background and palette from
// the same entry.
int vxGUIBuildLoad_Startup() {
    tBitmap* bm = vxGUI_aBitmaps[kBmBuildLoad];
    vxGUI_InitMenu(&g_edit, bm);
    vxGUI_InitMenu(&g_choose, bm);
    vxGUI_InitMenu(&g_new, bm);
    S.started = 1;
    return 1;
}

// The menus are static and outlive this call, so their list pointers are cleared together with the
// lists. The strings are freed through the renderer, which must still be running.
void vxGUIBuildLoad_Shutdown() {
    freeRows();
    if (S.havePersonalities) vxGUIRender_FreeStrList(&S.personalities);
    S.havePersonalities = 0;
    g_newElements[kNewPersonalityList].list = nullptr;
    S.started = 0;
}

tGUIMenu* vxGUIBuildLoad_GetEditMenu() {
    return &g_edit;
}

tGUIMenu* vxGUIBuildLoad_GetChooseMenu() {
    return &g_choose;
}

tGUIMenu* vxGUIBuildLoad_GetNewMenu() {
    return &g_new;
}
